#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "io/file_digest.hpp"
#include "io/staged_file.hpp"

namespace varnelle {

// A backup of one target's working copy ("<name>.VBT"): a short text head that names the
// target it belongs to (file name, size and hash of the target build), the hash of the
// saved bytes and when it was taken, then the working copy's bytes as they were.
struct BackupRecord {
    std::string targetName;
    FileDigest target;
    FileDigest content;
    std::string takenAt;  // local time of the run that took it
};

struct Backup {
    BackupRecord record;
    std::vector<std::uint8_t> content;
};

// Writes a backup of `content` into `out` (not committed).
[[nodiscard]] Expected<void> writeBackup(StagedFile& out, const BackupRecord& record,
                                         std::span<const std::uint8_t> content);

// Reads a backup and checks its bytes against the hash in its head. A file without the head
// (a backup of an older version) is a Format error.
[[nodiscard]] Expected<Backup> readBackup(const std::filesystem::path& path);

}  // namespace varnelle
