/*
 * Puts the working copy back in one of two ways, under the project lock, after checkProjectFiles
 * has passed. restoreWorkingCopy uses the target's backup when it exists. It falls back to the
 * legacy shared backup only when that backup matches the target outside the writable ranges.
 * restoreOriginal first saves the current working copy as the new backup. It then records the
 * target digest and overwrites the working copy with the target's bytes. Both end in putBack,
 * which writes the whole working copy atomically.
 */
#include "patch/restore.hpp"

#include <system_error>

#include "io/file_ops.hpp"
#include "io/staged_file.hpp"
#include "patch/patch_messages.hpp"
#include "project/backup_file.hpp"
#include "project/project_lock.hpp"
#include "project/working_copy.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

Expected<RestoreResult> putBack(const ProjectPaths& paths, std::span<const std::uint8_t> bytes,
                                std::string message) {
    // Write errors keep their code and location; only the text gets the restore-failed prefix.
    if (auto w = writeFileAtomic(paths.workingCopy(), bytes); !w) {
        return fail(w.error().code, "还原失败：" + w.error().text, w.error().where);
    }
    return RestoreResult{true, std::move(message)};
}

Expected<RestoreResult> fromLegacyBackup(const ProjectPaths& paths, const Program& target,
                                         std::span<const ByteRange> writable) {
    auto legacy = readFileImage(paths.legacyBackupCopy());
    if (!legacy)
        return fail(legacy.error().code, "还原失败：" + legacy.error().text, legacy.error().where);
    // The legacy backup is shared by every program of the folder, so it is used only when it
    // differs from this target inside `writable` alone.
    if (!checkWorkingCopyMatches(target.bytes(), legacy->bytes(), writable)) {
        return fail(
            Error::Code::InvalidValue,
            "旧版本的备份 Temp.VBT 不能确定属于这个程序（同一文件夹里的程序共用过它），没有还原",
            paths.legacyBackupCopy().string());
    }
    return putBack(paths, legacy->bytes(),
                   std::string(PatchMessages::kRestored) + "（来自旧版本的备份 Temp.VBT）");
}

}  // namespace

Expected<RestoreResult> restoreWorkingCopy(const ProjectPaths& paths, const Program& target,
                                           std::span<const ByteRange> writable) {
    std::error_code ec;
    // Without a project folder there is nothing to restore. The result is "not restored", not an
    // error, and no lock is taken.
    if (!fs::is_directory(paths.projectFolder(), ec))
        return RestoreResult{false, std::string(PatchMessages::kBackupMissing)};
    auto lock = ProjectLock::acquire(paths);
    if (!lock) return std::unexpected(lock.error());
    if (auto files = checkProjectFiles(paths); !files) return std::unexpected(files.error());
    // The target's own backup wins whenever it exists; the legacy file is consulted only in its
    // absence.
    if (!fs::exists(paths.backupCopy(), ec)) {
        if (fs::exists(paths.legacyBackupCopy(), ec))
            return fromLegacyBackup(paths, target, writable);
        return RestoreResult{false, std::string(PatchMessages::kBackupMissing)};
    }
    auto backup = readBackup(paths.backupCopy());
    if (!backup)
        return fail(backup.error().code, "还原失败：" + backup.error().text, backup.error().where);
    // The backup head records the digest of the target it was taken from. A different build is
    // refused, so bytes from another version are not restored.
    if (backup->record.target != target.digest()) {
        return fail(
            Error::Code::InvalidValue,
            "备份是从这个程序的另一个版本做的（" + backup->record.targetName + "），没有还原",
            paths.backupCopy().string());
    }
    return putBack(paths, backup->content,
                   std::string(PatchMessages::kRestored) + "（已还原到 " + backup->record.takenAt +
                       " 那次替换之前的状态）");
}

Expected<RestoreResult> restoreOriginal(const ProjectPaths& paths, const Program& target) {
    std::error_code ec;
    // The folder may not exist yet for a project never patched, and the lock is acquired only
    // after this.
    fs::create_directories(paths.projectFolder(), ec);
    if (ec) return fail(Error::Code::Io, ec.message(), paths.projectFolder().string());
    auto lock = ProjectLock::acquire(paths);
    if (!lock) return std::unexpected(lock.error());
    if (auto files = checkProjectFiles(paths); !files) return std::unexpected(files.error());
    // When the working copy cannot be read, no backup is written and the restore goes on.
    if (auto current = readFileImage(paths.workingCopy()); current) {
        auto backup = StagedFile::create(paths.backupCopy());
        if (!backup) return std::unexpected(backup.error());
        const BackupRecord record{paths.targetFileName().string(), target.digest(),
                                  digestOf(current->bytes()), localTimeText()};
        if (auto w = writeBackup(*backup, record, current->bytes()); !w)
            return std::unexpected(w.error());
        // The backup is committed before the working copy is overwritten, so the previous state
        // survives a later failure in this function.
        if (auto c = backup->commit(); !c) return std::unexpected(c.error());
    }
    if (auto r = writeWorkingCopyRecord(paths, {target.digest(), localTimeText()}); !r)
        return std::unexpected(r.error());
    return putBack(paths, target.bytes(),
                   "已将工作副本还原为未修改的原程序（之前的工作副本已存为备份）");
}

}  // namespace varnelle
