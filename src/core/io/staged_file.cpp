/*
 * Builds a file at a temporary path beside its destination and renames it into place only on
 * commit, so the destination holds either its old content or the complete new content. Writes,
 * truncation and appends track an end offset used as the append point, and a synced flag lets
 * commit skip a second flush. commitAll first keeps each existing destination under a temporary
 * name, then commits every file in order, and restores the kept files if any commit fails.
 * Temporary names carry the process id, which lets removeStaleTemporaries clear files left by runs
 * that no longer exist.
 */
#include "io/staged_file.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace varnelle {

namespace fs = std::filesystem;

namespace {

// Also names the files commitAll keeps, so a killed run's leftovers of both kinds are found by
// removeStaleTemporaries.
constexpr std::string_view kTemporaryMark = ".tmp-";

// The process id in a temporary file's name "<name>.tmp-<pid>-<n>", or 0 for other names.
std::uint64_t temporaryOwner(const std::string& name) {
    // rfind takes the last mark, so a destination whose own name contains ".tmp-" still parses.
    // Example: "a.exe.tmp-1234-7" gives 1234; "a.exe.tmp-1234" gives 0, because nothing follows
    // the pid.
    const auto mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos) return 0;
    const char* first = name.data() + mark + kTemporaryMark.size();
    const char* last = name.data() + name.size();
    std::uint64_t pid = 0;
    const auto [afterPid, ec] = std::from_chars(first, last, pid);
    if (ec != std::errc{} || afterPid == first || afterPid == last || *afterPid != '-' || pid == 0)
        return 0;
    unsigned counter = 0;
    // The counter must run to the end of the name. A value too big for unsigned gives an error
    // code, so such a name counts as foreign.
    const auto [end, ec2] = std::from_chars(afterPid + 1, last, counter);
    if (ec2 != std::errc{} || end != last) return 0;
    return pid;
}

}  // namespace

fs::path StagedFile::temporaryPath(const fs::path& destination) {
    // Shared by every call in the process, including the kept names commitAll draws. Being atomic,
    // concurrent callers each get a distinct number.
    static std::atomic<unsigned> counter{0};
    fs::path tmp = destination;
    tmp += std::string(kTemporaryMark) + std::to_string(platform::currentProcessId()) + "-" +
           std::to_string(counter++);
    return tmp;
}

Expected<StagedFile> StagedFile::create(const fs::path& destination) {
    // A name already taken (a file some other run of this process id left behind) is
    // skipped, never a reason to fail.
    constexpr int kAttempts = 1000;
    // Each attempt draws a fresh counter value. Only an existing name leads to a retry; any other
    // open error fails at once.
    for (int attempt = 0;; ++attempt) {
        fs::path tmp = temporaryPath(destination);
        auto fd = platform::open(tmp, platform::OpenMode::CreateNew);
        if (fd) return StagedFile(destination, std::move(tmp), std::move(*fd));
        if (fd.error().kind != platform::SystemError::Kind::Exists || attempt + 1 == kAttempts)
            return fail(Error::Code::Io, fd.error().text, destination.string());
    }
}

StagedFile::StagedFile(StagedFile&& o) noexcept
    : destination_(std::move(o.destination_)),
      temporary_(std::move(o.temporary_)),
      fd_(std::move(o.fd_)),
      end_(o.end_),
      synced_(o.synced_) {}

StagedFile::~StagedFile() {
    // Only a file still open reaches this cleanup. That is the case of a staged file dropped
    // before commit, or one whose commit failed before closing.
    if (fd_.valid()) {
        (void)fd_.close();
        platform::removeQuietly(temporary_);
    }
}

Error StagedFile::ioError(const platform::SystemError& err) const {
    return Error{Error::Code::Io, err.text, destination_.string()};
}

Expected<void> StagedFile::writeAt(std::uint64_t at, std::span<const std::uint8_t> bytes) {
    // Cleared before writing, so a write that fails partway still forces the next sync to flush.
    synced_ = false;
    // platform::writeAt may write fewer bytes than asked, so the loop resumes at the advanced
    // offset.
    while (!bytes.empty()) {
        const auto w = platform::writeAt(fd_, at, bytes);
        if (!w) return std::unexpected(ioError(w.error()));
        bytes = bytes.subspan(*w);
        at += *w;
    }
    // A write inside the existing data never moves the append point back.
    end_ = std::max(end_, at);
    return {};
}

Expected<void> StagedFile::truncate(std::uint64_t size) {
    synced_ = false;
    if (auto t = platform::truncate(fd_, size); !t) return std::unexpected(ioError(t.error()));
    // Even a cut below earlier writes moves the append point, so later appends go straight after
    // `size`.
    end_ = size;
    return {};
}

Expected<void> StagedFile::append(std::span<const std::uint8_t> bytes) {
    return writeAt(end_, bytes);
}

Expected<void> StagedFile::readAt(std::uint64_t at, std::span<std::uint8_t> out) const {
    return readExactly(fd_, at, out, destination_);
}

Expected<std::uint64_t> StagedFile::size() const {
    // Asks the open file itself rather than end_, so it sees any size set outside append and
    // writeAt.
    const auto n = platform::size(fd_);
    if (!n) return std::unexpected(ioError(n.error()));
    return *n;
}

Expected<void> StagedFile::sync() {
    if (synced_) return {};
    if (auto f = platform::flush(fd_); !f) return std::unexpected(ioError(f.error()));
    synced_ = true;
    return {};
}

Expected<void> StagedFile::commit() {
    // The replaced file's permission bits carry over (a program kept executable stays so).
    if (auto p = platform::copyPermissions(destination_, fd_); !p)
        return std::unexpected(ioError(p.error()));
    if (auto s = sync(); !s) return s;
    if (auto c = fd_.close(); !c) {
        platform::removeQuietly(temporary_);
        return std::unexpected(ioError(c.error()));
    }
    // The data reaches the disk and the handle closes before the rename, so the destination is
    // never renamed onto unflushed data.
    if (auto r = platform::replace(temporary_, destination_); !r) {
        platform::removeQuietly(temporary_);
        return std::unexpected(ioError(r.error()));
    }
    return {};
}

Expected<void> commitAll(std::span<StagedFile* const> files) {
    struct Replaced {
        fs::path destination;
        std::optional<fs::path> kept;  // the earlier file under a temporary name
    };
    std::vector<Replaced> replaced;
    const auto dropKept = [&] {
        for (const auto& r : replaced) {
            if (r.kept) platform::removeQuietly(*r.kept);
        }
    };
    for (StagedFile* file : files) {
        Replaced r{file->destination(), std::nullopt};
        std::error_code status;
        // symlink_status does not follow links, so a symbolic link or a missing destination gets
        // no kept copy. On rollback such a destination is removed instead.
        if (fs::is_regular_file(fs::symlink_status(r.destination, status))) {
            // A second name for the same file costs nothing; a file system without hard
            // links gets a copy.
            fs::path kept = StagedFile::temporaryPath(r.destination);
            std::error_code linked;
            fs::create_hard_link(r.destination, kept, linked);
            if (linked) {
                std::error_code ec;
                if (!fs::copy_file(r.destination, kept, ec)) {
                    dropKept();
                    return fail(Error::Code::Io,
                                "无法保留原文件以便出错时恢复：" + (ec ? ec : linked).message(),
                                r.destination.string());
                }
            }
            r.kept = std::move(kept);
        }
        replaced.push_back(std::move(r));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto c = files[i]->commit(); !c) {
            // Back to the files as they were, the last replaced first.
            for (std::size_t j = i; j-- > 0;) {
                const auto& r = replaced[j];
                if (r.kept)
                    (void)platform::replace(*r.kept, r.destination);
                else
                    platform::removeQuietly(r.destination);
            }
            // From i on, no destination was replaced, so their kept copies are just dropped; the
            // failed file's destination still holds its old content.
            for (std::size_t j = i; j < replaced.size(); ++j) {
                if (replaced[j].kept) platform::removeQuietly(*replaced[j].kept);
            }
            return c;
        }
    }
    dropKept();
    return {};
}

Expected<void> readExactly(const platform::File& fd, std::uint64_t at, std::span<std::uint8_t> out,
                           const fs::path& where) {
    while (!out.empty()) {
        const auto r = platform::readAt(fd, at, out);
        if (!r) return fail(Error::Code::Io, r.error().text, where.string());
        // A read of zero bytes means the end of the file came before `out` was filled.
        if (*r == 0) return fail(Error::Code::Io, "文件比预期短", where.string());
        out = out.subspan(*r);
        at += *r;
    }
    return {};
}

std::size_t removeStaleTemporaries(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    // An error opening or advancing the iterator ends the scan quietly, and the count so far is
    // returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::uint64_t owner = temporaryOwner(it->path().filename().string());
        // A file whose pid belongs to any running process stays, including this process's own.
        if (owner == 0 || platform::processRuns(owner)) continue;
        std::error_code rm;
        if (it->is_regular_file(rm) && fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

}  // namespace varnelle
