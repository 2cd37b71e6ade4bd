#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/temp_dir.hpp"
#include "core/tool_runner.hpp"
#include "interchange/exchange_document.hpp"

namespace varnelle::interchange {
namespace {

using test::onPath;
using test::quoted;
using test::run;

ExchangeDocument sampleDocument() {
    ExchangeDocument doc;
    doc.original = "Setup \"Tool\" & Co.exe";
    const auto add = [&doc](std::string id, std::string source, std::string target,
                            ExchangeUnit::State state) -> ExchangeUnit& {
        doc.units.push_back(
            ExchangeUnit{std::move(id), std::move(source), std::move(target), state});
        return doc.units.back();
    };
    add("frmMain.Label1.Caption", "Line one\r\nLine two", "第一行\r\n第二行",
        ExchangeUnit::State::Translated)
        .notes = {
        {"form", "frmMain"}, {"control", "Label1"}, {"property", "Caption"}, {"offset", "1170"}};
    add("str.1", "a < b && \"c\" > d\t\\", "甲 < 乙 & \"丙\"\t\\", ExchangeUnit::State::Final);
    add("str.2", "&File", "", ExchangeUnit::State::New).maxBytes = 5;
    add("frmMain.Name", "frmMain", "", ExchangeUnit::State::New).translate = false;
    add("str.3", "Cancel", "取消", ExchangeUnit::State::NeedsReview);
    add("str.4", "Retry\n", "", ExchangeUnit::State::NeedsReview);
    add("str.5", "\nAbort", "\n中止", ExchangeUnit::State::Translated).maxBytes = 6;
    return doc;
}

TEST(InterchangeTools, XliffOnePointTwoPassesTheSchema) {
    if (!onPath("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    const test::TempDir dir;
    const std::filesystem::path file = dir.path() / "sample.xlf";
    ASSERT_TRUE(saveExchange(file, sampleDocument(), ExchangeFormat::Xliff12).has_value());
    const std::filesystem::path schema =
        std::filesystem::path(VARNELLE_TEST_DATA_DIR) / "xliff-1.2" / "xliff-core-1.2-strict.xsd";
    const auto [status, output] =
        run("xmllint --noout --nonet --schema " + quoted(schema) + " " + quoted(file));
    EXPECT_EQ(status, 0) << output;
}

TEST(InterchangeTools, PoPassesMsgfmtCheck) {
    if (!onPath("msgfmt")) GTEST_SKIP() << "msgfmt is not installed";
    const test::TempDir dir;
    const std::filesystem::path file = dir.path() / "sample.po";
    ASSERT_TRUE(saveExchange(file, sampleDocument(), ExchangeFormat::Po).has_value());
    const auto [status, output] = run("msgfmt --check -o /dev/null " + quoted(file));
    EXPECT_EQ(status, 0) << output;
    // Warnings count too: the header must be complete.
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
}

TEST(InterchangeTools, LoadReadsWhatSaveWroteInEachFormat) {
    const test::TempDir dir;
    const ExchangeDocument doc = sampleDocument();
    for (const ExchangeFormat format : {ExchangeFormat::Xliff12, ExchangeFormat::Xliff20,
                                        ExchangeFormat::Po, ExchangeFormat::Tmx}) {
        const std::filesystem::path file =
            dir.path() / ("sample" + std::string(exchangeExtension(format)));
        ASSERT_TRUE(saveExchange(file, doc, format).has_value());
        const auto loaded = loadExchange(file);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().describe();
        EXPECT_EQ(loaded->units.front().target, "第一行\r\n第二行");
    }
    const auto missing = loadExchange(dir.path() / "missing.po");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, Error::Code::NotFound);
}

}  // namespace
}  // namespace varnelle::interchange
