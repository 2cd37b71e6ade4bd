/*
 * Writes a file under a temporary name beside its destination and then puts it in place by rename,
 * so a reader sees either the old file or the whole new one. A StagedFile owns the open temporary,
 * tracks where it ends for appending, and remembers whether it has been synced. commit copies the
 * old permission bits, syncs, closes and renames, while destroying a StagedFile before commit
 * removes the temporary. commitAll commits several files and undoes the earlier ones when a later
 * one fails. Each temporary name carries the process id of its creator, which
 * removeStaleTemporaries uses to delete the temporaries of processes that no longer run.
 */
#include "project/staged_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string systemText(int err) {
    return std::generic_category().message(err);
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// The process id in a temporary file's name "<name>.tmp-<pid>-<n>", or 0 for other names.
pid_t temporaryOwner(const std::string& name) {
    // The last ".tmp-" in the name counts, and what follows must be exactly digits, '-', digits.
    // So "a.exe.tmp-1234-7" gives 1234, while "a.exe.tmp-1234", "a.exe.tmp-12-x" and
    // "a.exe.tmp-0-1" all give 0.
    const auto mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos) return 0;
    const char* first = name.data() + mark + kTemporaryMark.size();
    const char* last = name.data() + name.size();
    long pid = 0;
    const auto [afterPid, ec] = std::from_chars(first, last, pid);
    if (ec != std::errc{} || afterPid == first || afterPid == last || *afterPid != '-' || pid <= 0)
        return 0;
    unsigned counter = 0;
    const auto [end, ec2] = std::from_chars(afterPid + 1, last, counter);
    if (ec2 != std::errc{} || end != last) return 0;
    return static_cast<pid_t>(pid);
}

bool processRuns(pid_t pid) {
    // Signal 0 only checks that the process exists. EPERM means the process exists but belongs to
    // another user, so its files are left alone too.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

fs::path StagedFile::temporaryPath(const fs::path& destination) {
    static std::atomic<unsigned> counter{0};
    fs::path tmp = destination;
    tmp +=
        std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return tmp;
}

Expected<StagedFile> StagedFile::create(const fs::path& destination) {
    // A name already taken (a file some other run of this process id left behind) is
    // skipped, never a reason to fail.
    constexpr int kAttempts = 1000;
    // O_EXCL makes creation fail on any name that already exists. Each retry draws the next
    // counter value, and after 1000 taken names, or on any other error, creation fails with the
    // last errno.
    for (int attempt = 0;; ++attempt) {
        fs::path tmp = temporaryPath(destination);
        FileDescriptor fd(::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (fd.valid()) return StagedFile(destination, std::move(tmp), std::move(fd));
        if (errno != EEXIST || attempt + 1 == kAttempts)
            return fail(Error::Code::Io, systemText(errno), destination.string());
    }
}

StagedFile::StagedFile(StagedFile&& o) noexcept
    : destination_(std::move(o.destination_)),
      temporary_(std::move(o.temporary_)),
      fd_(std::move(o.fd_)),
      end_(o.end_),
      synced_(o.synced_) {}

StagedFile::~StagedFile() {
    // A valid descriptor means commit never got as far as closing it, so the temporary still
    // exists and is removed here. After a successful commit the descriptor has been released and
    // nothing is unlinked.
    if (fd_.valid()) {
        fd_.reset();
        ::unlink(temporary_.c_str());
    }
}

Error StagedFile::ioError(int err) const {
    return Error{Error::Code::Io, systemText(err), destination_.string()};
}

// Every write clears synced_, so the next sync calls fsync again. A partial write continues at the
// advanced offset, and end_ only grows: writing 10 bytes at offset 0 of a 100-byte file leaves
// end_ at 100.
Expected<void> StagedFile::writeAt(std::uint64_t at, std::span<const std::uint8_t> bytes) {
    synced_ = false;
    while (!bytes.empty()) {
        const ssize_t w = ::pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (w < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(ioError(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(w));
        at += static_cast<std::uint64_t>(w);
    }
    end_ = std::max(end_, at);
    return {};
}

// Unlike writeAt, truncate can move end_ down, so later appends continue from the new size.
Expected<void> StagedFile::truncate(std::uint64_t size) {
    synced_ = false;
    if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0)
        return std::unexpected(ioError(errno));
    end_ = size;
    return {};
}

Expected<void> StagedFile::append(std::span<const std::uint8_t> bytes) {
    return writeAt(end_, bytes);
}

Expected<void> StagedFile::readAt(std::uint64_t at, std::span<std::uint8_t> out) const {
    return readExactly(fd_.get(), at, out, destination_);
}

Expected<std::uint64_t> StagedFile::size() const {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return std::unexpected(ioError(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

Expected<void> StagedFile::sync() {
    if (synced_) return {};
    if (::fsync(fd_.get()) != 0) return std::unexpected(ioError(errno));
    synced_ = true;
    return {};
}

Expected<void> StagedFile::commit() {
    // The replaced file's permission bits carry over (a program kept executable stays so).
    struct stat old {};
    // stat follows links, so a destination that is a symbolic link lends the mode of the file it
    // points to. A missing destination leaves the mode from creation, 0644 less the umask.
    if (::stat(destination_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchmod(fd_.get(), old.st_mode & 07777) != 0) return std::unexpected(ioError(errno));
    }
    if (auto s = sync(); !s) return s;
    // The descriptor is released before it is closed, so a failing close does not make the
    // destructor close or unlink again; the temporary is removed here instead.
    if (::close(fd_.release()) != 0) {
        const int err = errno;
        ::unlink(temporary_.c_str());
        return std::unexpected(ioError(err));
    }
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary_.c_str());
        return std::unexpected(ioError(err));
    }
    // The rename itself reaches the disk with the folder.
    FileDescriptor folder(
        ::open(destination_.parent_path().empty() ? "." : destination_.parent_path().c_str(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Whether the folder could be opened or synced does not change the result, because the file is
    // already in place.
    if (folder.valid()) ::fsync(folder.get());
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
            if (r.kept) ::unlink(r.kept->c_str());
        }
    };
    for (StagedFile* file : files) {
        Replaced r{file->destination(), std::nullopt};
        struct stat st {};
        // Only a regular file is kept, and lstat does not follow links. A destination that is
        // absent or is a link keeps nothing, and a rollback removes whatever commit put there.
        if (::lstat(r.destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // A second name for the same file costs nothing; a file system without hard
            // links gets a copy.
            fs::path kept = StagedFile::temporaryPath(r.destination);
            if (::link(r.destination.c_str(), kept.c_str()) != 0) {
                const int err = errno;
                std::error_code ec;
                if (!fs::copy_file(r.destination, kept, ec)) {
                    dropKept();
                    return fail(
                        Error::Code::Io,
                        "无法保留原文件以便出错时恢复：" + systemText(ec ? ec.value() : err),
                        r.destination.string());
                }
            }
            r.kept = std::move(kept);
        }
        replaced.push_back(std::move(r));
    }
    // Files are committed in order. If file i fails, the files before it are restored, last first,
    // by renaming the kept name back over the new file, or by removing the new file when nothing
    // was kept; then the kept names of file i and later are dropped. Files after i stay
    // uncommitted, and their destructors remove their temporaries.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto c = files[i]->commit(); !c) {
            // Back to the files as they were, the last replaced first.
            for (std::size_t j = i; j-- > 0;) {
                const auto& r = replaced[j];
                if (r.kept)
                    ::rename(r.kept->c_str(), r.destination.c_str());
                else
                    ::unlink(r.destination.c_str());
            }
            for (std::size_t j = i; j < replaced.size(); ++j) {
                if (replaced[j].kept) ::unlink(replaced[j].kept->c_str());
            }
            return c;
        }
    }
    dropKept();
    return {};
}

Expected<void> readExactly(int fd, std::uint64_t at, std::span<std::uint8_t> out,
                           const fs::path& where) {
    while (!out.empty()) {
        const ssize_t r = ::pread(fd, out.data(), out.size(), static_cast<off_t>(at));
        if (r < 0) {
            if (errno == EINTR) continue;
            return fail(Error::Code::Io, systemText(errno), where.string());
        }
        // Reaching end of file before out is full is an error here, unlike readFileImage, which
        // keeps a file that is short.
        if (r == 0) return fail(Error::Code::Io, "文件比预期短", where.string());
        out = out.subspan(static_cast<std::size_t>(r));
        at += static_cast<std::uint64_t>(r);
    }
    return {};
}

std::size_t removeStaleTemporaries(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = temporaryOwner(it->path().filename().string());
        // An owner of 0 means the name is not a temporary. This process's own temporaries are kept
        // because this process is running, and a process id that has since been reused keeps the
        // files of its dead owner.
        if (owner == 0 || processRuns(owner)) continue;
        std::error_code rm;
        if (it->is_regular_file(rm) && fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

}  // namespace varnelle
