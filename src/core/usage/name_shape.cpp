#include "usage/name_shape.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace varnelle::usage {

namespace {

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isLetter(char c) {
    return isUpper(c) || isLower(c);
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlnum(char c) {
    return isLetter(c) || isDigit(c);
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool contains(std::string_view s, std::string_view what) {
    return s.find(what) != std::string_view::npos;
}

// The code points of UTF-8 text; a byte that starts no valid sequence counts as itself.
std::vector<char32_t> codePoints(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool valid = i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Punctuation of East Asian writing and typography: "。", "！", "、", "…", "「".
bool scriptPunctuation(char32_t cp) {
    return (cp >= 0x2010 && cp <= 0x205E) || (cp >= 0x3000 && cp <= 0x303F) ||
           (cp >= 0xFE30 && cp <= 0xFE6F) || (cp >= 0xFF01 && cp <= 0xFF0F) ||
           (cp >= 0xFF1A && cp <= 0xFF20) || (cp >= 0xFF3B && cp <= 0xFF40) ||
           (cp >= 0xFF5B && cp <= 0xFF65);
}

// A letter of a script other than plain ASCII: accented Latin, Greek, Cyrillic, Arabic,
// Hebrew, the Indic scripts, kana, hangul, CJK ideographs, full-width Latin.
bool scriptLetter(char32_t cp) {
    if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7) return false;
    if (cp >= 0x2000 && cp < 0x2E80) return false;  // punctuation, symbols, arrows, boxes
    if (cp >= 0xD800 && cp < 0xF900) return false;  // surrogates, private use
    return !scriptPunctuation(cp) && cp != 0xFEFF && cp != 0xFFFD;
}

char lowerAscii(char c) {
    return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowerAscii(s[i]) != prefix[i]) return false;
    }
    return true;
}

// The text split up for the rules: without surrounding blanks, and cut at blanks.
struct Shape {
    std::string_view raw;
    std::string_view trimmed;
    std::vector<std::string_view> tokens;
    bool spacePadded = false;  // a space before or after the text

    explicit Shape(std::string_view text) : raw(text) {
        std::size_t b = 0, e = text.size();
        while (b < e && isBlank(text[b])) ++b;
        while (e > b && isBlank(text[e - 1])) --e;
        trimmed = text.substr(b, e - b);
        spacePadded =
            !text.empty() && !trimmed.empty() && (text.front() == ' ' || text.back() == ' ');
        std::size_t i = 0;
        while (i < trimmed.size()) {
            while (i < trimmed.size() && isBlank(trimmed[i])) ++i;
            const std::size_t start = i;
            while (i < trimmed.size() && !isBlank(trimmed[i])) ++i;
            if (i > start) tokens.push_back(trimmed.substr(start, i - start));
        }
    }

    [[nodiscard]] bool oneToken() const { return tokens.size() == 1; }
};

// A backslash other than in "\\n", "\\r", "\\t" (a line break written into a text).
bool folderSeparator(std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool escape =
            i + 1 < t.size() && (t[i + 1] == 'n' || t[i + 1] == 'r' || t[i + 1] == 't');
        if (t[i] == '\\' && !escape) return true;
    }
    return false;
}

// Letters of a script written as a sentence: with blanks or sentence punctuation
// ("欢迎使用 本程序！", "谢谢^_^。", an about text with a web address inside). Names
// the program depends on carry no sentence punctuation; a path or an address on its
// own ("C:\文档\a.txt") is left to the rules for those.
bool scriptSentence(const Shape& s) {
    const std::vector<char32_t> cps = codePoints(s.trimmed);
    if (std::none_of(cps.begin(), cps.end(), scriptLetter)) return false;
    if (std::any_of(cps.begin(), cps.end(), scriptPunctuation)) return true;
    if (folderSeparator(s.trimmed)) return false;  // a path with blanks in it
    if (s.tokens.size() > 1) return true;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        // An ASCII sentence mark counts at the end after a letter ("好吗?"), not inside a
        // name ("文档.txt").
        const bool mark = cps[i] == '!' || cps[i] == '?' || cps[i] == ',' || cps[i] == '.' ||
                          cps[i] == ';' || cps[i] == ':';
        if (mark && i + 1 == cps.size() && i > 0 && scriptLetter(cps[i - 1])) return true;
    }
    return false;
}

// A word in a script other than ASCII: a name in it is rare, a word a user reads common.
bool nonAscii(const Shape& s) {
    const std::vector<char32_t> cps = codePoints(s.trimmed);
    return std::any_of(cps.begin(), cps.end(), scriptLetter);
}

// 8-4-4-4-12 hex digits, with or without braces.
bool guid(const Shape& s) {
    std::string_view t = s.trimmed;
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    if (t.size() != 36) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-' : !isHex(t[i])) return false;
    }
    return true;
}

bool url(const Shape& s) {
    return contains(s.trimmed, "://") || startsWithNoCase(s.trimmed, "www.") ||
           startsWithNoCase(s.trimmed, "mailto:");
}

// A tag opening or closing: '<' followed by a letter, '/' or '!'.
bool markup(const Shape& s) {
    const std::string_view t = s.trimmed;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] == '<' && (isLetter(t[i + 1]) || t[i + 1] == '/' || t[i + 1] == '!')) return true;
    }
    return false;
}

bool regex(const Shape& s) {
    static constexpr std::array<std::string_view, 11> kMarks = {
        "\\W", "\\w", "\\d", "\\D", "\\s", "\\S", "\\b", "(^", "$)", "[^", "^|"};
    // "\\S" alone is also a folder ("\\Shared"): a regular expression needs an operator too.
    const bool operators = s.trimmed.find_first_of("()[]{}|^$+") != std::string_view::npos;
    return operators && std::any_of(kMarks.begin(), kMarks.end(),
                                    [&](std::string_view m) { return contains(s.trimmed, m); });
}

// A backslash (other than in \\n, \\r, \\t), or a folder between slashes ("/bin/").
bool path(const Shape& s) {
    const std::string_view t = s.trimmed;
    if (folderSeparator(t)) return true;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '/') continue;
        std::size_t j = i + 1;
        while (j < t.size() && (isAlnum(t[j]) || t[j] == '_' || t[j] == '.' || t[j] == '-')) ++j;
        if (j > i + 1 && j < t.size() && t[j] == '/') return true;
    }
    return false;
}

// "*.txt", "a?c": a single token with a star or an inner question mark.
bool wildcard(const Shape& s) {
    if (!s.oneToken()) return false;
    const std::string_view t = s.trimmed;
    const auto q = t.find('?');
    return contains(t, "*") || (q != std::string_view::npos && q + 1 < t.size());
}

// Numbers, hex bytes and number formats: "1100", "F0 FF FF", "2.00.0049", "#,##0.00".
bool numberOrFormat(const Shape& s) {
    bool digit = false;
    for (std::string_view tok : s.tokens) {
        for (char c : tok) {
            if (isDigit(c) || c == '#') digit = true;
            if (!isHex(c) && std::string_view(".,:;+-#%/$@").find(c) == std::string_view::npos)
                return false;
        }
    }
    return digit;
}

// Date and time formats: "dd/mm/yyyy", "hh:nn:ss".
bool dateFormat(const Shape& s) {
    if (!s.oneToken()) return false;
    bool separator = false;
    for (char c : s.trimmed) {
        if (std::string_view("/:-.").find(c) != std::string_view::npos) {
            separator = true;
        } else if (std::string_view("dmyhnswqDMYHNSWQ").find(c) == std::string_view::npos) {
            return false;
        }
    }
    return separator && s.trimmed.size() >= 5;
}

// "PATH", "MAX_STORED_PATHS", "RETR " and a command with a one-letter argument ("TYPE I").
// A leading blank makes it padding of a text instead.
bool allCaps(const Shape& s) {
    if (s.raw.empty() || isBlank(s.raw.front())) return false;
    std::size_t letters = 0;
    for (char c : s.trimmed) {
        if (isLower(c)) return false;
        if (isUpper(c)) ++letters;
    }
    if (letters < 2) return false;
    return s.oneToken() || (s.tokens.size() == 2 && s.tokens[1].size() == 1);
}

// "Reserved: ", "Name and address: ": words ending in a colon, followed or split by blanks.
bool label(const Shape& s) {
    const std::string_view t = s.trimmed;
    if (t.size() < 2 || t.back() != ':' || !isLetter(t.front())) return false;
    return s.tokens.size() > 1 || s.raw.size() > t.size();
}

// "(None)", "(Default)".
bool parenthesizedWord(const Shape& s) {
    const std::string_view t = s.trimmed;
    if (t.size() < 3 || t.front() != '(' || t.back() != ')') return false;
    return std::all_of(t.begin() + 1, t.end() - 1, [](char c) { return isLetter(c) || c == ' '; });
}

// A command-line switch after a blank: "notepad -p", "regsvr32 /s".
bool optionSyntax(const Shape& s) {
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
        const std::string_view tok = s.tokens[i];
        if (i == 0 && !isBlank(s.raw.front())) continue;
        if (tok.size() >= 2 && tok.size() <= 3 && (tok[0] == '-' || tok[0] == '/') &&
            isLetter(tok[1]) && (tok.size() == 2 || isAlnum(tok[2])))
            return true;
    }
    return false;
}

// A property of a style sheet or an attribute of a tag, as a program writes markup piece
// by piece: "font-weight: ", "color:", "href=\"". A label a user reads starts with a capital
// ("Name: ") or has several words.
bool markupProperty(const Shape& s) {
    if (!s.oneToken() || (!s.raw.empty() && isBlank(s.raw.front()))) return false;
    std::string_view t = s.trimmed;
    if (t.ends_with('"') || t.ends_with('\'')) t.remove_suffix(1);
    if (t.size() < 3 || (t.back() != ':' && t.back() != '=')) return false;
    const std::string_view name = t.substr(0, t.size() - 1);
    return isLower(name.front()) && isLower(name.back()) &&
           std::all_of(name.begin(), name.end(), [](char c) { return isLower(c) || c == '-'; });
}

// Three or more small words and nothing else ("if then else"): the keywords of a language a
// program highlights or parses read like this, a sentence rarely does.
bool lowerCaseWordList(const Shape& s) {
    if (s.tokens.size() < 3 || s.spacePadded) return false;
    return std::all_of(s.tokens.begin(), s.tokens.end(), [](std::string_view tok) {
        return std::all_of(tok.begin(), tok.end(), isLower);
    });
}

// One small word with a blank after it and none before ("open "): a command or verb the
// program joins to its argument as often as a piece of a sentence.
bool lowerCaseWordBeforeArgument(const Shape& s) {
    if (!s.oneToken() || s.raw.empty() || isBlank(s.raw.front()) || s.raw.back() != ' ')
        return false;
    return std::all_of(s.trimmed.begin(), s.trimmed.end(), isLower);
}

// Blanks and punctuation only, with the blanks around it ("    (", " - "): a piece of a text
// the program puts together.
bool paddedPunctuation(const Shape& s) {
    return s.spacePadded && std::none_of(s.trimmed.begin(), s.trimmed.end(), isAlnum);
}

bool severalWords(const Shape& s) {
    if (s.tokens.size() < 2) return false;
    return std::any_of(s.tokens.begin(), s.tokens.end(), [](std::string_view tok) {
        return std::any_of(tok.begin(), tok.end(), isLetter);
    });
}

bool paddedWord(const Shape& s) {
    return s.oneToken() && s.spacePadded &&
           std::any_of(s.trimmed.begin(), s.trimmed.end(), isLetter);
}

// "AstroGrep.exe", "ftp.txt": a name, a dot and an extension of one to four letters or digits.
bool fileName(const Shape& s) {
    if (!s.oneToken()) return false;
    const std::string_view t = s.trimmed;
    const auto dot = t.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view ext = t.substr(dot + 1);
    if (ext.empty() || ext.size() > 4 || !std::all_of(ext.begin(), ext.end(), isAlnum))
        return false;
    const std::string_view stem = t.substr(0, dot);
    return std::any_of(stem.begin(), stem.end(),
                       [](char c) { return isAlnum(c) || static_cast<unsigned char>(c) >= 0x80; });
}

bool leadingDot(const Shape& s) {
    return s.oneToken() && s.trimmed.front() == '.';
}

// "Scripting.FileSystemObject": letters or digits on both sides of a dot.
bool dottedName(const Shape& s) {
    if (!s.oneToken()) return false;
    const std::string_view t = s.trimmed;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] == '.' && isAlnum(t[i - 1]) && isAlnum(t[i + 1])) return true;
    }
    return false;
}

bool underScore(const Shape& s) {
    return s.oneToken() && contains(s.trimmed, "_");
}

bool symbolInToken(const Shape& s) {
    return s.oneToken() && !std::all_of(s.trimmed.begin(), s.trimmed.end(), isAlnum);
}

// A lower-case letter or a digit followed by a capital: "frmFTP", "bsJP2".
bool camelCase(const Shape& s) {
    if (!s.oneToken()) return false;
    const std::string_view t = s.trimmed;
    for (std::size_t i = 1; i < t.size(); ++i) {
        if ((isLower(t[i - 1]) || isDigit(t[i - 1])) && isUpper(t[i])) return true;
    }
    return false;
}

// One ASCII word and nothing else: "Connect" is a command word as often as "Cancel" is a
// button's text. Only the program's use can tell; the shape leaves it undecided.
bool singleWord(const Shape& s) {
    return s.oneToken();
}

// Symbols and digits only, with blanks between: "00 00 00", "- -".
bool noWords(const Shape& s) {
    return !s.tokens.empty();
}

struct Rule {
    std::string_view name;
    ConstantUse use;
    bool (*matches)(const Shape&);
};

// Order matters: the first matching rule decides.
constexpr std::array kRules = {
    Rule{"带标点的文字", ConstantUse::Text, scriptSentence},
    Rule{"GUID", ConstantUse::Identifier, guid},
    Rule{"网址", ConstantUse::Identifier, url},
    Rule{"标记语言", ConstantUse::Identifier, markup},
    Rule{"正则表达式", ConstantUse::Identifier, regex},
    Rule{"日期或时间格式", ConstantUse::Identifier, dateFormat},
    Rule{"路径", ConstantUse::Identifier, path},
    Rule{"通配符", ConstantUse::Identifier, wildcard},
    Rule{"数字或格式", ConstantUse::Identifier, numberOrFormat},
    Rule{"样式或标记的属性名", ConstantUse::Identifier, markupProperty},
    Rule{"标签", ConstantUse::Text, label},
    Rule{"全大写名称", ConstantUse::Identifier, allCaps},
    Rule{"括号中的词", ConstantUse::Text, parenthesizedWord},
    Rule{"命令行选项", ConstantUse::Identifier, optionSyntax},
    Rule{"小写单词列表，可能是关键字", ConstantUse::Unknown, lowerCaseWordList},
    Rule{"多个单词", ConstantUse::Text, severalWords},
    Rule{"小写词后跟空格，可能是命令", ConstantUse::Unknown, lowerCaseWordBeforeArgument},
    Rule{"带空格填充的词", ConstantUse::Text, paddedWord},
    Rule{"空格与标点，文字的一部分", ConstantUse::Text, paddedPunctuation},
    Rule{"文件名", ConstantUse::Identifier, fileName},
    Rule{"含非 ASCII 字符", ConstantUse::Text, nonAscii},
    Rule{"以点开头", ConstantUse::Identifier, leadingDot},
    Rule{"带点的名称", ConstantUse::Identifier, dottedName},
    Rule{"下划线名称", ConstantUse::Identifier, underScore},
    Rule{"词中有符号", ConstantUse::Identifier, symbolInToken},
    Rule{"驼峰式名称", ConstantUse::Identifier, camelCase},
    Rule{"单个词", ConstantUse::Unknown, singleWord},
    Rule{"没有词", ConstantUse::Identifier, noWords},
};

}  // namespace

ShapeVerdict classifyNameShape(std::string_view text) {
    const Shape shape(text);
    if (shape.trimmed.empty()) return {};
    for (const Rule& rule : kRules) {
        if (rule.matches(shape)) return {rule.use, rule.name};
    }
    return {};
}

}  // namespace varnelle::usage
