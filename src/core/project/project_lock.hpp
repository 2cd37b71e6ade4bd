#pragma once

#include <chrono>

#include "common/error.hpp"
#include "project/file_descriptor.hpp"
#include "project/project_paths.hpp"

namespace varnelle {

// An exclusive lock on one target's project files, held by every command that writes them,
// so that two processes (two command lines, or a command line and the workbench) never
// interleave their writes. The lock lives on a small lock file in the project folder and
// goes when the holder ends, however it ends.
class ProjectLock {
  public:
    // Waits up to `patience` for another holder to finish, then refuses with a message
    // saying that another Varnelle is working on this program.
    [[nodiscard]] static Expected<ProjectLock> acquire(
        const ProjectPaths& paths, std::chrono::milliseconds patience = std::chrono::seconds(3));

  private:
    explicit ProjectLock(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_;
};

inline constexpr std::string_view kProjectBusy =
    "另一个 Varnelle 正在处理这个程序的项目文件，请等它结束后再试。";

}  // namespace varnelle
