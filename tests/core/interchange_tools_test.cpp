#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/temp_dir.hpp"
#include "interchange/exchange_document.hpp"

namespace varnelle::interchange {
namespace {

bool onPath(std::string_view tool) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view dirs = path;
    while (!dirs.empty()) {
        const std::size_t colon = std::min(dirs.find(':'), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(0, colon)) / std::string(tool);
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        dirs.remove_prefix(std::min(colon + 1, dirs.size()));
    }
    return false;
}

// Runs a command; the exit status and what it printed, both streams together.
std::pair<int, std::string> run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::array<char, 512> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), n);
    }
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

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
