/*
 * Checks one translation against its row's original and collects the project-wide findings.
 * checkTranslation runs the limit check, the checks both tables share in commonChecks (identity,
 * placeholders, edge spaces, line breaks, ellipsis), and for ASCII rows an access-key comparison;
 * its findings carry row 0, and checkProject sets the real index. checkProject also collects
 * access keys per accessKeyGroup to report duplicates, appends the checks across rows, and
 * stable-sorts everything by table and row. The byte scans step over double-byte characters by the
 * code page's lead bytes, so a trail byte is not read as ASCII.
 */
#include "check/text_checks.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "check/consistency_checks.hpp"
#include "edit/translation_limits.hpp"
#include "text/code_page.hpp"

namespace varnelle {

namespace {

using Severity = CheckFinding::Severity;

// A lead byte of the code page always takes the next byte with it (which may look like an
// ASCII letter), so ASCII characters are only looked at outside double-byte characters.
template <typename Visit>
void forEachSingleByte(std::string_view gbk, const CodePage& codePage, Visit&& visit) {
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        // A lead byte at the very end has no trail byte and is visited as a single byte.
        if (codePage.isLeadByte(b) && i + 1 < gbk.size()) {
            ++i;
            continue;
        }
        visit(i, gbk[i]);
    }
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Format placeholders a program fills in: printf-style (%s, %d, %5.2f, %%), .NET/VB style
// ({0}, {1:N2}). Returned sorted, so their order in the sentence may change.
std::vector<std::string> placeholdersOf(std::string_view gbk, const CodePage& codePage) {
    std::vector<std::string> found;
    std::string ascii;
    // Only single-byte characters are kept. The '\0' sentinel lets ascii[i+1] and ascii[j] be read
    // without passing the end, and a '\0' is never accepted as a conversion letter.
    forEachSingleByte(gbk, codePage, [&](std::size_t, char c) { ascii += c; });
    ascii += '\0';
    for (std::size_t i = 0; i + 1 < ascii.size(); ++i) {
        // E.g. "%5.2f": j skips "5.2" and stops on 'f', which gives "%5.2f". "%%" is a literal
        // percent sign and is skipped as a pair.
        if (ascii[i] == '%') {
            if (ascii[i + 1] == '%') {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            while (j < ascii.size() && (std::isdigit(static_cast<unsigned char>(ascii[j])) ||
                                        ascii[j] == '.' || ascii[j] == '-' || ascii[j] == 'l'))
                ++j;
            if (j < ascii.size() && std::string_view("sdifuxXcegp").find(ascii[j]) != std::string_view::npos &&
                ascii[j] != '\0') {
                found.push_back(ascii.substr(i, j - i + 1));
                i = j;
            }
        } else if (ascii[i] == '{') {
            // E.g. "{1:N2}": the digits "1" are followed by ':', which gives "{1}". The format
            // part is dropped, so "{1}" and "{1:N2}" compare equal, and "{x}" has no digits and is
            // no placeholder.
            std::size_t j = i + 1;
            while (j < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[j]))) ++j;
            if (j == i + 1) continue;
            const std::size_t close = ascii.find('}', j);
            if (close == std::string::npos || (ascii[j] != '}' && ascii[j] != ':' && ascii[j] != ','))
                continue;
            found.push_back(ascii.substr(i, j - i) + "}");
            i = close;
        }
    }
    // Duplicates stay, so the comparison works on counts, not just on presence.
    std::sort(found.begin(), found.end());
    return found;
}

std::size_t lineBreaks(std::string_view gbk, const CodePage& codePage) {
    std::size_t n = 0;
    // Each LF counts once.
    forEachSingleByte(gbk, codePage, [&](std::size_t, char c) { n += c == '\n'; });
    // A lone CR also breaks a line in a caption.
    forEachSingleByte(gbk, codePage, [&](std::size_t i, char c) {
        // E.g. "\r\n" counts 1 (the LF), a lone "\r" counts 1, and "\n\r" counts 2.
        n += c == '\r' && (i + 1 >= gbk.size() || gbk[i + 1] != '\n');
    });
    return n;
}

// "…" in each language's code page (GBK A1 AD, 1252 85), made once; "……" ends with it too.
std::string_view ellipsisCharacter(const CodePage& codePage) {
    // Built once per process; a language whose code page cannot encode … falls back to "...".
    // Indexed by language id, so each id must be below the number of kTargetLanguages.
    static const auto ellipses = [] {
        std::array<std::string, kTargetLanguages.size()> all;
        for (const auto& language : kTargetLanguages)
            all[static_cast<std::size_t>(language.id)] = CodePage(language).fromUtf8("…").value_or("...");
        return all;
    }();
    return ellipses[static_cast<std::size_t>(codePage.language().id)];
}

// Whether the text's last character is `ending` (bytes of one character): the bytes alone
// could be the second byte of one character and the first of the next.
bool endsWithCharacter(std::string_view text, std::string_view ending, const CodePage& codePage) {
    // Walks whole characters from the start. If the walk steps over start, the ending's first byte
    // is the trail byte of a double-byte character and the match is rejected.
    if (ending.empty() || !text.ends_with(ending)) return false;
    const std::size_t start = text.size() - ending.size();
    std::size_t i = 0;
    while (i < start) i += codePage.isLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    return i == start;
}

bool endsWithEllipsis(std::string_view gbk, const CodePage& codePage) {
    // The translation may end with three dots or with the code page's own ellipsis character.
    return gbk.ends_with("...") ||
           endsWithCharacter(gbk, ellipsisCharacter(codePage), codePage);
}

std::string joined(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& item : items) s += (s.empty() ? "" : " ") + item;
    // An empty list shows as （无） so the message never has a blank.
    return s.empty() ? "（无）" : s;
}

// Checks both tables share.
void commonChecks(std::string_view original, std::string_view translation, const CodePage& codePage,
                  bool markedTranslated, TableKind table, std::vector<CheckFinding>& out) {
    const auto add = [&](Severity s, CheckFinding::Kind kind, std::string text) {
        out.push_back({s, kind, table, 0, std::move(text)});
    };
    using Kind = CheckFinding::Kind;
    // An identical translation can only earn the same-as-original warning, and only when it is
    // marked translated and not empty; the remaining checks are skipped.
    if (translation == original) {
        if (markedTranslated && !original.empty())
            add(Severity::Warning, Kind::SameAsOriginal, "译文与原文相同，却标为已翻译");
        return;
    }
    const auto before = placeholdersOf(original, codePage);
    const auto after = placeholdersOf(translation, codePage);
    // Both lists are sorted, so placeholders may be reordered but not added, dropped or changed.
    if (before != after)
        add(Severity::Error, Kind::Placeholders, "占位符不一致：原文 " + joined(before) + "，译文 " + joined(after));
    const auto leading = [](std::string_view s) { return !s.empty() && (s.front() == ' ' || s.front() == '\t'); };
    const auto trailing = [](std::string_view s) { return !s.empty() && (s.back() == ' ' || s.back() == '\t'); };
    // Compares only whether each side begins with a space or tab, not how many.
    if (leading(original) != leading(translation))
        add(Severity::Warning, Kind::Spaces, leading(original) ? "原文开头有空格，译文没有" : "译文开头多了空格");
    if (trailing(original) != trailing(translation))
        add(Severity::Warning, Kind::Spaces, trailing(original) ? "原文末尾有空格，译文没有" : "译文末尾多了空格");
    if (const auto a = lineBreaks(original, codePage), b = lineBreaks(translation, codePage); a != b)
        add(Severity::Warning, Kind::LineBreaks, "换行数不同：原文 " + std::to_string(a) + " 处，译文 " + std::to_string(b) + " 处");
    // Only an original ending in three dots triggers this; an original ending in the ellipsis
    // character is not compared.
    if (original.ends_with("...") && !endsWithEllipsis(translation, codePage))
        add(Severity::Warning, Kind::Ellipsis, "原文以“...”结尾，译文没有");
}

CheckFinding::Kind findingKind(LimitBreach::Kind kind) {
    // Both the byte limit and the unit limit map to TooLong.
    switch (kind) {
        case LimitBreach::Kind::NotCodePageText:
            return CheckFinding::Kind::NotCodePageText;
        case LimitBreach::Kind::TooManyBytes:
        case LimitBreach::Kind::TooManyUnits:
            return CheckFinding::Kind::TooLong;
        case LimitBreach::Kind::ControlCharacter:
            return CheckFinding::Kind::ControlCharacter;
    }
    // Reached only for a value outside the listed kinds.
    return CheckFinding::Kind::TooLong;
}

// A translation the row's place cannot take; an unchanged original is the program's own.
template <typename Row>
void limitCheck(const Row& row, std::string_view translation, const CodePage& codePage,
                TableKind table, std::vector<CheckFinding>& out) {
    // An unchanged original is never a breach.
    if (translation == row.original) return;
    auto breach = translationLimitBreach(row, translation, codePage);
    if (!breach) return;
    // The Unicode length has its own wording, with both counts.
    if (breach->kind == LimitBreach::Kind::TooManyUnits) return;
    out.push_back(
        {Severity::Error, findingKind(breach->kind), table, 0, std::move(breach->reason)});
}

std::string keyText(char key) {
    return std::string("&") + key;
}

}  // namespace

// Returns the first access key in uppercase, or 0 if there is none. E.g. "文件(&F)" gives 'F';
// "&&File" gives 0; "& x", a non-ASCII byte after '&', or a trailing '&' give 0.
char accessKeyOf(std::string_view gbk, const CodePage& codePage) {
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (codePage.isLeadByte(b)) {
            ++i;  // a double-byte character
            continue;
        }
        if (gbk[i] != '&' || i + 1 >= gbk.size()) continue;
        const char next = gbk[i + 1];
        if (next == '&') {
            ++i;  // "&&" is a literal ampersand
            continue;
        }
        const auto n = static_cast<unsigned char>(next);
        if (next == ' ' || n >= 0x80) return 0;
        return upper(next);
    }
    return 0;
}

std::vector<CheckFinding> checkTranslation(const AsciiEntry& row, std::string_view translation,
                                           const CodePage& codePage, bool markedTranslated) {
    std::vector<CheckFinding> out;
    limitCheck(row, translation, codePage, TableKind::Ascii, out);
    commonChecks(row.original, translation, codePage, markedTranslated, TableKind::Ascii, out);
    // Access keys are compared only when the translation differs from the original.
    if (translation != row.original) {
        const char before = accessKeyOf(row.original, codePage);
        const char after = accessKeyOf(translation, codePage);
        if (before && !after)
            out.push_back({Severity::Warning, CheckFinding::Kind::AccessKey, TableKind::Ascii, 0,
                           "访问键 " + keyText(before) + " 丢失"});
        else if (!before && after)
            out.push_back({Severity::Warning, CheckFinding::Kind::AccessKey, TableKind::Ascii, 0,
                           "译文多了访问键 " + keyText(after)});
        else if (before && after && before != after)
            out.push_back({Severity::Warning, CheckFinding::Kind::AccessKey, TableKind::Ascii, 0,
                           "访问键由 " + keyText(before) + " 变成 " + keyText(after)});
    }
    return out;
}

std::vector<CheckFinding> checkTranslation(const UnicodeEntry& row, std::string_view translation,
                                           const CodePage& codePage, bool markedTranslated) {
    std::vector<CheckFinding> out;
    const std::size_t room = codePage.utf16Units(row.original);
    const std::size_t need = codePage.utf16Units(translation);
    // E.g. need 7 against room 5 is reported as 7 against 5 characters, and 14 against 10 bytes.
    if (need > room) {
        out.push_back({Severity::Error, CheckFinding::Kind::TooLong, TableKind::Unicode, 0,
                       "Unicode 译文比原文长：" + std::to_string(need) + " 个字符，原文只有 " +
                           std::to_string(room) + " 个字符的位置（按字节计：" +
                           std::to_string(2 * need) + " 字节，原文 " + std::to_string(2 * room) +
                           " 字节）"});
    }
    limitCheck(row, translation, codePage, TableKind::Unicode, out);
    commonChecks(row.original, translation, codePage, markedTranslated, TableKind::Unicode, out);
    return out;
}

std::vector<CheckFinding> checkProject(const ProjectTables& tables) {
    const CodePage& codePage = tables.codePage;
    std::vector<CheckFinding> out;
    const auto rows = tables.ascii.rows();
    // Access keys per group: the rows of one form's controls or one menu level.
    std::map<std::pair<std::string, char>, std::vector<std::size_t>> keys;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AsciiEntry& r = rows[i];
        // A row is checked when it is not untranslated, or when it is marked Translated even if
        // isUntranslated says otherwise; Pseudo rows are never checked. Only Translated counts as
        // marked translated for the same-as-original warning.
        if ((!r.isUntranslated() || r.status == RowStatus::Translated) &&
            r.status != RowStatus::Pseudo) {
            for (CheckFinding f : checkTranslation(r, r.translation, codePage, r.status == RowStatus::Translated)) {
                f.row = i;
                out.push_back(std::move(f));
            }
        }
        // Keys are collected from every grouped row whatever its status, so untranslated rows can
        // still clash with translated ones.
        if (r.accessKeyGroup.empty()) continue;
        // The map key pairs the group with the uppercase letter, so "&f" and "&F" clash.
        if (const char key = accessKeyOf(r.translation, codePage)) keys[{r.accessKeyGroup, key}].push_back(i);
    }
    for (const auto& [groupKey, members] : keys) {
        // A key used by a single row in its group is no clash.
        if (members.size() < 2) continue;
        // Reported once per group, on its first translated row (untranslated clashes were
        // there before the translation and are not the translator's to fix).
        bool anyTranslated = false;
        for (std::size_t i : members) anyTranslated = anyTranslated || !rows[i].isUntranslated();
        // Groups with only untranslated members are skipped.
        if (!anyTranslated) continue;
        std::string names;
        for (std::size_t i : members) {
            if (!names.empty()) names += "、";
            names += codePage.toUtf8Lossy(rows[i].controlName);
        }
        // Always finds a row, since anyTranslated holds.
        const std::size_t first = *std::find_if(members.begin(), members.end(), [&](std::size_t i) {
            return !rows[i].isUntranslated();
        });
        out.push_back({Severity::Warning, CheckFinding::Kind::AccessKey, TableKind::Ascii, first,
                       "访问键 " + keyText(groupKey.second) + " 在 " +
                           codePage.toUtf8Lossy(groupKey.first) +
                           " 中重复：" + names});
    }
    const auto unicode = tables.unicode.rows();
    for (std::size_t i = 0; i < unicode.size(); ++i) {
        const UnicodeEntry& r = unicode[i];
        // Same filter as for the ASCII rows, written as the condition to skip.
        if ((r.isUntranslated() && r.status != RowStatus::Translated) ||
            r.status == RowStatus::Pseudo)
            continue;
        for (CheckFinding f : checkTranslation(r, r.translation, codePage, r.status == RowStatus::Translated)) {
            f.row = i;
            out.push_back(std::move(f));
        }
    }
    // The checks across rows carry their own row indexes.
    for (auto* across : {&checkConsistency, &checkPunctuationWidth})
        for (CheckFinding& f : across(tables)) out.push_back(std::move(f));
    // The stable sort keeps each row's findings in the order they were added: limit, common
    // checks, access key, then key duplicates and the checks across rows. Which table comes first
    // follows TableKind's order.
    std::stable_sort(out.begin(), out.end(), [](const CheckFinding& a, const CheckFinding& b) {
        return std::pair(a.table, a.row) < std::pair(b.table, b.row);
    });
    return out;
}

}  // namespace varnelle
