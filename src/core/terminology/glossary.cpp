/*
 * Reads and writes tab-separated glossaries, picks TSV or TBX for a file name, and merges
 * glossaries term by term. readTsvGlossary splits the content into lines and each line into
 * tab-separated fields, undoes the backslash escapes that writeTsvGlossary adds, and keeps each
 * exact term, translation and note triple once. Merging and counting compare terms through keyOf,
 * which hands the UTF-16 form of a term to comparableKey, so terms that key alike count as one.
 */
#include "terminology/glossary.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_set>

#include "interchange/xml_support.hpp"
#include "terminology/term_text.hpp"
#include "text/control_characters.hpp"

namespace varnelle {

namespace {

std::string lineWhere(std::size_t line) {
    return "第 " + std::to_string(line) + " 行";
}

std::string unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            const char next = field[i + 1];
            const char meant = next == 't'    ? '\t'
                               : next == 'n'  ? '\n'
                               : next == 'r'  ? '\r'
                               : next == '\\' ? '\\'
                                              : 0;
            if (meant) {
                out += meant;
                ++i;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Inverse of unescaped: every backslash is doubled, so a field holding "\x" is written "\\x" and
// reads back as "\x".
std::string escaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (const char c : field) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// The first two fields are lowercased in ASCII but not trimmed: "Term<TAB>Translation" is a
// header, " term<TAB>translation" is not.
bool isHeader(const std::vector<std::string_view>& fields) {
    static const std::set<std::string> kTerm = {"term", "source", "source term", "术语", "原文"};
    static const std::set<std::string> kTranslation = {"translation", "target", "target term",
                                                       "译文", "翻译"};
    return fields.size() >= 2 && kTerm.contains(lowerAscii(fields[0])) &&
           kTranslation.contains(lowerAscii(fields[1]));
}

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

std::u16string keyOf(std::string_view term) {
    std::u16string u16;
    (void)decodeUtf8(term, u16);
    return comparableKey(u16);
}

}  // namespace

Expected<Glossary> readTsvGlossary(std::string_view content, bool keepControlCharacters) {
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    Glossary glossary;
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    std::size_t lineNumber = 0;
    std::u16string scratch;
    while (!content.empty()) {
        ++lineNumber;
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // Moves past the newline, or to the end for a last line without one; the trailing CR is
        // then dropped so CRLF files read like LF ones.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        // Checked line by line so the error names the line and the 1-based byte offset within it.
        if (const auto bad = decodeUtf8(line, scratch)) {
            return fail(Error::Code::Format,
                        "不是 UTF-8 文本（第 " + std::to_string(*bad + 1) +
                            " 个字节起）：请把术语表另存为 UTF-8",
                        lineWhere(lineNumber));
        }
        std::vector<std::string_view> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        while (fields.size() > 3 && trimmed(fields.back()).empty()) fields.pop_back();
        // Only the first line with content can be a header, since every accepted entry also enters
        // seen. Trailing empty fields past the third are already gone, so "a<TAB>b<TAB><TAB>"
        // counts as three fields.
        if (glossary.entries.empty() && seen.empty() && isHeader(fields)) continue;
        if (fields.size() < 2) {
            return fail(Error::Code::Format, "只有一栏：术语和译文之间要用 Tab 分隔",
                        lineWhere(lineNumber));
        }
        if (fields.size() > 3) {
            return fail(Error::Code::Format,
                        "有 " + std::to_string(fields.size()) +
                            " 栏：每行只能是术语、译文和备注三栏（栏内的 Tab 写作 \\t）",
                        lineWhere(lineNumber));
        }
        // Unescaping comes before trimming, so a written-out "\t" at the edge of a field is
        // stripped too.
        GlossaryEntry entry{trimmed(unescaped(fields[0])), trimmed(unescaped(fields[1])),
                            fields.size() > 2 ? trimmed(unescaped(fields[2])) : std::string()};
        // When control characters are kept the loop stops at once; otherwise term, translation and
        // note are checked in that order.
        for (const std::string* field : {&entry.term, &entry.translation, &entry.note}) {
            if (keepControlCharacters) break;
            if (const auto control = firstControlCharacter(*field, true)) {
                return fail(Error::Code::Format,
                            "含有控制字符 " + codePointName(control->codePoint) +
                                "：术语表只存文字（栏内的 Tab 和换行写作 \\t、\\n）",
                            lineWhere(lineNumber));
            }
        }
        if (keyOf(entry.term).empty())
            return fail(Error::Code::Format, "没有术语（第一栏是空的）", lineWhere(lineNumber));
        // Only an exact repeat of all three texts is dropped; the same term with another
        // translation or note becomes a further line.
        if (seen.emplace(entry.term, entry.translation, entry.note).second)
            glossary.entries.push_back(std::move(entry));
    }
    return glossary;
}

// The header line is always written and isHeader recognises it, so a written file reads back
// without it.
std::string writeTsvGlossary(const Glossary& glossary) {
    std::string out = "term\ttranslation\tnote\n";
    for (const auto& e : glossary.entries)
        out += escaped(e.term) + '\t' + escaped(e.translation) + '\t' + escaped(e.note) + '\n';
    return out;
}

Expected<Glossary> parseGlossary(std::string_view content, std::string_view targetLanguage) {
    const bool xml = interchange::detail::looksLikeXml(content);
    auto glossary = xml ? readTbxGlossary(content, targetLanguage) : readTsvGlossary(content);
    if (glossary && glossary->entries.empty()) return fail(Error::Code::Format, "文件中没有术语");
    return glossary;
}

GlossaryFormat glossaryFormatOf(std::string_view fileName) {
    const std::string name = lowerAscii(fileName);
    return name.ends_with(".tbx") || name.ends_with(".xml") ? GlossaryFormat::Tbx
                                                            : GlossaryFormat::Tsv;
}

// Every base entry whose key matches a term of newer is removed first, then newer's entries are
// appended after the survivors. Example: base Save→A, Save→B, Open→C with newer Save→D, Save→D
// gives Open→C, Save→D, replacedTerms 1 and added 1.
GlossaryMerge mergeGlossary(Glossary& base, const Glossary& newer) {
    std::unordered_set<std::u16string> newTerms;
    for (const auto& e : newer.entries) newTerms.insert(keyOf(e.term));
    GlossaryMerge merge;
    std::unordered_set<std::u16string> replaced;
    std::erase_if(base.entries, [&](const GlossaryEntry& e) {
        auto key = keyOf(e.term);
        if (!newTerms.contains(key)) return false;
        replaced.insert(std::move(key));
        return true;
    });
    // Counts distinct terms removed, not lines: the two Save lines above count once.
    merge.replacedTerms = replaced.size();
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    for (const auto& e : newer.entries) {
        if (!seen.emplace(e.term, e.translation, e.note).second) continue;
        base.entries.push_back(e);
        ++merge.added;
    }
    if (base.sourceLanguage.empty()) base.sourceLanguage = newer.sourceLanguage;
    if (base.targetLanguage.empty()) base.targetLanguage = newer.targetLanguage;
    return merge;
}

std::size_t termCount(const Glossary& glossary) {
    std::unordered_set<std::u16string> terms;
    for (const auto& e : glossary.entries) terms.insert(keyOf(e.term));
    return terms.size();
}

}  // namespace varnelle
