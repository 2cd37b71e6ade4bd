/*
 * Tests the entry editor's rules. checkAsciiTranslation reports whether a translation needs
 * confirmation, acceptAsciiTranslation stores the translation and sets the length flag, and
 * stringInfo fills the info panel from the row's state. It also covers the borrowed-bytes button,
 * the Unicode editor's length count and colour, and the conversion of editor text into the code
 * page.
 */
#include <gtest/gtest.h>

#include "edit/entry_editor.hpp"
#include "edit/string_info.hpp"
#include "text/code_page.hpp"

namespace varnelle {
namespace {

std::string gbk(std::string_view utf8) { return *CodePage::defaultOne().fromUtf8(utf8); }

// An untranslated row at offset 100 in block 3, with both lengths equal to the original's byte
// count.
AsciiEntry asciiRow(std::string original) {
    AsciiEntry r;
    r.offset = 100;
    r.original = original;
    r.translation = original;
    r.originalLength = r.currentLength = static_cast<std::uint32_t>(original.size());
    r.block = 3;
    return r;
}

// asks is the expected confirmation request; flag, current, spare and colour are the expected
// state after acceptance.
struct AcceptCase {
    const char* original;
    const char* translationUtf8;
    std::optional<LengthFlag> before;
    bool asks;
    std::string flag;
    std::uint32_t current;
    std::int64_t spare;
    LengthColour colour;
};

class AcceptAscii : public ::testing::TestWithParam<AcceptCase> {};

// The check is run first but the translation is accepted whatever it says. Each result is then
// read from the row and from the info panel built for it.
TEST_P(AcceptAscii, SetsFlagLengthsImageAndFillAndRefillsTheInfoPage) {
    const auto& c = GetParam();
    AsciiEntry row = asciiRow(c.original);
    if (c.before) row.flag = *c.before;
    const std::string text = gbk(c.translationUtf8);
    const auto check = checkAsciiTranslation(row, text);
    EXPECT_EQ(check.needsConfirmation, c.asks);
    acceptAsciiTranslation(row, text, FillCode::Space);
    EXPECT_EQ(row.flag.text(), c.flag);
    EXPECT_EQ(row.currentLength, c.current);
    EXPECT_EQ(row.translation, text);
    EXPECT_EQ(row.status, RowStatus::Translated);
    EXPECT_EQ(row.fill, FillCode::Space);
    const auto info = stringInfo(&row);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->spare, c.spare);
    EXPECT_EQ(info->colour, c.colour);
    EXPECT_EQ(info->borrowEnabled, c.spare > 0);
    EXPECT_EQ(info->borrowPosition, c.spare > 0 ? c.spare : 0);
    EXPECT_EQ(info->block, 3u);
}

// "OK" becomes 确定, 4 bytes against 2, so the flag is "+2", spare is -2, the colour is red and
// confirmation is asked. "Cancel" becomes 取消, 4 of 6 bytes, so the flag is "*" and 2 spare bytes
// show blue. The last case replaces the earlier "+1" with "+4" for 8 bytes against 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptAscii,
    ::testing::Values(AcceptCase{"Cancel", "取消", std::nullopt, false, "*", 4, 2, LengthColour::Blue},
                      AcceptCase{"OK", "确定", std::nullopt, true, "+2", 4, -2, LengthColour::Red},
                      AcceptCase{"Open", "打开", std::nullopt, false, "*", 4, 0, LengthColour::Normal},
                      // Re-accepting a row that lent 2 bytes with a text that still fits.
                      AcceptCase{"Cancel", "取消", LengthFlag::giveUp(2), false, "*", 4, 2, LengthColour::Blue},
                      AcceptCase{"Exit", "退出程序", LengthFlag::grow(1), true, "+4", 8, -4, LengthColour::Red}));

// After 取消 is accepted into "Cancel" there are 2 spare bytes. Borrowing 2, 0 or 1 sets "-2", "*"
// or "-1", while 3 exceeds the spare and is refused, leaving "-1".
TEST(BorrowedBytes, ButtonTurnsTheCountIntoAFlagWithinTheSpareBytes) {
    AsciiEntry row = asciiRow("Cancel");
    acceptAsciiTranslation(row, gbk("取消"), FillCode::Zero);
    ASSERT_TRUE(applyBorrowedBytes(row, 2));
    EXPECT_EQ(row.flag.text(), "-2");
    ASSERT_TRUE(applyBorrowedBytes(row, 0));
    EXPECT_EQ(row.flag.text(), "*");
    ASSERT_TRUE(applyBorrowedBytes(row, 1));
    EXPECT_EQ(row.flag.text(), "-1");
    const auto refused = applyBorrowedBytes(row, 3);
    ASSERT_FALSE(refused);
    EXPECT_EQ(row.flag.text(), "-1");
    EXPECT_EQ(refused.error().code, Error::Code::InvalidValue);
}

TEST(StringInfo, NoCurrentRowShowsNothing) { EXPECT_FALSE(stringInfo(nullptr)); }

// The Unicode editor counts two bytes per code unit: "Hello" is 10 and 你好 is 4. Eleven characters
// give 22, which is past the limit of 10 and so shows red.
TEST(UnicodeEditor, CountsTwiceTheCodeUnitsAndKeepsTheLengthValue) {
    EXPECT_EQ(unicodeEditLength("Hello", CodePage::defaultOne()), 10u);
    EXPECT_EQ(unicodeEditLength(gbk("你好"), CodePage::defaultOne()), 4u);
    EXPECT_EQ(editLengthColour(4, 10), LengthColour::Normal);
    EXPECT_EQ(unicodeEditLength(gbk("一二三四五六七八九十壹"), CodePage::defaultOne()), 22u);
    EXPECT_EQ(editLengthColour(22, 10), LengthColour::Red);

    // Accepting a Unicode translation sets the status and fill but leaves the stored prefix length
    // at 4, even though the text is now longer.
    UnicodeEntry row{.offset = 8, .original = "Hello", .translation = "Hello", .prefixLength = 4};
    acceptUnicodeTranslation(row, gbk("一二三四五六七八九十壹"), FillCode::Space);
    EXPECT_EQ(row.status, RowStatus::Translated);
    EXPECT_EQ(row.fill, FillCode::Space);
    EXPECT_EQ(row.prefixLength, 4u);
}

// The emoji has no GBK form, so the conversion fails with Unrepresentable and its error text names
// the code point. UTF-16 editor text that fits converts to GBK bytes.
TEST(EditorText, RefusesCharactersTheCodePageLacksAndNamesThem) {
    const auto emoji = editorTextFromUtf8("确定😀", CodePage::defaultOne());
    ASSERT_FALSE(emoji);
    EXPECT_EQ(emoji.error().code, Error::Code::Unrepresentable);
    EXPECT_NE(emoji.error().text.find("U+1F600"), std::string::npos) << emoji.error().text;
    EXPECT_EQ(*editorText(u"取消", CodePage::defaultOne()), gbk("取消"));
}

}  // namespace
}  // namespace varnelle
