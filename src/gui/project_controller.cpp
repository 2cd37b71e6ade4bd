#include "project_controller.hpp"

#include <system_error>

#include "dictionary_dialog.hpp"
#include "edit/balance.hpp"
#include "main_window.hpp"
#include "open_target_dialog.hpp"
#include "patch/patch_messages.hpp"
#include "patch_progress_window.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "scan/scan_run.hpp"
#include "scan_progress_window.hpp"
#include "workspace/project.hpp"

namespace varnelle::gui {

namespace {

// Whether a patch run is under way: it reads the project files and the rows.
bool patchRunning(const Windows& w) {
    return w.patchProgress && w.patchProgress->runRunning();
}

bool scanRunning(const Windows& w) {
    return w.scanProgress && w.scanProgress->scanRunning();
}

}  // namespace

ProjectController::ProjectController(Prompts& prompts, const Windows& windows, QObject* parent)
    : QObject(parent), prompts_(prompts), windows_(windows) {
    setObjectName(QStringLiteral("ProjectController"));
}

void ProjectController::open(const OpenChoice& choice) {
    MainWindow* main = windows_.mainWindow;
    // A scan still filling the tables would mix its rows with the new target's.
    if (scanRunning(windows_)) return;
    // A target that is missing or cannot be read opens nothing: the tables, the project and
    // the commands stay as they were.
    std::error_code ec;
    if (choice.target.empty() || !std::filesystem::exists(choice.target, ec)) {
        prompts_.inform(main, fromUtf8(ScanText::kTargetMissingAtStart));
        return;
    }
    // Read once, here: the scans, the checks and later patch runs all use this image.
    auto read = readProgram(resolvedTargetPath(choice.target));
    if (!read) {
        prompts_.error(main, fromUtf8(ScanText::kTargetBusy) + QStringLiteral("\n\n") +
                                 fromUtf8(read.error().describe()));
        return;
    }
    // The language, the project folder and the working copy; a project whose translations
    // are held in another code page keeps its language, and nothing changes when the
    // choice is refused. The workbench saves row by row, so it holds the project lock only
    // while it reads or writes the project.
    auto prepared = varnelle::Project::prepare({.target = choice.target,
                                                .language = choice.languageTag,
                                                .deep = choice.deep,
                                                .holdLock = false},
                                               std::move(*read));
    if (!prepared) {
        prompts_.error(main, fromUtf8(prepared.error().describe()));
        return;
    }
    offerToRenewWorkingCopy(*prepared);
    main->adoptProject(std::move(*prepared));
    main->setCommandColumnEnabled(true);
    if (windows_.dictionary) windows_.dictionary->setProjectDefaults(main->project().core());
    windows_.scanProgress->showForScan();
}

// A working copy made from another build of the target is renewed only when the user agrees
// (the old one is kept, dated); otherwise every patch run refuses until it is.
void ProjectController::offerToRenewWorkingCopy(varnelle::Project& project) {
    if (!project.staleWorkingCopy()) return;
    const QString question =
        fromUtf8(*project.staleWorkingCopy()) +
        QStringLiteral(
            "。\n\n要从现在的程序重新做一个工作副本吗？旧的工作副本会改名保留。\n"
            "不重新做，就不能进行替换。");
    if (!prompts_.ask(windows_.mainWindow, question, QStringLiteral("工作副本已过时"))) return;
    if (auto renewed = project.renewWorkingCopy(); !renewed)
        prompts_.error(windows_.mainWindow, fromUtf8(renewed.error().describe()));
}

void ProjectController::restoreSavedWork() {
    windows_.mainWindow->restoreSession();
}

void ProjectController::patch(const PatchOptions& options) {
    MainWindow* main = windows_.mainWindow;
    if (!windows_.patchProgress) return;
    // A scan still filling the tables would hand the run half of them.
    if (scanRunning(windows_)) {
        prompts_.inform(main, QStringLiteral("正在搜索字串，请在搜索结束后再替换。"));
        return;
    }
    // The blocks (forms) out of balance, named as the engine names them.
    if (const auto unbalanced =
            refusedUnbalancedBlocks(main->project().tables().ascii.rows(), options.allowMove);
        !unbalanced.empty()) {
        prompts_.inform(main, fromUtf8(unbalancedMessage(unbalanced)));
        return;
    }
    // Options that cannot be written are refused before any file is touched.
    if (const auto checked = checkPatchOptions(options, main->project().codePage()); !checked) {
        prompts_.error(main, fromUtf8(checked.error().describe()));
        return;
    }
    windows_.patchProgress->showForRun(main->project().paths(), options);
}

// Never while a run writes the project files.
void ProjectController::restore(bool original) {
    MainWindow* main = windows_.mainWindow;
    if (patchRunning(windows_)) return;
    const WorkbenchProject& project = main->project();
    if (!project.isOpen()) {
        prompts_.inform(main, fromUtf8(PatchMessages::kBackupMissing));
        return;
    }
    // Which state to go back to: before the last run, or the untouched program.
    const auto result =
        original ? project.core().restoreOriginal() : project.core().restoreWorkingCopy();
    if (!result) {
        prompts_.error(main, fromUtf8(result.error().describe()));
        return;
    }
    prompts_.inform(main, fromUtf8(result->message));
}

}  // namespace varnelle::gui
