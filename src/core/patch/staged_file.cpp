/*
 * Stages a file's new content in a uniquely named temporary next to its destination and renames it
 * into place only on commit. create opens the temporary exclusively. writeAt, copyFrom, readAt and
 * size work on it by offset until commit closes and renames it. A StagedFile destroyed without
 * commit closes and deletes its temporary, so the destination stays untouched. readExactly is the
 * shared positional read that turns a short file into an error.
 */
#include "patch/staged_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace varnelle {

namespace fs = std::filesystem;

namespace {
std::string systemText(int err) { return std::generic_category().message(err); }
constexpr std::size_t kBlock = std::size_t{1} << 20;
}  // namespace

Expected<StagedFile> StagedFile::create(const fs::path& destination) {
    static std::atomic<unsigned> counter{0};
    fs::path tmp = destination;
    // The process id plus a per-process atomic counter keeps names distinct across processes and
    // concurrent creates. O_EXCL makes a leftover file of the same name an error instead of being
    // reused.
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail(Error::Code::Io, systemText(errno), destination.string());
    return StagedFile(destination, std::move(tmp), fd);
}

StagedFile::StagedFile(StagedFile&& o) noexcept
    : destination_(std::move(o.destination_)), temporary_(std::move(o.temporary_)), fd_(std::exchange(o.fd_, -1)) {}

StagedFile::~StagedFile() {
    // An open descriptor means commit never ran, so the temporary is removed.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

Error StagedFile::ioError(int err) const { return Error{Error::Code::Io, systemText(err), destination_.string()}; }

Expected<void> StagedFile::writeAt(std::uint64_t at, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // pwrite may write less than asked or be interrupted; the loop advances by what was
        // written and retries on EINTR.
        const ssize_t w = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (w < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(ioError(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(w));
        at += static_cast<std::uint64_t>(w);
    }
    return {};
}

Expected<void> StagedFile::copyFrom(int source, std::uint64_t from, std::uint64_t to, std::uint64_t length) {
    auto in = static_cast<off_t>(from);
    auto out = static_cast<off_t>(to);
    while (length > 0) {
        // Each call is capped at 1 GiB. copy_file_range advances `in` and `out` itself, so the
        // buffered fallback resumes from where the kernel copy stopped.
        const ssize_t n = ::copy_file_range(source, &in, fd_, &out, static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30)), 0);
        if (n > 0) {
            length -= static_cast<std::uint64_t>(n);
            continue;
        }
        // Zero bytes copied means the source ended before `length` bytes.
        if (n == 0) return fail(Error::Code::Io, "工作副本比预期短", destination_.string());
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
            return std::unexpected(ioError(errno));
        }
        break;  // the file system cannot copy in the kernel: copy through a buffer instead
    }
    // The 1 MiB buffer is only allocated when the kernel copy was refused or stopped early.
    std::unique_ptr<std::uint8_t[]> buf;
    while (length > 0) {
        if (!buf) buf.reset(new std::uint8_t[kBlock]);
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlock));
        if (auto r = readExactly(source, static_cast<std::uint64_t>(in), {buf.get(), chunk}, destination_); !r) return r;
        if (auto w = writeAt(static_cast<std::uint64_t>(out), {buf.get(), chunk}); !w) return w;
        in += static_cast<off_t>(chunk);
        out += static_cast<off_t>(chunk);
        length -= chunk;
    }
    return {};
}

Expected<void> StagedFile::readAt(std::uint64_t at, std::span<std::uint8_t> out) const {
    return readExactly(fd_, at, out, destination_);
}

Expected<std::uint64_t> StagedFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(ioError(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

Expected<void> StagedFile::commit() {
    // fd_ is cleared before closing, so a failed commit does not leave the destructor to unlink
    // again; commit removes the temporary itself on either failure.
    if (::close(std::exchange(fd_, -1)) != 0) {
        const int err = errno;
        ::unlink(temporary_.c_str());
        return std::unexpected(ioError(err));
    }
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary_.c_str());
        return std::unexpected(ioError(err));
    }
    return {};
}

Expected<void> readExactly(int fd, std::uint64_t at, std::span<std::uint8_t> out, const fs::path& where) {
    while (!out.empty()) {
        const ssize_t r = ::pread(fd, out.data(), out.size(), static_cast<off_t>(at));
        if (r < 0) {
            if (errno == EINTR) continue;
            return fail(Error::Code::Io, systemText(errno), where.string());
        }
        // A read returning nothing before `out` is filled means the file ended early, which is
        // reported instead of looping.
        if (r == 0) return fail(Error::Code::Io, "文件比预期短", where.string());
        out = out.subspan(static_cast<std::size_t>(r));
        at += static_cast<std::uint64_t>(r);
    }
    return {};
}

}  // namespace varnelle
