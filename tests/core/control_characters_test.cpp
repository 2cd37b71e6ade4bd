// Control characters from files: refused where a file brings them in, escaped where a text is
// printed.

#include "text/control_characters.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/temp_dir.hpp"
#include "terminology/glossary.hpp"
#include "terminology/glossary_store.hpp"

namespace varnelle {
namespace {

TEST(ControlCharacters, TerminalTextEscapesEveryControlCharacter) {
    struct Case {
        std::string text;
        bool oneLine;
        const char* shown;
    };
    const Case cases[] = {
        {"\x1B]0;owned\x07\x1B[2J", true, "\\x1B]0;owned\\x07\\x1B[2J"},
        {"a\tb\r\nc", true, "a\\tb\\r\\nc"},
        {"a\tb\r\nc", false, "a\tb\\r\nc"},
        {"\x7F\xC2\x9B"
         "1m",
         true, "\\x7F\\u009B1m"},
        {"\xFF"
         "文件",
         true, "\\xFF文件"},
        {"Save…", true, "Save…"},
    };
    for (const Case& c : cases) EXPECT_EQ(terminalText(c.text, c.oneLine), c.shown) << c.shown;
    // The result gives the byte offset and the code point; with the flag true, tab, CR and LF are
    // not counted, and with it false a tab is.
    EXPECT_EQ(firstControlCharacter("ab\x1B", true)->offset, 2u);
    EXPECT_FALSE(firstControlCharacter("a\tb\r\n", true).has_value());
    EXPECT_EQ(firstControlCharacter("a\tb", false)->codePoint, U'\t');
}

TEST(ControlCharacters, GlossaryFilesHoldingThemAreRefusedWithTheirPlace) {
    struct Case {
        std::string content;
        const char* reason;
        const char* where;
    };
    const std::string tbx =
        "<martif xml:lang=\"en\"><text><body>\n<termEntry><langSet xml:lang=\"en\"><tig>"
        "<term>Open</term></tig></langSet><langSet xml:lang=\"zh-CN\"><tig><term>打开</term>";
    const Case cases[] = {
        {"term\ttranslation\nOpen\t打开\nSave\t\x1B[2J保存\n", "U+001B", "第 3 行"},
        {"Open\t打开\tnote\x07\n", "U+0007", "第 1 行"},
        {tbx + "<note>&#27;]0;x&#7;</note></tig></langSet></termEntry></body></text></martif>",
         "<note> 含有控制字符 U+001B", "line 2"},
    };
    for (const Case& c : cases) {
        const auto read = parseGlossary(c.content, "zh-CN");
        ASSERT_FALSE(read.has_value()) << c.content;
        EXPECT_NE(read.error().text.find(c.reason), std::string::npos) << read.error().text;
        EXPECT_NE(read.error().where.find(c.where), std::string::npos) << read.error().where;
    }
    // Escaped tabs and line breaks are text.
    const auto escaped = parseGlossary("Open\t打开\\n开启\n", "zh-CN");
    ASSERT_TRUE(escaped.has_value()) << escaped.error().describe();
    EXPECT_EQ(escaped->entries.front().translation, "打开\n开启");

    // A glossary kept by an earlier version is still read, to be shown escaped.
    test::TempDir dir;
    const auto kept = dir.path() / "glossary.tsv";
    test::writeFile(kept, "Save\t\x1B[2J保存\n");
    const auto language = targetLanguage(TargetLanguageId::SimplifiedChinese);
    // loadGlossaryFile accepts the kept file and leaves its control characters as they are, while
    // readGlossaryFile refuses the same file.
    const auto stored = loadGlossaryFile(kept, language);
    ASSERT_TRUE(stored.has_value()) << stored.error().describe();
    EXPECT_EQ(stored->entries.front().translation, "\x1B[2J保存");
    EXPECT_FALSE(readGlossaryFile(kept, language).has_value());
}

}  // namespace
}  // namespace varnelle
