/*
 * Reads whole regular files into memory and writes files by staging new content and committing it.
 * openRegular is the single gate for input: it opens the path, then checks the open descriptor.
 * readFileImage sizes a buffer from the file and fills it. writeFileAtomic and copyFileAtomic
 * append to a StagedFile and call commit only once everything has been appended.
 */
#include "io/file_ops.hpp"

#ifdef _WIN32
#include <malloc.h>
#else
#include <sys/mman.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "io/file_descriptor.hpp"
#include "io/staged_file.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

Error::Code codeOf(const platform::SystemError& e) {
    return e.kind == platform::SystemError::Kind::NotFound ? Error::Code::NotFound
                                                           : Error::Code::Io;
}

// The file at `path`, open for reading, when it is a regular file.
Expected<FileDescriptor> openRegular(const fs::path& path) {
    // Passing `ec` keeps is_directory from throwing; an error there simply counts as "not a
    // folder".
    std::error_code ec;
    auto fd = platform::open(path, platform::OpenMode::Read);
    if (!fd) {
        // Windows refuses to open a folder as a file ("access denied"): say what it is.
        if (fs::is_directory(path, ec))
            return fail(Error::Code::Io, "这是文件夹，不是文件", path.string());
        return fail(codeOf(fd.error()), fd.error().text, path.string());
    }
    // Checked on the opened descriptor rather than the path, so the answer is about the very file
    // that will be read.
    const auto regular = platform::isRegularFile(*fd);
    if (!regular) return fail(Error::Code::Io, regular.error().text, path.string());
    if (!*regular) {
        if (fs::is_directory(path, ec))
            return fail(Error::Code::Io, "这是文件夹，不是文件", path.string());
        return fail(Error::Code::Io, "不是普通文件（设备、管道或套接字），无法读入", path.string());
    }
    return std::move(*fd);
}

}  // namespace

void FileImage::Release::operator()(std::uint8_t* p) const {
#ifdef _WIN32
    ::_aligned_free(p);
#else
    std::free(p);
#endif
}

// A size of 0 still allocates one byte, so an empty file gets a non-null buffer and is not taken
// for an allocation failure.
FileImage::Buffer FileImage::allocate(std::size_t size) {
#ifdef _WIN32
    // No huge pages here, and no aligned_alloc: the buffer comes from the aligned heap, which
    // its deleter matches.
    return Buffer(static_cast<std::uint8_t*>(::_aligned_malloc(size ? size : 1, 64)));
#else
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size < kHugePage) return Buffer(static_cast<std::uint8_t*>(std::malloc(size ? size : 1)));
    // aligned_alloc needs a size that is a multiple of the alignment, so 3 MiB rounds up to 4 MiB.
    // madvise only advises, and its result is ignored.
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, rounded));
#ifdef MADV_HUGEPAGE
    if (p != nullptr) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return Buffer(p);
#endif
}

Expected<FileImage> readFileImage(const fs::path& path, std::uint64_t maxSize) {
    // Not blocking on open: a FIFO or a device in the target's place is refused
    // instead of hanging the command.
    auto fd = openRegular(path);
    if (!fd) return std::unexpected(fd.error());
    const auto fileSize = platform::size(*fd);
    if (!fileSize) return fail(Error::Code::Io, fileSize.error().text, path.string());
    const std::uint64_t size = *fileSize;
    // The message shows both sizes in whole MiB, rounded down.
    if (size > maxSize) {
        return fail(Error::Code::TooLarge,
                    "文件太大（" + std::to_string(size >> 20) + " MiB），上限为 " +
                        std::to_string(maxSize >> 20) + " MiB",
                    path.string());
    }
    FileImage::Buffer data = FileImage::allocate(static_cast<std::size_t>(size));
    if (!data) return fail(Error::Code::TooLarge, "内存不足，无法读入文件", path.string());
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so the loop runs until the measured size is
    // reached. The image records `got`, which can be less than that size.
    while (got < size) {
        const auto r =
            platform::read(*fd, {data.get() + got, static_cast<std::size_t>(size - got)});
        if (!r) return fail(Error::Code::Io, r.error().text, path.string());
        if (*r == 0) break;  // the file shrank meanwhile: keep what is there
        got += *r;
    }
    return FileImage(std::move(data), got);
}

Expected<std::string> readInputFile(const fs::path& path, std::uint64_t maxSize) {
    auto image = readFileImage(path, maxSize);
    if (!image) return std::unexpected(image.error());
    const auto bytes = image->bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Expected<platform::File> openInputFile(const fs::path& path) {
    return openRegular(path);
}

Expected<void> writeFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    auto staged = StagedFile::create(path);
    if (!staged) return std::unexpected(staged.error());
    if (auto w = staged->append(bytes); !w) return w;
    return staged->commit();
}

Expected<void> copyFileAtomic(const fs::path& from, const fs::path& to) {
    auto in = openRegular(from);
    if (!in) return std::unexpected(in.error());
    auto staged = StagedFile::create(to);
    if (!staged) return std::unexpected(staged.error());
    // Copies through one 1 MiB heap buffer, so the source is never held in memory whole.
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[1 << 20]);
    for (;;) {
        const auto r = platform::read(*in, {buf.get(), std::size_t{1} << 20});
        if (!r) return fail(Error::Code::Io, r.error().text, from.string());
        if (*r == 0) break;
        if (auto w = staged->append({buf.get(), *r}); !w) return w;
    }
    // Commit happens only after a read returns 0; any earlier error returns without committing.
    return staged->commit();
}

}  // namespace varnelle
