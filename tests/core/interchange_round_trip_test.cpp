#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "interchange/exchange_document.hpp"
#include "interchange/xliff12_format.hpp"

namespace varnelle::interchange {
namespace {

using State = ExchangeUnit::State;

ExchangeDocument trickyDocument() {
    ExchangeDocument doc;
    doc.original = "Setup Tool & Co.exe";
    auto add = [&doc](std::string id, std::string source, std::string target, State state) {
        ExchangeUnit unit;
        unit.id = std::move(id);
        unit.source = std::move(source);
        unit.target = std::move(target);
        unit.state = state;
        doc.units.push_back(std::move(unit));
        return &doc.units.back();
    };
    add("frmMain.Label1.Caption", "Line one\r\nLine two", "第一行\r\n第二行", State::Translated)
        ->notes = {
        {"form", "frmMain"}, {"control", "Label1"}, {"property", "Caption"}, {"offset", "1170"}};
    add("str.0042", "Say \"hi\", it's 'quoted'", "说\"你好\"", State::Translated);
    add("str.0043", "a < b && c > d ]]> &amp;", "甲 < 乙 & 丙 ]]>", State::Final)->notes = {
        {"note", "<&> \"both\" 'quotes'"}};
    add("str.0044", "Café – naïve ☕", "咖啡馆 – 天真 ☕", State::Translated);
    add("frmMain.mnuFile.Caption", "&File", "", State::New);
    add("frmMain.Name", "frmMain", "", State::New)->translate = false;
    add("str.0045", "Cancel", "取消", State::NeedsReview);
    add("str.0046", "Retry", "", State::NeedsReview);
    ExchangeUnit* limited = add("frmMain.cmdOk.Caption", "OK", "确定", State::Translated);
    limited->maxBytes = 4;
    limited->notes = {{"offset", "2048"}};
    add("str.0047", " Path:\tC:\\Temp\\ ", " 路径:\tC:\\Temp\\ ", State::Translated);
    add("str.0048", "\n", "\n", State::Translated);
    add("str.0049", "Tabs\tand\rbare CR\nand LF", "制表\t和\r回车\n换行", State::Final)->maxBytes =
        0;
    return doc;
}

// What a format keeps of a unit; nothing when the format leaves it out.
std::optional<ExchangeUnit> carried(ExchangeUnit unit, ExchangeFormat format) {
    switch (format) {
        case ExchangeFormat::Xliff12:
        case ExchangeFormat::Xliff20:
            return unit;
        case ExchangeFormat::Po:
            if (unit.target.empty() && unit.state != State::NeedsReview) unit.state = State::New;
            return unit;
        case ExchangeFormat::Tmx:
            if (unit.target.empty() ||
                (unit.state != State::Translated && unit.state != State::Final)) {
                return std::nullopt;
            }
            unit.state = State::Translated;
            unit.translate = true;
            unit.maxBytes.reset();
            return unit;
    }
    return unit;
}

class InterchangeRoundTrip : public testing::TestWithParam<ExchangeFormat> {};

TEST_P(InterchangeRoundTrip, KeepsWhatTheFormatCarries) {
    const ExchangeDocument doc = trickyDocument();
    ExchangeDocument expected = doc;
    expected.units.clear();
    if (GetParam() == ExchangeFormat::Tmx) expected.original.clear();  // not in the memory
    for (const ExchangeUnit& unit : doc.units) {
        if (auto kept = carried(unit, GetParam())) expected.units.push_back(*kept);
    }

    const std::string text = writeExchange(doc, GetParam());
    const auto format = detectExchangeFormat(text);
    ASSERT_TRUE(format.has_value()) << format.error().describe() << "\n" << text;
    EXPECT_EQ(*format, GetParam());

    const auto read = readExchange(text, GetParam());
    ASSERT_TRUE(read.has_value()) << read.error().describe() << "\n" << text;
    EXPECT_EQ(read->sourceLanguage, expected.sourceLanguage);
    EXPECT_EQ(read->targetLanguage, expected.targetLanguage);
    EXPECT_EQ(read->original, expected.original);
    ASSERT_EQ(read->units.size(), expected.units.size()) << text;
    for (std::size_t i = 0; i < expected.units.size(); ++i) {
        EXPECT_EQ(read->units[i], expected.units[i]) << "unit " << expected.units[i].id << "\n"
                                                     << text;
    }
}

TEST_P(InterchangeRoundTrip, OtherLanguagesAndAnEmptyDocument) {
    ExchangeDocument doc;
    doc.sourceLanguage = "en-US";
    doc.targetLanguage = "zh-TW";
    doc.original = "a.exe";
    const auto read = readExchange(writeExchange(doc, GetParam()), GetParam());
    ASSERT_TRUE(read.has_value()) << read.error().describe();
    EXPECT_EQ(read->sourceLanguage, "en-US");
    // A memory without units names no target language.
    if (GetParam() != ExchangeFormat::Tmx) {
        EXPECT_EQ(read->targetLanguage, "zh-TW");
    }
    EXPECT_TRUE(read->units.empty());
}

// A program named in a Chinese Windows code page ("测试.exe" in GBK), or with bytes no
// encoding has, still gives a file every tool can read: the writer escapes what is not UTF-8.
TEST_P(InterchangeRoundTrip, AnOriginalThatIsNotUtf8IsWrittenWellFormed) {
    ExchangeDocument doc;
    doc.original = "\xB2\xE2\xCA\xD4\x01\xFF.exe";
    ExchangeUnit unit;
    unit.id = "u1";
    unit.source = "OK";
    unit.target = "Fine";
    unit.state = State::Translated;
    doc.units.push_back(unit);
    const std::string text = writeExchange(doc, GetParam());
    EXPECT_TRUE(std::ranges::all_of(text, [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << text;
    const auto read = readAnyExchange(text);
    ASSERT_TRUE(read.has_value()) << read.error().describe() << "\n" << text;
    if (GetParam() != ExchangeFormat::Tmx) {
        EXPECT_EQ(read->original, "%B2%E2%CA%D4%01%FF.exe");
    }
    ASSERT_EQ(read->units.size(), 1u);
    EXPECT_EQ(read->units[0].target, "Fine");
}

INSTANTIATE_TEST_SUITE_P(Interchange, InterchangeRoundTrip,
                         testing::Values(ExchangeFormat::Xliff12, ExchangeFormat::Xliff20,
                                         ExchangeFormat::Po, ExchangeFormat::Tmx),
                         [](const testing::TestParamInfo<ExchangeFormat>& info) {
                             switch (info.param) {
                                 case ExchangeFormat::Xliff12:
                                     return std::string("Xliff12");
                                 case ExchangeFormat::Xliff20:
                                     return std::string("Xliff20");
                                 case ExchangeFormat::Po:
                                     return std::string("Po");
                                 case ExchangeFormat::Tmx:
                                     return std::string("Tmx");
                             }
                             return std::string("Unknown");
                         });

// The room a translation has goes out as XLIFF 1.2's maxbytes and maxwidth in bytes; a file
// that gives it as maxwidth alone says the same, in any other unit it is no byte limit.
TEST(XliffLengthLimits, MaxwidthInBytesIsTheRoomEitherWay) {
    ExchangeDocument doc;
    doc.units.push_back({.id = "u", .source = "OK", .target = "", .maxBytes = 6});
    const std::string written = writeXliff12(doc);
    EXPECT_NE(written.find("maxbytes=\"6\""), std::string::npos) << written;
    EXPECT_NE(written.find("maxwidth=\"6\""), std::string::npos) << written;
    EXPECT_NE(written.find("size-unit=\"byte\""), std::string::npos) << written;

    const auto read = [](std::string_view attributes) {
        const std::string xml = "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\" " +
                                std::string(attributes) +
                                "><source>x</source></trans-unit></body></file></xliff>";
        auto parsed = readXliff12(xml);
        EXPECT_TRUE(parsed) << xml;
        return parsed ? parsed->units.at(0).maxBytes : std::nullopt;
    };
    EXPECT_EQ(read("maxwidth=\"9\" size-unit=\"byte\""), 9u);
    EXPECT_EQ(read("maxwidth=\"9\" size-unit=\"char\""), std::nullopt);
    EXPECT_EQ(read("maxbytes=\"4\" maxwidth=\"9\" size-unit=\"byte\""), 4u);
}

}  // namespace
}  // namespace varnelle::interchange
