#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dict/dictionary_format.hpp"

namespace varnelle {

// The system's messages of the dictionary commands (UTF-8). A message that names a file
// is the prefix, the file's full path and "]".
inline constexpr std::string_view kMissingBasicDictionary = "找不到基本字典文件![";
inline constexpr std::string_view kMissingAsciiDictionary = "找不到ASCII字典文件![";
inline constexpr std::string_view kMissingUnicodeDictionary = "找不到Unicode字典文件![";
inline constexpr std::string_view kBadDictionaryLine = "此行未发现中英文区分标志,汉化中止!";
inline constexpr std::string_view kDictionaryTranslationFinished = "字典汉化结束!";
inline constexpr std::string_view kQuestionTitle = "提示";
inline constexpr std::string_view kAsciiOverwriteQuestion =
    "软件目录的ASCII扩展字典已经存在！要覆盖么？";
// The product has always spelled this question "Uniocode"; users know it that way.
inline constexpr std::string_view kUnicodeOverwriteQuestion =
    "软件目录的Uniocode扩展字典已经存在！要覆盖么？";
inline constexpr std::string_view kAsciiDictionaryWritten = "成功生成ASCII专用字典:[";
inline constexpr std::string_view kUnicodeDictionaryWritten = "成功生成Unicode专用字典:[";

// One message box of a dictionary command, with what a front end needs beyond the text.
struct DictionaryMessage {
    enum class Kind {
        MissingDictionary,    // a dictionary file does not exist
        BadLine,              // a line without "=" stopped the translation
        TranslationFinished,  // "字典汉化结束!"
        DictionaryWritten,    // an export succeeded
        Warning,              // a dictionary file needs fixing; reading went on
    };
    Kind kind = Kind::TranslationFinished;
    std::string text;            // UTF-8, exactly what the message box shows
    std::filesystem::path file;  // the dictionary concerned; empty for TranslationFinished
    std::size_t line = 0;        // BadLine, Warning: 1-based line number (Warning: 0 for the file)
    std::size_t leftOut = 0;     // DictionaryWritten: entries the format cannot carry
    std::optional<DictionaryWarning> warning;  // Warning: the finding itself
};

// The message box of a warning: the file, the line when there is one, and the warning.
[[nodiscard]] DictionaryMessage warningMessage(const DictionaryWarning& warning);

// How the dictionary commands talk to the user; the GUI shows message boxes, the CLI
// prints, tests script the answers.
class DictionaryPrompts {
  public:
    virtual ~DictionaryPrompts() = default;
    // A question titled "提示" with a question icon and the buttons OK and Cancel; true for OK.
    virtual bool confirm(std::string_view question) = 0;
    // A message box with an OK button; returns when the user has dismissed it.
    virtual void show(const DictionaryMessage& message) = 0;
};

// A path as UTF-8 text for messages.
[[nodiscard]] inline std::string pathText(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace varnelle
