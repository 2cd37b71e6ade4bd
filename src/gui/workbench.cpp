#include "workbench.hpp"

#include <QFileInfo>

#include "appearance/about_box.hpp"
#include "balance_list_dialog.hpp"
#include "dictionary_dialog.hpp"
#include "entry_editor_dialog.hpp"
#include "main_window.hpp"
#include "open_target_dialog.hpp"
#include "patch_progress_window.hpp"
#include "project_controller.hpp"
#include "scan_progress_window.hpp"

namespace varnelle::gui {

Workbench::Workbench(Prompts& prompts) {
    // The dialogs belong to the main window, which deletes them with itself.
    auto& w = windows_;
    w.mainWindow = new MainWindow(prompts);
    w.openDialog = new OpenTargetDialog(prompts, w.mainWindow);
    w.entryEditor = new EntryEditorDialog(prompts, w.mainWindow);
    w.aboutBox = new AboutBox(w.mainWindow);
    w.scanProgress = new ScanProgressWindow(prompts, w.mainWindow);
    w.dictionary = new DictionaryDialog(prompts, w.mainWindow);
    w.patchProgress = new PatchProgressWindow(prompts, w.mainWindow);
    w.balanceList = new BalanceListDialog(w.mainWindow);
    for (QWidget* win : std::initializer_list<QWidget*>{w.mainWindow, w.openDialog, w.entryEditor,
                                                        w.aboutBox, w.scanProgress, w.dictionary,
                                                        w.patchProgress, w.balanceList}) {
        creationOrder_ << win->objectName();
    }

    w.mainWindow->setWindows(w);
    w.openDialog->setWindows(w);
    w.entryEditor->setWindows(w);
    w.scanProgress->setWindows(w);
    w.dictionary->setWindows(w);
    w.patchProgress->setWindows(w);

    // A double-clicked line of the balance list shows that block's rows in the main table.
    QObject::connect(w.balanceList, &BalanceListDialog::blockChosen, w.mainWindow,
                     &MainWindow::filterToBlock);
    QObject::connect(w.balanceList, &BalanceListDialog::autoBalanceRequested, w.mainWindow,
                     &MainWindow::autoBalance);
    QObject::connect(w.dictionary, &DictionaryDialog::replaceOptionsChanged, w.mainWindow,
                     &MainWindow::saveReplaceSettings);
    // While a scan fills the tables, no second target can be opened into them.
    QObject::connect(w.scanProgress, &ScanProgressWindow::scanStarted, w.mainWindow, [w] {
        w.mainWindow->setScanRunning(true);
        w.mainWindow->setOpenEnabled(false);
        w.openDialog->setOpenEnabled(false);
    });
    QObject::connect(w.scanProgress, &ScanProgressWindow::scanFinished, w.mainWindow, [w] {
        w.mainWindow->setScanRunning(false);
        w.mainWindow->fitColumnsToContents();
        w.mainWindow->applyFilter();
        w.mainWindow->setOpenEnabled(true);
        w.openDialog->setOpenEnabled(true);
    });
    // The long steps are asked of the controller, which belongs to the main window.
    auto* controller = new ProjectController(prompts, w, w.mainWindow);
    QObject::connect(w.openDialog, &OpenTargetDialog::openRequested, controller,
                     &ProjectController::open);
    QObject::connect(w.dictionary, &DictionaryDialog::patchRequested, controller,
                     &ProjectController::patch);
    QObject::connect(w.mainWindow, &MainWindow::restoreRequested, controller,
                     &ProjectController::restore);
    // The translator's saved work goes onto the freshly scanned tables.
    QObject::connect(w.scanProgress, &ScanProgressWindow::scanCompleted, controller,
                     &ProjectController::restoreSavedWork);
}

Workbench::~Workbench() {
    windows_.scanProgress->stopScanAndWait();
    delete windows_.mainWindow;
}

void Workbench::openTarget(const QString& path) {
    windows_.openDialog->choose(QFileInfo(path).absoluteFilePath());
    windows_.openDialog->openChosenTarget();
}

}  // namespace varnelle::gui
