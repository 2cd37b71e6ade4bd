#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace varnelle {
class AboutBox;
}

namespace varnelle::gui {

class Prompts;
class ProjectController;
class MainWindow;
class OpenTargetDialog;
class EntryEditorDialog;
class ScanProgressWindow;
class DictionaryDialog;
class PatchProgressWindow;
class BalanceListDialog;

// What the workbench made, for the program's start and the tests; no window receives it.
struct WorkbenchWindows {
    MainWindow* mainWindow = nullptr;
    OpenTargetDialog* openDialog = nullptr;
    EntryEditorDialog* entryEditor = nullptr;
    varnelle::AboutBox* aboutBox = nullptr;
    ScanProgressWindow* scanProgress = nullptr;
    DictionaryDialog* dictionary = nullptr;
    PatchProgressWindow* patchProgress = nullptr;
    BalanceListDialog* balanceList = nullptr;
};

// The running workbench: the controller that owns the open project, and the eight windows
// over it, created once in their fixed order and wired to the controller and to each other
// here (no window knows another); ends a running scan before they go.
class Workbench {
  public:
    explicit Workbench(Prompts& prompts);
    ~Workbench();
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    [[nodiscard]] const WorkbenchWindows& windows() const { return windows_; }
    [[nodiscard]] ProjectController& controller() { return *controller_; }
    // Object names of the windows in the order they were created.
    [[nodiscard]] const QStringList& creationOrder() const { return creationOrder_; }

    // Chooses `path` in the open dialog and opens it, as a user would with the dialog.
    void openTarget(const QString& path);

  private:
    std::unique_ptr<ProjectController> controller_;
    WorkbenchWindows windows_;
    QStringList creationOrder_;
};

}  // namespace varnelle::gui
