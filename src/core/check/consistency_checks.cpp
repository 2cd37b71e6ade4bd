/*
 * Finds problems across the rows that hold a translation in the ASCII and Unicode tables.
 * translatedRows gathers those rows as RowRef pointers into the tables, so the tables must stay
 * alive and unchanged while the checks run. checkConsistency groups the refs twice through
 * addGroups, once by original and once by translation, and warns on every member of a group whose
 * other text varies. checkPunctuationWidth decodes each translation to UTF-16 and looks for
 * half-width marks beside CJK characters or full-width marks between Latin letters or digits. Both
 * return warnings that carry the table and the row index.
 */
#include "check/consistency_checks.hpp"

#include <map>
#include <set>
#include <string>

namespace varnelle {

namespace {

using Severity = CheckFinding::Severity;
using Kind = CheckFinding::Kind;

// One row holding a translation: its table, its index within that table (the row findings report),
// and pointers into the row's texts, valid only while the tables are neither changed nor
// destroyed.
struct RowRef {
    TableKind table;
    std::size_t row;
    const std::string* original;
    const std::string* translation;
};

// ASCII rows come first, then Unicode rows, each in table order, keeping only statuses for which
// holdsTranslation is true.
std::vector<RowRef> translatedRows(const ProjectTables& tables) {
    std::vector<RowRef> refs;
    // A generic lambda, because the two tables hold different row types.
    const auto add = [&refs](TableKind kind, const auto& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (holdsTranslation(rows[i].status))
                refs.push_back({kind, i, &rows[i].original, &rows[i].translation});
        }
    };
    add(TableKind::Ascii, tables.ascii.rows());
    add(TableKind::Unicode, tables.unicode.rows());
    return refs;
}

// "「A」、「B」、「C」等": the texts of a group other than the row's own, at most three.
std::string otherTexts(const std::set<std::string>& texts, const std::string& own,
                       const CodePage& codePage) {
    std::string out;
    std::size_t named = 0;
    for (const auto& t : texts) {
        if (t == own) continue;
        // A fourth other text is not named; 等 ends the list instead. E.g. the set {A,B,C,D,E} with
        // own A gives 「B」、「C」、「D」等.
        if (named == 3) return out + "等";
        if (named++) out += "、";
        out += "「" + codePage.toUtf8Lossy(t) + "」";
    }
    return out;
}

// Rows grouped by one of their texts where the other text differs within the group.
template <typename KeyOf, typename OtherOf, typename Message>
void addGroups(const std::vector<RowRef>& refs, KeyOf key, OtherOf other, Message message,
               std::vector<CheckFinding>& out) {
    // The std::map orders groups by the key's bytes, so findings come out group by group rather
    // than in row order.
    std::map<std::string, std::vector<const RowRef*>> groups;
    for (const auto& r : refs) groups[key(r)].push_back(&r);
    for (const auto& [text, members] : groups) {
        // Rows with an empty key would otherwise all fall into one group.
        if (text.empty()) continue;
        std::set<std::string> others;
        for (const RowRef* r : members) others.insert(other(*r));
        // One distinct other text means the group is consistent. E.g. three rows "OK"→"确定" give no
        // warning, but if one of them is "好" there are two texts and all three rows are warned.
        if (others.size() < 2) continue;
        // Every member is warned, including those with the majority text; the message differs per
        // row because it leaves out the row's own text.
        for (const RowRef* r : members)
            out.push_back({Severity::Warning, Kind::Inconsistent, r->table, r->row,
                           message(text, others, other(*r))});
    }
}

// The code point ranges this check takes as CJK characters.
bool isCjk(char16_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF);
}
bool isLatinOrDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// kHalf and kFull are aligned by index, so the position found in one names the counterpart in the
// other.
constexpr std::u16string_view kHalf = u":,;?!()";
constexpr std::u16string_view kFull = u"：，；？！（）";

// "(&F)" or "(F)": the access key bracket of a CJK caption, half-width by convention.
std::size_t accessKeyBracketAt(std::u16string_view s, std::size_t i) {
    // Returns the bracket's length, or 0 when no bracket starts at i. E.g. at "(&F)": j skips '&',
    // s[j] is 'F' and s[j+1] is ')', so the result is j+2-i = 4; "(F)" gives 3.
    if (s[i] != u'(') return 0;
    std::size_t j = i + 1;
    if (j < s.size() && s[j] == u'&') ++j;
    if (j + 1 < s.size() && isLatinOrDigit(s[j]) && s[j + 1] == u')') return j + 2 - i;
    return 0;
}

// Used only for the marks of kHalf and kFull, each a single UTF-16 unit.
std::string utf8Of(char16_t c) {
    return utf16ToUtf8(std::u16string_view(&c, 1));
}

}  // namespace

std::vector<CheckFinding> checkConsistency(const ProjectTables& tables) {
    const CodePage& cp = tables.codePage;
    const auto refs = translatedRows(tables);
    std::vector<CheckFinding> out;
    // First pass: the same original with differing translations.
    addGroups(
        refs, [](const RowRef& r) { return *r.original; },
        [](const RowRef& r) { return *r.translation; },
        [&cp](const std::string& original, const std::set<std::string>& targets,
              const std::string& own) {
            return "原文「" + cp.toUtf8Lossy(original) + "」的译文不一致：另有 " +
                   otherTexts(targets, own, cp);
        },
        out);
    // Second pass: the same translation given to differing originals, so a row can be warned by
    // both passes.
    addGroups(
        refs, [](const RowRef& r) { return *r.translation; },
        [](const RowRef& r) { return *r.original; },
        [&cp](const std::string& translation, const std::set<std::string>& originals,
              const std::string& own) {
            return "译文「" + cp.toUtf8Lossy(translation) + "」也用于另一原文：" +
                   otherTexts(originals, own, cp);
        },
        out);
    return out;
}

std::vector<CheckFinding> checkPunctuationWidth(const ProjectTables& tables) {
    const CodePage& cp = tables.codePage;
    std::vector<CheckFinding> out;
    // Single-byte code pages have no full-width marks to compare, so they yield no findings.
    if (cp.isSingleByte()) return out;
    for (const RowRef& r : translatedRows(tables)) {
        const std::u16string s = cp.toUtf16Lossy(*r.translation);
        std::string halfFound, fullFound;
        // The text before a mark; an access key bracket stands for the text it follows.
        char16_t prev = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // The bracket is skipped whole (i lands on its ')' and the loop's ++ moves past), and
            // prev is left unchanged. E.g. in "文件(&F):" the ':' still sees '件' as prev and is
            // flagged.
            if (const auto bracket = accessKeyBracketAt(s, i)) {
                i += bracket - 1;
                continue;
            }
            // At the end next is 0, which is neither CJK nor Latin.
            const char16_t next = i + 1 < s.size() ? s[i + 1] : 0;
            if (const auto h = kHalf.find(s[i]); h != std::u16string_view::npos) {
                // Closing marks follow their text; an opening bracket leads into it.
                const bool beside = isCjk(prev) || ((s[i] == u'(' || s[i] == u')') && isCjk(next));
                const std::string pair = utf8Of(s[i]) + "→" + utf8Of(kFull[h]);
                // Each half→full pair is noted once per row, however often it occurs.
                if (beside && halfFound.find(pair) == std::string::npos)
                    halfFound += (halfFound.empty() ? "" : " ") + pair;
            } else if (const auto f = kFull.find(s[i]); f != std::u16string_view::npos) {
                const std::string pair = utf8Of(s[i]) + "→" + utf8Of(kHalf[f]);
                // A full-width mark needs Latin or a digit on both sides: "Ver：1" is flagged,
                // "Ver：" is not.
                if (isLatinOrDigit(prev) && isLatinOrDigit(next) &&
                    fullFound.find(pair) == std::string::npos)
                    fullFound += (fullFound.empty() ? "" : " ") + pair;
            }
            prev = s[i];
        }
        // A row gets at most two findings here, one for each direction.
        if (!halfFound.empty())
            out.push_back({Severity::Warning, Kind::PunctuationWidth, r.table, r.row,
                           "半角标点紧邻中日韩文字，宜用全角：" + halfFound});
        if (!fullFound.empty())
            out.push_back({Severity::Warning, Kind::PunctuationWidth, r.table, r.row,
                           "全角标点夹在西文之间，宜用半角：" + fullFound});
    }
    return out;
}

}  // namespace varnelle
