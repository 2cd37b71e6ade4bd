/*
 * Tests the table cell layer. It covers how length flags parse and render, how cellText shows each
 * column of ASCII, Unicode and font rows, how font style names read back, and how setCell refuses
 * bad text without changing the row. It also checks that the entry table removes rows by index
 * while keeping the order. Rows hold their texts as default-code-page bytes, so the two helpers
 * convert between those bytes and the UTF-8 written in the test source.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tables/cells.hpp"
#include "tables/entry_table.hpp"
#include "text/code_page.hpp"

using namespace varnelle;

namespace {

// Calls value() so that a failed conversion is never compared as if it were text.
std::string u8(const std::string& gbk) {
    return CodePage::defaultOne().toUtf8(gbk).value();
}
std::string gbk(std::string_view utf8) {
    return CodePage::defaultOne().fromUtf8(utf8).value();
}

}  // namespace

// A "*" is the empty flag with amount 0, "+n" grows and "-n" gives up. The bad list shows that a
// flag needs a sign, then nonzero digits with no spaces or other characters, and an amount that
// fits 32 bits. For example, "+99999999999" is larger than 4294967295.
TEST(LengthFlag, ReadsAndRendersTheThreeKinds) {
    struct Case {
        std::string_view text;
        LengthFlag::Kind kind;
        std::uint32_t amount;
        std::string_view rendered;
    };
    const Case cases[] = {
        {"*", LengthFlag::Kind::None, 0, "*"},
        {"+12", LengthFlag::Kind::Grow, 12, "+12"},
        {"-3", LengthFlag::Kind::GiveUp, 3, "-3"},
    };
    for (const auto& c : cases) {
        auto f = LengthFlag::parse(c.text);
        ASSERT_TRUE(f.has_value()) << c.text;
        EXPECT_EQ(f->kind(), c.kind) << c.text;
        EXPECT_EQ(f->amount(), c.amount) << c.text;
        EXPECT_EQ(f->text(), c.rendered) << c.text;
    }
    for (std::string_view bad : {"", "+", "-0", "+0", "12", "+1x", "+ 1", "#3", "+99999999999"}) {
        EXPECT_FALSE(LengthFlag::parse(bad).has_value()) << bad;
    }
    EXPECT_EQ(LengthFlag::grow(0), LengthFlag::none());  // a sign followed by 0 is never held
    EXPECT_EQ(LengthFlag::grow(12).growth(), 12u);
    EXPECT_EQ(LengthFlag::giveUp(3).givenUp(), 3u);
}

TEST(Cells, FreshRowsRenderAsTheTablesShowThem) {
    AsciiEntry a{.offset = 1234,
                 .original = "Cancel",
                 .translation = gbk("取消"),
                 .controlName = "Command2",
                 .block = 3,
                 .originalLength = 6,
                 .currentLength = 4,
                 .fill = FillCode::Space,
                 .flag = LengthFlag::giveUp(2)};
    std::vector<std::string> cells;
    // Columns are read by index 0 to 8 in the order of the expected list. The fill code renders as
    // a decimal number, which is 32 for FillCode::Space.
    for (int c = 0; c < 9; ++c) cells.push_back(u8(cellText(a, static_cast<AsciiColumn>(c), CodePage::defaultOne())));
    EXPECT_EQ(cells, (std::vector<std::string>{"1234", "Cancel", "取消", "Command2", "3", "6", "4",
                                               "32", "-2"}));

    UnicodeEntry u{.offset = 500, .original = "Hello", .translation = "Hello"};
    // A fresh Unicode row shows its fill as "00" and an unset prefix length as "*". Once the
    // prefix length is set, it shows the bare number.
    EXPECT_EQ(cellText(u, UnicodeColumn::Fill, CodePage::defaultOne()), "00");
    EXPECT_EQ(cellText(u, UnicodeColumn::PrefixLength, CodePage::defaultOne()), "*");
    u.prefixLength = 4;
    EXPECT_EQ(cellText(u, UnicodeColumn::PrefixLength, CodePage::defaultOne()), "4");

    // Style 14 shows italic, underline and strikeout names joined by "+", with the value in
    // brackets. With FontEntry's defaults, the new size shows 9, no new style gives an empty cell,
    // ChangeStyle is "N" and ChangeSize is "Y".
    FontEntry f{.offset = 101, .originalStyle = 14, .originalSize = 13, .newStyle = std::nullopt};
    EXPECT_EQ(u8(cellText(f, FontColumn::OriginalStyle, CodePage::defaultOne())), "斜体+下划线+删除线(14)");
    EXPECT_EQ(cellText(f, FontColumn::NewStyle, CodePage::defaultOne()), "");
    EXPECT_EQ(cellText(f, FontColumn::NewSize, CodePage::defaultOne()), "9");
    EXPECT_EQ(cellText(f, FontColumn::ChangeStyle, CodePage::defaultOne()), "N");
    EXPECT_EQ(cellText(f, FontColumn::ChangeSize, CodePage::defaultOne()), "Y");
}

TEST(Cells, StyleNamesRoundTripAndUnknownBytesAreEmpty) {
    const char* names[] = {
        "常规(00)",   "斜体(02)",        "下划线(04)",        "斜体+下划线(06)",
        "删除线(08)", "斜体+删除线(10)", "下划线+删除线(12)", "斜体+下划线+删除线(14)"};
    // Styles are the even bytes 0 to 14, built from italic 2, underline 4 and strikeout 8. For
    // example, i = 3 gives byte 6, the italic+underline name. An odd byte or a byte above 14 has
    // no style.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(fontStyleNameUtf8(fontStyleFromByte(static_cast<std::uint8_t>(2 * i))), names[i]);
        EXPECT_EQ(parseFontStyle(gbk(names[i]), CodePage::defaultOne()).value(),
                  FontStyle{static_cast<std::uint8_t>(2 * i)});
    }
    for (std::uint8_t b : {1, 3, 15, 16, 255})
        EXPECT_FALSE(fontStyleFromByte(b).has_value()) << int(b);
}

TEST(Cells, SetCellRefusesImpossibleTextsAndKeepsTheRow) {
    AsciiEntry a{.offset = 10,
                 .original = "OK",
                 .translation = "OK",
                 .originalLength = 2,
                 .currentLength = 2};
    const AsciiEntry before = a;
    // Each refused text must leave the row equal to the copy taken just before.
    EXPECT_FALSE(setCell(a, AsciiColumn::Flag, "-0").has_value());
    EXPECT_FALSE(setCell(a, AsciiColumn::Offset, "12a").has_value());
    EXPECT_FALSE(setCell(a, AsciiColumn::Fill, "31").has_value());
    EXPECT_EQ(a, before);
    ASSERT_TRUE(setCell(a, AsciiColumn::Flag, "+2").has_value());
    EXPECT_EQ(a.flag, LengthFlag::grow(2));

    FontEntry f;
    // 8, 9 and 10 are the dialog sizes of the size table; any other size in points is kept
    // in the font's own unit (1/10000 pt).
    struct SizeCase {
        const char* text;
        std::optional<std::uint32_t> raw;  // none: refused or a table size
        bool accepted;
    };
    // "12" is stored raw as 120000, which is 12 × 10000. "10" is a table size, so the raw size
    // stays empty. The "pt" suffix and one decimal place are accepted. Zero, 1601, five decimal
    // places and non-numbers are refused.
    for (const SizeCase c : {SizeCase{"10", std::nullopt, true}, SizeCase{"12", 120000, true},
                             SizeCase{"10.5pt", 105000, true}, SizeCase{"48", 480000, true},
                             SizeCase{"0", std::nullopt, false}, SizeCase{"1601", std::nullopt, false},
                             SizeCase{"9.12345", std::nullopt, false}, SizeCase{"x", std::nullopt, false}}) {
        FontEntry g;
        EXPECT_EQ(setCell(g, FontColumn::NewSize, c.text, CodePage::defaultOne()).has_value(), c.accepted) << c.text;
        EXPECT_EQ(g.newRawSize, c.raw) << c.text;
    }
    ASSERT_TRUE(setCell(f, FontColumn::NewSize, "12", CodePage::defaultOne()).has_value());
    // A raw size renders with a "pt" suffix. Setting a table size afterwards clears newRawSize, so
    // only one of the two is held at a time.
    EXPECT_EQ(cellText(f, FontColumn::NewSize, CodePage::defaultOne()), "12pt");
    ASSERT_TRUE(setCell(f, FontColumn::NewSize, "10", CodePage::defaultOne()).has_value());
    EXPECT_EQ(f.newSize, 10);
    EXPECT_FALSE(f.newRawSize);
    ASSERT_TRUE(setCell(f, FontColumn::ChangeStyle, "y", CodePage::defaultOne()).has_value());
    EXPECT_FALSE(f.changeStyle);  // only exactly "Y" means write

    UnicodeEntry u;
    // 70000 is refused and leaves the row as it was, while 4 is stored.
    EXPECT_FALSE(setCell(u, UnicodeColumn::PrefixLength, "70000").has_value());
    ASSERT_TRUE(setCell(u, UnicodeColumn::PrefixLength, "4").has_value());
    EXPECT_EQ(u.prefixLength, 4u);
}

TEST(EntryTable, RemovesTheNamedRowsAndKeepsTheOthersInOrder) {
    AsciiTable t;
    // The offsets 0 to 5 identify each row, so the survivors can be checked after removal.
    for (int i = 0; i < 6; ++i) t.append(AsciiEntry{.offset = static_cast<std::uint64_t>(i)});
    // Any order, a repeat and an index past the end.
    const std::vector<std::size_t> rows = {4, 1, 2, 4, 9};
    // The repeated 4 and the out-of-range 9 are ignored, so only rows 1, 2 and 4 are removed. That
    // gives a count of 3 and leaves offsets 0, 3 and 5 in their old order.
    EXPECT_EQ(t.removeRows(rows), 3u);
    std::vector<std::uint64_t> left;
    for (const auto& r : t.rows()) left.push_back(r.offset);
    EXPECT_EQ(left, (std::vector<std::uint64_t>{0, 3, 5}));
    EXPECT_EQ(t.removeRows({}), 0u);

    t.append(AsciiEntry{.offset = 9});
    EXPECT_EQ(t.at(3).offset, 9u);  // appending never inserts in the middle
    t.clear();
    EXPECT_EQ(t.count(), 0u);
}
