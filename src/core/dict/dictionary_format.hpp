#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "text/code_page.hpp"
#include "text/target_language.hpp"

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

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// What reading noticed about a file's bytes that its user should fix. Reading goes on
// as well as it can: see DictionaryLineReader.
struct DictionaryFindings {
    bool byteOrderMark = false;  // starts with the UTF-8 byte-order mark
    bool crLineEnds = false;     // holds CR but no LF
    bool utf8 = false;  // UTF-8 with multi-byte characters that is not GBK, or with the mark
    std::vector<std::size_t> notGbkLines;  // 1-based numbers of the lines read that are not GBK
    // A language whose code page reads the file much better than the project's: the file is
    // most likely in that code page (a Shift-JIS file is valid GBK byte by byte, as mojibake).
    std::optional<TargetLanguageId> likelyLanguage;
    friend bool operator==(const DictionaryFindings&, const DictionaryFindings&) = default;
};

// Walks the lines of a dictionary file's bytes. LF ends a line; every CR is dropped
// from the line text; a 0x1A byte at the start of a line ends the file, inside a line
// it ends that line's text and the rest up to the LF is skipped. A last line without a
// break is read; a break at the very end does not make an extra empty line.
//
// Files saved by other editors are read as well as they can be: a leading UTF-8
// byte-order mark is skipped, in a file with CR but no LF each CR ends a line, and a
// line whose bytes are not GBK is skipped (its bytes would be written into the program
// as they are). Each of these is noted in findings().
class DictionaryLineReader {
  public:
    // `codePage`: the project's, the one the lines must be text of.
    DictionaryLineReader(std::string_view bytes, const CodePage& codePage);

    // Puts the next GBK line's text into `line`; false at the end of the file.
    bool next(std::string& line);
    // 1-based number of the line last returned (0 before the first).
    [[nodiscard]] std::size_t lineNumber() const { return number_; }
    // What was noticed so far: the file-wide findings from the start, the lines as read.
    [[nodiscard]] const DictionaryFindings& findings() const { return findings_; }

  private:
    bool nextRaw(std::string& line);

    std::string_view bytes_;
    CodePage codePage_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
    char lineEnd_ = '\n';
    DictionaryFindings findings_;
};

// A finding as a message for the user: what is wrong with which file and line, and what
// reading did about it.
struct DictionaryWarning {
    enum class Kind {
        ByteOrderMark,  // the mark was skipped
        CrLineEnds,     // CR was taken as the line end
        Utf8File,       // the file is UTF-8: convert it to GBK
        NotGbkLine,     // the line gave no entry
        OtherEncoding,  // the file reads as text of another code page
    };
    Kind kind = Kind::NotGbkLine;
    std::filesystem::path file;
    std::size_t line = 0;  // 1-based; 0 when the warning is about the whole file
    std::string text;      // UTF-8, without the file and line
    friend bool operator==(const DictionaryWarning&, const DictionaryWarning&) = default;
};

// How warnings name a code page: "代码页 932（日语）".
[[nodiscard]] std::string encodingLabel(const TargetLanguage& language);

// The warnings for a file's findings: the file-wide ones first, then the lines in order;
// after the first five lines one warning names the next line and counts the rest.
[[nodiscard]] std::vector<DictionaryWarning> dictionaryWarnings(const DictionaryFindings& findings,
                                                                const std::filesystem::path& file,
                                                                const CodePage& codePage);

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
    DictionaryFindings findings;
};
[[nodiscard]] DictionaryContent parseDictionary(std::string_view bytes, const CodePage& codePage);

// Reads a dictionary file's bytes.
[[nodiscard]] Expected<std::string> readDictionaryFile(const std::filesystem::path& path);

// Whether an entry survives a write and a later read as the same line: neither text may
// hold a line break (CR or LF), and the source may not hold "=" nor start with the UTF-8
// byte-order mark (skipped when it starts the file).
[[nodiscard]] bool isWritableDictionaryEntry(std::string_view source, std::string_view translation);

// Appends source "=" translation CR LF.
void appendDictionaryLine(std::string& out, std::string_view source, std::string_view translation);

}  // namespace varnelle
