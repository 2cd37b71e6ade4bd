#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_support.hpp"
#include "core/deep_fixture.hpp"
#include "core/temp_dir.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using test::quote;
using test::runCli;

constexpr const char* kTmx = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4"><header srclang="en" datatype="plaintext" segtype="sentence" adminlang="en"
 creationtool="x" creationtoolversion="1" o-tmf="x"/><body>
<tu><tuv xml:lang="en"><seg>Main Window</seg></tuv><tuv xml:lang="zh-CN"><seg>主窗口</seg></tuv></tu>
<tu><tuv xml:lang="en"><seg>&amp;Files</seg></tuv><tuv xml:lang="zh-CN"><seg>文件(&amp;F)</seg></tuv></tu>
</body></tmx>)";

TEST(MemoryCli, ImportSearchTranslateAndExportWithTheNamedMemory) {
    test::TempDir dir;
    const fs::path target = dir.path() / "Deep.exe";
    test::writeBytes(target, fixture::buildFormProgram(test::deepProgram()).bytes);
    const fs::path tmx = dir.path() / "theirs.tmx";
    test::writeFile(tmx, kTmx);
    const std::string memory = "--memory " + quote((dir.path() / "m.db").string()) + " ";

    const auto imported = runCli(memory + "memory import " + quote(tmx.string()));
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_NE(imported.out.find("新增 2 条"), std::string::npos) << imported.out;

    // Fuzzy: best first with its similarity; the option also after "memory".
    const auto search = runCli("memory " + memory + "search \"main window...\"");
    ASSERT_EQ(search.exitCode, 0) << search.err;
    EXPECT_EQ(search.out.rfind("98%\tMain Window\t主窗口\tzh-CN", 0), 0u) << search.out;
    const auto concordance = runCli(memory + "memory search --concordance 窗");
    ASSERT_EQ(concordance.exitCode, 0) << concordance.err;
    EXPECT_EQ(concordance.out.rfind("Main Window\t主窗口", 0), 0u) << concordance.out;

    // The exact match fills its row from memory; the close one is only listed.
    const auto translated =
        runCli(memory + "translate --memory --min-match 80 --json " + quote(target.string()));
    ASSERT_EQ(translated.exitCode, 0) << translated.err;
    EXPECT_NE(translated.err.find("相似译文 "), std::string::npos) << translated.err;
    EXPECT_NE(translated.err.find("：&Files → 文件(&F)"), std::string::npos) << translated.err;
    const auto j = nlohmann::json::parse(translated.out);
    bool filled = false;
    for (const auto& row : j["ascii"]) {
        if (row["Original"] == "Main Window") {
            EXPECT_EQ(row["Translation"], "主窗口");
            EXPECT_EQ(row["Status"], "来自记忆库");
            filled = true;
        }
        if (row["Original"] == "&File") {
            EXPECT_EQ(row["Status"], "未翻译");
        }
    }
    EXPECT_TRUE(filled);

    const fs::path out = dir.path() / "out.tmx";
    const auto exported = runCli(memory + "memory export " + quote(out.string()));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(test::readFile(out).find("<seg>文件(&amp;F)</seg>"), std::string::npos);
}

TEST(MemoryCli, RefusesAMemoryThatIsNone) {
    test::TempDir dir;
    const fs::path bad = dir.path() / "bad.db";
    test::writeFile(bad, std::string(2048, 'z'));
    const auto r = runCli("--memory " + quote(bad.string()) + " memory search x");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("记忆库文件已损坏"), std::string::npos) << r.err;
    EXPECT_NE(runCli("memory search x --min-match 0").exitCode, 0);
}

}  // namespace
}  // namespace varnelle
