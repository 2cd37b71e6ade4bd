#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "program/program.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// Texts of the scan, as the user sees them.
namespace ScanText {
inline constexpr std::string_view kInitialStatus = "正在搜索ASCII字串...........";
inline constexpr std::string_view kAsciiStatus = "搜索ASCII字串信息......";
inline constexpr std::string_view kUnicodeStatus = "搜索Unicode字串信息......";
inline constexpr std::string_view kFontStatus = "搜索字体标识信息......";
// Shown when the search window is activated and no file is at the target path.
inline constexpr std::string_view kTargetMissingAtStart = "找不到要提取的文件";
// Shown by the Unicode scan when the file has gone.
inline constexpr std::string_view kTargetMissing = "找不到要提取的文件!";
// Shown by the form-property scan when the file cannot be read.
inline constexpr std::string_view kTargetBusy = "您要提取的文件可能正在使用,请检查！";
}  // namespace ScanText

enum class ScanPhase { Ascii, Unicode, Font };

// Receives the effects of a scan run in the order they happen. A front end carries
// them to its user interface; message() returns only when the user has dismissed it.
class ScanObserver {
  public:
    virtual ~ScanObserver() = default;
    virtual void status(std::string_view textUtf8) = 0;
    virtual void message(std::string_view textUtf8) = 0;
    virtual void asciiRows(std::vector<AsciiEntry>&& rows) = 0;
    virtual void clearUnicode() = 0;
    virtual void unicodeRows(std::vector<UnicodeEntry>&& rows) = 0;
    virtual void fontRows(std::vector<FontEntry>&& rows) = 0;
    virtual void progress(ScanPhase /*phase*/, std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    // A line of information at the end of the run (UTF-8), shown without a message box.
    virtual void summary(std::string_view /*textUtf8*/) {}
};

struct ScanOptions {
    // Fill the ASCII and font tables from the forms' own structure (the deep scan) instead
    // of the byte patterns. A target whose form data cannot be read, or that holds no forms,
    // gets the pattern scans, with a message saying so; the Unicode scan is the same either way.
    bool deep = false;
};

// "Unicode 字串：界面文字 12 个，程序使用的名称 30 个（不翻译），无法判断 5 个".
[[nodiscard]] std::string classificationSummary(std::size_t text, std::size_t identifier,
                                                std::size_t unknown);

// Whether a deep scan of `program` reads its forms (rather than falling back to the patterns).
[[nodiscard]] bool deepScanApplies(const Program& program);

// The work of the scan thread: the form-property scan, the Unicode scan and the font
// scan, one after the other, each announced by its status text. The target is read
// once, for reading only. Every scan ends on its own (end of data, failure or stop
// request) and the next one still follows; failures become messages, never exceptions.
void runScan(const Program& program, ScanObserver& observer,
             const std::atomic<bool>* stop = nullptr, ScanOptions options = {});
// The same after reading the target; a target that cannot be read ends the run with a message.
void runScan(const std::filesystem::path& target, ScanObserver& observer,
             const std::atomic<bool>* stop = nullptr, ScanOptions options = {});

}  // namespace varnelle
