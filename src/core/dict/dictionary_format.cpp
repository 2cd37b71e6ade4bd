#include "dict/dictionary_format.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "project/file_ops.hpp"
#include "text/code_page.hpp"

namespace varnelle {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr std::size_t kMaxLineWarnings = 5;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isGbk(std::string_view text) {
    return isAscii(text) || CodePage::toUtf16(text).has_value();
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) that
// holds at least one multi-byte character.
bool isMultiByteUtf8(std::string_view text) {
    bool multiByte = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
        }
        i += n + 1;
        multiByte = true;
    }
    return multiByte;
}

}  // namespace

DictionaryLineReader::DictionaryLineReader(std::string_view bytes) : bytes_(bytes) {
    if (bytes_.starts_with(kUtf8ByteOrderMark)) {
        findings_.byteOrderMark = true;
        pos_ = kUtf8ByteOrderMark.size();
    }
    if (bytes_.find('\n') == std::string_view::npos &&
        bytes_.find('\r') != std::string_view::npos) {
        findings_.crLineEnds = true;
        lineEnd_ = '\r';
    }
    // In a single-byte code page almost any UTF-8 is also valid text, so well-formed
    // multi-byte UTF-8 is taken for what it most likely is.
    const bool singleByte = CodePage::selected().leadBytes == LeadByteRule::None;
    findings_.utf8 = findings_.byteOrderMark || (isMultiByteUtf8(bytes_) && (singleByte || !isGbk(bytes_)));
}

bool DictionaryLineReader::next(std::string& line) {
    while (nextRaw(line)) {
        if (isGbk(line)) return true;
        findings_.notGbkLines.push_back(number_);
    }
    return false;
}

bool DictionaryLineReader::nextRaw(std::string& line) {
    const std::size_t size = bytes_.size();
    if (pos_ >= size || bytes_[pos_] == kEndOfFile) {
        pos_ = size;
        return false;
    }
    const std::size_t lf = bytes_.find(lineEnd_, pos_);
    const std::size_t end = lf == std::string_view::npos ? size : lf;
    std::string_view raw = bytes_.substr(pos_, end - pos_);
    pos_ = lf == std::string_view::npos ? size : lf + 1;
    ++number_;

    if (const auto stop = raw.find(kEndOfFile); stop != std::string_view::npos)
        raw = raw.substr(0, stop);
    line.clear();
    if (raw.find('\r') == std::string_view::npos) {
        line.assign(raw);
    } else {
        line.reserve(raw.size());
        std::copy_if(raw.begin(), raw.end(), std::back_inserter(line),
                     [](char c) { return c != '\r'; });
    }
    return true;
}

std::vector<DictionaryWarning> dictionaryWarnings(const DictionaryFindings& findings,
                                                  const std::filesystem::path& file) {
    using Kind = DictionaryWarning::Kind;
    std::vector<DictionaryWarning> warnings;
    const std::string codePage = codePageLabel(CodePage::selected());
    if (findings.byteOrderMark) {
        warnings.push_back({Kind::ByteOrderMark, file, 1,
                            "文件以 UTF-8 字节顺序标记（EF BB BF）开头，已跳过该标记"});
    }
    if (findings.utf8) {
        warnings.push_back({Kind::Utf8File, file, 0,
                            "文件是 UTF-8 编码，而字典文件应为 " + codePage + " 编码：请先将它转换为 " +
                                codePage});
    }
    if (findings.crLineEnds) {
        warnings.push_back({Kind::CrLineEnds, file, 0,
                            "文件的行尾只有 CR、没有 LF，已按 CR 分行；字典文件的行尾应为 CR LF"});
    }
    // A file in another encoding refuses most of its lines: name the first few, count the rest.
    const auto& lines = findings.notGbkLines;
    for (std::size_t i = 0; i < lines.size() && i < kMaxLineWarnings; ++i)
        warnings.push_back({Kind::NotGbkLine, file, lines[i], "此行不是有效的 " + codePage + " 文本，已跳过"});
    if (lines.size() > kMaxLineWarnings) {
        warnings.push_back({Kind::NotGbkLine, file, lines[kMaxLineWarnings],
                            "此行及以后共 " + std::to_string(lines.size() - kMaxLineWarnings) +
                                " 行不是有效的 " + codePage + " 文本，均已跳过"});
    }
    return warnings;
}

std::optional<DictionaryLineParts> splitDictionaryLine(std::string_view line) {
    const auto eq = line.find(kDictionarySeparator);
    if (eq == std::string_view::npos) return std::nullopt;
    return DictionaryLineParts{line.substr(0, eq), line.substr(eq + 1)};
}

DictionaryContent parseDictionary(std::string_view bytes) {
    DictionaryContent content;
    DictionaryLineReader reader(bytes);
    std::string line;
    while (reader.next(line)) {
        const auto parts = splitDictionaryLine(line);
        if (!parts) {
            content.badLine = BadLine{reader.lineNumber(), line};
            break;
        }
        content.entries.push_back(
            DictionaryEntry{std::string(parts->source), std::string(parts->translation)});
    }
    content.findings = reader.findings();
    return content;
}

Expected<std::string> readDictionaryFile(const std::filesystem::path& path) {
    auto image = readFileImage(path);
    if (!image) return std::unexpected(image.error());
    const auto bytes = image->bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool isWritableDictionaryEntry(std::string_view source, std::string_view translation) {
    const auto hasBreak = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    return !hasBreak(source) && !hasBreak(translation) &&
           source.find(kDictionarySeparator) == std::string_view::npos &&
           !source.starts_with(kUtf8ByteOrderMark);
}

void appendDictionaryLine(std::string& out, std::string_view source, std::string_view translation) {
    out.append(source).push_back(kDictionarySeparator);
    out.append(translation).append(kDictionaryLineEnd);
}

}  // namespace varnelle
