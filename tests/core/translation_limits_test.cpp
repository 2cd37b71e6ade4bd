/*
 * Tests the limits a translation must keep for the place its row stands in: control characters,
 * byte length, valid code-page text, and character count for Unicode rows. translationLimitBreach
 * judges a single row. The same rule makes checkProject report errors, makes an edits file fail,
 * makes imports refuse exchange units, and stops memory fills and dictionary passes from changing
 * a row. Rows come from the exchange fixture helpers, at offset 10 with the given form, control
 * and property.
 */
#include "edit/translation_limits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "check/text_checks.hpp"
#include "core/exchange_fixture.hpp"
#include "dict/dictionary_pass.hpp"
#include "edit/edits_file.hpp"
#include "interchange/exchange_document.hpp"

namespace varnelle {
namespace {

using test::gbk;
using Kind = LimitBreach::Kind;

// A menu item's group is the form plus the menu path. The cases show that line breaks are refused
// there.
AsciiEntry menuItem(std::string original) {
    AsciiEntry row = test::deepRow(10, "frmMain", "mnuOpen", "Caption", std::move(original), 1);
    row.accessKeyGroup = "frmMain/mnuFile";
    return row;
}

AsciiEntry controlCaption(std::string original) {
    AsciiEntry row = test::deepRow(10, "frmMain", "Label1", "Caption", std::move(original), 1);
    row.accessKeyGroup = "frmMain";
    return row;
}

struct LimitCase {
    const char* name;
    std::variant<AsciiEntry, UnicodeEntry> row;
    std::string translation;     // bytes of the code page
    std::optional<Kind> breach;  // none: the row takes it
    const char* reasonPart = "";
};

TEST(TranslationLimits, EachRowTakesWhatItsPlaceCanHold) {
    const std::string ok = gbk("确定");
    // Control characters are refused, and the reason names the first one as U+XXXX. A control
    // character the original already holds is allowed. Line breaks and tabs pass in a label, a
    // text box, a Unicode text, and a pattern row whose original has one. They are refused in a
    // menu item, the form's title and a tooltip; for "\r\n" the reason reports U+000D. A deep row
    // takes 511 bytes but not 512. The lone byte \x81 is refused as not GBK. A Unicode place of
    // "Name" holds 4 characters, so the five characters of 名称名称名 are refused.
    const LimitCase cases[] = {
        {"plain text", controlCaption("OK"), ok, std::nullopt},
        {"NUL", controlCaption("Cancel"), std::string("C\0ncel", 6), Kind::ControlCharacter,
         "U+0000"},
        {"bell", controlCaption("OK"), "OK\x07", Kind::ControlCharacter, "U+0007"},
        {"U+0001 in a Unicode text", test::unicodeRow(5, "Hello"), "He\x01lo",
         Kind::ControlCharacter, "U+0001"},
        {"a control character the original holds", test::patternRow(5, "A\1B", 1), "C\1D",
         std::nullopt},
        {"line break in a label", controlCaption("Two lines"), "a\r\nb", std::nullopt},
        {"tab in a text box", test::deepRow(10, "frmMain", "Text1", "Text", "x", 1), "a\tb",
         std::nullopt},
        {"line break in a menu item", menuItem("&Open"), "a\nb", Kind::ControlCharacter, "U+000A"},
        {"line break in the form's title",
         test::deepRow(10, "frmMain", "frmMain", "Caption", "Main", 1), "a\r\nb",
         Kind::ControlCharacter, "U+000D"},
        {"tab in a tooltip", test::deepRow(10, "frmMain", "Command1", "ToolTipText", "Tip", 1),
         "a\tb", Kind::ControlCharacter, "U+0009"},
        {"line break in a pattern row without one", test::patternRow(5, "OK", 1), "a\nb",
         Kind::ControlCharacter, "U+000A"},
        {"line break in a pattern row with one", test::patternRow(5, "a\r\nb", 1), "c\nd",
         std::nullopt},
        {"line break in a Unicode text", test::unicodeRow(5, "Hello"), "a\r\nb", std::nullopt},
        {"511 bytes", controlCaption("OK"), std::string(511, 'x'), std::nullopt},
        {"512 bytes", controlCaption("OK"), std::string(512, 'x'), Kind::TooManyBytes, "511"},
        {"70000 bytes in a pattern row", test::patternRow(5, "OK", 1), std::string(70000, 'x'),
         Kind::TooManyBytes, "70000"},
        {"not GBK", controlCaption("OK"), "\x81", Kind::NotCodePageText, "GBK"},
        {"Unicode text as long as its place", test::unicodeRow(5, "Hello"), gbk("你好世界！"),
         std::nullopt},
        {"Unicode text longer than its place", test::unicodeRow(5, "Name"), gbk("名称名称名"),
         Kind::TooManyUnits, "最多 4 个字符"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // visit calls the overload for whichever row type the case holds.
        const auto breach = std::visit(
            [&](const auto& row) { return translationLimitBreach(row, c.translation, CodePage::defaultOne()); }, c.row);
        ASSERT_EQ(breach.has_value(), c.breach.has_value()) << (breach ? breach->reason : "");
        if (!breach) continue;
        EXPECT_EQ(breach->kind, *c.breach);
        EXPECT_NE(breach->reason.find(c.reasonPart), std::string::npos) << breach->reason;
    }
}

// A saved row that breaks a limit is an error of the project check, whatever put it there.
TEST(TranslationLimits, SavedRowsBeyondALimitAreCheckErrors) {
    ProjectTables t;
    t.ascii.append(controlCaption("OK"));
    t.ascii.append(menuItem("&Open"));
    t.ascii.append(controlCaption("Fine"));
    t.unicode.append(test::unicodeRow(5, "Cancel"));
    // The translations are set directly, so no check runs when they are stored.
    t.ascii.at(0).translation = std::string(70000, 'x');
    t.ascii.at(1).translation = "&O\npen";
    t.ascii.at(2).translation = gbk("好");
    t.unicode.at(0).translation = std::string("C\0ncel", 6);
    std::vector<std::pair<TableKind, std::size_t>> errors;
    std::string text;
    for (const CheckFinding& f : checkProject(t)) {
        if (f.severity != CheckFinding::Severity::Error) continue;
        errors.emplace_back(f.table, f.row);
        text += f.message + "\n";
    }
    // Row 2 is valid and must not appear. The errors come in table order, ASCII before Unicode.
    const std::vector<std::pair<TableKind, std::size_t>> expected = {
        {TableKind::Ascii, 0}, {TableKind::Ascii, 1}, {TableKind::Unicode, 0}};
    EXPECT_EQ(errors, expected) << text;
    EXPECT_NE(text.find("70000"), std::string::npos) << text;
    EXPECT_NE(text.find("U+000A"), std::string::npos) << text;
    EXPECT_NE(text.find("U+0000"), std::string::npos) << text;
}

TEST(TranslationLimits, EditsFileRefusesTheLineAndKeepsEveryRow) {
    const std::string header = "table\tOffset\tTranslation\n";
    const std::pair<std::string, std::string> cases[] = {
        {"ascii\t10\t" + std::string(70000, 'x') + "\n", "70000"},
        {"ascii\t10\tO\x01K\n", "U+0001"},
        {"ascii\t20\t&O\\npen\n", "U+000A"},
        {"unicode\t5\tCan\x07\n", "U+0007"},
    };
    for (const auto& [line, reason] : cases) {
        SCOPED_TRACE(reason);
        ProjectTables t;
        t.ascii.append(controlCaption("OK"));
        AsciiEntry item = menuItem("&Open");
        // Offset 20 lets the edits file reach the menu row apart from the label at offset 10.
        item.offset = 20;
        t.ascii.append(item);
        t.unicode.append(test::unicodeRow(5, "Cancel"));
        const ProjectTables before = t;
        const auto applied = applyEditsFile(t, header + "ascii\t10\t好\n" + line);
        ASSERT_FALSE(applied);
        EXPECT_NE(applied.error().text.find("第 3 行"), std::string::npos) << applied.error().text;
        EXPECT_NE(applied.error().text.find(reason), std::string::npos) << applied.error().text;
        EXPECT_EQ(t.ascii.at(0), before.ascii.at(0));
        EXPECT_EQ(t.unicode.at(0), before.unicode.at(0));
    }
}

// Translators' files as they arrive, each with one unit whose target holds a control
// character: written by the tools, then the target spelled as the case says.
struct FileCase {
    const char* name;
    interchange::ExchangeFormat format;
    const char* spelled;  // replaces the marker in the written file
    const char* reason;
};

// A file that parses but holds a control character must reach import, and import must refuse the
// unit whole. It must not cut the text short.
TEST(TranslationLimits, ImportedUnitsWithControlCharactersAreRefusedNotCut) {
    using F = interchange::ExchangeFormat;
    const FileCase cases[] = {
        {"PO NUL", F::Po, "C\\0ncel", "U+0000"},
        {"PO U+0001", F::Po, "C\\001ncel", "U+0001"},
        {"XLIFF 1.2 &#0; first", F::Xliff12, "&#0;x", "U+0000"},
        {"XLIFF 1.2 &#x00;", F::Xliff12, "C&#x00;x", "U+0000"},
        {"XLIFF 1.2 &#1;", F::Xliff12, "C&#1;x", "U+0001"},
        {"XLIFF 2.0 &#7;", F::Xliff20, "C&#7;x", "U+0007"},
        {"XLIFF 2.0 &#0;", F::Xliff20, "C&#0;x", "U+0000"},
        {"TMX &#0;", F::Tmx, "C&#0;x", "U+0000"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectTables t;
        t.ascii.append(controlCaption("Cancel"));
        interchange::ExchangeDocument doc = interchange::exportProject(t, {});
        ASSERT_EQ(doc.units.size(), 1u);
        // A plain marker goes through the writer, and the escape is then spliced into the written
        // text. This way each control character reaches the reader spelled in that format's own
        // way, and the writer cannot escape it differently.
        doc.units[0].target = "MARKER";
        doc.units[0].state = interchange::ExchangeUnit::State::Translated;
        std::string file = interchange::writeExchange(doc, c.format);
        const auto at = file.find("MARKER");
        ASSERT_NE(at, std::string::npos);
        // 6 is the length of "MARKER".
        file.replace(at, 6, c.spelled);

        // Reading must succeed; the limit is applied only when the unit is imported.
        const auto read = interchange::readExchange(file, c.format);
        ASSERT_TRUE(read) << read.error().describe();
        const ProjectTables before = t;
        const interchange::ImportReport report = interchange::importExchange(t, *read);
        EXPECT_EQ(report.applied, 0u);
        ASSERT_EQ(report.refused.size(), 1u);
        EXPECT_NE(report.refused[0].reason.find(c.reason), std::string::npos)
            << report.refused[0].reason;
        EXPECT_EQ(t.ascii.at(0), before.ascii.at(0));

        // The same file as a memory fills nothing with it either.
        const interchange::MemoryFillReport filled = interchange::fillFromMemory(t, *read);
        EXPECT_EQ(filled.asciiFilled, 0u);
        EXPECT_EQ(filled.breaksLimits, 1u);
        EXPECT_EQ(t.ascii.at(0), before.ascii.at(0));
    }
}

TEST(TranslationLimits, ImportRefusesTooLongDeepRowsEvenWhenFormsMayMove) {
    ProjectTables t;
    t.ascii.append(controlCaption("OK"));
    interchange::ExchangeDocument doc;
    interchange::ExchangeUnit unit;
    unit.id = "frmMain/Label1/Caption";
    unit.source = "OK";
    unit.target = std::string(512, 'x');
    unit.state = interchange::ExchangeUnit::State::Translated;
    doc.units.push_back(unit);
    // Even with allowGrowth set, the 511-byte limit of a deep row holds.
    const auto report = interchange::importExchange(t, doc, {.allowGrowth = true});
    EXPECT_EQ(report.applied, 0u);
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_NE(report.refused[0].reason.find("511"), std::string::npos) << report.refused[0].reason;
    EXPECT_EQ(t.ascii.at(0).translation, "OK");
}

TEST(TranslationLimits, DictionaryLeavesRowsItsTranslationDoesNotFit) {
    // One line, two rows: a tab may stand in a label but not in a menu item.
    AsciiTable shared;
    shared.append(menuItem("&Open"));
    shared.append(controlCaption("&Open"));
    // The dictionary line matches both rows. The tab fits the label but not the menu item, so one
    // row is translated and one is refused.
    const auto sharedOutcome = translateAsciiTable(shared, gbk("&Open=打开\t(&O)\r\n"), CodePage::defaultOne());
    EXPECT_EQ(sharedOutcome.rowsTranslated, 1u);
    EXPECT_EQ(sharedOutcome.rowsRefused, 1u);
    EXPECT_EQ(shared.at(0).translation, "&Open");
    EXPECT_EQ(shared.at(1).translation, gbk("打开\t(&O)"));

    AsciiTable ascii;
    ascii.append(menuItem("Bell"));
    ascii.append(test::patternRow(20, "Big", 1));
    ascii.append(controlCaption("Fine"));
    // A line the row cannot take leaves no trace on it; a later line that fits still applies.
    const std::string lines = "Bell=B\7ell\r\nBig=" + std::string(600, 'x') +
                              "\r\nFine=" + gbk("好") + "\r\nBig=" + gbk("大") + "\r\n";
    const auto outcome = translateAsciiTable(ascii, lines, CodePage::defaultOne());
    // rowsRefused counts rows that end untranslated, not refused lines. Only Bell is left, because
    // Big took its later line.
    EXPECT_EQ(outcome.rowsTranslated, 2u);
    EXPECT_EQ(outcome.rowsRefused, 1u);
    EXPECT_EQ(ascii.at(0).translation, "Bell");
    EXPECT_EQ(ascii.at(0).status, RowStatus::Untranslated);
    EXPECT_TRUE(ascii.at(0).flag.isNone());
    // The refused row keeps its original length of 4 bytes, its status and an empty flag, as if no
    // line had named it.
    EXPECT_EQ(ascii.at(0).currentLength, 4u);
    EXPECT_EQ(ascii.at(1).translation, gbk("大"));
    EXPECT_TRUE(ascii.at(1).flag.isNone());
    // 2 is the byte length of 大 in GBK, the value the row takes.
    EXPECT_EQ(ascii.at(1).currentLength, 2u);
    EXPECT_EQ(ascii.at(2).translation, gbk("好"));

    UnicodeTable unicode;
    unicode.append(test::unicodeRow(5, "Name"));
    // A place of 4 characters cannot hold the five of 名称名称名, so the Unicode row keeps its
    // original.
    const auto unicodeOutcome = translateUnicodeTable(unicode, gbk("Name=名称名称名\r\n"), CodePage::defaultOne());
    EXPECT_EQ(unicodeOutcome.rowsTranslated, 0u);
    EXPECT_EQ(unicodeOutcome.rowsRefused, 1u);
    EXPECT_EQ(unicode.at(0).translation, "Name");
}

}  // namespace
}  // namespace varnelle
