// What the translation memory keeps of the units it is given: language tags in one letter
// case, the known program and place, only text; and every unit in its export.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/temp_dir.hpp"
#include "memory/memory_tmx.hpp"
#include "memory/translation_memory.hpp"

namespace varnelle::memory {
namespace {

namespace fs = std::filesystem;

// Builds a MemoryUnit in the order source, target, language, program, context, changed; the
// defaults give a known program and place, and tests pass empty strings for a unit without them.
MemoryUnit unit(std::string source, std::string target, std::string language, std::int64_t changed,
                std::string program = "App.exe", std::string context = "frmMain/cmdOK/Caption") {
    return {std::move(source),  std::move(target),  std::move(language),
            std::move(program), std::move(context), changed};
}

// Opens the memory at the path and reports the error's description if the open fails.
TranslationMemory openOrFail(const fs::path& file) {
    auto tm = TranslationMemory::open(file);
    EXPECT_TRUE(tm.has_value()) << tm.error().describe();
    return std::move(tm.value());
}

// The tags "ZH-CN", "zh-cn" and a raw 'ZH-cn' row must all answer an exact and a fuzzy lookup
// under "zh-CN", and come back spelled "zh-CN".
TEST(MemoryUnits, LanguageTagsInAnyCaseAreOneLanguage) {
    test::TempDir dir;
    const fs::path file = dir.path() / "m.db";
    {
        auto tm = openOrFail(file);
        ASSERT_TRUE(tm.add(std::vector{unit("Open", "打开", "ZH-CN", 100),
                                       unit("Close", "关闭", "zh-cn", 100)})
                        .has_value());
    }
    // A unit an earlier version stored as the file spelled it.
    sqlite3* db = nullptr;
    // Plain SQL bypasses add, so this row keeps the mixed-case tag 'ZH-cn' exactly as written.
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO unit(source, target, language, program, context, changed) "
                           "VALUES('Save', '保存', 'ZH-cn', 'Old.exe', 'a', 50)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto tm = openOrFail(file);
    for (const char* source : {"Open", "Close", "Save"}) {
        const auto exact = tm.exact(source, "zh-CN");
        ASSERT_TRUE(exact.has_value() && exact->has_value()) << source;
        EXPECT_EQ((*exact)->language, "zh-CN");
        // With "!" appended, the query differs from the stored source, and at threshold 50 it must
        // find exactly one unit.
        const auto fuzzy = tm.fuzzy(std::string(source) + "!", "zh-CN", 50);
        ASSERT_TRUE(fuzzy.has_value());
        EXPECT_EQ(fuzzy->size(), 1u) << source;
    }
    // The stored unit renewed, not a second one beside it.
    const auto renewed = tm.add(std::vector{unit("Save", "保存", "zh-CN", 60)});
    ASSERT_TRUE(renewed.has_value());
    EXPECT_EQ(renewed->added, 0u);
    EXPECT_EQ(renewed->updated, 1u);
    EXPECT_EQ(tm.size().value(), 3u);
}

// A newer copy moves changed forward, and an empty program or place never erases a known one. An
// older copy changes nothing while both are known. For example, a copy at 4000 with C.exe and no
// place, over one at 3000 with B.exe, gives C.exe, keeps the earlier place and sets changed to
// 4000.
TEST(MemoryUnits, KnownProgramAndPlaceOutliveOlderAndEmptyCopies) {
    test::TempDir dir;
    auto tm = openOrFail(dir.path() / "m.db");
    const auto stored = [&] { return tm.exact("Open", "zh-CN").value().value(); };
    struct Step {
        const char* what;
        MemoryUnit given;
        const char* program;
        const char* context;
        std::int64_t changed;
    };
    const Step steps[] = {
        {"recorded", unit("Open", "打开", "zh-CN", 2000, "B.exe", "frmB/cmd/Caption"), "B.exe",
         "frmB/cmd/Caption", 2000},
        {"an older copy without either", unit("Open", "打开", "zh-CN", 1000, "", ""), "B.exe",
         "frmB/cmd/Caption", 2000},
        {"a newer copy without either", unit("Open", "打开", "zh-CN", 3000, "", ""), "B.exe",
         "frmB/cmd/Caption", 3000},
        {"an older copy with its own", unit("Open", "打开", "zh-CN", 1500, "A.exe", "frmA"),
         "B.exe", "frmB/cmd/Caption", 3000},
        {"a newer one with a program only", unit("Open", "打开", "zh-CN", 4000, "C.exe", ""),
         "C.exe", "frmB/cmd/Caption", 4000},
    };
    // The steps build on one another: each expectation is the state left by every step before it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(tm.add(std::vector{step.given}).has_value());
        EXPECT_EQ(stored().program, step.program);
        EXPECT_EQ(stored().context, step.context);
        EXPECT_EQ(stored().changed, step.changed);
    }
    // A unit stored without a place takes an older copy's.
    ASSERT_TRUE(tm.add(std::vector{unit("Edit", "编辑", "zh-CN", 2000, "", "")}).has_value());
    // The copy at 1000 is older than the stored 2000, yet it fills the empty program; changed
    // stays 2000.
    ASSERT_TRUE(
        tm.add(std::vector{unit("Edit", "编辑", "zh-CN", 1000, "A.exe", "frmA")}).has_value());
    const auto edit = tm.exact("Edit", "zh-CN").value().value();
    EXPECT_EQ(edit.program, "A.exe");
    EXPECT_EQ(edit.changed, 2000);
}

// Only "Open" can be written: "Ring" has the control character 0x07 in its target, and the "de"
// source starts with a lone 0xDC byte. Both come back in leftOut in that order, and the count
// written is 1.
TEST(MemoryUnits, ExportNamesEveryUnitItCannotWrite) {
    test::TempDir dir;
    auto tm = openOrFail(dir.path() / "m.db");
    // The literal is split after "\xDC" so that the hex escape does not also take 'b' as a hex
    // digit.
    ASSERT_TRUE(
        tm.add(std::vector{unit("Ring", "响铃\x07", "zh-CN", 10), unit("Open", "打开", "zh-CN", 20),
                           unit("\xDC"
                                "ber",
                                "关于", "de", 30)})
            .has_value());
    std::vector<MemoryUnit> leftOut;
    const fs::path out = dir.path() / "out.tmx";
    const auto written = exportMemoryTmx(tm, out, &leftOut);
    ASSERT_TRUE(written.has_value()) << written.error().describe();
    EXPECT_EQ(*written, 1u);
    ASSERT_EQ(leftOut.size(), 2u);
    EXPECT_EQ(leftOut[0].source, "Ring");
    EXPECT_EQ(leftOut[1].target, "关于");
    // What was written reads back.
    auto copy = openOrFail(dir.path() / "copy.db");
    // Importing the exported file into a fresh memory adds exactly the one unit that was written.
    EXPECT_EQ(importMemoryTmx(copy, out).value().added, 1u);
}

// Control characters are refused whether written as character references or as raw bytes,
// including U+009B as its UTF-8 bytes C2 9B. The error text names the element and code point, and
// the place names a line.
TEST(MemoryUnits, ImportRefusesControlCharactersWithTheirPlace) {
    const auto tmx = [](const char* prop, const char* target) {
        return std::string("<tmx><header srclang=\"en\"/><body>\n<tu>") + prop +
               "<tuv xml:lang=\"en\"><seg>Title</seg></tuv>\n<tuv xml:lang=\"zh-CN\"><seg>" +
               target + "</seg></tuv></tu></body></tmx>";
    };
    struct Case {
        std::string content;
        const char* reason;
    };
    const Case cases[] = {
        {tmx("", "&#27;]0;owned&#7;&#27;[2J"), "<seg> 含有控制字符 U+001B"},
        {tmx("", "标题\x1B[31m"), "<seg> 含有控制字符 U+001B"},
        {tmx("", "标题\xC2\x9B"), "U+009B"},
        {tmx("<prop type=\"x-program\">A&#27;.exe</prop>", "标题"), "<prop> 含有控制字符"},
        {tmx("<prop type=\"x-context\">a&#10;b</prop>", "标题"), "U+000A"},
    };
    for (const Case& c : cases) {
        const auto read = readMemoryTmx(c.content);
        ASSERT_FALSE(read.has_value()) << c.content;
        EXPECT_NE(read.error().text.find(c.reason), std::string::npos) << read.error().text;
        EXPECT_NE(read.error().where.find("line "), std::string::npos);
    }
    // Tabs and line breaks are text.
    const auto breaks = readMemoryTmx(tmx("", "第一行&#13;&#10;第二行\t完"));
    ASSERT_TRUE(breaks.has_value()) << breaks.error().describe();
    EXPECT_EQ(breaks->front().target, "第一行\r\n第二行\t完");
}

}  // namespace
}  // namespace varnelle::memory
