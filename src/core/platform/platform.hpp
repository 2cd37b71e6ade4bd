#pragma once

// The few operating-system services the engine needs beyond standard C++, behind one
// interface: files (open, positioned reads and writes, flush, replace, lock), processes and
// code-page conversion. One implementation is compiled per system (POSIX or Windows).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnelle::platform {

#ifdef _WIN32
using NativeHandle = void*;
#else
using NativeHandle = int;
#endif

// What the system said when a call failed.
struct SystemError {
    enum class Kind { Other, NotFound, Exists };
    Kind kind = Kind::Other;
    std::string text;  // UTF-8
};

// What the system says for its error number `code` (errno on POSIX, GetLastError() on
// Windows), in UTF-8: for a library that reports the system's number, not its words.
[[nodiscard]] std::string systemErrorText(int code);

template <typename T>
using Result = std::expected<T, SystemError>;

// An open file, closed when it goes out of scope.
class File {
  public:
    File() = default;
    explicit File(NativeHandle handle) : handle_(handle) {}
    ~File() { (void)close(); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    [[nodiscard]] bool valid() const;
    [[nodiscard]] NativeHandle native() const { return handle_; }
    // Closes the file; reports a failure of the close itself (data not written after all).
    Result<void> close();

  private:
    NativeHandle handle_ = kInvalid;

  public:
#ifdef _WIN32
    static inline const NativeHandle kInvalid = reinterpret_cast<NativeHandle>(-1);
#else
    static constexpr NativeHandle kInvalid = -1;
#endif
};

enum class OpenMode {
    Read,       // an existing file, for reading; never blocks on a FIFO or a device
    CreateNew,  // a new file for reading and writing; fails with Kind::Exists if the name is taken
    Lock,       // the file itself or a new one, for taking a lock on; never follows a link
};

[[nodiscard]] Result<File> open(const std::filesystem::path& path, OpenMode mode);
[[nodiscard]] Result<bool> isRegularFile(const File& file);
[[nodiscard]] Result<std::uint64_t> size(const File& file);
// Reads from the current position; 0 at the end of the file.
[[nodiscard]] Result<std::size_t> read(const File& file, std::span<std::uint8_t> out);
// Reads at `at`; 0 at the end of the file.
[[nodiscard]] Result<std::size_t> readAt(const File& file, std::uint64_t at,
                                         std::span<std::uint8_t> out);
[[nodiscard]] Result<std::size_t> writeAt(const File& file, std::uint64_t at,
                                          std::span<const std::uint8_t> bytes);
// Sets the file's length, cutting it or extending it with zeros.
[[nodiscard]] Result<void> truncate(const File& file, std::uint64_t size);
// Flushes the file's data to the disk.
[[nodiscard]] Result<void> flush(const File& file);
// Takes an exclusive lock on the whole file without waiting: false when another holds it.
// The lock goes with the file, however the process ends.
[[nodiscard]] Result<bool> tryLock(const File& file);
// Gives `file` the permission bits of the regular file at `model`, if there is one.
[[nodiscard]] Result<void> copyPermissions(const std::filesystem::path& model, const File& file);
// Puts the closed file `from` in the place of `to`, replacing it, and makes the change durable.
[[nodiscard]] Result<void> replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to);
void removeQuietly(const std::filesystem::path& path) noexcept;
[[nodiscard]] bool canRead(const std::filesystem::path& path);
// Whether this process may write the file, or make files in the folder, at `path`.
[[nodiscard]] bool canWrite(const std::filesystem::path& path);
// Whether `text` is what the system says when a write fails for a full disk (or quota).
[[nodiscard]] bool isDiskFullText(std::string_view text);

// The calendar time of `t` in the local time zone, and in UTC.
[[nodiscard]] std::tm localTime(std::time_t t);
[[nodiscard]] std::tm utcTime(std::time_t t);
// Whether standard error is a terminal (a console window), where progress may be drawn.
[[nodiscard]] bool stderrIsTerminal();

[[nodiscard]] std::uint64_t currentProcessId();
// Whether a process with this id runs (one that runs but is not ours to see counts too).
[[nodiscard]] bool processRuns(std::uint64_t pid);

// The running executable's own path; empty when the system does not say.
[[nodiscard]] std::filesystem::path executablePath();

// Where the user's own data of the workbench lies, shared by all projects (the user glossary,
// the translation memory):
// the folder the GUI toolkit names the application's data location for "Varnelle" —
// $XDG_DATA_HOME/Varnelle (~/.local/share/Varnelle), %APPDATA%\Varnelle on Windows,
// ~/Library/Application Support/Varnelle on macOS. Empty when the system names no home.
[[nodiscard]] std::filesystem::path userDataFolder();

// The file the workbench keeps its settings in (skin, columns, choices): where the GUI
// toolkit's native user settings for the organisation "Varnelle" lie —
// $XDG_CONFIG_HOME/Varnelle.conf (~/.config/Varnelle.conf), ~/Library/Preferences/
// com.varnelle.plist on macOS. Empty on Windows, whose settings live in the registry, and when
// the system names no home.
[[nodiscard]] std::filesystem::path userSettingsFile();

// The command line's arguments as UTF-8 (on Windows read from the UTF-16 command line, not from
// `argv`, whose ANSI code page cannot hold every name), and the console set up for UTF-8 output.
[[nodiscard]] std::vector<std::string> utf8Arguments(int argc, char** argv);
void useUtf8Console();

// A path from UTF-8 text (arguments, settings, JSON), whatever the system's own encoding.
[[nodiscard]] std::filesystem::path pathFromUtf8(std::string_view utf8);

// A code page as the system's converters name it: Windows by its number, iconv by its name.
// A target language (or anything else with both fields) gives its own.
struct SystemCodePage {
    std::uint16_t number = 0;
    std::string_view iconvName;  // static text, "CP936"

    SystemCodePage(std::uint16_t n, std::string_view iconv) : number(n), iconvName(iconv) {}
    template <typename Language>
    requires requires(const Language& l) {
        { l.codePage } -> std::convertible_to<std::uint16_t>;
        { l.iconvName } -> std::convertible_to<std::string_view>;
    }
    SystemCodePage(const Language& language)
        : number(language.codePage), iconvName(language.iconvName) {}
};

// Code-page conversion. Each fails on the first byte sequence (or character) the code page
// does not hold, giving its offset: the input byte for decode(), the UTF-16 unit for encode().
// Nothing is replaced by a default character. `available` is false when the system cannot
// convert that code page at all.
struct Conversion {
    bool available = true;
    bool ok = true;
    std::size_t failedAt = 0;
};
Conversion decode(SystemCodePage codePage, std::string_view bytes, std::u16string& out);
Conversion encode(SystemCodePage codePage, std::u16string_view text, std::string& out);

}  // namespace varnelle::platform
