/*
 * Tests that translation progress is counted alike by progressOf, by the statistics text and by
 * the HTML project report, for both the ASCII and the Unicode table. Each case builds a form of
 * two rows, one translated and one of a given status, and copies the rows into the Unicode table.
 * It then checks the counts, the percentage and how they appear in each output. A second test
 * covers a count with nothing to translate.
 */
#include "edit/translation_progress.hpp"

#include <gtest/gtest.h>

#include <string>

#include "check/project_report.hpp"
#include "edit/translation_stats.hpp"

namespace varnelle {
namespace {

// One figure of progress everywhere it is shown: a form of two rows, one translated by hand
// and one of each status in turn, as the status line, the report's form line and its summary
// count them; the same for the Unicode table.
TEST(TranslationProgress, EveryStatusCountsAlikeInTheStatusLineAndTheReport) {
    struct Case {
        RowStatus status;
        std::size_t toTranslate, done;
        unsigned percent;
    };
    // DoNotTranslate rows leave the count to translate, giving 1 of 1. Untranslated, NeedsReview
    // and Pseudo rows are not done, giving 1 of 2 or 50%. Dictionary and memory rows count as
    // done.
    const Case cases[] = {
        {RowStatus::Untranslated, 2, 1, 50}, {RowStatus::FromDictionary, 2, 2, 100},
        {RowStatus::FromMemory, 2, 2, 100},  {RowStatus::Translated, 2, 2, 100},
        {RowStatus::NeedsReview, 2, 1, 50},  {RowStatus::DoNotTranslate, 1, 1, 100},
        {RowStatus::Pseudo, 2, 1, 50},
    };
    // One case per status: a new status stops the build until it gets a case here.
    static_assert(std::size(cases) == std::size(kAllRowStatuses));
    for (const auto& c : cases) {
        const std::string name(statusName(c.status));
        const auto row = [](RowStatus s, std::string original) {
            AsciiEntry r;
            r.original = original;
            // Untranslated rows keep the original text. Every other status gets a bracketed text
            // that differs from it.
            r.translation = s == RowStatus::Untranslated ? original : "[" + original + "]";
            r.status = s;
            r.form = "frmMain";
            r.controlName = "lbl" + original;
            r.property = "Caption";
            return r;
        };
        ProjectTables t;
        t.ascii.append(row(RowStatus::Translated, "One"));
        t.ascii.append(row(c.status, "Two"));
        // The Unicode rows copy the texts and statuses of the ASCII rows.
        for (const auto& r : t.ascii.rows()) {
            UnicodeEntry u;
            u.original = r.original;
            u.translation = r.translation;
            u.status = r.status;
            t.unicode.append(u);
        }
        const TranslationProgress expected{c.toTranslate, c.done};
        EXPECT_EQ(progressOf(t.ascii.rows()), expected) << name;
        EXPECT_EQ(progressOf(t.unicode.rows()), expected) << name;
        EXPECT_EQ(expected.percent(), c.percent) << name;

        const std::string done = "完成 " + std::to_string(c.percent) + "%";
        // Both forms of the statistics text must show the same percentage.
        EXPECT_NE(translationStatsOf(t.ascii.rows()).text(true).find(done), std::string::npos)
            << name;
        EXPECT_NE(translationStatsOf(t.unicode.rows()).text(false).find(done), std::string::npos)
            << name;

        const std::string html = projectReportHtml(t, "Demo.exe", {});
        const std::string fraction = expected.fraction();
        // The report's summary gives both tables the same percentage and fraction.
        EXPECT_NE(html.find("ASCII " + done + "（" + fraction + "）；Unicode " + done + "（" +
                            fraction + "）"),
                  std::string::npos)
            << name;
        // A form's line of the report, up to its end.
        const auto line = [&html](std::string_view head) {
            // Takes the text from the row's start up to just before its "</tr>". If no such row
            // exists, it gives an empty string, which fails the ends_with check.
            const auto at = html.find("<tr><td>" + std::string(head) + "</td>");
            return at == std::string::npos ? std::string()
                                           : html.substr(at, html.find("</tr>", at) - at);
        };
        const std::string figures =
            "<td class=n>" + fraction + "</td><td class=n>" + std::to_string(c.percent) + "%</td>";
        EXPECT_TRUE(line("frmMain").ends_with(figures)) << name << ": " << line("frmMain");
        // The Unicode table's line is found by its heading.
        EXPECT_TRUE(line("代码中的 Unicode 字串").ends_with(figures)) << name;
    }
}

TEST(TranslationProgress, NothingToTranslateIsDone) {
    // With nothing to translate, percent is 100, not 0.
    EXPECT_EQ(TranslationProgress{}.percent(), 100u);
    TranslationProgress names;
    // add takes a status and a row count, and three DoNotTranslate rows still leave nothing to
    // translate.
    names.add(RowStatus::DoNotTranslate, 3);
    EXPECT_EQ(names.percent(), 100u);
    EXPECT_EQ(names.fraction(), "0/0");
}

}  // namespace
}  // namespace varnelle
