#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "core/temp_dir.hpp"
#include "target_builder.hpp"

namespace fs = std::filesystem;
using varnelle::test::readFile;
using varnelle::test::TempDir;
using varnelle::test::writeFile;

namespace {

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string cli() {
    return quoted(VARNELLE_CLI);
}

// Runs a shell command line; its exit status.
int shell(const std::string& line) {
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path makeSample(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path target = folder / "Demo.exe";
    varnelle::test::writeBytes(target, varnelle::fixture::buildSampleProgram());
    return target;
}

std::string translationOf(const nlohmann::json& rows, std::string_view original) {
    for (const auto& row : rows) {
        if (row["Original"] == original) return row["Translation"];
    }
    return "(no row)";
}

nlohmann::json scanJson(const TempDir& dir, const fs::path& target) {
    const fs::path out = dir.path() / "scan.json";
    EXPECT_EQ(shell(cli() + " scan " + quoted(target) + " --json >" + quoted(out) + " 2>/dev/null"), 0);
    return nlohmann::json::parse(readFile(out));
}

}  // namespace

// An import and a dictionary translation started together on one project: each waits for
// the other's turn, and both translations are in the project afterwards.
TEST(ProjectCli, TwoCommandsStartedTogetherBothKeepTheirWork) {
    TempDir dir;
    const fs::path target = makeSample(dir.path() / "work");
    const fs::path po = dir.path() / "demo.po";
    ASSERT_EQ(shell(cli() + " export " + quoted(target) + " --format po -o " + quoted(po) +
                    " >/dev/null 2>&1"),
              0);
    std::string text = readFile(po);
    const std::string entry = "msgid \"Welcome to Demo\"\nmsgstr \"\"";
    const auto at = text.find(entry);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, entry.size(), "msgid \"Welcome to Demo\"\nmsgstr \"欢迎\"");
    writeFile(po, text);
    const fs::path dict = dir.path() / "ok.QXD";
    writeFile(dict, "ok=\xC8\xB7\xB6\xA8\r\n");  // 确定

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(target.parent_path() / "VB_Project");
        const fs::path codes = dir.path() / "codes";
        const std::string import = cli() + " import " + quoted(target) + " " + quoted(po);
        const std::string translate = cli() + " translate " + quoted(target) + " --dict " + quoted(dict);
        const fs::path errors = dir.path() / "errors";
        ASSERT_EQ(shell("(" + import + " >/dev/null 2>>" + quoted(errors) + "; echo import $? >>" +
                        quoted(codes) + ") & (" + translate + " >/dev/null 2>>" + quoted(errors) +
                        "; echo translate $? >>" + quoted(codes) + ") & wait"),
                  0);
        const std::string exits = readFile(codes) + readFile(errors);
        fs::remove(codes);
        fs::remove(errors);
        EXPECT_NE(exits.find("import 0"), std::string::npos) << exits;
        EXPECT_NE(exits.find("translate 0"), std::string::npos) << exits;
        const auto tables = scanJson(dir, target);
        EXPECT_EQ(translationOf(tables["ascii"], "Welcome to Demo"), "欢迎");
        EXPECT_EQ(translationOf(tables["ascii"], "OK"), "确定");
    }
}

TEST(ProjectCli, AFolderReachedThroughALinkOpensButASavedProjectThatIsALinkIsRefused) {
    TempDir dir;
    const fs::path target = makeSample(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    const fs::path linked = dir.path() / "link" / "Demo.exe";
    EXPECT_EQ(shell(cli() + " scan " + quoted(linked) + " >/dev/null 2>&1"), 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "real" / "VB_Project" / "Demo.exe.vnproj"));

    // A second program whose saved project is a link to the first one's.
    const fs::path other = makeSample(dir.path() / "other");
    fs::create_directories(other.parent_path() / "VB_Project");
    fs::create_symlink(dir.path() / "real" / "VB_Project" / "Demo.exe.vnproj",
                       other.parent_path() / "VB_Project" / "Demo.exe.vnproj");
    const fs::path err = dir.path() / "err.txt";
    EXPECT_EQ(shell(cli() + " scan " + quoted(other) + " >/dev/null 2>" + quoted(err)), 1);
    EXPECT_NE(readFile(err).find("符号链接"), std::string::npos) << readFile(err);
    EXPECT_FALSE(fs::exists(other.parent_path() / "VB_Project" / "Demo.exe"));  // no working copy
}
