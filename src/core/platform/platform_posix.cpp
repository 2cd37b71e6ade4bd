/*
 * POSIX side of the platform interface. File calls are thin wrappers over open, pread, pwrite,
 * ftruncate, fsync and flock, which retry on EINTR and turn errno into a SystemError. Paths come
 * from HOME and the XDG variables. Code-page conversion goes through iconv. Each thread keeps one
 * pair of conversion descriptors per code-page number and reuses it across decode and encode
 * calls.
 */
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace varnelle::platform {

namespace fs = std::filesystem;

namespace {

// Only ENOENT and EEXIST get a kind of their own; every other number is Other with the system's
// text.
SystemError systemError(int err) {
    SystemError e;
    e.kind = err == ENOENT   ? SystemError::Kind::NotFound
             : err == EEXIST ? SystemError::Kind::Exists
                             : SystemError::Kind::Other;
    e.text = systemErrorText(err);
    return e;
}

std::unexpected<SystemError> lastError() {
    // Must run straight after the failing call, before anything else can change errno.
    return std::unexpected(systemError(errno));
}

}  // namespace

std::string systemErrorText(int code) {
    return std::generic_category().message(code);
}

// The moved-from file is left invalid, so its destructor closes nothing.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}

File& File::operator=(File&& other) noexcept {
    // Without the self-move check, the file would close its own handle and keep the closed number;
    // a failure of that close is ignored.
    if (this != &other) {
        (void)close();
        handle_ = std::exchange(other.handle_, kInvalid);
    }
    return *this;
}

bool File::valid() const {
    return handle_ >= 0;
}

Result<void> File::close() {
    if (handle_ < 0) return {};
    // The handle is cleared before the result is known, so a failed close is never retried on a
    // number that may already belong to another file.
    if (::close(std::exchange(handle_, kInvalid)) != 0) return lastError();
    return {};
}

Result<File> open(const fs::path& path, OpenMode mode) {
    int fd = -1;
    switch (mode) {
        case OpenMode::Read:
            // O_NONBLOCK keeps opening a FIFO or device from waiting; O_CLOEXEC keeps the
            // descriptor out of child programs.
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            break;
        case OpenMode::CreateNew:
            // O_EXCL makes a taken name fail with EEXIST, which systemError reports as
            // Kind::Exists.
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            break;
        case OpenMode::Lock:
            // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            break;
    }
    if (fd < 0) return lastError();
    return File(fd);
}

Result<bool> isRegularFile(const File& file) {
    struct stat st {};
    if (::fstat(file.native(), &st) != 0) return lastError();
    return S_ISREG(st.st_mode);
}

Result<std::uint64_t> size(const File& file) {
    struct stat st {};
    if (::fstat(file.native(), &st) != 0) return lastError();
    return static_cast<std::uint64_t>(st.st_size);
}

Result<std::size_t> read(const File& file, std::span<std::uint8_t> out) {
    for (;;) {
        const ssize_t r = ::read(file.native(), out.data(), out.size());
        // A short read is returned as it is; only an interrupted call is repeated.
        if (r >= 0) return static_cast<std::size_t>(r);
        if (errno != EINTR) return lastError();
    }
}

Result<std::size_t> readAt(const File& file, std::uint64_t at, std::span<std::uint8_t> out) {
    for (;;) {
        const ssize_t r = ::pread(file.native(), out.data(), out.size(), static_cast<off_t>(at));
        if (r >= 0) return static_cast<std::size_t>(r);
        if (errno != EINTR) return lastError();
    }
}

Result<std::size_t> writeAt(const File& file, std::uint64_t at,
                            std::span<const std::uint8_t> bytes) {
    for (;;) {
        const ssize_t w =
            ::pwrite(file.native(), bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (w >= 0) return static_cast<std::size_t>(w);
        if (errno != EINTR) return lastError();
    }
}

Result<void> truncate(const File& file, std::uint64_t size) {
    while (::ftruncate(file.native(), static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return lastError();
    }
    return {};
}

Result<void> flush(const File& file) {
    if (::fsync(file.native()) != 0) return lastError();
    return {};
}

Result<bool> tryLock(const File& file) {
    for (;;) {
        // flock with LOCK_NB fails at once with EWOULDBLOCK when another open file holds the lock.
        if (::flock(file.native(), LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EWOULDBLOCK) return false;
        if (errno != EINTR) return lastError();
    }
}

Result<void> copyPermissions(const fs::path& model, const File& file) {
    struct stat old {};
    // A model that is missing or not a regular file is no error and changes nothing. The mask
    // keeps the permission, set-id and sticky bits and drops the file-type bits.
    if (::stat(model.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchmod(file.native(), old.st_mode & 07777) != 0) return lastError();
    }
    return {};
}

Result<void> replace(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened or synced, the rename has still happened and the call
    // succeeds.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

void removeQuietly(const fs::path& path) noexcept {
    ::unlink(path.c_str());
}

bool canRead(const fs::path& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

bool canWrite(const fs::path& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

std::tm localTime(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

std::tm utcTime(std::time_t t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    return tm;
}

bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) != 0;
}

bool isDiskFullText(std::string_view text) {
    // Works because systemErrorText gives the same generic_category messages that are compared
    // here.
    for (const int full : {ENOSPC, EDQUOT}) {
        if (text == std::generic_category().message(full)) return true;
    }
    return false;
}

std::uint64_t currentProcessId() {
    return static_cast<std::uint64_t>(::getpid());
}

bool processRuns(std::uint64_t pid) {
    // Pid 0 would signal the caller's whole process group, and a value beyond pid_t's range cannot
    // be passed. Signal 0 only tests whether the process exists, and EPERM means it runs under
    // another user.
    if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

fs::path executablePath() {
    std::error_code ec;
    // /proc/self/exe exists only where a /proc file system provides it; elsewhere the read fails
    // and the path is empty.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

fs::path userDataFolder() {
    const char* home = std::getenv("HOME");
#ifdef __APPLE__
    if (home == nullptr || *home == 0) return {};
    return fs::path(home) / "Library" / "Application Support" / "Varnelle";
#else
    // Only an absolute XDG_DATA_HOME counts, as the XDG rules say.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return fs::path(data) / "Varnelle";
    if (home == nullptr || *home == 0) return {};
    return fs::path(home) / ".local" / "share" / "Varnelle";
#endif
}

fs::path userSettingsFile() {
    const char* home = std::getenv("HOME");
#ifdef __APPLE__
    if (home == nullptr || *home == 0) return {};
    return fs::path(home) / "Library" / "Preferences" / "com.varnelle.plist";
#else
    // Same rule as the data folder: only an absolute XDG_CONFIG_HOME is used.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return fs::path(config) / "Varnelle.conf";
    if (home == nullptr || *home == 0) return {};
    return fs::path(home) / ".config" / "Varnelle.conf";
#endif
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    // On POSIX the arguments are taken as they come, byte for byte.
    return std::vector<std::string>(argv, argv + argc);
}

// Nothing to set up here.
void useUtf8Console() {}

fs::path pathFromUtf8(std::string_view utf8) {
    return fs::path(utf8);
}

namespace {

// One conversion descriptor per direction, language and thread: opening one costs far more
// than converting a short caption.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    [[nodiscard]] bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; on failure returns false and sets `failedAt` to the input offset
    // of the offending sequence.
    bool convert(const char* in, std::size_t inLen, std::string& out, std::size_t& failedAt) {
        // Clears any shift state left by an earlier conversion that stopped part-way.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        // Starts with room for 4 bytes per input byte plus 8. On E2BIG the buffer doubles and
        // conversion resumes at `used`, because resizing may move the buffer.
        out.resize(inLen * 4 + 8);
        char* src = const_cast<char*>(in);
        std::size_t srcLeft = inLen;
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        while (srcLeft > 0) {
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    const std::size_t used = static_cast<std::size_t>(dst - out.data());
                    out.resize(out.size() * 2);
                    dst = out.data() + used;
                    dstLeft = out.size() - used;
                    continue;
                }
                // Any other failure (an invalid or incomplete sequence) reports where the input
                // pointer stopped.
                failedAt = static_cast<std::size_t>(src - in);
                return false;
            }
        }
        // Trims the buffer to what was written.
        out.resize(static_cast<std::size_t>(dst - out.data()));
        return true;
    }

  private:
    iconv_t cd_;
};

struct CodePageConverters {
    explicit CodePageConverters(SystemCodePage cp)
        : number(cp.number),
          toUtf16("UTF-16LE", std::string(cp.iconvName).c_str()),
          fromUtf16(std::string(cp.iconvName).c_str(), "UTF-16LE") {}
    std::uint16_t number;
    Converter toUtf16;
    Converter fromUtf16;
};

CodePageConverters& converters(SystemCodePage codePage) {
    // A program is translated into a handful of code pages: a short list, opened once each.
    thread_local std::vector<std::unique_ptr<CodePageConverters>> perCodePage;
    for (auto& c : perCodePage) {
        if (c->number == codePage.number) return *c;
    }
    return *perCodePage.emplace_back(std::make_unique<CodePageConverters>(codePage));
}

}  // namespace

Conversion decode(SystemCodePage codePage, std::string_view bytes, std::u16string& out) {
    Converter& conv = converters(codePage).toUtf16;
    if (!conv.ok()) return {.available = false, .ok = false};
    std::string raw;
    std::size_t at = 0;
    if (!conv.convert(bytes.data(), bytes.size(), raw, at)) return {.ok = false, .failedAt = at};
    // iconv's UTF-16LE output is put together into units, low byte first.
    out.assign(raw.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                       (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
    }
    return {};
}

Conversion encode(SystemCodePage codePage, std::u16string_view text, std::string& out) {
    Converter& conv = converters(codePage).fromUtf16;
    if (!conv.ok()) return {.available = false, .ok = false};
    // The text is laid out as UTF-16LE bytes to match the source encoding the converter was opened
    // with.
    std::string in(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        in[2 * i] = static_cast<char>(text[i] & 0xFF);
        in[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    std::size_t at = 0;
    // The failure offset is in bytes of `in`, so halving it gives the UTF-16 unit.
    if (!conv.convert(in.data(), in.size(), out, at)) return {.ok = false, .failedAt = at / 2};
    return {};
}

}  // namespace varnelle::platform
