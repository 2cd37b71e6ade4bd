#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "project/project_paths.hpp"

namespace varnelle {

// Restore: BackupCopy back over WorkingCopy (through a temporary file). The result's
// message is the one to show: "找不到要还原的文件!" when there is no backup, "还原成功!"
// after the copy. A failed copy is an error with the system's text, never success.
struct RestoreResult {
    bool restored = false;
    std::string message;  // UTF-8
};
[[nodiscard]] Expected<RestoreResult> restoreWorkingCopy(const ProjectPaths& paths);

// How the test command starts PatchedCopy. Nothing when it does not exist (nothing is
// shown); on a system other than Windows a program or library starts under `wine` when
// wine is available; otherwise the desktop's "open".
struct TestRunPlan {
    enum class Kind { Nothing, ShellOpen, Wine };
    Kind kind = Kind::Nothing;
    std::filesystem::path file;     // PatchedCopy
    std::filesystem::path program;  // wine, for Kind::Wine
};
[[nodiscard]] TestRunPlan planTestRun(const ProjectPaths& paths, bool onWindows,
                                      const std::optional<std::filesystem::path>& wine);

// The first executable file `name` in the folders of a PATH-style list.
[[nodiscard]] std::optional<std::filesystem::path> findOnPath(std::string_view name, std::string_view pathList);

}  // namespace varnelle
