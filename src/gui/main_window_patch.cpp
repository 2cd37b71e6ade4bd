// The main window's patch commands: the test run of the patched program, restoring the
// working copy, and the lock on the commands that would change a run's input.
#include <QAction>
#include <QToolButton>
#include <filesystem>
#include <system_error>

#include "appearance/shell_open.hpp"
#include "dictionary_dialog.hpp"
#include "main_window.hpp"
#include "open_target_dialog.hpp"
#include "patch/patch_messages.hpp"
#include "patch/restore.hpp"
#include "patch_progress_window.hpp"
#include "qt_text.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace {

bool patchRunning(const Windows& w) {
    return w.patchProgress && w.patchProgress->runRunning();
}

}  // namespace

// Hands PatchedCopy to the system, which starts a Windows program under Wine where
// needed; nothing is shown whether it starts or not.
void MainWindow::startTestRun() {
    if (!project_.paths()) return;
    const std::filesystem::path file = project_.paths()->patchedCopy();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    (void)(shellOpen ? shellOpen(fromPath(file)) : ShellOpen(fromPath(file)));
}

// BackupCopy back over WorkingCopy. Never while a run writes them.
void MainWindow::restoreWorkingCopy() {
    if (patchRunning(windows_)) return;
    if (!project_.paths()) {
        ui_.inform(this, fromUtf8(PatchMessages::kBackupMissing));
        return;
    }
    const auto result = varnelle::restoreWorkingCopy(*project_.paths());
    if (!result) {
        ui_.error(this, fromUtf8(result.error().describe()));
        return;
    }
    ui_.inform(this, fromUtf8(result->message));
}

void MainWindow::setPatchRunning(bool running) {
    // Opening a target would clear the tables; restoring would replace WorkingCopy under
    // the writer; the dictionary commands change the tables or the dictionaries.
    setOpenEnabled(!running);
    if (windows_.openDialog) windows_.openDialog->setOpenEnabled(!running);
    restoreButton_->setEnabled(!running);
    restoreAction_->setEnabled(!running);
    if (windows_.dictionary) windows_.dictionary->setRunLocked(running);
    // The entry editor's accept buttons, the lend button and the tables' popup commands.
    setEditingLocked(running);
}

}  // namespace varnelle::gui
