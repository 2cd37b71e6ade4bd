/*
 * Sets up a target's working copy in the project folder and keeps it current, along with a small
 * record that names the target build it was made from. prepareWorkingCopy creates the folder,
 * takes the project lock, clears stale temporaries and checks the project files. It then either
 * makes the working copy and its record, or compares the existing copy's record (or, lacking a
 * record, its size) with the target. renewWorkingCopy moves a stale copy aside under a
 * time-stamped name and makes a new one. The copy and the record are each written atomically.
 */
#include "project/working_copy.hpp"

#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "io/file_ops.hpp"
#include "io/staged_file.hpp"
#include "platform/platform.hpp"
#include "project/project_lock.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordMagic = "varnelle-working-copy 1";

std::string bytesText(std::uint64_t n) {
    return std::to_string(n) + " 字节";
}

}  // namespace

// Gives the local time as "YYYY-MM-DD HH:MM:SS", which is 19 characters and fits the buffer with
// room to spare.
std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    const std::tm tm = platform::localTime(now);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Having no record is not an error. A missing file, an error while checking whether it exists, a
// first line other than the magic, or no target line that parses all give an empty result; only a
// file that exists but will not open fails. Lines without '=' and unknown keys are skipped, and a
// later target line overrides an earlier one.
Expected<std::optional<WorkingCopyRecord>> readWorkingCopyRecord(const ProjectPaths& paths) {
    std::error_code ec;
    if (!fs::exists(paths.workingCopyRecord(), ec)) return std::optional<WorkingCopyRecord>{};
    std::ifstream in(paths.workingCopyRecord(), std::ios::binary);
    if (!in) return fail(Error::Code::Io, "无法读取", paths.workingCopyRecord().string());
    std::string line;
    std::getline(in, line);
    if (line != kRecordMagic) return std::optional<WorkingCopyRecord>{};
    WorkingCopyRecord record;
    bool haveTarget = false;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const auto key = line.substr(0, eq);
        const auto value = line.substr(eq + 1);
        if (key == "target") {
            if (auto d = FileDigest::parse(value)) {
                record.target = *d;
                haveTarget = true;
            }
        } else if (key == "made") {
            record.madeAt = value;
        }
    }
    if (!haveTarget) return std::optional<WorkingCopyRecord>{};
    return std::optional<WorkingCopyRecord>{record};
}

Expected<void> writeWorkingCopyRecord(const ProjectPaths& paths, const WorkingCopyRecord& record) {
    // The record has three lines, which readWorkingCopyRecord parses back: the magic, "target="
    // and "made=".
    const std::string text = std::string(kRecordMagic) + "\ntarget=" + record.target.text() +
                             "\nmade=" + record.madeAt + "\n";
    return writeFileAtomic(paths.workingCopyRecord(),
                           {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Expected<void> checkProjectFiles(const ProjectPaths& paths) {
    std::error_code ec;
    for (const fs::path& file :
         {paths.workingCopy(), paths.backupCopy(), paths.patchedCopy(), paths.asciiDictionary(),
          paths.unicodeDictionary(), paths.workingCopyRecord(), paths.sessionFile()}) {
        // Only the saved project is refused for being a link. The other project files are followed
        // through links by the status check below and judged by what they point to.
        if (fs::is_symlink(fs::symlink_status(file, ec)) && file == paths.sessionFile()) {
            return fail(Error::Code::Io, std::string(kSessionFileIsLink), file.string());
        }
        const auto status = fs::status(file, ec);
        // Files that are missing, or whose status cannot be read, are skipped.
        if (ec || !fs::exists(status)) continue;
        if (!fs::is_regular_file(status)) {
            return fail(Error::Code::Io, "项目文件不是普通文件，拒绝写入", file.string());
        }
        // This catches a project folder that is a link to the target's folder, where the working
        // copy's name leads to the target itself.
        if (fs::equivalent(file, paths.targetPath(), ec)) {
            return fail(
                Error::Code::Io,
                "项目文件就是原程序本身（项目文件夹可能是指向程序所在文件夹的链接），拒绝写入",
                file.string());
        }
    }
    return {};
}

Expected<fs::path> renewWorkingCopy(const ProjectPaths& paths, TargetImage target) {
    // Taken again when the caller holds it already (the open step).
    auto lock = ProjectLock::acquire(paths);
    if (!lock) return std::unexpected(lock.error());
    if (auto files = checkProjectFiles(paths); !files) return std::unexpected(files.error());
    std::string stamp = localTimeText();
    // Spaces become '_' and colons become '-', so that "HH:MM:SS" can go into a file name as
    // "HH-MM-SS". If that name is already taken, "-2", "-3" and so on are added.
    for (char& c : stamp) {
        if (c == ' ') c = '_';
        if (c == ':') c = '-';
    }
    fs::path retired = paths.retiredWorkingCopy(stamp);
    std::error_code ec;
    for (int n = 2; fs::exists(retired, ec); ++n)
        retired = paths.retiredWorkingCopy(stamp + "-" + std::to_string(n));
    // The old copy is renamed, not copied, so its bytes survive under the retired name. The
    // returned path names an existing file only when there was a working copy to retire.
    if (fs::exists(paths.workingCopy(), ec)) {
        fs::rename(paths.workingCopy(), retired, ec);
        if (ec) return fail(Error::Code::Io, ec.message(), paths.workingCopy().string());
    }
    if (auto w = writeFileAtomic(paths.workingCopy(), target.bytes()); !w)
        return std::unexpected(w.error());
    if (auto r = writeWorkingCopyRecord(paths, {target.digest(), localTimeText()}); !r)
        return std::unexpected(r.error());
    return retired;
}

Expected<WorkingCopyPreparation> prepareWorkingCopy(const ProjectPaths& paths, TargetImage target,
                                                    PrepareWorkingCopyOptions options) {
    if (paths.targetPath().empty() || paths.targetFileName().empty()) {
        return fail(Error::Code::NotFound, "没有选择要打开的程序");
    }
    WorkingCopyPreparation result;
    std::error_code ec;
    const fs::path folder = paths.targetFolder() / "VB_Project";
    // The folder is made before the lock is taken, because the lock file lives in that folder.
    if (!fs::is_directory(folder, ec)) {
        result.folderCreated = fs::create_directories(folder, ec);
        if (ec) return fail(Error::Code::Io, ec.message(), folder.string());
    }
    auto lock = ProjectLock::acquire(paths);
    if (!lock) return std::unexpected(lock.error());
    result.temporariesRemoved = removeStaleTemporaries(folder);
    if (auto files = checkProjectFiles(paths); !files) return std::unexpected(files.error());

    const fs::path working = paths.workingCopy();
    if (!fs::exists(working, ec)) {
        // Written whole or not at all: a half-written working copy would be taken for a good
        // one at every later opening.
        if (auto w = writeFileAtomic(working, target.bytes()); !w)
            return std::unexpected(w.error());
        // The copy is written before its record. If writing the record fails, the next opening
        // finds a copy without a record and falls back to comparing sizes.
        if (auto r = writeWorkingCopyRecord(paths, {target.digest(), localTimeText()}); !r) {
            return std::unexpected(r.error());
        }
        result.workingCopyCreated = true;
        return result;
    }

    auto record = readWorkingCopyRecord(paths);
    if (!record) return std::unexpected(record.error());
    if (*record) {
        // The whole digest is compared, so a build of the same size but with different bytes is
        // still reported as stale.
        if ((*record)->target != target.digest()) {
            result.staleWorkingCopy = "工作副本是从这个程序的另一个版本做的（那时 " +
                                      bytesText((*record)->target.size) + "，现在 " +
                                      bytesText(target.digest().size) + "，内容不同）";
        }
    } else {
        // A project of an older version keeps no record: the sizes tell a new build; the
        // check before every run compares the bytes.
        const auto size = fs::file_size(working, ec);
        if (ec) return fail(Error::Code::Io, ec.message(), working.string());
        if (size != target.digest().size) {
            result.staleWorkingCopy = "工作副本的大小（" + bytesText(size) + "）与程序（" +
                                      bytesText(target.digest().size) +
                                      "）不同，它是从另一个版本做的";
        } else if (auto w = writeWorkingCopyRecord(paths, {target.digest(), localTimeText()}); !w) {
            return std::unexpected(w.error());
        }
    }
    // Renewing clears the stale message and counts as creating the copy. Without renewStale, the
    // caller gets the message and the old copy stays in place.
    if (result.staleWorkingCopy && options.renewStale) {
        auto retired = renewWorkingCopy(paths, target);
        if (!retired) return std::unexpected(retired.error());
        result.retiredWorkingCopy = *retired;
        result.staleWorkingCopy.reset();
        result.workingCopyCreated = true;
    }
    return result;
}

}  // namespace varnelle
