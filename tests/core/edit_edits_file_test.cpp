/*
 * Tests applyEditsFile, which reads a tab-separated edits file and applies each line to a row in
 * the project's tables. A header line names the columns, with table required, and each data line
 * finds its row by table and offset. A line's edits then pass through the same rules as the entry
 * editor. The result is the number of lines applied, or an error naming the bad line. When there
 * is an error the tables are left exactly as they were.
 */
#include <gtest/gtest.h>

#include "edit/edits_file.hpp"
#include "tables/cells.hpp"
#include "text/code_page.hpp"

namespace varnelle {
namespace {

std::string gbk(std::string_view utf8) { return *CodePage::defaultOne().fromUtf8(utf8); }

// Two ASCII rows at offsets 100 ("OK") and 200 ("Cancel"), one Unicode row at 300 and one font row
// at 400, all untranslated.
ProjectTables sample() {
    ProjectTables t;
    for (auto [off, text] : {std::pair<std::uint64_t, std::string>{100, "OK"}, {200, "Cancel"}}) {
        AsciiEntry r;
        r.offset = off;
        r.original = r.translation = text;
        r.originalLength = r.currentLength = static_cast<std::uint32_t>(text.size());
        t.ascii.append(r);
    }
    t.unicode.append(UnicodeEntry{.offset = 300, .original = "Save", .translation = "Save"});
    t.font.append(FontEntry{.offset = 400});
    return t;
}

// The texts are written in UTF-8 and stored in GBK. Lines may end before the last column and the
// blank line is skipped, so 4 edits are counted. 确定 is 4 bytes for the 2-byte "OK", so it grows by
// "+2". Fill 32 gives Space, and the escaped "\n" becomes a newline. The font row ends with
// changeStyle on after a NewStyle, while its explicit N keeps changeSize off.
TEST(EditsFile, AppliesEveryEditThroughTheEditingRules) {
    ProjectTables t = sample();
    const auto n = applyEditsFile(t,
                                  "table\tOffset\tTranslation\tFill\tFlag\tPrefixLength\tNewStyle\tNewSize\tChangeStyle\tChangeSize\r\n"
                                  "ascii\t100\t确定\r\n"
                                  "ascii\t200\t取消\t32\t-2\r\n"
                                  "\n"
                                  "unicode\t300\t保存\\n\t\t\t4\n"
                                  "font\t400\t\t\t\t\t斜体(02)\t10\t\tN\n");
    ASSERT_TRUE(n) << n.error().describe();
    EXPECT_EQ(*n, 4u);
    EXPECT_EQ(t.ascii.at(0).flag.text(), "+2");
    EXPECT_EQ(t.ascii.at(0).currentLength, 4u);
    EXPECT_EQ(t.ascii.at(1).flag.text(), "-2");
    EXPECT_EQ(t.ascii.at(1).fill, FillCode::Space);
    EXPECT_EQ(t.ascii.at(1).translation, gbk("取消"));
    EXPECT_EQ(t.unicode.at(0).translation, gbk("保存\n"));
    EXPECT_EQ(t.unicode.at(0).prefixLength, 4u);
    EXPECT_EQ(t.font.at(0).newStyle, FontStyle{2});
    EXPECT_TRUE(t.font.at(0).changeStyle);
    EXPECT_EQ(t.font.at(0).newSize, 10);
    EXPECT_FALSE(t.font.at(0).changeSize);
}

TEST(EditsFile, AnyBadLineIsAnErrorWithItsNumberAndChangesNothing) {
    const std::string header = "table\tOffset\tTranslation\tFlag\tNewSize\n";
    const std::string good = "ascii\t100\t确定\n";
    const std::pair<std::string, std::string> cases[] = {
        {"ascii\t999\tX\n", "第 3 行"},                 // no such row
        {"ascii\t200\t取消\t-3\n", "第 3 行"},          // lends more than its 2 spare bytes
        {"ascii\t200\t\t+1\n", "第 3 行"},              // growth that the translation does not have
        {"font\t400\t\t\t1601\n", "第 3 行"},           // size out of range
        {"unicode\t300\t😀\n", "U+1F600"},             // text GBK cannot hold
        {"ascii\t100\t\t\t9\n", "第 3 行"},             // a font cell on an ASCII row
        {"fonts\t400\n", "第 3 行"},                    // unknown table
        {"ascii\tx\n", "第 3 行"},                      // offset not a number
    };
    for (const auto& [line, expected] : cases) {
        ProjectTables t = sample();
        const ProjectTables before = t;
        const auto r = applyEditsFile(t, header + good + line);
        ASSERT_FALSE(r) << line;
        EXPECT_NE(r.error().text.find(expected), std::string::npos) << r.error().text;
        EXPECT_EQ(t.ascii.at(0), before.ascii.at(0)) << "the good line before must not stay applied";
    }
    ProjectTables t = sample();
    // The first file has no table column and the second names an unknown column, so both are
    // refused by their header.
    EXPECT_FALSE(applyEditsFile(t, "Offset\tTranslation\nascii\t100\n"));  // no table column
    EXPECT_FALSE(applyEditsFile(t, "table\tOffset\tColour\n"));           // unknown column
}

}  // namespace
}  // namespace varnelle
