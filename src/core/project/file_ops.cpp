/*
 * Reads whole files into memory, and writes or copies files through a staged temporary that
 * replaces the destination only on commit. readFileImage opens the file without blocking and
 * refuses anything that is not a regular file or that is over the size limit. It reads into a
 * buffer from FileImage::allocate, and readInputFile turns that image into a string.
 * writeFileAtomic and copyFileAtomic both create a StagedFile for the destination, append to it
 * and commit it, so an error before the rename in commit leaves the destination as it was.
 */
#include "project/file_ops.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "project/file_descriptor.hpp"
#include "project/staged_file.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

// Gives the generic category's text for an errno value, which is used as the message of every I/O
// error here.
std::string systemText(int err) {
    return std::generic_category().message(err);
}

}  // namespace

// free matches both kinds of allocation that allocate makes: plain malloc and aligned_alloc.
void FileImage::Release::operator()(std::uint8_t* p) const {
    std::free(p);
}

FileImage::Buffer FileImage::allocate(std::size_t size) {
    // Buffers of 2 MiB or more are aligned to a huge page and padded to a whole number of huge
    // pages, as aligned_alloc requires of its size: 3 MiB becomes 4 MiB. Smaller buffers use plain
    // malloc, with 1 byte for an empty file so that a null pointer still means out of memory.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size < kHugePage) return Buffer(static_cast<std::uint8_t*>(std::malloc(size ? size : 1)));
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, rounded));
#ifdef MADV_HUGEPAGE
    // This is only a hint and its result is ignored; the buffer works the same without huge pages.
    if (p != nullptr) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return Buffer(p);
}

Expected<FileImage> readFileImage(const fs::path& path, std::uint64_t maxSize) {
    // Not blocking on open: a FIFO or a device in the target's place is refused below
    // instead of hanging the command.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        const int err = errno;
        return fail(err == ENOENT ? Error::Code::NotFound : Error::Code::Io, systemText(err),
                    path.string());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(Error::Code::Io, systemText(errno), path.string());
    if (S_ISDIR(st.st_mode)) return fail(Error::Code::Io, "这是文件夹，不是文件", path.string());
    if (!S_ISREG(st.st_mode)) {
        return fail(Error::Code::Io, "不是普通文件（设备、管道或套接字），无法读入", path.string());
    }
    // The limit is checked before anything is allocated. The MiB figures in the message are
    // rounded down, so a 5.5 MiB file is reported as 5.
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
    // A read may return fewer bytes than asked, so the loop continues from got, and EINTR retries.
    // A file that grew after fstat is read only up to the size fstat gave.
    while (got < size) {
        const ssize_t r = ::read(fd.get(), data.get() + got, static_cast<std::size_t>(size - got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return fail(Error::Code::Io, systemText(errno), path.string());
        }
        if (r == 0) break;  // the file shrank meanwhile: keep what is there
        got += static_cast<std::size_t>(r);
    }
    // The image length is the number of bytes actually read, which is less than the buffer when
    // the file shrank.
    return FileImage(std::move(data), got);
}

Expected<std::string> readInputFile(const fs::path& path, std::uint64_t maxSize) {
    auto image = readFileImage(path, maxSize);
    if (!image) return std::unexpected(image.error());
    const auto bytes = image->bytes();
    // The bytes are copied into the string, and the image's buffer is freed when the function
    // returns.
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Expected<void> writeFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    auto staged = StagedFile::create(path);
    if (!staged) return std::unexpected(staged.error());
    // If the append fails, the staged file is dropped without a commit, and its destructor unlinks
    // the temporary.
    if (auto w = staged->append(bytes); !w) return w;
    return staged->commit();
}

Expected<void> copyFileAtomic(const fs::path& from, const fs::path& to) {
    // The same opening rules as readFileImage apply, except that there is no size limit and a
    // directory gets the general not-a-regular-file message.
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.valid()) {
        const int err = errno;
        return fail(err == ENOENT ? Error::Code::NotFound : Error::Code::Io, systemText(err),
                    from.string());
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return fail(Error::Code::Io, systemText(errno), from.string());
    if (!S_ISREG(st.st_mode)) return fail(Error::Code::Io, "不是普通文件", from.string());
    auto staged = StagedFile::create(to);
    if (!staged) return std::unexpected(staged.error());
    // The copy goes in 1 MiB chunks until read returns 0, so the source never has to fit in
    // memory, and a file that grows during the copy is copied as far as it has reached.
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[1 << 20]);
    for (;;) {
        const ssize_t r = ::read(in.get(), buf.get(), 1 << 20);
        if (r < 0) {
            if (errno == EINTR) continue;
            return fail(Error::Code::Io, systemText(errno), from.string());
        }
        if (r == 0) break;
        if (auto w = staged->append({buf.get(), static_cast<std::size_t>(r)}); !w) return w;
    }
    return staged->commit();
}

}  // namespace varnelle
