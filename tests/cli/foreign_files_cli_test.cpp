// Files from other tools through the commands: read in the project's language, and no control
// character of theirs printed raw on the terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_support.hpp"
#include "core/deep_fixture.hpp"
#include "core/temp_dir.hpp"
#include "memory/translation_memory.hpp"
#include "project/project_paths.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using test::quote;
using test::runCli;

// This builds the deep form fixture program, whose project language is zh-CN, as the refusal
// message below shows.
fs::path deepTarget(const fs::path& folder) {
    const fs::path target = folder / "Deep.exe";
    test::writeBytes(target, fixture::buildFormProgram(test::deepProgram()).bytes);
    return target;
}

TEST(ForeignFilesCli, ImportTakesTheProjectsLanguageAndRefusesAnother) {
    test::TempDir dir;
    const fs::path target = deepTarget(dir.path());
    // Japanese listed first, the source in another letter case than the header's.
    const fs::path tmx = dir.path() / "two.tmx";
    // The TMX holds three languages. The import must pick the zh-CN variant to match the project
    // even though ja comes first, and must match the EN-US source although the header says en-US.
    test::writeFile(tmx, R"(<tmx version="1.4"><header srclang="en-US"/><body>
<tu><tuv xml:lang="ja"><seg>ファイル(&amp;F)</seg></tuv><tuv xml:lang="EN-US"><seg>&amp;File</seg></tuv>
<tuv xml:lang="zh-CN"><seg>文件(&amp;F)</seg></tuv></tu></body></tmx>)");
    const auto imported =
        runCli("import " + quote(target.string()) + " " + quote(tmx.string()) + " --no-memory");
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    const auto scanned = runCli("scan --json " + quote(target.string()));
    ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
    bool found = false;
    const auto rows = nlohmann::json::parse(scanned.out);
    for (const auto& row : rows["ascii"]) {
        if (row["Original"] == "&File") {
            EXPECT_EQ(row["Translation"], "文件(&F)");
            found = true;
        }
    }
    EXPECT_TRUE(found);

    // This XLIFF declares target-language de while the project is zh-CN, so the whole file is
    // refused with status 1.
    const fs::path german = dir.path() / "de.xlf";
    test::writeFile(german, R"(<xliff version="1.2"><file original="Deep.exe" source-language="en"
 target-language="de"><body><trans-unit id="frmMain/Caption"><source>Main Window</source>
<target>Hauptfenster</target></trans-unit></body></file></xliff>)");
    const auto refused = runCli("import " + quote(target.string()) + " " + quote(german.string()));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("文件译成的语言是 de，不是项目的语言 zh-CN"), std::string::npos)
        << refused.err;
}

TEST(ForeignFilesCli, ControlCharactersNeverReachTheTerminal) {
    test::TempDir dir;
    const fs::path target = deepTarget(dir.path());
    const fs::path memoryFile = dir.path() / "m.db";
    const std::string memory = "--memory " + quote(memoryFile.string()) + " ";
    // The string holds ESC and BEL control characters that a terminal would act on if they were
    // printed raw.
    const std::string escape = "\x1B]0;owned\x07\x1B[2J";

    const fs::path tmx = dir.path() / "bad.tmx";
    test::writeFile(tmx,
                    "<tmx><header srclang=\"en\"/><body><tu><tuv xml:lang=\"en\"><seg>Title"
                    "</seg></tuv><tuv xml:lang=\"zh-CN\"><seg>标题" +
                        escape + "</seg></tuv></tu></body></tmx>");
    // Memory import refuses the TMX and names the character as U+001B rather than printing it.
    const auto refused = runCli(memory + "memory import " + quote(tmx.string()));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("含有控制字符 U+001B"), std::string::npos) << refused.err;
    // The refusal message must not contain the raw ESC byte itself.
    EXPECT_EQ(refused.err.find('\x1B'), std::string::npos);

    // Units an earlier version let in.
    {
        // Units are written straight through the memory library, so the later commands meet
        // control characters already stored. The block ends tm's lifetime before the CLI opens the
        // same file.
        auto tm = memory::TranslationMemory::open(memoryFile);
        ASSERT_TRUE(tm.has_value()) << tm.error().describe();
        ASSERT_TRUE(tm->add(std::vector<memory::MemoryUnit>{
                                {"Main Windows", "主窗口" + escape, "zh-CN", "A\x1B.exe", "x", 1},
                                {"Open", "打开", "zh-CN", "A.exe", "y", 2}})
                        .has_value());
    }
    // Search output shows the stored control characters, in both text and file name, as \x
    // escapes.
    const auto search = runCli(memory + "memory search \"Main Window\"");
    ASSERT_EQ(search.exitCode, 0) << search.err;
    EXPECT_NE(search.out.find("主窗口\\x1B]0;owned\\x07\\x1B[2J\tzh-CN\tA\\x1B.exe"),
              std::string::npos)
        << search.out;
    // The fuzzy match of Main Windows against the program's text passes the 80 threshold. The
    // suggestion line on stderr is escaped as well.
    const auto suggested =
        runCli(memory + "translate --memory --min-match 80 --no-memory " + quote(target.string()));
    ASSERT_EQ(suggested.exitCode, 0) << suggested.err;
    EXPECT_NE(suggested.err.find("Main Windows → 主窗口\\x1B]0;owned"), std::string::npos)
        << suggested.err;

    // Written all but the unit XML cannot hold, which is named.
    const fs::path out = dir.path() / "out.tmx";
    // The export writes the valid unit, names the unit that XML cannot hold, and exits with status
    // 1.
    const auto exported = runCli(memory + "memory export " + quote(out.string()));
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_NE(exported.err.find("未导出：Main Windows → 主窗口\\x1B"), std::string::npos)
        << exported.err;
    EXPECT_NE(exported.err.find("1 条译文"), std::string::npos) << exported.err;
    EXPECT_NE(test::readFile(out).find("<seg>打开</seg>"), std::string::npos);

    const fs::path terms = dir.path() / "terms.tsv";
    test::writeFile(terms, "Open\t打开\nSave\t保存" + escape + "\n");
    const auto glossaryRefused =
        runCli("glossary " + quote(target.string()) + " import " + quote(terms.string()));
    EXPECT_EQ(glossaryRefused.exitCode, 1);
    EXPECT_NE(glossaryRefused.err.find("第 2 行"), std::string::npos) << glossaryRefused.err;
    // A glossary kept by an earlier version is listed escaped.
    const fs::path kept = ProjectPaths(target).glossaryFile();
    fs::create_directories(kept.parent_path());
    test::writeFile(kept, "Save\t保存" + escape + "\n");
    const auto listed = runCli("glossary " + quote(target.string()) + " list");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // The listed row shows escapes in place of the control bytes and ends with a tab before the
    // newline.
    EXPECT_EQ(listed.out, "Save\t保存\\x1B]0;owned\\x07\\x1B[2J\t\n");

    // A final sweep checks that no captured stream from any of these runs contains a raw ESC byte.
    for (const auto* run : {&refused, &search, &suggested, &exported, &glossaryRefused, &listed}) {
        EXPECT_EQ(run->out.find('\x1B'), std::string::npos);
        EXPECT_EQ(run->err.find('\x1B'), std::string::npos);
    }
}

}  // namespace
}  // namespace varnelle
