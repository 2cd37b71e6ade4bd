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
#include "patch/working_copy_check.hpp"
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

// BackupCopy back over WorkingCopy: the state before the last run.
void MainWindow::restoreWorkingCopy() {
    restore(false);
}

// The untouched program back as the working copy (the current one goes into the backup).
void MainWindow::restoreOriginalProgram() {
    restore(true);
}

// Never while a run writes the project files.
void MainWindow::restore(bool original) {
    if (patchRunning(windows_)) return;
    if (!project_.paths()) {
        ui_.inform(this, fromUtf8(PatchMessages::kBackupMissing));
        return;
    }
    // Which state to go back to: before the last run, or the untouched program.
    const auto& program = project_.program();
    if (!program) {
        ui_.inform(this, fromUtf8(PatchMessages::kBackupMissing));
        return;
    }
    const auto& t = project_.tables();
    const auto result =
        original ? varnelle::restoreOriginal(*project_.paths(), *program)
                 : varnelle::restoreWorkingCopy(
                       *project_.paths(), *program,
                       writableRanges(t.ascii.rows(), t.unicode.rows(), t.font.rows(), *program));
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
    restoreOriginalAction_->setEnabled(!running);
    if (windows_.dictionary) windows_.dictionary->setRunLocked(running);
    // The entry editor's accept buttons, the lend button and the tables' popup commands.
    setEditingLocked(running);
}

}  // namespace varnelle::gui
