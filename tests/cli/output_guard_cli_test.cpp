#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_support.hpp"
#include "core/deep_fixture.hpp"
#include "core/temp_dir.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using test::quote;
using test::quoted;
using test::runCli;

void setVariable(const char* name, const fs::path& value) {
#ifdef _WIN32
    ::_putenv_s(name, value.string().c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

// A program with its project, the user's memory and glossary, and the workbench's settings,
// all under one temporary folder.
struct UserFiles {
    test::TempDir dir;
    fs::path target = dir.path() / "Deep.exe";
    fs::path project = dir.path() / "VB_Project";
    fs::path data = dir.path() / "data" / "Varnelle";

    UserFiles() {
#ifdef _WIN32
        setVariable("APPDATA", dir.path() / "data");
#else
        setVariable("XDG_DATA_HOME", dir.path() / "data");
        setVariable("XDG_CONFIG_HOME", dir.path() / "config");
        fs::create_directories(dir.path() / "config");
        test::writeFile(dir.path() / "config" / "Varnelle.conf", "[General]\nskin=blue\n");
#endif
        test::writeBytes(target, fixture::buildFormProgram(test::deepProgram()).bytes);
        const fs::path terms = dir.path() / "terms.tsv";
        test::writeFile(terms, "Open\t打开\n");
        const fs::path tmx = dir.path() / "m.tmx";
        test::writeFile(tmx, R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4"><header srclang="en" datatype="plaintext" segtype="sentence" adminlang="en"
 creationtool="x" creationtoolversion="1" o-tmf="x"/><body>
<tu><tuv xml:lang="en"><seg>Open</seg></tuv><tuv xml:lang="zh-CN"><seg>打开</seg></tuv></tu>
</body></tmx>)");
        for (const std::string& args :
             {"scan " + quoted(target),
              "glossary " + quoted(target) + " import " + quoted(terms) + " --user",
              "memory import " + quoted(tmx)}) {
            const auto r = runCli(args);
            if (r.exitCode != 0) throw std::runtime_error(args + ": " + r.err);
        }
    }
    // Every file in the folder with its bytes.
    [[nodiscard]] std::map<fs::path, std::string> snapshot() const {
        std::map<fs::path, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
            if (e.is_regular_file()) files[e.path()] = test::readFile(e.path());
        }
        return files;
    }
};

// Every command that writes a file the user names refuses, before writing anything, the
// program, its project files, the memory with its side files, the user's glossary and the
// settings, by whatever name or link; a new file beside the project files is written.
TEST(OutputGuardCli, NoCommandWritesOverTheUsersOwnFiles) {
    UserFiles u;
    const fs::path hardLink = u.dir.path() / "hard.vnproj";
    fs::create_hard_link(u.project / "Deep.exe.vnproj", hardLink);
    std::vector<fs::path> guarded = {
        u.target,
        u.dir.path() / "." / "Deep.exe",
        u.project / "Deep.exe.vnproj",
        u.project / "Deep.exe.vnproj-wal",
        u.project / "Deep.exe.lock",
        hardLink,
        u.data / "memory.db",
        u.data / "memory.db-wal",
        u.data / "memory.db-shm",
        u.data / "glossary.tsv",
        u.data / "glossary_zh-TW.tsv",
    };
#ifndef _WIN32
    guarded.push_back(u.dir.path() / "config" / "Varnelle.conf");
#endif
    const fs::path memoryLink = u.dir.path() / "memory-link.db";
    std::error_code noLink;
    fs::create_symlink(u.data / "memory.db", memoryLink, noLink);
    if (!noLink) guarded.push_back(memoryLink);

    const std::string t = quoted(u.target);
    const std::vector<std::string> commands = {
        "report " + t + " -o ",
        "memory export ",
        "glossary " + t + " export --user ",
        "export " + t + " --format po -o ",
    };
    const auto before = u.snapshot();
    for (const std::string& command : commands) {
        for (const fs::path& file : guarded) {
            const std::string args = command + quoted(file);
            const auto r = runCli(args);
            EXPECT_EQ(r.exitCode, 1) << args << "\n" << r.out;
            EXPECT_NE(r.err.find("不能用于"), std::string::npos) << args << "\n" << r.err;
            EXPECT_NE(r.err.find("未写入任何文件"), std::string::npos) << args << "\n" << r.err;
        }
        EXPECT_EQ(u.snapshot(), before) << command;
    }
    // Not every file of the project folder is a project file.
    const fs::path beside = u.project / "Deep.exe.po";
    for (int again = 0; again < 2; ++again)
        EXPECT_EQ(runCli("export " + t + " --format po -o " + quoted(beside)).exitCode, 0);
    EXPECT_TRUE(fs::exists(beside));
    if (noLink) GTEST_SKIP() << "the memory named through a link: " << test::kNoSymlinks;
}

// A memory named with --memory is opened as a database: a program or a project file (its lock
// among them) would be changed, so it is refused before the command does anything.
TEST(OutputGuardCli, MemoryOptionRefusesTheProgramAndProjectFiles) {
    UserFiles u;
    const auto before = u.snapshot();
    for (const fs::path& file :
         {u.target, u.project / "Deep.exe.lock", u.project / "Deep.exe.vnproj",
          u.project / "Deep.exe", u.data / "glossary.tsv"}) {
        for (const std::string& command :
             {std::string("memory search Open"), "translate --project " + quoted(u.target)}) {
            const std::string args = "--memory " + quoted(file) + " " + command;
            const auto r = runCli(args);
            EXPECT_EQ(r.exitCode, 1) << args << "\n" << r.out;
            EXPECT_NE(r.err.find("不能用作记忆库"), std::string::npos) << args << "\n" << r.err;
        }
    }
    EXPECT_EQ(u.snapshot(), before);
    const fs::path own = u.dir.path() / "own.db";
    EXPECT_EQ(runCli("--memory " + quoted(own) + " memory search Open").exitCode, 0);
}

}  // namespace
}  // namespace varnelle
