/*
 * Runs the CLI on whole projects: two commands started at the same moment on one target, and a
 * target folder reached through a symbolic link. Helpers build the sample program, scan it to JSON
 * and look up a row's translation by its original text. The concurrency test repeats five times
 * from a removed project folder and then reads both commands' exit codes and stderr from files the
 * shell appends to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_support.hpp"
#include "core/temp_dir.hpp"
#include "target_builder.hpp"

namespace fs = std::filesystem;
using varnelle::test::cliCommand;
using varnelle::test::quoted;
using varnelle::test::readFile;
using varnelle::test::runCli;
using varnelle::test::runShell;
using varnelle::test::TempDir;
using varnelle::test::writeFile;

namespace {

fs::path makeSample(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path target = folder / "Demo.exe";
    varnelle::test::writeBytes(target, varnelle::fixture::buildSampleProgram());
    return target;
}

// Returns "(no row)" when nothing matches, so a failed comparison shows the lookup found nothing.
std::string translationOf(const nlohmann::json& rows, std::string_view original) {
    for (const auto& row : rows) {
        if (row["Original"] == original) return row["Translation"];
    }
    return "(no row)";
}

nlohmann::json scanJson(const fs::path& target) {
    // A failed scan is recorded without stopping the test, and its stdout is still parsed.
    const auto run = runCli("scan " + quoted(target) + " --json");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

}  // namespace

// An import and a dictionary translation started together on one project: each waits for
// the other's turn, and both translations are in the project afterwards.
TEST(ProjectCli, TwoCommandsStartedTogetherBothKeepTheirWork) {
    TempDir dir;
    const fs::path target = makeSample(dir.path() / "work");
    const fs::path po = dir.path() / "demo.po";
    ASSERT_EQ(runCli("export " + quoted(target) + " --format po -o " + quoted(po)).exitCode, 0);
    std::string text = readFile(po);
    const std::string entry = "msgid \"Welcome to Demo\"\nmsgstr \"\"";
    const auto at = text.find(entry);
    ASSERT_NE(at, std::string::npos);
    // Fills exactly one empty msgstr so the import brings in one translation.
    text.replace(at, entry.size(), "msgid \"Welcome to Demo\"\nmsgstr \"欢迎\"");
    writeFile(po, text);
    const fs::path dict = dir.path() / "ok.QXD";
    writeFile(dict, "ok=\xC8\xB7\xB6\xA8\r\n");  // 确定

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Each round starts with no saved project, so both commands race to create it.
        fs::remove_all(target.parent_path() / "VB_Project");
        const fs::path codes = dir.path() / "codes";
        const std::string import = cliCommand() + " import " + quoted(target) + " " + quoted(po);
        const std::string translate =
            cliCommand() + " translate " + quoted(target) + " --dict " + quoted(dict);
        const fs::path errors = dir.path() / "errors";
        // Both commands run in the background; each appends its exit code to codes and its stderr
        // to errors, and wait returns once both have ended.
        ASSERT_EQ(
            runShell("(" + import + " >/dev/null 2>>" + quoted(errors) + "; echo import $? >>" +
                     quoted(codes) + ") & (" + translate + " >/dev/null 2>>" + quoted(errors) +
                     "; echo translate $? >>" + quoted(codes) + ") & wait"),
            0);
        const std::string exits = readFile(codes) + readFile(errors);
        // The files are removed so the next round's lines do not mix with this round's.
        fs::remove(codes);
        fs::remove(errors);
        EXPECT_NE(exits.find("import 0"), std::string::npos) << exits;
        EXPECT_NE(exits.find("translate 0"), std::string::npos) << exits;
        const auto tables = scanJson(target);
        // Both translations present means neither command's save overwrote the other's.
        EXPECT_EQ(translationOf(tables["ascii"], "Welcome to Demo"), "欢迎");
        EXPECT_EQ(translationOf(tables["ascii"], "OK"), "确定");
    }
}

TEST(ProjectCli, AFolderReachedThroughALinkOpensButASavedProjectThatIsALinkIsRefused) {
    TempDir dir;
    const fs::path target = makeSample(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    const fs::path linked = dir.path() / "link" / "Demo.exe";
    // The scan follows the directory link and saves the project as a regular file in the real
    // folder.
    EXPECT_EQ(runCli("scan " + quoted(linked)).exitCode, 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "real" / "VB_Project" / "Demo.exe.vnproj"));

    // A second program whose saved project is a link to the first one's.
    const fs::path other = makeSample(dir.path() / "other");
    fs::create_directories(other.parent_path() / "VB_Project");
    fs::create_symlink(dir.path() / "real" / "VB_Project" / "Demo.exe.vnproj",
                       other.parent_path() / "VB_Project" / "Demo.exe.vnproj");
    // The link is refused with exit 1 before any working copy is made beside it.
    const auto refused = runCli("scan " + quoted(other));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("符号链接"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(other.parent_path() / "VB_Project" / "Demo.exe"));  // no working copy
}
