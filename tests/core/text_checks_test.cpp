/*
 * Tests the checks on a single translation: access keys, placeholders, edge spaces, line breaks,
 * ellipses, and the length of a Unicode row. It also tests the project-wide check for an access
 * key used twice in one form or menu level, and how the access key of a caption is read. Cases
 * write translations in UTF-8, and gbk converts them to the default code page, which is the form
 * the checks take. messages turns the findings into "E:" and "W:" lines, so a case can look for a
 * fragment of them.
 */
#include <gtest/gtest.h>

#include "check/text_checks.hpp"
#include "text/code_page.hpp"

namespace varnelle {
namespace {

std::string gbk(std::string_view utf8) {
    return CodePage::defaultOne().fromUtf8(utf8).value();
}

// originalLength is set to the byte length of the original, so the row's length matches its text.
AsciiEntry ascii(std::string original, std::string translation, std::string group = {},
                 std::string control = "Command1") {
    AsciiEntry r;
    r.original = original;
    r.originalLength = static_cast<std::uint32_t>(original.size());
    r.translation = gbk(translation);
    r.accessKeyGroup = std::move(group);
    r.controlName = std::move(control);
    return r;
}

std::string messages(const std::vector<CheckFinding>& findings) {
    std::string s;
    for (const auto& f : findings)
        s += (f.severity == CheckFinding::Severity::Error ? "E:" : "W:") + f.message + "\n";
    return s;
}

TEST(TextChecks, OneTranslationAgainstItsOriginal) {
    struct Case {
        const char* original;
        const char* translation;  // UTF-8
        const char* expect;       // a part of the findings, or "" for none
    };
    // "&&" is a literal ampersand and gives no key. %s and {n} placeholders must be the same set
    // in both texts, in any order, and a missing one is an error; a "%" at the end of a text is
    // not a placeholder. The other findings are warnings. An original ending in "..." wants a
    // matching ending, and "……" counts as one.
    const Case cases[] = {
        {"&Open", "打开(&O)", ""},
        {"&Open", "打开", "W:访问键 &O 丢失"},
        {"Open", "打开(&O)", "W:译文多了访问键 &O"},
        {"&Open", "打开(&K)", "W:访问键由 &O 变成 &K"},
        {"Save && Exit", "保存并退出", ""},
        {"File %s not found", "找不到文件 %s", ""},
        {"File %s not found", "找不到文件", "E:占位符不一致：原文 %s，译文 （无）"},
        {"{0} of {1}", "第 {1} 个，共 {0}", ""},
        {"{0} of {1}", "第 {0} 个", "E:占位符"},
        {"100%", "百分之百", ""},
        {" Name", "名称", "W:原文开头有空格"},
        {"Name:", "名称： ", "W:译文末尾多了空格"},
        {"Line one\r\nLine two", "第一行第二行", "W:换行数不同：原文 1 处，译文 0 处"},
        {"Open...", "打开", "W:原文以“...”结尾"},
        {"Open...", "打开……", ""},
    };
    for (const auto& c : cases) {
        // The translation is stored in the row and is also passed as the text to check.
        const std::string found = messages(checkTranslation(ascii(c.original, c.translation), gbk(c.translation), CodePage::defaultOne()));
        if (std::string_view(c.expect).empty())
            EXPECT_EQ(found, "") << c.original << " → " << c.translation;
        else
            EXPECT_NE(found.find(c.expect), std::string::npos)
                << c.original << " → " << c.translation << "\n" << found;
    }
}

TEST(TextChecks, UnicodeTranslationsMustFitAndEqualTextsOnTranslatedRowsAreNamed) {
    UnicodeEntry row;
    row.original = "Not found";
    row.translation = row.original;
    EXPECT_FALSE(hasErrors(checkTranslation(row, gbk("找不到"), CodePage::defaultOne())));
    // "这个文件在磁盘上找不到了" has 12 characters but "Not found" has only 9. A Unicode translation may not
    // be longer than its original, so this is an error.
    const auto tooLong = checkTranslation(row, gbk("这个文件在磁盘上找不到了"), CodePage::defaultOne());
    ASSERT_TRUE(hasErrors(tooLong));
    EXPECT_NE(messages(tooLong).find("12 个字符，原文只有 9 个"), std::string::npos);
    // The last argument turns on the warning that a translation equals its original. Without it,
    // the same row gives no findings.
    EXPECT_NE(messages(checkTranslation(row, row.original, CodePage::defaultOne(), true)).find("译文与原文相同"),
              std::string::npos);
    EXPECT_EQ(messages(checkTranslation(row, row.original, CodePage::defaultOne(), false)), "");
}

// Rows are compared only within the same accessKeyGroup. frmMain/mnuEdit and frmMain/mnuFile are
// separate menu levels, and frmOther is a separate form. The clash message names the group and the
// controls.
TEST(TextChecks, AccessKeysUsedTwiceInOneFormOrMenuLevel) {
    ProjectTables t;
    t.ascii.append(ascii("&Open", "打开(&O)", "frmMain", "cmdOpen"));
    t.ascii.append(ascii("&Options", "选项(&O)", "frmMain", "cmdOptions"));  // clash
    t.ascii.append(ascii("&Copy", "复制(&C)", "frmMain/mnuEdit", "mnuCopy"));
    t.ascii.append(ascii("&Cut", "剪切(&C)", "frmMain/mnuFile", "mnuCut"));  // other menu
    t.ascii.append(ascii("&Open", "打开(&O)", "frmOther", "cmdOpen"));        // other form
    t.ascii.at(1).status = RowStatus::Translated;
    const auto findings = checkProject(t);
    const std::string text = messages(findings);
    EXPECT_NE(text.find("访问键 &O 在 frmMain 中重复：cmdOpen、cmdOptions"), std::string::npos) << text;
    EXPECT_EQ(text.find("&C"), std::string::npos) << text;
    EXPECT_EQ(text.find("frmOther"), std::string::npos) << text;
    // A repeated access key is a warning, not an error.
    EXPECT_FALSE(hasErrors(findings));
}

TEST(TextChecks, AccessKeyOfACaption) {
    // The key comes back in uppercase. Keys after "&&" are skipped, a "&" at the end gives 0, and
    // the key is still found after GBK bytes.
    EXPECT_EQ(accessKeyOf("&File", CodePage::defaultOne()), 'F');
    EXPECT_EQ(accessKeyOf("E&xit", CodePage::defaultOne()), 'X');
    EXPECT_EQ(accessKeyOf("A&&B", CodePage::defaultOne()), 0);
    EXPECT_EQ(accessKeyOf("A&&B &Go", CodePage::defaultOne()), 'G');
    EXPECT_EQ(accessKeyOf("End&", CodePage::defaultOne()), 0);
    EXPECT_EQ(accessKeyOf(gbk("文件(&F)"), CodePage::defaultOne()), 'F');
}

}  // namespace
}  // namespace varnelle
