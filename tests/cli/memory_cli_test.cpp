/*
 * Tests the translation memory through the tool: importing and exporting TMX, fuzzy and
 * concordance search, filling a program's rows with translate --memory, and what is recorded,
 * refused or reported when a memory file cannot be used. Most tests name their memory file with
 * --memory inside a temporary folder, so each memory starts empty and apart from the others. kTmx
 * is the shared input of two English to zh-CN units. changeTimeOf reads a unit's change time back
 * out of an export, which lets a test compare when units were last written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cli/cli_support.hpp"
#include "core/deep_fixture.hpp"
#include "core/temp_dir.hpp"
#include "target_builder.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using test::quote;
using test::runCli;

// Two units. The ampersand is escaped as XML requires, so the memory holds &Files and 文件(&F).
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

    // Both units are new to the empty memory, hence 2 added.
    const auto imported = runCli(memory + "memory import " + quote(tmx.string()));
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_NE(imported.out.find("新增 2 条"), std::string::npos) << imported.out;

    // Fuzzy: best first with its similarity; the option also after "memory".
    const auto search = runCli("memory " + memory + "search \"main window...\"");
    ASSERT_EQ(search.exitCode, 0) << search.err;
    EXPECT_EQ(search.out.rfind("98%\tMain Window\t主窗口\tzh-CN", 0), 0u) << search.out;
    // Concordance searches inside stored texts: 窗 occurs in 主窗口.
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
        // &File is only close to the stored &Files, so this row stays untranslated.
        if (row["Original"] == "&File") {
            EXPECT_EQ(row["Status"], "未翻译");
        }
    }
    EXPECT_TRUE(filled);

    const fs::path out = dir.path() / "out.tmx";
    const auto exported = runCli(memory + "memory export " + quote(out.string()));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The export escapes the ampersand again in its segments.
    EXPECT_NE(test::readFile(out).find("<seg>文件(&amp;F)</seg>"), std::string::npos);
}

TEST(MemoryCli, RefusesAMemoryThatIsNone) {
    test::TempDir dir;
    const fs::path bad = dir.path() / "bad.db";
    // 2048 bytes of one letter do not form a memory database, so opening the file fails with the
    // corrupt-memory message.
    test::writeFile(bad, std::string(2048, 'z'));
    const auto r = runCli("--memory " + quote(bad.string()) + " memory search x");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("记忆库文件已损坏"), std::string::npos) << r.err;
    EXPECT_NE(runCli("memory search x --min-match 0").exitCode, 0);
}

// The time the memory's export gives the unit with this target ("changedate").
std::string changeTimeOf(const std::string& memory, const fs::path& dir,
                         const std::string& target) {
    const fs::path out = dir / "times.tmx";
    const auto exported = runCli(memory + "memory export " + quote(out.string()));
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    const std::string tmx = test::readFile(out);
    // Finds the target text, then searches back to the nearest changedate attribute before it,
    // which is taken as that unit's own.
    const auto at = tmx.find("<seg>" + target + "</seg>");
    // Returns empty when the text is not in the memory; the first caller asserts that it is not
    // empty.
    if (at == std::string::npos) return {};
    const auto date = tmx.rfind("changedate=\"", at);
    // 12 is the length of changedate=" and the 16 characters after it are the TMX timestamp. The
    // timestamp is fixed-width, so comparing timestamps as strings orders them by time.
    return tmx.substr(date + 12, 16);
}

// A run records the translations it accepted or changed, not again every accepted row with
// the present time: an unchanged old translation would come to outrank a newer one.
TEST(MemoryCli, RecordsOnlyTheTranslationsARunChanged) {
    test::TempDir dir;
    const fs::path target = dir.path() / "Demo.exe";
    test::writeBytes(target, fixture::buildSampleProgram());
    const std::string memory = "--memory " + quote((dir.path() / "m.db").string()) + " ";
    const fs::path po = dir.path() / "demo.po";
    ASSERT_EQ(runCli("export " + quote(target.string()) + " --format po -o " + quote(po.string()))
                  .exitCode,
              0);
    // Puts text between the quotes of the msgstr that follows the given msgid, then saves the
    // file. The replaced span ends at the next quote, so a msgstr that is already filled is
    // replaced too.
    const auto translate = [&](const std::string& source, const std::string& text) {
        std::string content = test::readFile(po);
        const std::string entry = "msgid \"" + source + "\"\nmsgstr \"";
        const auto at = content.find(entry);
        ASSERT_NE(at, std::string::npos) << source;
        const auto end = content.find('"', at + entry.size());
        content.replace(at + entry.size(), end - at - entry.size(), text);
        test::writeFile(po, content);
    };
    translate("&File", "文件");
    const auto first =
        runCli(memory + "import " + quote(target.string()) + " " + quote(po.string()));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.err.find("记忆库：新增 1 条"), std::string::npos) << first.err;
    const std::string recorded = changeTimeOf(memory, dir.path(), "文件");
    ASSERT_FALSE(recorded.empty());

    // A second later: the same file again, and a translate run, change nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto again =
        runCli(memory + "import " + quote(target.string()) + " " + quote(po.string()));
    // Nothing changed, so neither run prints a memory line, and 文件 keeps the time first recorded.
    EXPECT_EQ(again.err.find("记忆库："), std::string::npos) << again.err;
    const auto filled = runCli(memory + "translate --memory " + quote(target.string()));
    ASSERT_EQ(filled.exitCode, 0) << filled.err;
    EXPECT_EQ(filled.err.find("记忆库："), std::string::npos) << filled.err;
    EXPECT_EQ(changeTimeOf(memory, dir.path(), "文件"), recorded);

    // A row changed is recorded, with the time of its change.
    translate("E&xit", "退出");
    const auto changed =
        runCli(memory + "import " + quote(target.string()) + " " + quote(po.string()));
    ASSERT_EQ(changed.exitCode, 0) << changed.err;
    // Only the newly translated E&xit is recorded: one added, none updated, with a later time than
    // 文件, whose time stays as it was.
    EXPECT_NE(changed.err.find("记忆库：新增 1 条，更新 0 条"), std::string::npos) << changed.err;
    EXPECT_GT(changeTimeOf(memory, dir.path(), "退出"), recorded);
    EXPECT_EQ(changeTimeOf(memory, dir.path(), "文件"), recorded);
}

// A file that gives the memory no unit is no success: exit 1, saying why.
TEST(MemoryCli, ImportThatYieldsNothingFails) {
    test::TempDir dir;
    const std::string memory = "--memory " + quote((dir.path() / "m.db").string()) + " ";
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4"><header srclang="en" datatype="plaintext" segtype="sentence" adminlang="en"
 creationtool="x" creationtoolversion="1" o-tmf="x"/><body>)";
    // Each case pairs a body with the reason the import must give for yielding nothing. The bodies
    // hold no units at all, a unit with only a source segment, and a unit whose segments are all
    // passed over.
    const std::pair<std::string, std::string> cases[] = {
        {"", "没有翻译单元"},
        {R"(<tu><tuv xml:lang="en"><seg>Only source</seg></tuv></tu>)", "都没有译文"},
        {R"(<tu><tuv xml:lang="en"><seg>OK</seg></tuv><tuv xml:lang="de"><seg>OK</seg></tuv></tu>)",
         "都被略过"},
    };
    for (const auto& [body, reason] : cases) {
        const fs::path tmx = dir.path() / "t.tmx";
        test::writeFile(tmx, head + body + "</body></tmx>");
        const auto r = runCli(memory + "memory import " + quote(tmx.string()));
        EXPECT_EQ(r.exitCode, 1) << body;
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        // A failed import prints no import summary.
        EXPECT_EQ(r.out.find("导入记忆库"), std::string::npos) << r.out;
    }
}

#ifndef _WIN32
// A memory the user may not write still serves every lookup; what would write it says why
// it cannot. Run as another user when the tests run as root (root writes anything).
TEST(MemoryCli, ReadOnlyMemoryServesLookups) {
    std::string asUser;
    // As root every file is writable, so the runs go through setpriv under another user and group
    // id. Without setpriv the test is skipped.
    if (::geteuid() == 0) {
        if (test::runShell("command -v setpriv >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "root, and no setpriv to run as another user";
        asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    struct Case {
        const char* name;
        fs::perms file;
        fs::perms folder;
        const char* reason;
    };
    using P = fs::perms;
    const P read = P::owner_read | P::group_read | P::others_read;
    const P enter = read | P::owner_exec | P::group_exec | P::others_exec;
    const P all = P::all;
    // In the first case only the file loses its write bits. In the second, the folder keeps read
    // and enter rights but loses write, while the file stays writable.
    const Case cases[] = {
        {"file read-only", read, all, "记忆库文件是只读的"},
        {"folder read-only", read | P::owner_write | P::group_write | P::others_write, enter,
         "文件夹不可写"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // The temporary folder is opened to all so the other user can reach the memory and the TMX
        // file inside it.
        fs::permissions(dir.path(), all);
        const fs::path folder = dir.path() / "memory";
        const fs::path file = folder / "memory.db";
        const fs::path tmx = dir.path() / "units.tmx";
        test::writeFile(tmx, kTmx);
        const std::string memory = "--memory " + quote(file.string()) + " ";
        // The memory is made by the test's own user before permissions are narrowed. Its bytes are
        // kept to prove later that nothing was written.
        ASSERT_EQ(runCli(memory + "memory import " + quote(tmx.string())).exitCode, 0);
        const std::string bytes = test::readFile(file);
        fs::permissions(file, c.file);
        fs::permissions(tmx, all);
        fs::permissions(folder, c.folder);
        // Runs the tool through the shell with the asUser prefix, sending stdout and stderr to
        // files that are read back and then removed.
        const auto run = [&](const std::string& args) {
            const fs::path out = dir.path() / "out.txt";
            const fs::path err = dir.path() / "err.txt";
            test::CommandResult r;
            r.exitCode = test::runShell(asUser + test::cliCommand() + " " + memory + args + " >" +
                                        quote(out.string()) + " 2>" + quote(err.string()));
            r.out = test::readOutput(out);
            r.err = test::readOutput(err);
            fs::remove(out);
            fs::remove(err);
            return r;
        };
        const auto search = run("memory search \"main window\"");
        EXPECT_EQ(search.exitCode, 0) << search.err;
        EXPECT_NE(search.out.find("Main Window\t主窗口"), std::string::npos) << search.out;
        // Exporting only reads the memory and writes into the open temporary folder, so it
        // succeeds with both units.
        const auto exported = run("memory export " + quote((dir.path() / "out.tmx").string()));
        EXPECT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_NE(exported.out.find("2 条"), std::string::npos) << exported.out;
        // Import must write to the memory, so it fails with the case's reason instead of the raw
        // 'unable to open' text, and the file's bytes stay as they were.
        const auto imported = run("memory import " + quote(tmx.string()));
        EXPECT_EQ(imported.exitCode, 1);
        EXPECT_NE(imported.err.find(c.reason), std::string::npos) << imported.err;
        EXPECT_EQ(imported.err.find("unable to open"), std::string::npos) << imported.err;
        EXPECT_EQ(test::readFile(file), bytes);
        // Write access to the folder is restored, since removing its entries when the temporary
        // folder goes needs it.
        fs::permissions(folder, all);
    }
}
#endif

}  // namespace
}  // namespace varnelle
