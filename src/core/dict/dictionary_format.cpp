#include "dict/dictionary_format.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "io/file_ops.hpp"
#include "text/code_page.hpp"

namespace varnelle {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr std::size_t kMaxLineWarnings = 5;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isGbk(std::string_view text, const CodePage& codePage) {
    return isAscii(text) || codePage.toUtf16(text).has_value();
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

// How much of a text's non-ASCII bytes read as everyday text in a code page: characters of
// the ranges its language writes with most (the GB2312 characters for GBK, kana and the
// first-level kanji for Shift-JIS, ...), counted in bytes. Invalid sequences and rare
// characters count against it. Mojibake of another code page is mostly rare characters.
struct EncodingScore {
    std::size_t good = 0;
    std::size_t total = 0;
    [[nodiscard]] double share() const {
        return total == 0 ? 0.0 : static_cast<double>(good) / static_cast<double>(total);
    }
};

bool inRange(unsigned char b, unsigned lo, unsigned hi) {
    return b >= lo && b <= hi;
}

// Letters and the punctuation of Western text in code page 1252.
bool isWesternLetter(unsigned char b) {
    if (b >= 0xC0) return b != 0xD7 && b != 0xF7;
    // € … Œ ‘ ’ “ ” – — œ, no-break space, ¡ © « ® ° · » ¿
    constexpr std::string_view kMarks =
        "\x80\x85\x8C\x91\x92\x93\x94\x96\x97\x9C\xA0\xA1\xA9\xAB\xAE\xB0\xB7\xBB\xBF";
    return kMarks.find(static_cast<char>(b)) != std::string_view::npos;
}

EncodingScore scoreIn(std::string_view text, std::uint16_t codePage) {
    EncodingScore score;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (codePage == 1252) {
            // Western text has its accented letters one or two at a time between plain
            // ones; double-byte text read so gives long runs of them.
            std::size_t end = i;
            while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
            const bool shortRun = end - i <= 2;
            for (; i < end; ++i) {
                score.total += 1;
                if (shortRun && isWesternLetter(static_cast<unsigned char>(text[i])))
                    score.good += 1;
            }
            continue;
        }
        const auto t = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        bool pair = false;
        bool good = false;
        switch (codePage) {
            case 936:  // GBK: the GB2312 symbols and characters are everyday text
                pair = inRange(b, 0x81, 0xFE) && inRange(t, 0x40, 0xFE) && t != 0x7F;
                good = (inRange(b, 0xA1, 0xA9) || inRange(b, 0xB0, 0xF7)) && inRange(t, 0xA1, 0xFE);
                break;
            case 950:  // Big5: symbols and the frequent characters
                pair = inRange(b, 0x81, 0xFE) && (inRange(t, 0x40, 0x7E) || inRange(t, 0xA1, 0xFE));
                good = inRange(b, 0xA1, 0xC6);
                break;
            case 949:  // Unified Hangul Code: the symbols and syllables of KS X 1001
                pair = inRange(b, 0x81, 0xFE) &&
                       (inRange(t, 0x41, 0x5A) || inRange(t, 0x61, 0x7A) || inRange(t, 0x81, 0xFE));
                good = (inRange(b, 0xA1, 0xAC) || inRange(b, 0xB0, 0xC8)) && inRange(t, 0xA1, 0xFE);
                break;
            case 932:  // Shift-JIS: symbols, kana and the first-level kanji
                if (inRange(b, 0xA1, 0xDF)) break;  // a half-width katakana: valid, rare
                pair = (inRange(b, 0x81, 0x9F) || inRange(b, 0xE0, 0xFC)) &&
                       inRange(t, 0x40, 0xFC) && t != 0x7F;
                good = inRange(b, 0x81, 0x83) || inRange(b, 0x88, 0x98);
                break;
            default:
                break;
        }
        const std::size_t length = pair ? 2 : 1;
        score.total += length;
        if (pair && good) score.good += length;
        i += length;
    }
    return score;
}

// The language of another code page that reads the text much better than the project's.
std::optional<TargetLanguageId> likelyLanguageOf(std::string_view text, const TargetLanguage& project) {
    // Too few characters to tell; and a file that reads well as it is needs no warning.
    constexpr std::size_t kMinBytes = 16;
    constexpr double kClearlyText = 0.8;
    constexpr double kMuchBetter = 0.3;
    const EncodingScore own = scoreIn(text, project.codePage);
    if (own.total < kMinBytes || own.share() > 1.0 - kMuchBetter) return std::nullopt;
    std::optional<TargetLanguageId> best;
    double bestShare = 0;
    std::uint16_t seen[kTargetLanguages.size()] = {};
    std::size_t seenCount = 0;
    for (const TargetLanguage& language : targetLanguages()) {
        if (language.codePage == project.codePage ||
            std::find(seen, seen + seenCount, language.codePage) != seen + seenCount) {
            continue;
        }
        seen[seenCount++] = language.codePage;
        const double share = scoreIn(text, language.codePage).share();
        if (share > bestShare) {
            bestShare = share;
            best = language.id;
        }
    }
    if (best && bestShare >= kClearlyText && bestShare - own.share() >= kMuchBetter) return best;
    return std::nullopt;
}

}  // namespace

std::string encodingLabel(const TargetLanguage& language) {
    const std::string_view name =
        language.leadBytes == LeadByteRule::None ? "西欧语言" : languageDisplayName(language);
    return codePageLabel(language) + "（" + std::string(name) + "）";
}

DictionaryLineReader::DictionaryLineReader(std::string_view bytes, const CodePage& codePage)
    : bytes_(bytes), codePage_(codePage) {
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
    const bool singleByte = codePage_.isSingleByte();
    findings_.utf8 = findings_.byteOrderMark ||
                     (isMultiByteUtf8(bytes_) && (singleByte || !isGbk(bytes_, codePage_)));
    if (!findings_.utf8) findings_.likelyLanguage = likelyLanguageOf(bytes_, codePage_.language());
}

bool DictionaryLineReader::next(std::string& line) {
    while (nextRaw(line)) {
        if (isGbk(line, codePage_)) return true;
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
                                                  const std::filesystem::path& file,
                                                  const CodePage& projectCodePage) {
    using Kind = DictionaryWarning::Kind;
    std::vector<DictionaryWarning> warnings;
    const std::string codePage = projectCodePage.label();
    if (findings.byteOrderMark) {
        warnings.push_back({Kind::ByteOrderMark, file, 1,
                            "文件以 UTF-8 字节顺序标记（EF BB BF）开头，已跳过该标记"});
    }
    if (findings.utf8) {
        warnings.push_back({Kind::Utf8File, file, 0,
                            "文件是 UTF-8 编码，而字典文件应为 " + codePage + " 编码：请先将它转换为 " +
                                codePage});
    }
    if (findings.likelyLanguage) {
        const std::string other = encodingLabel(targetLanguage(*findings.likelyLanguage));
        warnings.push_back(
            {Kind::OtherEncoding, file, 0,
             "文件看来是 " + other + " 编码，而不是项目的 " + codePage + "：按 " + codePage +
                 " 读出的译文多半是乱码；请确认文件的编码，必要时先转换为 " + codePage});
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

DictionaryContent parseDictionary(std::string_view bytes, const CodePage& codePage) {
    DictionaryContent content;
    DictionaryLineReader reader(bytes, codePage);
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
    return readInputFile(path);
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
