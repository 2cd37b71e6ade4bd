/*
 * Checks the report command's HTML page and compares its figures with the check command. Each test
 * builds the form program, reads its ASCII rows with deepScan to find offsets by original text,
 * and patches chosen translations in through an edits file. The first test looks for escaped text,
 * counts of the consistency and punctuation findings, and the absence of any script; the second
 * mixes one real translation with pseudo translations and expects both commands to show one and
 * the same percentage.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_support.hpp"
#include "core/deep_fixture.hpp"
#include "core/temp_dir.hpp"
#include "formdata/deep_scan.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using test::quote;
using test::runCli;

TEST(ReportCli, WritesAnEscapedPageWithCountsAndTheCrossRowChecks) {
    test::TempDir dir;
    const fs::path target = dir.path() / "Deep.exe";
    const auto built = fixture::buildFormProgram(test::deepProgram());
    test::writeBytes(target, built.bytes);
    const auto rows = deepScan(built.bytes).value().ascii;
    // Throws rather than return an offset that would write into the wrong row.
    const auto offsetOf = [&](std::string_view original) {
        for (const auto& r : rows)
            if (r.original == original) return std::to_string(r.offset);
        throw std::logic_error("no such row");
    };
    // Translations (UTF-8 in the edits file): one with a "<" (listed for its full-width colon
    // between Latin letters), two originals sharing one translation with a half-width colon
    // after Chinese text.
    const fs::path edits = dir.path() / "edits.tsv";
    // First and Third share 第一:, which gives the two inconsistency findings; the full-width colon
    // in one row and the half-width colon in the other two give the three punctuation findings.
    test::writeFile(edits,
                    "table\tOffset\tTranslation\n"
                    "ascii\t" +
                        offsetOf("Main Window") +
                        "\t主<窗口 V：1\n"
                        "ascii\t" +
                        offsetOf("First") +
                        "\t第一:\n"
                        "ascii\t" +
                        offsetOf("Third") + "\t第一:\n");
    const auto patch =
        runCli("patch " + quote(target.string()) + " --edits " + quote(edits.string()));
    ASSERT_EQ(patch.exitCode, 0) << patch.err;

    const auto check = runCli("check " + quote(target.string()));
    // Check names the other original that shares the translation and proposes the full-width
    // colon.
    EXPECT_NE(check.out.find("也用于另一原文：「Third」"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("宜用全角：:→："), std::string::npos) << check.out;

    const fs::path report = dir.path() / "report.html";
    const auto r = runCli("report " + quote(target.string()) + " -o " + quote(report.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string html = test::readFile(report);
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    // No script and the "<" escaped: translated text reaches the page only as text.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("主&lt;窗口"), std::string::npos) << html;
    EXPECT_EQ(html.find("主<窗口"), std::string::npos);
    // Three rows translated, the rest untranslated, one form line per form.
    EXPECT_NE(html.find("<tr><td>已翻译</td><td class=n>3</td>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>frmMain</td>"), std::string::npos);
    EXPECT_NE(html.find("<h2>译文不一致（2 处）</h2>"), std::string::npos);
    EXPECT_NE(html.find("<h2>全角/半角标点（3 处）</h2>"), std::string::npos);
    EXPECT_NE(html.find("<h2>控件适配"), std::string::npos);
}

// The state line of `check` and the report give one figure of progress: stand-ins are never done.
TEST(ReportCli, CheckAndReportAgreeOnProgress) {
    test::TempDir dir;
    const fs::path target = dir.path() / "Deep.exe";
    const auto built = fixture::buildFormProgram(test::deepProgram());
    test::writeBytes(target, built.bytes);
    const auto rows = deepScan(built.bytes).value().ascii;
    std::string offset;
    for (const auto& r : rows)
        if (r.original == "Main Window") offset = std::to_string(r.offset);
    ASSERT_FALSE(offset.empty());
    const fs::path edits = dir.path() / "edits.tsv";
    test::writeFile(edits, "table\tOffset\tTranslation\nascii\t" + offset + "\t主窗口\n");
    ASSERT_EQ(
        runCli("patch " + quote(target.string()) + " --edits " + quote(edits.string())).exitCode,
        0);
    // The pseudo run covers the rows left untranslated, which must not raise the progress figure.
    ASSERT_EQ(runCli("pseudo " + quote(target.string())).exitCode, 0);

    // Integer division, as the commands' figure is expected to be: with 8 rows, 100 / 8 = 12, so
    // "12%".
    const std::string percent = std::to_string(100 / rows.size()) + "%";
    const auto check = runCli("check " + quote(target.string()));
    EXPECT_NE(check.out.find("ASCII：共 " + std::to_string(rows.size()) + " 行："),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("；完成 " + percent + "；"), std::string::npos) << check.out;

    const fs::path report = dir.path() / "report.html";
    ASSERT_EQ(runCli("report " + quote(target.string()) + " -o " + quote(report.string())).exitCode,
              0);
    // The report gives the same percentage along with 1 done out of all rows.
    EXPECT_NE(test::readFile(report).find("ASCII 完成 " + percent + "（1/" +
                                          std::to_string(rows.size()) + "）"),
              std::string::npos);
}

}  // namespace
}  // namespace varnelle
