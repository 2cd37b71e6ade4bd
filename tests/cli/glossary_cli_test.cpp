/*
 * Tests the glossary command and the commands that consult glossaries, running the tool as
 * separate processes against a generated program in a temporary folder. useDataFolder points the
 * user's data folder into that temporary folder, so the user's glossary lands under data/Varnelle
 * there. Two glossaries take part: the program's own, stored with the project and guarded by the
 * project lock, and the user's, shared by every process and guarded by a lock file beside it. The
 * tests check how the two combine, how imports wait on each lock, and which inputs and outputs are
 * refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "cli/cli_support.hpp"
#include "core/deep_fixture.hpp"
#include "core/temp_dir.hpp"
#include "formdata/deep_scan.hpp"
#include "platform/platform.hpp"
#include "project/project_lock.hpp"
#include "project/project_paths.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using test::quote;
using test::runCli;

// The user's data folder of the commands run by a test: inside its temporary folder.
void useDataFolder(const fs::path& folder) {
#ifdef _WIN32
    ::_putenv_s("APPDATA", folder.string().c_str());
#else
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
#endif
}

TEST(GlossaryCli, ImportsListsChecksAndReportsTerms) {
    test::TempDir dir;
    useDataFolder(dir.path() / "data");
    const fs::path target = dir.path() / "Deep.exe";
    const auto built = fixture::buildFormProgram(test::deepProgram());
    test::writeBytes(target, built.bytes);
    const auto rows = deepScan(built.bytes).value().ascii;
    // Finds a scanned ASCII row by its original text and returns its offset as the edits file
    // needs it. A text with no row throws, which fails the test instead of writing a bad row.
    const auto offsetOf = [&](std::string_view original) {
        for (const auto& r : rows)
            if (r.original == original) return std::to_string(r.offset);
        throw std::logic_error("no such row");
    };
    const fs::path edits = dir.path() / "edits.tsv";
    // Two rows are translated. 'Main Window' becomes 主视窗, which lacks the glossary's 窗口, and
    // 'First' becomes 第一, which matches the program's glossary.
    test::writeFile(edits, "table\tOffset\tTranslation\nascii\t" + offsetOf("Main Window") +
                               "\t主视窗\nascii\t" + offsetOf("First") + "\t第一\n");
    ASSERT_EQ(
        runCli("patch " + quote(target.string()) + " --edits " + quote(edits.string())).exitCode,
        0);

    const fs::path own = dir.path() / "terms.tsv";
    // The header row is not a term, so two lines are imported; the 'First' line has no note
    // column.
    test::writeFile(own, "term\ttranslation\tnote\nwindow\t窗口\t界面用语\nFirst\t第一\n");
    const auto imported =
        runCli("glossary " + quote(target.string()) + " import " + quote(own.string()));
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_NE(imported.out.find("已导入 2 行术语"), std::string::npos) << imported.out;
    // The user's glossary, under the project's: its "First" gives way to the program's.
    const fs::path user = dir.path() / "user.tsv";
    test::writeFile(user, "First\t头一个\nSecond\t第二\n");
    // --user sends the import to the user's glossary in the data folder rather than the program's.
    const auto userImport = runCli("glossary " + quote(target.string()) + " import " +
                                   quote(user.string()) + " --user");
    ASSERT_EQ(userImport.exitCode, 0) << userImport.err;
    EXPECT_TRUE(fs::exists(dir.path() / "data" / "Varnelle" / "glossary.tsv"));

    const auto listed = runCli("glossary " + quote(target.string()) + " list");
    // list without --user shows only the program's glossary, one line per term, and keeps an empty
    // note column as a trailing tab.
    EXPECT_EQ(listed.out, "window\t窗口\t界面用语\nFirst\t第一\t\n");

    // check finds 'window' inside 'Main Window' despite the case difference and flags the
    // translation that lacks 窗口. 'First' passes because the program's 第一 outranks the user's 头一个.
    const auto check = runCli("check " + quote(target.string()));
    EXPECT_NE(check.out.find("术语「window」按术语表应译为「窗口」"), std::string::npos)
        << check.out;
    EXPECT_EQ(check.out.find("术语「First」"), std::string::npos) << check.out;

    const fs::path extra = dir.path() / "extra.tsv";
    test::writeFile(extra, "Main\t主要\n");
    const fs::path report = dir.path() / "report.html";
    // --glossary adds a further glossary file to the report on top of the program's and the
    // user's.
    const auto r = runCli("report " + quote(target.string()) + " -o " + quote(report.string()) +
                          " --glossary " + quote(extra.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string html = test::readFile(report);
    EXPECT_NE(html.find("<h2>术语（2 处）</h2>"), std::string::npos) << html;
    // There are four distinct terms: window and First from the program, Second from the user
    // (whose First is shadowed), and Main from the extra file. The two translated rows, Main
    // Window and First, both contain terms.
    EXPECT_NE(html.find("术语表共 4 个术语；2 个已有译文的行含有术语"), std::string::npos);

    const fs::path tbx = dir.path() / "out.tbx";
    const auto exported =
        runCli("glossary " + quote(target.string()) + " export " + quote(tbx.string()));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // Without --user the export holds the program's glossary, so 窗口 appears as a TBX term.
    EXPECT_NE(test::readFile(tbx).find("<term>窗口</term>"), std::string::npos);

    // Refusals: a malformed file names its line, and the project's own files are no output.
    const fs::path bad = dir.path() / "bad.tsv";
    test::writeFile(bad, "Open\t打开\nClose\n");
    const auto refused =
        runCli("glossary " + quote(target.string()) + " import " + quote(bad.string()));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("bad.tsv, 第 2 行: 只有一栏"), std::string::npos) << refused.err;
    // The session file in the project folder is one of the project's own files, so export refuses
    // to write there.
    const fs::path session = dir.path() / "VB_Project" / "Deep.exe.vnproj";
    const auto clash =
        runCli("glossary " + quote(target.string()) + " export " + quote(session.string()));
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_NE(clash.err.find("不能用于导出"), std::string::npos) << clash.err;
}

// The program's glossary is a project file: an import waits for the workbench holding the
// project and, when it does not let go, leaves the glossary as it was.
TEST(GlossaryCli, ImportIntoTheProgramsGlossaryTakesTheProjectLock) {
    test::TempDir dir;
    useDataFolder(dir.path() / "data");
    const fs::path target = dir.path() / "Deep.exe";
    test::writeBytes(target, fixture::buildFormProgram(test::deepProgram()).bytes);
    const fs::path terms = dir.path() / "terms.tsv";
    test::writeFile(terms, "term\ttranslation\nwindow\t窗口\n");
    const std::string import =
        "glossary " + quote(target.string()) + " import " + quote(terms.string());
    const ProjectPaths paths(target);
    {
        fs::create_directories(paths.projectFolder());
        // The lock stays held for the whole block, as a workbench holding the project would hold
        // it. It is released when held leaves scope at the closing brace.
        auto held = ProjectLock::acquire(paths);
        ASSERT_TRUE(held.has_value());
        const auto refused = runCli(import);
        EXPECT_EQ(refused.exitCode, 1);
        // The import gives up with the busy message instead of writing, so the program's glossary
        // file is never created.
        EXPECT_NE(refused.err.find(kProjectBusy), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(paths.glossaryFile()));
        // The user's glossary is nobody's project file.
        EXPECT_EQ(runCli(import + " --user").exitCode, 0);
    }
    // Once the lock is released, the same import succeeds and creates the glossary file.
    const auto imported = runCli(import);
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_TRUE(fs::exists(paths.glossaryFile()));
}

// The user's glossary is shared by every process: an import waits while another holds it
// and then merges into what that one wrote, so two imports at once keep both their terms.
TEST(GlossaryCli, ImportsIntoTheUsersGlossaryTakeTurns) {
    test::TempDir dir;
    useDataFolder(dir.path() / "data");
    const fs::path target = dir.path() / "Deep.exe";
    test::writeBytes(target, fixture::buildFormProgram(test::deepProgram()).bytes);
    const fs::path stored = dir.path() / "data" / "Varnelle" / "glossary.tsv";
    // Writes a terms file with a header and count rows, name0 as 译0, name1 as 译1 and so on. Files
    // made under different names therefore share no term.
    const auto termsFile = [&](const std::string& name, int count) {
        std::string text = "term\ttranslation\n";
        for (int i = 0; i < count; ++i)
            text += name + std::to_string(i) + "\t" + "译" + std::to_string(i) + "\n";
        const fs::path file = dir.path() / (name + ".tsv");
        test::writeFile(file, text);
        return file;
    };
    const std::string import = "glossary " + quote(target.string()) + " import ";
    const std::string list = "glossary " + quote(target.string()) + " list --user";
    {
        // Another process holds the glossary: the import waits, and merges what it wrote.
        fs::create_directories(stored.parent_path());
        auto lockFile = stored;
        // The lock file sits beside the glossary, with .lock appended to its name. Taking it here
        // plays the part of another process holding the glossary.
        lockFile += ".lock";
        auto lock = platform::open(lockFile, platform::OpenMode::Lock);
        ASSERT_TRUE(lock);
        ASSERT_TRUE(platform::tryLock(*lock).value_or(false));
        auto waiting = std::async(std::launch::async, [&] {
            return runCli(import + quote(termsFile("mine", 1).string()) + " --user");
        });
        // The 700 ms give the import time to reach the lock. The glossary must still be absent
        // then, since the import is waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_FALSE(fs::exists(stored)) << "written while another held the glossary";
        // The glossary is written while the lock is held, as the other process would, and the lock
        // is then released so the waiting import can go on.
        test::writeFile(stored, "theirs\t他们的\n");
        ASSERT_TRUE(lock->close());
        const auto done = waiting.get();
        EXPECT_EQ(done.exitCode, 0) << done.err;
        // The import read the glossary only after it got the lock, so 'theirs' survives and
        // 'mine0' is added after it.
        EXPECT_EQ(runCli(list).out, "theirs\t他们的\t\nmine0\t译0\t\n");
    }
#ifndef _WIN32
    // Two large imports started together.
    fs::remove(stored);
    const fs::path a = termsFile("a", 20000), b = termsFile("b", 20000);
    const fs::path rcA = dir.path() / "a.rc", rcB = dir.path() / "b.rc";
    // Each import runs in a background subshell that discards its output and writes its exit
    // status into its own file. This is needed because wait returning 0 would not prove that both
    // imports succeeded.
    const auto run = [&](const fs::path& file, const fs::path& rc) {
        return "(" + test::cliCommand() + " " + import + quote(file.string()) +
               " --user >/dev/null 2>&1; echo $? >" + quote(rc.string()) + ")";
    };
    ASSERT_EQ(test::runShell(run(a, rcA) + " & " + run(b, rcB) + " & wait"), 0);
    EXPECT_EQ(test::readFile(rcA), "0\n");
    EXPECT_EQ(test::readFile(rcB), "0\n");
    const auto listed = runCli(list);
    // Each file brings 20000 distinct terms, one line apiece. The count is 40000 only if neither
    // import wrote over the other's terms.
    EXPECT_EQ(std::ranges::count(listed.out, '\n'), 40000) << listed.err;
#endif
}

// A user's glossary kept elsewhere through a symbolic link is updated there; the link stays.
TEST(GlossaryCli, UsersGlossaryKeptThroughALinkIsWrittenThroughIt) {
    test::TempDir dir;
    useDataFolder(dir.path() / "data");
    const fs::path target = dir.path() / "Deep.exe";
    test::writeBytes(target, fixture::buildFormProgram(test::deepProgram()).bytes);
    const fs::path shared = dir.path() / "shared" / "terms.tsv";
    fs::create_directories(shared.parent_path());
    test::writeFile(shared, "Open\t打开\n");
    const fs::path link = dir.path() / "data" / "Varnelle" / "glossary.tsv";
    fs::create_directories(link.parent_path());
    std::error_code noLink;
    // The relative target is resolved from data/Varnelle, so ../../shared/terms.tsv reaches the
    // shared file in the temporary folder.
    fs::create_symlink(fs::path("..") / ".." / "shared" / "terms.tsv", link, noLink);
    // Where the system will not make the link, the test is skipped rather than failed.
    if (noLink) GTEST_SKIP() << test::kNoSymlinks << noLink.message();
    const fs::path more = dir.path() / "more.tsv";
    test::writeFile(more, "Close\t关闭\n");
    const auto imported = runCli("glossary " + quote(target.string()) + " import " +
                                 quote(more.string()) + " --user");
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    // The shared file is rewritten in full with a header and an empty note column, keeping Open
    // and adding Close, while glossary.tsv stays a link.
    EXPECT_EQ(test::readFile(shared), "term\ttranslation\tnote\nOpen\t打开\t\nClose\t关闭\t\n");
}

}  // namespace
}  // namespace varnelle
