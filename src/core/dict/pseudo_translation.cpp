#include "dict/pseudo_translation.hpp"

#include <algorithm>
#include <vector>

#include "edit/entry_editor.hpp"
#include "edit/table_commands.hpp"
#include "edit/translation_limits.hpp"
#include "usage/constant_verdict.hpp"

namespace varnelle {

namespace {

bool isAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
// Letters of any script count: a text already in another language is still marked.
bool isLetter(char16_t c) {
    return isAsciiLetter(c) || c >= 0xC0;
}

// The accented letter of a single-byte code page (all of Latin-1, so every Western page
// holds them); other characters stay.
char16_t accented(char16_t c) {
    constexpr std::u16string_view plain = u"AaCcEeIiNnOoUuYy";
    constexpr std::u16string_view marked = u"ÅåÇçÉéÎîÑñÖöÜüÝý";
    const auto at = plain.find(c);
    return at == std::u16string_view::npos ? c : marked[at];
}

// Characters of the language that mark a stand-in in a double-byte code page.
std::u16string_view languageMarks(const CodePage& codePage) {
    switch (codePage.language().id) {
        case TargetLanguageId::TraditionalChinese:
            return u"偽譯文字測試";
        case TargetLanguageId::Japanese:
            return u"擬似翻訳テスト";
        case TargetLanguageId::Korean:
            return u"가짜번역시험";
        default:
            return u"伪译文字测试";
    }
}

// The length of a run the program reads (an access key, a placeholder) starting at `i`,
// 0 when none starts there. Line breaks and tabs count as such runs too.
std::size_t keptRunAt(std::u16string_view s, std::size_t i) {
    const char16_t c = s[i];
    if (c == u'\r' || c == u'\n' || c == u'\t') return 1;
    if (c == u'&') return std::min<std::size_t>(2, s.size() - i);  // "&&" or "&F"
    if (c == u'%') {
        std::size_t j = i + 1;
        if (j < s.size() && s[j] == u'%') return 2;
        while (j < s.size() &&
               std::u16string_view(u"-+ #0").find(s[j]) != std::u16string_view::npos)
            ++j;
        while (j < s.size() && (isDigit(s[j]) || s[j] == u'.')) ++j;
        if (j < s.size() && isAsciiLetter(s[j])) return j + 1 - i;  // %s, %-5.2f
        if (j > i + 1 && isDigit(s[j - 1])) return j - i;           // %1
        return 0;
    }
    if (c == u'{') {
        std::size_t j = i + 1;
        while (j < s.size() && isDigit(s[j])) ++j;
        if (j == i + 1) return 0;
        const auto close = s.find(u'}', j);
        if (close == std::u16string_view::npos || close - i > 24) return 0;
        return close + 1 - i;  // {0}, {1,-8:N2}
    }
    return 0;
}

struct Parts {
    std::u16string lead, core, suffix, trail;
};

Parts split(std::u16string_view s) {
    const auto isSpace = [](char16_t c) { return c == u' ' || c == 0x3000; };
    Parts p;
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    p.lead = s.substr(0, b);
    p.trail = s.substr(e);
    std::u16string_view core = s.substr(b, e - b);
    for (std::u16string_view suffix : {u"...", u"…", u":", u"："}) {
        if (core.size() > suffix.size() && core.ends_with(suffix)) {
            p.suffix = suffix;
            core.remove_suffix(suffix.size());
            break;
        }
    }
    p.core = core;
    return p;
}

// The core with its letters marked: accented (single-byte pages) or, with `pairMarks`, the
// first two adjacent letters of each word as one character of the language.
std::u16string markLetters(std::u16string_view core, bool singleByte, std::u16string_view marks,
                           bool pairMarks) {
    std::u16string out;
    std::size_t nextMark = 0;
    bool wordMarked = false;  // an access key inside a word ("&File", "E&xit") does not end it
    for (std::size_t i = 0; i < core.size();) {
        if (const auto run = keptRunAt(core, i)) {
            out += core.substr(i, run);
            i += run;
            continue;
        }
        const char16_t c = core[i];
        if (!isLetter(c)) wordMarked = false;
        if (pairMarks && !wordMarked && i + 1 < core.size() && isAsciiLetter(c) &&
            isAsciiLetter(core[i + 1])) {
            out += marks[nextMark++ % marks.size()];
            wordMarked = true;
            i += 2;
            continue;
        }
        out += singleByte ? accented(c) : c;
        ++i;
    }
    return out;
}

}  // namespace

std::optional<std::string> pseudoText(std::string_view original, const CodePage& codePage,
                                      unsigned expandPercent, bool mayGrow) {
    const auto utf16 = codePage.toUtf16(original);
    if (!utf16) return std::nullopt;
    const Parts parts = split(*utf16);
    if (std::none_of(parts.core.begin(), parts.core.end(), isLetter)) return std::nullopt;
    const bool singleByte = codePage.isSingleByte();
    const std::u16string_view marks = singleByte ? u"x" : languageMarks(codePage);

    std::u16string text;
    if (mayGrow) {
        const std::uint64_t wanted =
            (static_cast<std::uint64_t>(original.size()) * (100 + expandPercent) + 99) / 100;
        const std::u16string head =
            parts.lead + u"[" + markLetters(parts.core, singleByte, marks, false);
        const std::u16string tail = u"]" + parts.suffix + parts.trail;
        std::u16string pad;
        for (std::size_t n = 0;; ++n) {
            pad += marks[n % marks.size()];
            text = head + pad + tail;
            const auto bytes = codePage.fromUtf16(text);
            if (!bytes) return std::nullopt;
            if (bytes->size() >= wanted || bytes->size() > kMaxFormStringBytes) break;
        }
    } else {
        text = parts.lead + markLetters(parts.core, singleByte, marks, !singleByte) + parts.suffix +
               parts.trail;
    }
    auto bytes = codePage.fromUtf16(text);
    if (!bytes || *bytes == original) return std::nullopt;
    return std::move(*bytes);
}

namespace {

// The stand-in a row gets: grown where its place can grow and the longer text stays within
// the row's limits, else one of the original's length.
template <typename Row>
std::optional<std::string> standInFor(const Row& row, const CodePage& codePage, unsigned expand,
                                      bool mayGrow) {
    if (mayGrow) {
        if (auto grown = pseudoText(row.original, codePage, expand, true);
            grown && !translationLimitBreach(row, *grown, codePage))
            return grown;
    }
    auto same = pseudoText(row.original, codePage, expand, false);
    if (same && translationLimitBreach(row, *same, codePage)) return std::nullopt;
    return same;
}

bool wantsStandIn(RowStatus status, bool untranslated) {
    return status == RowStatus::Pseudo || (status == RowStatus::Untranslated && untranslated);
}

}  // namespace

PseudoSummary pseudoTranslate(ProjectTables& tables, const PseudoOptions& options) {
    PseudoSummary summary;
    const CodePage& codePage = tables.codePage;
    for (std::size_t i = 0; i < tables.ascii.count(); ++i) {
        AsciiEntry& row = tables.ascii.at(i);
        if (!wantsStandIn(row.status, row.isUntranslated())) continue;
        if (row.status == RowStatus::Pseudo) applyCommand(row, AsciiCommand::RevertTranslation);
        auto text = standInFor(row, codePage, options.expandPercent, row.fromFormData());
        if (!text) continue;
        acceptAsciiTranslation(row, std::move(*text), row.fill);
        row.status = RowStatus::Pseudo;
        ++summary.ascii;
    }
    for (std::size_t i = 0; i < tables.unicode.count(); ++i) {
        UnicodeEntry& row = tables.unicode.at(i);
        if (!wantsStandIn(row.status, row.isUntranslated())) continue;
        if (!options.undecided && usage::isUndecidedUsage(row.usage)) continue;
        if (row.status == RowStatus::Pseudo)
            applyCommand(row, UnicodeCommand::RevertTranslation, codePage);
        auto text = standInFor(row, codePage, options.expandPercent, false);
        if (!text) continue;
        acceptUnicodeTranslation(row, std::move(*text), row.fill);
        row.status = RowStatus::Pseudo;
        ++summary.unicode;
    }
    return summary;
}

std::size_t removePseudoTranslation(ProjectTables& tables) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < tables.ascii.count(); ++i) {
        AsciiEntry& row = tables.ascii.at(i);
        if (row.status != RowStatus::Pseudo) continue;
        applyCommand(row, AsciiCommand::RevertTranslation);
        ++n;
    }
    for (std::size_t i = 0; i < tables.unicode.count(); ++i) {
        UnicodeEntry& row = tables.unicode.at(i);
        if (row.status != RowStatus::Pseudo) continue;
        applyCommand(row, UnicodeCommand::RevertTranslation, tables.codePage);
        ++n;
    }
    return n;
}

std::size_t standInFitEdits(const ProjectTables& tables) {
    return static_cast<std::size_t>(
        std::ranges::count(tables.controls.rows(), true, &ControlEdit::forStandIn));
}

std::size_t leftoverStandInFitEdits(const ProjectTables& tables) {
    const auto pseudo = [](const auto& row) { return row.status == RowStatus::Pseudo; };
    if (std::ranges::any_of(tables.ascii.rows(), pseudo) ||
        std::ranges::any_of(tables.unicode.rows(), pseudo))
        return 0;
    return standInFitEdits(tables);
}

std::size_t dropStandInFitEdits(ProjectTables& tables) {
    std::vector<std::size_t> fitted;
    for (std::size_t i = 0; i < tables.controls.count(); ++i)
        if (tables.controls.at(i).forStandIn) fitted.push_back(i);
    if (!fitted.empty()) tables.controls.removeRows(fitted);
    return fitted.size();
}

}  // namespace varnelle
