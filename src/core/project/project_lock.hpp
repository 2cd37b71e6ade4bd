#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "common/error.hpp"
#include "io/file_descriptor.hpp"
#include "project/project_paths.hpp"

namespace varnelle {

// An exclusive lock on one target's project files, held by every command that writes them,
// so that two processes (two command lines, or a command line and the workbench) never
// interleave their writes. The lock lives on a small lock file in the project folder and
// goes when the holder ends, however it ends.
//
// A thread that holds the lock may acquire it again (a command holds it from opening the
// project to its last save, and the steps it runs take it themselves); the lock goes when
// the last of its holders from that thread goes. Other threads and processes wait.
class ProjectLock {
  public:
    // Waits up to `patience` for another holder to finish, then refuses with a message
    // saying that another Varnelle is working on this program.
    [[nodiscard]] static Expected<ProjectLock> acquire(
        const ProjectPaths& paths, std::chrono::milliseconds patience = std::chrono::seconds(3));

    // The same lock on another file shared between processes: `lockFile` is its lock file,
    // and `busy` what the refusal says once `patience` ran out.
    [[nodiscard]] static Expected<ProjectLock> acquireFile(const std::filesystem::path& lockFile,
                                                           std::string_view busy,
                                                           std::chrono::milliseconds patience);

    ProjectLock(ProjectLock&& other) noexcept;
    ProjectLock& operator=(ProjectLock&& other) noexcept;
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;
    ~ProjectLock();

  private:
    static Expected<ProjectLock> acquire(const std::filesystem::path& file, std::string_view busy,
                                         const std::filesystem::path& busyWhere,
                                         std::chrono::milliseconds patience);
    ProjectLock(std::thread::id thread, std::string key) : thread_(thread), key_(std::move(key)) {}
    void release();
    std::thread::id thread_;  // the thread that took the lock
    std::string key_;         // the lock file; empty once moved from
};

inline constexpr std::string_view kProjectBusy =
    "另一个 Varnelle 正在处理这个程序的项目文件，请等它结束后再试。";

}  // namespace varnelle
