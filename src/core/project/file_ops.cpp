#include "project/file_ops.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace varnelle {

namespace fs = std::filesystem;

namespace {

std::string systemText(int err) { return std::generic_category().message(err); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

fs::path temporaryBeside(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    fs::path tmp = path;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return tmp;
}

Expected<void> writeAll(int fd, const std::uint8_t* p, std::size_t n, const fs::path& where) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail(Error::Code::Io, systemText(errno), where.string());
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return {};
}

// Runs `fill` on a fresh temporary file beside `path`, then renames it into place.
template <typename Fill>
Expected<void> replaceAtomically(const fs::path& path, Fill&& fill) {
    const fs::path tmp = temporaryBeside(path);
    FileDescriptor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) return fail(Error::Code::Io, systemText(errno), path.string());
    auto filled = fill(fd.get());
    if (::close(fd.release()) != 0 && filled) filled = fail(Error::Code::Io, systemText(errno), path.string());
    if (filled && ::rename(tmp.c_str(), path.c_str()) != 0) {
        filled = fail(Error::Code::Io, systemText(errno), path.string());
    }
    if (!filled) ::unlink(tmp.c_str());
    return filled;
}

}  // namespace

void FileImage::Release::operator()(std::uint8_t* p) const { std::free(p); }

FileImage::Buffer FileImage::allocate(std::size_t size) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size < kHugePage) return Buffer(static_cast<std::uint8_t*>(std::malloc(size ? size : 1)));
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, rounded));
#ifdef MADV_HUGEPAGE
    if (p != nullptr) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return Buffer(p);
}

Expected<FileImage> readFileImage(const fs::path& path, std::uint64_t maxSize) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        return fail(err == ENOENT ? Error::Code::NotFound : Error::Code::Io, systemText(err), path.string());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(Error::Code::Io, systemText(errno), path.string());
    if (!S_ISREG(st.st_mode)) return fail(Error::Code::Io, "不是普通文件", path.string());
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxSize) {
        return fail(Error::Code::TooLarge,
                    "文件太大（" + std::to_string(size >> 20) + " MiB），上限为 " +
                        std::to_string(maxSize >> 20) + " MiB",
                    path.string());
    }
    FileImage::Buffer data = FileImage::allocate(static_cast<std::size_t>(size));
    if (!data) return fail(Error::Code::TooLarge, "内存不足，无法读入文件", path.string());
    std::size_t got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd.get(), data.get() + got, static_cast<std::size_t>(size - got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return fail(Error::Code::Io, systemText(errno), path.string());
        }
        if (r == 0) break;  // the file shrank meanwhile: keep what is there
        got += static_cast<std::size_t>(r);
    }
    return FileImage(std::move(data), got);
}

Expected<void> writeFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    return replaceAtomically(path, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size(), path); });
}

Expected<void> copyFileAtomic(const fs::path& from, const fs::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        const int err = errno;
        return fail(err == ENOENT ? Error::Code::NotFound : Error::Code::Io, systemText(err), from.string());
    }
    return replaceAtomically(to, [&](int out) -> Expected<void> {
        std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[1 << 20]);
        for (;;) {
            const ssize_t r = ::read(in.get(), buf.get(), 1 << 20);
            if (r < 0) {
                if (errno == EINTR) continue;
                return fail(Error::Code::Io, systemText(errno), from.string());
            }
            if (r == 0) return {};
            if (auto w = writeAll(out, buf.get(), static_cast<std::size_t>(r), to); !w) return w;
        }
    });
}

}  // namespace varnelle
