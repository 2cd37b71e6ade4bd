// The main window's patch commands: the test run of the patched program, restoring the
// working copy, and the lock on the commands that would change a run's input.
#include <QAction>
#include <QToolButton>

#include "appearance/shell_open.hpp"
#include "patch/patch_messages.hpp"
#include "patch/restore.hpp"
#include "tdig.hpp"
#include "tform6.hpp"
#include "thh.hpp"
#include "tqx.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

bool patchRunning(const Windows& w) {
    return w.Form6 && w.Form6->runRunning();
}

}  // namespace

// Test: hand PatchedCopy to the system; nothing is shown whether it starts or not.
void TQX::ToolButton7Click() {
    if (!project_.paths()) return;
    // Wine, where needed, is found by the shell's own open.
    const TestRunPlan plan = planTestRun(*project_.paths(), kOnWindows, std::nullopt);
    if (plan.kind == TestRunPlan::Kind::Nothing) return;
    const QString file = QString::fromStdU16String(plan.file.u16string());
    if (shellOpen) {
        (void)shellOpen(file);
    } else {
        (void)ShellOpen(file);
    }
}

// Restore: BackupCopy back over WorkingCopy. Never while a run writes them.
void TQX::ToolButton8Click() {
    if (patchRunning(windows_)) return;
    if (!project_.paths()) {
        ui_.inform(this, fromUtf8(PatchMessages::kBackupMissing));
        return;
    }
    const auto result = restoreWorkingCopy(*project_.paths());
    if (!result) {
        ui_.error(this, fromUtf8(result.error().describe()));
        return;
    }
    ui_.inform(this, fromUtf8(result->message));
}

void TQX::setPatchRunning(bool running) {
    // Opening a target would clear the tables; restoring would replace WorkingCopy under
    // the writer; the dictionary commands change the tables or the dictionaries.
    setOpenEnabled(!running);
    if (windows_.DIG) windows_.DIG->setOpenEnabled(!running);
    ToolButton8->setEnabled(!running);
    N10->setEnabled(!running);
    if (windows_.HH) windows_.HH->setRunLocked(running);
    // The entry editor's accept buttons, Button2 and the tables' popup commands.
    setEditingLocked(running);
}

}  // namespace varnelle::gui
