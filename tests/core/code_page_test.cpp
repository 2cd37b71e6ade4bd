/*
 * Checks the default code page's conversions between its byte encoding, UTF-8 and UTF-16, and how
 * it reports text it cannot encode or bytes it cannot decode. Strict conversions return a result
 * that holds either the text or an error carrying a code and a message, while the lossy ones put
 * U+FFFD where bytes do not decode.
 */
#include <gtest/gtest.h>

#include "text/code_page.hpp"

using namespace varnelle;

TEST(CodePage, ConvertsBothWaysAndCountsLengths) {
    const std::string gbk = CodePage::defaultOne().fromUtf8("确定").value();
    EXPECT_EQ(gbk, "\xC8\xB7\xB6\xA8");
    EXPECT_EQ(CodePage::byteLength(gbk), 4u);
    // Two double-byte characters take four bytes, so byteLength counts 4 while utf16Units counts
    // 2.
    EXPECT_EQ(CodePage::defaultOne().utf16Units(gbk), 2u);
    EXPECT_EQ(CodePage::defaultOne().toUtf16(gbk).value(), u"确定");
    EXPECT_EQ(CodePage::defaultOne().fromUtf16(u"确定").value(), gbk);
    EXPECT_EQ(CodePage::defaultOne().toUtf8(gbk).value(), "确定");
    EXPECT_EQ(CodePage::defaultOne().utf16Units("Hello"), 5u);
    EXPECT_EQ(CodePage::defaultOne().toUtf16("Hello").value(), u"Hello");
    // Six characters, two of them double-byte and four ASCII, give 2×2 + 4 = 8 bytes.
    EXPECT_EQ(CodePage::defaultOne().fromUtf8("文件(&F)").value().size(), 8u);
}

TEST(CodePage, RefusesWhatGbkCannotHoldAndNamesIt) {
    for (const char16_t* text : {u"OK 😀", u"\u0E01"}) {  // an emoji, a Thai letter
        auto r = CodePage::defaultOne().fromUtf16(text);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().code, Error::Code::Unrepresentable);
    }
    auto r = CodePage::defaultOne().fromUtf8("确定😀");
    ASSERT_FALSE(r.has_value());
    // The error message gives the failing character's U+ code point and also quotes the character,
    // so both are searched for.
    EXPECT_NE(r.error().text.find("U+1F600"), std::string::npos) << r.error().text;
    EXPECT_NE(r.error().text.find("😀"), std::string::npos);
    EXPECT_FALSE(CodePage::defaultOne().fromUtf8("\xFF\xFE").has_value());  // not UTF-8 at all
}

TEST(CodePage, InvalidGbkIsRefusedStrictlyAndShownLossily) {
    const std::string bad = "A\xC8";  // a lead byte without its trail byte
    EXPECT_FALSE(CodePage::defaultOne().toUtf16(bad).has_value());
    EXPECT_EQ(CodePage::defaultOne().toUtf16Lossy(bad), u"A\uFFFD");
    // The lead byte with no trail byte still counts as one UTF-16 unit, which matches the length
    // of the lossy result.
    EXPECT_EQ(CodePage::defaultOne().utf16Units(bad), 2u);
    EXPECT_EQ(CodePage::defaultOne().toUtf8Lossy("\xC8\xB7x"), "确x");
}
