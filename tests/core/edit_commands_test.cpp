/*
 * Tests the commands a table view runs on its selected rows: reverting translations, clearing
 * length flags, setting Unicode length prefixes, setting font styles and sizes, and deleting rows.
 * It also tests the per-block byte-balance check. Each command takes the table and a list of row
 * indices. Index lists that are empty or out of range leave the table unchanged. Results are read
 * back through the rows' fields or through cellText, the text a view's column shows.
 */
#include <gtest/gtest.h>

#include <array>

#include "edit/balance.hpp"
#include "edit/table_commands.hpp"
#include "tables/cells.hpp"
#include "text/code_page.hpp"

namespace varnelle {
namespace {

// Dereferences the conversion result, so these tests assume the text is representable in the
// default code page.
std::string gbk(std::string_view utf8) {
    return *CodePage::defaultOne().fromUtf8(utf8);
}

// The rows a command is run on, as a view's selection names them.
template <std::size_t... I>
constexpr std::array<std::size_t, sizeof...(I)> kRows = {I...};

// An untranslated ASCII row: the translation equals the original and both lengths are the text's
// byte count, in block 1 unless given.
AsciiEntry fresh(std::uint64_t offset, std::string text, std::uint32_t block = 1) {
    AsciiEntry r;
    r.offset = offset;
    r.original = r.translation = text;
    r.originalLength = r.currentLength = static_cast<std::uint32_t>(text.size());
    r.block = block;
    return r;
}

TEST(AsciiCommands, CancelRestoresAFreshRowAndRemoveFlagKeepsTheText) {
    AsciiTable t;
    t.append(fresh(10, "Cancel"));
    t.append(fresh(20, "Open"));
    t.append(fresh(30, "OK"));
    // A copy taken before any edit, used to check that a revert brings row 0 back field for field.
    const AsciiTable scanned = t;
    auto& a = t.at(0);
    a.translation = gbk("取消");
    a.currentLength = 4;
    a.flag = LengthFlag::giveUp(2);
    a.fill = FillCode::Space;
    a.status = RowStatus::Translated;
    auto& c = t.at(2);
    c.translation = gbk("确定吧");
    c.currentLength = 6;
    c.flag = LengthFlag::grow(4);

    // Reverting undoes the translation, the current length, the give-up flag, the fill and the
    // status together, so the row equals its scanned form.
    runCommand(t, kRows<0>, AsciiCommand::RevertTranslation);
    EXPECT_EQ(t.at(0), scanned.at(0));

    // Clearing the flag only resets it to "*"; the grown text and its 6-byte length stay.
    runCommand(t, kRows<2>, AsciiCommand::ClearFlag);
    EXPECT_EQ(t.at(2).flag.text(), "*");
    EXPECT_EQ(t.at(2).currentLength, 6u);
    EXPECT_EQ(t.at(2).translation, gbk("确定吧"));

    const AsciiTable before = t;
    runCommand(t, {}, AsciiCommand::RevertTranslation);        // no row named: nothing changes
    runCommand(t, kRows<7>, AsciiCommand::RevertTranslation);  // past the end: ignored
    EXPECT_EQ(t.rows()[2], before.rows()[2]);

    // Returns how many rows it removed. The rows after them close up, so the only row left is the
    // one at offset 20.
    EXPECT_EQ(deleteRows(t, kRows<0, 2>), 2u);
    ASSERT_EQ(t.count(), 1u);
    EXPECT_EQ(t.at(0).offset, 20u);
}

// Shows that the prefix length is worked out once, when the command runs. 你好 is 4 bytes in GBK and
// 2 code units, so the column shows "4" and then "2".
TEST(UnicodeCommands, LengthValuesAreFixedWhenTheCommandRuns) {
    UnicodeTable t;
    t.append(UnicodeEntry{.offset = 8, .original = "Hello", .translation = gbk("你好")});
    runCommand(t, kRows<0>, UnicodeCommand::SetLengthInBytes, CodePage::defaultOne());
    EXPECT_EQ(cellText(t.at(0), UnicodeColumn::PrefixLength, CodePage::defaultOne()), "4");
    runCommand(t, kRows<0>, UnicodeCommand::SetLengthInUnits, CodePage::defaultOne());
    EXPECT_EQ(cellText(t.at(0), UnicodeColumn::PrefixLength, CodePage::defaultOne()), "2");
    t.at(0).translation = gbk("你好世界");  // a later edit does not update it
    EXPECT_EQ(cellText(t.at(0), UnicodeColumn::PrefixLength, CodePage::defaultOne()), "2");
    // The 4-character text is 8 bytes in GBK. The revert that follows restores the text, fill and
    // status but keeps this value, so the column shows "8".
    runCommand(t, kRows<0>, UnicodeCommand::SetLengthInBytes, CodePage::defaultOne());
    runCommand(t, kRows<0>, UnicodeCommand::RevertTranslation, CodePage::defaultOne());  // cancel keeps the length value
    EXPECT_EQ(t.at(0).translation, "Hello");
    EXPECT_EQ(t.at(0).fill, FillCode::Zero);
    EXPECT_EQ(t.at(0).status, RowStatus::Untranslated);
    EXPECT_EQ(cellText(t.at(0), UnicodeColumn::PrefixLength, CodePage::defaultOne()), "8");
    // Keeping the original length prefix shows as "*" instead of a number.
    runCommand(t, kRows<0>, UnicodeCommand::KeepLengthPrefix, CodePage::defaultOne());
    EXPECT_EQ(cellText(t.at(0), UnicodeColumn::PrefixLength, CodePage::defaultOne()), "*");
}

// Rows 1 to 3 get size 8 and style 06 with both change flags on, while row 0 keeps every default
// field.
TEST(FontCommands, StylesAndSizesOnTheNamedRowsSwitchesOnOneRow) {
    FontTable t;
    for (int i = 0; i < 4; ++i) t.append(FontEntry{.offset = static_cast<std::uint64_t>(10 * i)});

    runCommand(t, kRows<1, 2, 3>, FontCommand::Size8);
    runCommand(t, kRows<1, 2, 3>, FontCommand::StyleItalicUnderline);
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(cellText(t.at(i), FontColumn::NewSize, CodePage::defaultOne()), "8");
        EXPECT_EQ(cellText(t.at(i), FontColumn::ChangeSize, CodePage::defaultOne()), "Y");
        EXPECT_EQ(cellText(t.at(i), FontColumn::NewStyle, CodePage::defaultOne()), gbk("斜体+下划线(06)"));
        EXPECT_EQ(cellText(t.at(i), FontColumn::ChangeStyle, CodePage::defaultOne()), "Y");
    }
    EXPECT_EQ(t.at(0), FontEntry{.offset = 0});

    // The toggles flip one row's flag only; row 2, which was set by the same command, keeps its
    // flag on.
    toggleChangeStyle(t.at(1));
    toggleChangeSize(t.at(1));
    EXPECT_FALSE(t.at(1).changeStyle);
    EXPECT_FALSE(t.at(1).changeSize);
    EXPECT_TRUE(t.at(2).changeStyle);
    toggleChangeStyle(t.at(1));
    EXPECT_TRUE(t.at(1).changeStyle);

    // Each style command against the column text it should produce, shown as a name followed by
    // its two-digit code.
    const std::pair<FontCommand, const char*> styles[] = {
        {FontCommand::StyleRegular, "常规(00)"},
        {FontCommand::StyleItalic, "斜体(02)"},
        {FontCommand::StyleUnderline, "下划线(04)"},
        {FontCommand::StyleStrikeout, "删除线(08)"},
        {FontCommand::StyleItalicStrikeout, "斜体+删除线(10)"},
        {FontCommand::StyleUnderlineStrikeout, "下划线+删除线(12)"},
        {FontCommand::StyleItalicUnderlineStrikeout, "斜体+下划线+删除线(14)"}};
    for (auto [cmd, name] : styles) {
        FontEntry row;
        applyCommand(row, cmd);
        EXPECT_EQ(cellText(row, FontColumn::NewStyle, CodePage::defaultOne()), gbk(name));
    }
    FontEntry row;
    applyCommand(row, FontCommand::Size10);
    EXPECT_EQ(row.newSize, 10);
}

// A one-byte row whose block number also serves as its offset, carrying a parsed length flag.
AsciiEntry flagged(std::uint32_t block, const char* flag) {
    AsciiEntry r = fresh(block, "x", block);
    r.flag = *LengthFlag::parse(flag);
    return r;
}

// Each BalanceLine reads as block, bytes grown, bytes lent, and a line is balanced when the two
// sums are equal. For example, "+3" and "-3" in block 1 give {1, 3, 3}, which is balanced, and the
// whole list is balanced when every line is.
TEST(Balance, GlobalCheckAndPerBlockList) {
    struct Case {
        std::vector<AsciiEntry> rows;
        bool balanced;
        std::vector<BalanceLine> lines;
    };
    const Case cases[] = {
        {{}, true, {}},
        {{flagged(1, "+5")}, false, {{1, 5, 0}}},
        {{flagged(1, "+3"), flagged(1, "-3"), flagged(2, "*"), flagged(2, "*")}, true, {{1, 3, 3}, {2, 0, 0}}},
        // Bytes cannot move across blocks: each block balances on its own.
        {{flagged(1, "+2"), flagged(2, "-2")}, false, {{1, 2, 0}, {2, 0, 2}}},
        // A block that comes back after another one gets a line per run of rows.
        {{flagged(1, "+1"), flagged(2, "*"), flagged(1, "-1"), flagged(3, "*")},
         true,
         {{1, 1, 0}, {2, 0, 0}, {1, 0, 1}, {3, 0, 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkBalance(c.rows), c.balanced);
        EXPECT_EQ(balanceList(c.rows), c.lines);
    }
    // Block 1 grew 2 bytes and lent none, so it is out of balance.
    EXPECT_FALSE((BalanceLine{1, 2, 0}).balanced());
    EXPECT_TRUE((BalanceLine{2, 0, 0}).balanced());
}

}  // namespace
}  // namespace varnelle
