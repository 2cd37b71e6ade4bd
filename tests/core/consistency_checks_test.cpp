/*
 * Tests the two project-wide translation checks. The first compares originals and translations
 * across the ASCII and Unicode tables, and the second judges punctuation width against the target
 * language. Rows are built in the table's own code page through a helper, and each finding is
 * checked for its severity, kind, row and message.
 */
#include "check/consistency_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace varnelle {
namespace {

// Encodes both texts with the given code page; value() fails if either text cannot be encoded, so
// every test text must be representable.
AsciiEntry row(const CodePage& cp, std::string_view original, std::string_view translation,
               RowStatus status = RowStatus::Translated) {
    AsciiEntry r;
    r.original = cp.fromUtf8(original).value();
    r.translation = cp.fromUtf8(translation).value();
    r.status = status;
    return r;
}

TEST(ConsistencyChecks, FlagsEveryRowOfAGroupWithOtherTexts) {
    ProjectTables t;
    const CodePage& cp = t.codePage;
    t.ascii.append(row(cp, "Open", "打开"));
    t.ascii.append(row(cp, "Open", "开启", RowStatus::FromDictionary));
    t.ascii.append(row(cp, "Open", "打开"));
    t.ascii.append(row(cp, "Close", "关闭"));
    t.ascii.append(row(cp, "Exit", "关闭", RowStatus::NeedsReview));
    t.ascii.append(row(cp, "Quit", "关闭", RowStatus::Pseudo));  // a stand-in is no translation
    t.ascii.append(row(cp, "Help", "帮助"));
    UnicodeEntry u;
    u.original = "Help";
    u.translation = cp.fromUtf8("说明").value();
    u.status = RowStatus::Translated;
    t.unicode.append(u);

    std::vector<std::pair<std::size_t, std::string>> found;
    for (const auto& f : checkConsistency(t)) {
        EXPECT_EQ(f.severity, CheckFinding::Severity::Warning);
        EXPECT_EQ(f.kind, CheckFinding::Kind::Inconsistent);
        // Unicode rows are shifted by 100 so that one sorted list keeps the rows of both tables
        // apart, with the ASCII findings first.
        found.emplace_back(f.row + (f.table == TableKind::Unicode ? 100 : 0), f.message);
    }
    std::sort(found.begin(), found.end());
    // Seven findings come from the three Open rows, the Close and Exit rows that share a
    // translation, and Help once in each table; the Pseudo Quit row adds none.
    ASSERT_EQ(found.size(), 7u);
    EXPECT_EQ(found[0].first, 0u);
    EXPECT_EQ(found[0].second, "原文「Open」的译文不一致：另有 「开启」");
    EXPECT_EQ(found[1].second, "原文「Open」的译文不一致：另有 「打开」");
    EXPECT_EQ(found[3].second, "译文「关闭」也用于另一原文：「Exit」");
    EXPECT_EQ(found[4].second, "译文「关闭」也用于另一原文：「Close」");
    EXPECT_EQ(found[5].first, 6u);  // the same original across both tables
    EXPECT_EQ(found[6].first, 100u);
}

TEST(ConsistencyChecks, PunctuationWidthFollowsTheTextAround) {
    struct Case {
        TargetLanguageId language;
        const char* translation;
        const char* expected;  // the message, empty for none
    };
    using enum TargetLanguageId;
    const Case cases[] = {
        {SimplifiedChinese, "名称:", "半角标点紧邻中日韩文字，宜用全角：:→："},
        {SimplifiedChinese, "打开(文件)后,完成!",
         "半角标点紧邻中日韩文字，宜用全角：(→（ )→） ,→， !→！"},
        {SimplifiedChinese, "文件(&F)", ""},  // the access key's own brackets
        {SimplifiedChinese, "文件(F):", "半角标点紧邻中日韩文字，宜用全角：:→："},
        {SimplifiedChinese, "版本 Ver：1", "全角标点夹在西文之间，宜用半角：：→:"},
        {SimplifiedChinese, "名称：%s (%d)", ""},
        {Japanese, "保存?", "半角标点紧邻中日韩文字，宜用全角：?→？"},
        {German, "Name:", ""},
    };
    for (const auto& c : cases) {
        ProjectTables t;
        // Each case sets its own target language, because the same half-width colon is flagged in
        // Chinese text but not in German.
        t.codePage = CodePage(c.language);
        t.ascii.append(row(t.codePage, "x", c.translation));
        const auto found = checkPunctuationWidth(t);
        SCOPED_TRACE(c.translation);
        // An empty expected message means the translation must yield no finding at all.
        if (*c.expected == '\0') {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, CheckFinding::Kind::PunctuationWidth);
        EXPECT_EQ(found[0].message, c.expected);
    }
}

}  // namespace
}  // namespace varnelle
