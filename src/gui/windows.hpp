#pragma once

namespace varnelle {
class AboutBox;
}

namespace varnelle::gui {

class MainWindow;
class OpenTargetDialog;
class EntryEditorDialog;
class ScanProgressWindow;
class DictionaryDialog;
class PatchProgressWindow;
class BalanceListDialog;

// The eight windows of the workbench, created once at start in this order. Windows
// reach each other through this set, as commands of one window show another.
struct Windows {
    MainWindow* mainWindow = nullptr;
    OpenTargetDialog* openDialog = nullptr;
    EntryEditorDialog* entryEditor = nullptr;
    varnelle::AboutBox* aboutBox = nullptr;
    ScanProgressWindow* scanProgress = nullptr;
    DictionaryDialog* dictionary = nullptr;
    PatchProgressWindow* patchProgress = nullptr;
    BalanceListDialog* balanceList = nullptr;
};

}  // namespace varnelle::gui
