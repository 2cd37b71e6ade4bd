#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace varnelle {

// Dictionary files (".QXD") are plain bytes in the system code page: one entry per
// line, source text "=" translation text, no header, no byte-order mark, no escaping.
// Nothing is trimmed or converted: the bytes are the entry texts.

// One dictionary line split at its first "=": the source text before it, the
// translation text after it (further "=" included).
struct DictionaryEntry {
    std::string source;
    std::string translation;
    friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

inline constexpr char kDictionarySeparator = '=';
inline constexpr std::string_view kDictionaryLineEnd = "\r\n";

// Walks the lines of a dictionary file's bytes. LF ends a line; every CR is dropped
// from the line text; a 0x1A byte at the start of a line ends the file, inside a line
// it ends that line's text and the rest up to the LF is skipped. A last line without a
// break is read; a break at the very end does not make an extra empty line.
class DictionaryLineReader {
  public:
    explicit DictionaryLineReader(std::string_view bytes) : bytes_(bytes) {}

    // Puts the next line's text into `line`; false at the end of the file.
    bool next(std::string& line);
    // 1-based number of the line last returned (0 before the first).
    [[nodiscard]] std::size_t lineNumber() const { return number_; }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
};

// The two halves of a line, as views into it; none when the line has no "=".
struct DictionaryLineParts {
    std::string_view source;
    std::string_view translation;
};
[[nodiscard]] std::optional<DictionaryLineParts> splitDictionaryLine(std::string_view line);

// A line without "=": its 1-based number and its text (bytes as read).
struct BadLine {
    std::size_t number = 0;
    std::string text;
    friend bool operator==(const BadLine&, const BadLine&) = default;
};

// A whole dictionary read up to its end or up to its first line without "=".
struct DictionaryContent {
    std::vector<DictionaryEntry> entries;
    std::optional<BadLine> badLine;
};
[[nodiscard]] DictionaryContent parseDictionary(std::string_view bytes);

// Reads a dictionary file's bytes.
[[nodiscard]] Expected<std::string> readDictionaryFile(const std::filesystem::path& path);

// Whether an entry survives a write and a later read as the same line: neither text may
// hold a line break (CR or LF), and the source may not hold "=".
[[nodiscard]] bool isWritableDictionaryEntry(std::string_view source, std::string_view translation);

// Appends source "=" translation CR LF.
void appendDictionaryLine(std::string& out, std::string_view source, std::string_view translation);

}  // namespace varnelle
