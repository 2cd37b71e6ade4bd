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

Workbench::Workbench(Prompts& prompts)
    : controller_(std::make_unique<ProjectController>(prompts)) {
    ProjectController* controller = controller_.get();
    // The dialogs belong to the main window, which deletes them with itself.
    auto& w = windows_;
    w.mainWindow = new MainWindow(prompts, *controller);
    w.openDialog = new OpenTargetDialog(prompts, w.mainWindow);
    w.entryEditor = new EntryEditorDialog(prompts, *controller, w.mainWindow);
    w.aboutBox = new AboutBox(w.mainWindow);
    w.scanProgress = new ScanProgressWindow(prompts, *controller, w.mainWindow);
    w.dictionary = new DictionaryDialog(prompts, *controller, w.mainWindow);
    w.patchProgress = new PatchProgressWindow(prompts, *controller, w.mainWindow);
    w.balanceList = new BalanceListDialog(w.mainWindow);
    for (QWidget* win : std::initializer_list<QWidget*>{w.mainWindow, w.openDialog, w.entryEditor,
                                                        w.aboutBox, w.scanProgress, w.dictionary,
                                                        w.patchProgress, w.balanceList}) {
        creationOrder_ << win->objectName();
    }
    w.mainWindow->setEntryEditor(w.entryEditor);
    w.mainWindow->setBalanceList(w.balanceList);

    // The main window's commands that open the other windows.
    QObject::connect(w.mainWindow, &MainWindow::openDialogRequested, w.openDialog,
                     &OpenTargetDialog::showOnFirstPage);
    QObject::connect(w.mainWindow, &MainWindow::aboutRequested, w.aboutBox, &QDialog::exec);
    QObject::connect(w.mainWindow, &MainWindow::dictionaryRequested, w.dictionary,
                     [d = w.dictionary](bool replaceOptions) {
                         d->showOnPage(replaceOptions ? DictionaryDialog::Page::ReplaceOptions
                                                      : DictionaryDialog::Page::Dictionary);
                     });
    QObject::connect(w.mainWindow, &MainWindow::editModeChanged, w.entryEditor,
                     &EntryEditorDialog::setButtonPair);
    // A double-clicked line of the balance list shows that block's rows in the main table.
    QObject::connect(w.balanceList, &BalanceListDialog::blockChosen, w.mainWindow,
                     &MainWindow::filterToBlock);
    QObject::connect(w.balanceList, &BalanceListDialog::autoBalanceRequested, w.mainWindow,
                     &MainWindow::autoBalance);

    // The replace options are the project's: the controller keeps what the dialog shows.
    controller->setReplaceSettings(w.dictionary->replaceSettings());
    QObject::connect(w.dictionary, &DictionaryDialog::replaceOptionsChanged, controller,
                     [controller, d = w.dictionary] {
                         controller->setReplaceSettings(d->replaceSettings());
                     });
    QObject::connect(w.dictionary, &DictionaryDialog::replaceOptionsChanged, w.mainWindow,
                     &MainWindow::saveReplaceSettings);
    QObject::connect(controller, &ProjectController::replaceSettingsRestored, w.dictionary,
                     [controller, d = w.dictionary](const auto& settings) {
                         d->applyReplaceSettings(settings);
                         controller->setReplaceSettings(d->replaceSettings());
                     });
    QObject::connect(controller, &ProjectController::projectOpened, w.dictionary,
                     [controller, d = w.dictionary] {
                         d->setProjectDefaults(controller->project().core());
                     });
    // While a run reads the project, nothing opens another one or changes its inputs.
    QObject::connect(controller, &ProjectController::patchRunningChanged, w.openDialog,
                     [o = w.openDialog](bool running) { o->setOpenEnabled(!running); });
    QObject::connect(controller, &ProjectController::patchRunningChanged, w.dictionary,
                     &DictionaryDialog::setRunLocked);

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
    // The long steps are the controller's; the progress windows show them.
    QObject::connect(w.openDialog, &OpenTargetDialog::openRequested, controller,
                     &ProjectController::open);
    QObject::connect(w.dictionary, &DictionaryDialog::patchRequested, controller,
                     &ProjectController::patch);
    QObject::connect(controller, &ProjectController::scanRequested, w.scanProgress,
                     &ScanProgressWindow::showForScan);
    QObject::connect(controller, &ProjectController::patchRequested, w.patchProgress,
                     [p = w.patchProgress](const ProjectPaths& paths, const PatchOptions& options) {
                         p->showForRun(paths, options);
                     });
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
