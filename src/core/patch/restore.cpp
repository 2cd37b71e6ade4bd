#include "patch/restore.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "patch/patch_messages.hpp"
#include "project/file_ops.hpp"

namespace varnelle {

namespace fs = std::filesystem;

Expected<RestoreResult> restoreWorkingCopy(const ProjectPaths& paths) {
    std::error_code ec;
    if (!fs::exists(paths.backupCopy(), ec)) return RestoreResult{false, std::string(PatchMessages::kBackupMissing)};
    if (auto c = copyFileAtomic(paths.backupCopy(), paths.workingCopy()); !c) {
        return fail(c.error().code, "还原失败：" + c.error().text, c.error().where);
    }
    return RestoreResult{true, std::string(PatchMessages::kRestored)};
}

TestRunPlan planTestRun(const ProjectPaths& paths, bool onWindows, const std::optional<fs::path>& wine) {
    TestRunPlan plan;
    plan.file = paths.patchedCopy();
    std::error_code ec;
    if (!fs::is_regular_file(plan.file, ec)) return plan;
    std::string ext = paths.targetExtension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!onWindows && wine && (ext == ".exe" || ext == ".dll" || ext == ".ocx")) {
        plan.kind = TestRunPlan::Kind::Wine;
        plan.program = *wine;
        return plan;
    }
    plan.kind = TestRunPlan::Kind::ShellOpen;
    return plan;
}

std::optional<fs::path> findOnPath(std::string_view name, std::string_view pathList) {
    while (true) {
        const auto colon = pathList.find(':');
        const std::string_view dir = pathList.substr(0, colon);
        if (!dir.empty()) {
            const fs::path candidate = fs::path(dir) / name;
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        pathList.remove_prefix(colon + 1);
    }
}

}  // namespace varnelle
