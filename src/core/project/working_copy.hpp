#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "common/error.hpp"
#include "io/file_digest.hpp"
#include "project/project_paths.hpp"

namespace varnelle {

// The target a working copy is made from: its bytes and their digest, as a read program
// (or anything else that holds both) gives them.
class TargetImage {
  public:
    template <typename Read>
        requires requires(const Read& r) {
            { r.bytes() } -> std::convertible_to<std::span<const std::uint8_t>>;
            { r.digest() } -> std::convertible_to<FileDigest>;
        }
    TargetImage(const Read& read) : bytes_(read.bytes()), digest_(read.digest()) {}
    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }
    [[nodiscard]] const FileDigest& digest() const { return digest_; }

  private:
    std::span<const std::uint8_t> bytes_;
    FileDigest digest_;
};

// What a working copy was made from, kept beside it: the target's size and hash, and when.
struct WorkingCopyRecord {
    FileDigest target;
    std::string madeAt;  // local time, "2026-12-13 18:30:05"
};
[[nodiscard]] Expected<std::optional<WorkingCopyRecord>> readWorkingCopyRecord(
    const ProjectPaths& paths);
[[nodiscard]] Expected<void> writeWorkingCopyRecord(const ProjectPaths& paths,
                                                    const WorkingCopyRecord& record);

// What the open step found in the project folder and did to it.
struct WorkingCopyPreparation {
    bool folderCreated = false;       // the project folder did not exist and was made
    bool workingCopyCreated = false;  // the target was copied to a new working copy
    // Set when the working copy was made from another build of the target (UTF-8, why):
    // no run may write until it is renewed (renewWorkingCopy).
    std::optional<std::string> staleWorkingCopy;
    // Where the previous working copy was kept when it was renewed.
    std::optional<std::filesystem::path> retiredWorkingCopy;
    std::size_t temporariesRemoved = 0;  // leftovers of killed runs
};

struct PrepareWorkingCopyOptions {
    bool renewStale = false;  // replace a stale working copy (keeping the old one, dated)
};

// Prepares the project folder and its working copy, the open step's file work (the saved
// translations are opened by ProjectSession::open), under the project lock: create the project
// folder, remove leftovers of killed runs, and make the working copy from the target unless one
// made from this very target exists, so that earlier patches survive re-opening. A working copy
// made from another build is reported (or renewed when asked); files in the project that are not
// regular files, or that are the target itself (a symlinked project folder), and a saved project
// that is a symbolic link, are refused before anything is written.
[[nodiscard]] Expected<WorkingCopyPreparation> prepareWorkingCopy(
    const ProjectPaths& paths, TargetImage target, PrepareWorkingCopyOptions options = {});

// Keeps the current working copy as "<name>.<time>.old" and makes a new one from the target,
// under the project lock. Returns where the old one went.
[[nodiscard]] Expected<std::filesystem::path> renewWorkingCopy(const ProjectPaths& paths,
                                                               TargetImage target);

// Refuses, before anything is written, when a file a command writes in the project folder
// is not a regular file (a FIFO, a device, a link to one) or is the target itself.
[[nodiscard]] Expected<void> checkProjectFiles(const ProjectPaths& paths);

// "2026-12-13 18:30:05", the local time now.
[[nodiscard]] std::string localTimeText();

}  // namespace varnelle
