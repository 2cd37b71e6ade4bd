/*
 * Implements the platform layer on Windows with wide-character Win32 calls. Paths go through
 * widePath, and File owns a handle that the free read, write, lock and size functions borrow.
 * Functions returning a Result turn the failing call's Win32 error into a SystemError whose text
 * comes from systemErrorText, so callers can compare errors by kind or by that text. Text crosses
 * the boundary as UTF-8: arguments, error texts and paths are converted to or from UTF-16. decode
 * and encode convert between UTF-16 and a given code page and report where conversion stops.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h, which it needs
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/platform.hpp"

namespace varnelle::platform {

namespace fs = std::filesystem;

namespace {

// Works in two passes: the first call, with no buffer, returns the UTF-8 byte count, and the
// second fills a string of exactly that size. A failing count (zero or less) gives an empty string
// rather than a negative size.
std::string utf8FromWide(std::wstring_view w) {
    if (w.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr,
                                        0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n,
                              nullptr, nullptr);
    return s;
}

// Only missing files and paths map to NotFound, and only the two "exists" codes map to Exists.
// Every other code keeps the default kind, and the text always comes from systemErrorText.
SystemError systemError(DWORD err) {
    SystemError e;
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            e.kind = SystemError::Kind::NotFound;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            e.kind = SystemError::Kind::Exists;
            break;
        default:
            break;
    }
    e.text = systemErrorText(static_cast<int>(err));
    return e;
}

// Must run straight after the failing call, before another Win32 call can overwrite the thread's
// last error.
std::unexpected<SystemError> lastError() {
    return std::unexpected(systemError(::GetLastError()));
}

// The path as the wide-character calls take it; absolute paths beyond the classic limit of
// 260 characters get the "\\?\" form, which lifts it.
std::wstring widePath(const fs::path& path) {
    std::wstring w = path.native();
    // Short, relative or already prefixed paths are returned untouched. Only absolute paths of 248
    // characters (MAX_PATH - 12) or more take the long form.
    if (w.size() < MAX_PATH - 12 || !path.is_absolute() || w.starts_with(LR"(\\?\)")) return w;
    // The "\\?\" form turns off the system's path normalisation, so forward slashes must become
    // backslashes first.
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    // A UNC path such as \\server\share\x becomes \\?\UNC\server\share\x, and a drive path such as
    // C:\x becomes \\?\C:\x.
    if (w.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + w.substr(2);
    return LR"(\\?\)" + w;
}

// Splits a 64-bit offset into the two 32-bit halves that ReadFile and WriteFile take: 0x100000010
// gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ov;
}

// Caps one transfer at 1 GiB (2^30 bytes) so the count fits a DWORD. For a 5 GiB span, one call
// moves at most 1073741824 bytes, so callers must loop on the returned count.
DWORD chunk(std::size_t n) {
    return static_cast<DWORD>(std::min<std::size_t>(n, DWORD{1} << 30));
}

}  // namespace

std::string systemErrorText(int code) {
    // The system's own text, in UTF-8 whatever the ANSI code page of the machine.
    const auto err = static_cast<DWORD>(code);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // `text`. That is why the pointer's address is passed, and why LocalFree releases it
    // afterwards.
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (n > 0 && text != nullptr) {
        std::wstring_view w(text, n);
        // Trailing line breaks, spaces and full stops (the ideographic one too) are stripped so
        // the text can sit inside a longer sentence: a text ending in ".\r\n" loses all three
        // characters.
        while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L'.' ||
                              w.back() == L' ' || w.back() == L'\u3002'))
            w.remove_suffix(1);
        result = utf8FromWide(w);
    }
    if (text != nullptr) ::LocalFree(text);
    // An unknown code, or one whose text cannot be converted, still gets a message naming its
    // number.
    if (result.empty()) result = "系统错误 " + std::to_string(err);
    return result;
}

// The source is left holding kInvalid, so its close() does nothing afterwards.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        (void)close();
        handle_ = std::exchange(other.handle_, kInvalid);
    }
    return *this;
}

bool File::valid() const {
    // Both kInvalid and a null handle count as no handle.
    return handle_ != kInvalid && handle_ != nullptr;
}

Result<void> File::close() {
    // Closing an invalid or already closed File succeeds, so close() may be called repeatedly.
    if (!valid()) return {};
    // The handle is swapped out before CloseHandle runs. Even a failed close therefore leaves the
    // File invalid, and the handle is never closed twice.
    if (!::CloseHandle(std::exchange(handle_, kInvalid))) return lastError();
    return {};
}

// Read opens an existing file read-only. CreateNew adds write access and fails with Exists if the
// file is there. Lock opens the file, or creates it, for reading and writing.
Result<File> open(const fs::path& path, OpenMode mode) {
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    switch (mode) {
        case OpenMode::Read:
            break;
        case OpenMode::CreateNew:
            access |= GENERIC_WRITE;
            disposition = CREATE_NEW;
            break;
        case OpenMode::Lock:
            access |= GENERIC_WRITE;
            disposition = OPEN_ALWAYS;
            // With this flag a symbolic link or other reparse point is opened itself instead of
            // the file it points to.
            flags |= FILE_FLAG_OPEN_REPARSE_POINT;
            break;
    }
    // Other processes may read, write, rename and delete meanwhile, as on POSIX systems; the
    // handle is not inherited by child processes.
    HANDLE h = ::CreateFileW(widePath(path).c_str(), access,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    return File(h);
}

Result<bool> isRegularFile(const File& file) {
    // Pipes, consoles and other non-disk handles are reported as not regular, without an error.
    if (::GetFileType(file.native()) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.native(), &info)) return lastError();
    // Directories, reparse points and devices are excluded; any other disk file counts as regular.
    return (info.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

Result<std::uint64_t> size(const File& file) {
    LARGE_INTEGER n{};
    if (!::GetFileSizeEx(file.native(), &n)) return lastError();
    return static_cast<std::uint64_t>(n.QuadPart);
}

Result<std::size_t> read(const File& file, std::span<std::uint8_t> out) {
    DWORD got = 0;
    if (!::ReadFile(file.native(), out.data(), chunk(out.size()), &got, nullptr)) {
        // ERROR_HANDLE_EOF is returned as a successful read of zero bytes, the same as reaching
        // the end normally.
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        return lastError();
    }
    return got;
}

// Reads at an absolute offset passed through OVERLAPPED rather than at the current position. For
// the handles open() makes, which lack FILE_FLAG_OVERLAPPED, the call finishes before returning.
Result<std::size_t> readAt(const File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
    OVERLAPPED ov = at(offset);
    DWORD got = 0;
    if (!::ReadFile(file.native(), out.data(), chunk(out.size()), &got, &ov)) {
        // A read at or past the end fails with ERROR_HANDLE_EOF, which becomes a read of zero
        // bytes.
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        return lastError();
    }
    return got;
}

// The returned count can fall short of bytes.size() when the span exceeds the 1 GiB cap.
Result<std::size_t> writeAt(const File& file, std::uint64_t offset,
                            std::span<const std::uint8_t> bytes) {
    OVERLAPPED ov = at(offset);
    DWORD put = 0;
    if (!::WriteFile(file.native(), bytes.data(), chunk(bytes.size()), &put, &ov))
        return lastError();
    return put;
}

Result<void> truncate(const File& file, std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    // Moves the end of the file to `size`, cutting off what lies beyond it or, when `size` is
    // larger, lengthening the file.
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(file.native(), FileEndOfFileInfo, &end, sizeof end))
        return lastError();
    return {};
}

Result<void> flush(const File& file) {
    if (!::FlushFileBuffers(file.native())) return lastError();
    return {};
}

Result<bool> tryLock(const File& file) {
    // The zeroed OVERLAPPED gives offset 0, and both length halves are MAXDWORD. The lock
    // therefore spans the whole 64-bit range, including bytes not yet written.
    OVERLAPPED ov{};
    if (::LockFileEx(file.native(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     MAXDWORD, MAXDWORD, &ov))
        return true;
    const DWORD err = ::GetLastError();
    // A lock held through another handle is an ordinary "no" and not an error;
    // LOCKFILE_FAIL_IMMEDIATELY keeps the call from waiting for it.
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return false;
    return std::unexpected(systemError(err));
}

Result<void> copyPermissions(const fs::path&, const File&) {
    // Windows files carry no permission bits; the new file gets the folder's inherited rights.
    return {};
}

// MOVEFILE_REPLACE_EXISTING lets `to` be overwritten, and MOVEFILE_WRITE_THROUGH keeps the call
// from returning until the move is on the disk.
Result<void> replace(const fs::path& from, const fs::path& to) {
    if (!::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastError();
    return {};
}

// Any failure, a missing file included, is ignored.
void removeQuietly(const fs::path& path) noexcept {
    ::DeleteFileW(widePath(path).c_str());
}

bool canRead(const fs::path& path) {
    // Uses the same sharing flags as open(), so a file another process holds open still counts as
    // readable. The handle is closed at once.
    HANDLE h = ::CreateFileW(widePath(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A missing file, denied access and every other failure all read as not readable.
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

bool canWrite(const fs::path& path) {
    // A folder's read-only attribute does not keep files from being made in it; a file's does.
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    // A missing path counts as not writable.
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) || !(attributes & FILE_ATTRIBUTE_READONLY);
}

std::tm localTime(std::time_t t) {
    std::tm tm{};
    ::localtime_s(&tm, &t);
    return tm;
}

std::tm utcTime(std::time_t t) {
    std::tm tm{};
    ::gmtime_s(&tm, &t);
    return tm;
}

bool stderrIsTerminal() {
    return ::_isatty(::_fileno(stderr)) != 0;
}

bool isDiskFullText(std::string_view text) {
    // The runtime's own text too: errors from the C and C++ libraries come as errno values.
    if (text == std::generic_category().message(ENOSPC)) return true;
    // Both codes go through systemError, so their texts are trimmed exactly as the errors being
    // compared were. The match must be exact.
    for (const DWORD full : {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}) {
        if (text == systemError(full).text) return true;
    }
    return false;
}

std::uint64_t currentProcessId() {
    return ::GetCurrentProcessId();
}

bool processRuns(std::uint64_t pid) {
    // 0 and values beyond 32 bits are never taken for a running process.
    if (pid == 0 || pid > MAXDWORD) return false;
    HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;  // runs, but not ours to see
    DWORD code = 0;
    // A process that has exited can still be opened while a handle to it exists elsewhere, so only
    // an exit code of STILL_ACTIVE marks it as running.
    const bool runs = ::GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    ::CloseHandle(h);
    return runs;
}

fs::path executablePath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        // A return equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call repeats. For a 300-character path, the first call on 260 returns 260, and the
        // second on 520 returns 300.
        if (n < buf.size()) {
            buf.resize(n);
            return fs::path(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

fs::path userDataFolder() {
    std::wstring buf(MAX_PATH, L'\0');
    // When the buffer is too small, the call returns the size needed including the terminating
    // null, which is at least buf.size(). The second call then returns the length without it.
    DWORD n = ::GetEnvironmentVariableW(L"APPDATA", buf.data(), static_cast<DWORD>(buf.size()));
    if (n >= buf.size()) {
        buf.resize(n);
        n = ::GetEnvironmentVariableW(L"APPDATA", buf.data(), static_cast<DWORD>(buf.size()));
    }
    // An unset variable (0), or one that grew between the two calls, gives an empty path.
    if (n == 0 || n >= buf.size()) return {};
    buf.resize(n);
    return fs::path(buf) / L"Varnelle";
}

fs::path userSettingsFile() {
    return {};  // the workbench keeps its settings in the registry
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int n = 0;
    // The command line is read again in UTF-16 because argv holds the arguments in the ANSI code
    // page. argc and argv serve only as the fallback when parsing fails.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) args.push_back(utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
}

void useUtf8Console() {
    ::SetConsoleOutputCP(CP_UTF8);
    // Output bytes as they are, lines ending in "\n" as on other systems.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

fs::path pathFromUtf8(std::string_view utf8) {
    // Narrow strings given to std::filesystem::path would be read in the ANSI code page.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

namespace {

// Tests a strict conversion from code page cp to UTF-16, and performs it when out is given.
// MB_ERR_INVALID_CHARS makes an invalid sequence fail the call instead of becoming a replacement
// character.
bool decodes(UINT cp, std::string_view bytes, std::u16string* out) {
    // Empty input is answered here because the conversion call treats a length of zero as an
    // error.
    if (bytes.empty()) {
        if (out) out->clear();
        return true;
    }
    const int n = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(),
                                        static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return false;
    if (out) {
        out->assign(static_cast<std::size_t>(n), u'\0');
        ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(),
                              static_cast<int>(bytes.size()),
                              reinterpret_cast<wchar_t*>(out->data()), n);
    }
    return true;
}

// Succeeds only if every character has an exact counterpart in cp. WC_NO_BEST_FIT_CHARS stops
// look-alike substitutions, and usedDefault catches characters replaced by the default character.
bool encodes(UINT cp, std::u16string_view text, std::string* out) {
    if (text.empty()) {
        if (out) out->clear();
        return true;
    }
    const auto* w = reinterpret_cast<const wchar_t*>(text.data());
    BOOL usedDefault = FALSE;
    const int n = ::WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return false;
    if (out) {
        out->assign(static_cast<std::size_t>(n), '\0');
        ::WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, static_cast<int>(text.size()),
                              out->data(), n, nullptr, &usedDefault);
        if (usedDefault) return false;
    }
    return true;
}

}  // namespace

Conversion decode(SystemCodePage codePage, std::string_view bytes, std::u16string& out) {
    const UINT cp = codePage.number;
    // A code page the system does not know is reported as unavailable rather than as a failed
    // conversion.
    if (!::IsValidCodePage(cp)) return {.available = false, .ok = false};
    if (decodes(cp, bytes, &out)) return {};
    // The conversion names no position: find the first character that does not convert alone.
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t n = 1;
        // A lead byte of a double-byte code page is tried together with its trail byte; every
        // other byte is tried alone.
        if (b >= 0x80 && ::IsDBCSLeadByteEx(cp, b)) n = 2;
        // For example, with bytes 'a', 'b' and a lone lead byte at the end, 'a' and 'b' pass and
        // the loop stops at i = 2, because the pair would run past the end.
        if (i + n > bytes.size() || !decodes(cp, bytes.substr(i, n), nullptr)) break;
        i += n;
    }
    // If every piece converts alone but the whole does not, i reaches the end and is clamped to
    // the last index: 5 bytes give failedAt 4.
    return {.ok = false, .failedAt = std::min(i, bytes.empty() ? 0 : bytes.size() - 1)};
}

Conversion encode(SystemCodePage codePage, std::u16string_view text, std::string& out) {
    const UINT cp = codePage.number;
    if (!::IsValidCodePage(cp)) return {.available = false, .ok = false};
    if (encodes(cp, text, &out)) return {};
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = 1;
        // A high surrogate (D800–DBFF) followed by a low one (DC00–DFFF) forms one character and
        // is tried as a pair.
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            n = 2;
        if (!encodes(cp, text.substr(i, n), nullptr)) break;
        i += n;
    }
    // As in decode, failedAt stays within the text, at its last unit when no single character
    // fails alone.
    return {.ok = false, .failedAt = std::min(i, text.empty() ? 0 : text.size() - 1)};
}

}  // namespace varnelle::platform
