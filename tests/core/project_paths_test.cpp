/*
 * Checks where a project keeps its files and how files are read and written. ProjectPaths derives
 * every project file name from the target's path, and prepareWorkingCopy creates the folder and
 * working copy and notices a changed target. The atomic write and copy helpers replace whole
 * files, and projectFileAt recognises project files under other spellings. readInputFile refuses
 * inputs that are not regular files or are too large. Tests that touch the disk work inside a
 * test::TempDir.
 */
#include "project/project_paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "io/file_ops.hpp"
#include "program/program.hpp"
#include "project/working_copy.hpp"
#include "temp_dir.hpp"

using namespace varnelle;
namespace fs = std::filesystem;

TEST(ProjectPaths, DerivedNames) {
    struct Case {
        const char* target;
        const char* folder;
        const char* working;
        const char* patched;
        const char* asciiDict;
        const char* unicodeDict;
    };
    // The folder VB_Project sits beside the target and ends in a separator, and the working copy
    // keeps the target's name. The patched copy appends "_ADD" plus the last extension only:
    // "my.app.exe" gives "my.app.exe_ADD.exe", and "Setup" gives "Setup_ADD". The dictionaries
    // append "_A.QXD" and "_D.QXD" to the whole name.
    const Case cases[] = {
        {"/work/Setup.exe", "/work/VB_Project/", "/work/VB_Project/Setup.exe", "/work/VB_Project/Setup.exe_ADD.exe",
         "/work/VB_Project/Setup.exe_A.QXD", "/work/VB_Project/Setup.exe_D.QXD"},
        {"/Setup.exe", "/VB_Project/", "/VB_Project/Setup.exe", "/VB_Project/Setup.exe_ADD.exe",
         "/VB_Project/Setup.exe_A.QXD", "/VB_Project/Setup.exe_D.QXD"},
        {"/work/my.app.exe", "/work/VB_Project/", "/work/VB_Project/my.app.exe", "/work/VB_Project/my.app.exe_ADD.exe",
         "/work/VB_Project/my.app.exe_A.QXD", "/work/VB_Project/my.app.exe_D.QXD"},
        {"/work/Setup", "/work/VB_Project/", "/work/VB_Project/Setup", "/work/VB_Project/Setup_ADD",
         "/work/VB_Project/Setup_A.QXD", "/work/VB_Project/Setup_D.QXD"},
    };
    for (const auto& c : cases) {
        const ProjectPaths p(c.target);
        EXPECT_EQ(p.projectFolder().generic_string(), c.folder) << c.target;
        EXPECT_EQ(p.workingCopy().generic_string(), c.working) << c.target;
        EXPECT_EQ(p.patchedCopy().generic_string(), c.patched) << c.target;
        EXPECT_EQ(p.asciiDictionary().generic_string(), c.asciiDict) << c.target;
        EXPECT_EQ(p.unicodeDictionary().generic_string(), c.unicodeDict) << c.target;
        // The backup is the working copy's full name plus ".VBT"; the legacy backup is always
        // Temp.VBT in the folder.
        EXPECT_EQ(p.backupCopy(), fs::path(c.working + std::string(".VBT"))) << c.target;
        EXPECT_EQ(p.legacyBackupCopy(), fs::path(c.folder) / "Temp.VBT") << c.target;
    }
    // The basic dictionary lives directly in the given install folder, not in a project folder.
    EXPECT_EQ(basicDictionaryPath("/opt/varnelle", targetLanguage(kDefaultTargetLanguage)).generic_string(), "/opt/varnelle/QX_Basic.QXD");
}

TEST(ProjectPaths, OpenStepCreatesTheFolderCopiesOnlyOnceAndNoticesANewBuild) {
    test::TempDir dir;
    const fs::path target = dir.path() / "deep" / "er" / "Setup.exe";
    fs::create_directories(target.parent_path());
    test::writeFile(target, "original");
    const ProjectPaths paths(target);

    auto first = prepareWorkingCopy(paths, readProgram(target).value());
    ASSERT_TRUE(first.has_value()) << first.error().describe();
    EXPECT_TRUE(first->folderCreated);
    EXPECT_TRUE(first->workingCopyCreated);
    EXPECT_EQ(test::readFile(paths.workingCopy()), "original");

    // Earlier patches in the working copy survive opening the same target again.
    test::writeFile(paths.workingCopy(), "patched!");
    auto second = prepareWorkingCopy(paths, readProgram(target).value());
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->folderCreated);
    EXPECT_FALSE(second->workingCopyCreated);
    // The working copy changed but the target did not, so the copy is not stale: staleness follows
    // the target, and earlier patches are not taken for a new build.
    EXPECT_FALSE(second->staleWorkingCopy);
    EXPECT_EQ(test::readFile(paths.workingCopy()), "patched!");
    EXPECT_EQ(test::readFile(target), "original");

    // A new build of the target: the working copy is reported, and renewed only when asked,
    // with the old one kept beside it.
    test::writeFile(target, "version 2");
    // Without renewStale the stale copy is only reported, and its patches stay in place.
    auto stale = prepareWorkingCopy(paths, readProgram(target).value());
    ASSERT_TRUE(stale.has_value());
    ASSERT_TRUE(stale->staleWorkingCopy);
    EXPECT_EQ(test::readFile(paths.workingCopy()), "patched!");
    // With renewStale the old copy is kept at the path in retiredWorkingCopy while the new build
    // takes its place.
    auto renewed = prepareWorkingCopy(paths, readProgram(target).value(), {.renewStale = true});
    ASSERT_TRUE(renewed.has_value());
    EXPECT_FALSE(renewed->staleWorkingCopy);
    ASSERT_TRUE(renewed->retiredWorkingCopy);
    EXPECT_EQ(test::readFile(*renewed->retiredWorkingCopy), "patched!");
    EXPECT_EQ(test::readFile(paths.workingCopy()), "version 2");

    EXPECT_FALSE(readProgram("").has_value());
    EXPECT_FALSE(readProgram(dir.path() / "gone.exe").has_value());
}

TEST(FileOps, AtomicWritesReplaceWholeFilesAndLeaveNoTemporaries) {
    test::TempDir dir;
    const fs::path file = dir.path() / "dict.QXD";
    test::writeFile(file, "old content");
    const std::string text = "new";
    ASSERT_TRUE(writeFileAtomic(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    EXPECT_EQ(test::readFile(file), "new");
    ASSERT_TRUE(copyFileAtomic(file, dir.path() / "copy"));
    EXPECT_EQ(test::readFile(dir.path() / "copy"), "new");

    // A destination that cannot be written keeps the old file and reports why.
    EXPECT_FALSE(writeFileAtomic(dir.path() / "missing" / "x", {}).has_value());
    EXPECT_FALSE(copyFileAtomic(dir.path() / "nope", file).has_value());
    EXPECT_EQ(test::readFile(file), "new");
    // Only dict.QXD and copy may remain: a count of two shows that neither the successful nor the
    // failed writes left a temporary file.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2);

    auto image = readFileImage(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), 3u);
    EXPECT_EQ(readFileImage(dir.path() / "nope").error().code, Error::Code::NotFound);
    // The second argument is a size limit: the file's three bytes exceed 2, so the read is refused
    // as TooLarge.
    EXPECT_EQ(readFileImage(file, 2).error().code, Error::Code::TooLarge);
}

// Export must never write over the program or a project file, whatever name reaches it.
TEST(ProjectPaths, ProjectFileAtKnowsEveryProjectFileByAnyName) {
    test::TempDir dir;
    const fs::path target = dir.path() / "Demo.exe";
    const ProjectPaths paths(target);
    fs::create_directories(paths.projectFolder());
    test::writeFile(target, "MZ");
    test::writeFile(paths.sessionFile(), "db");
    test::writeFile(paths.workingCopy(), "MZ");
    fs::create_directory(dir.path() / "sub");
    // noLink converts to true when the folder link could not be made and carries the reason; the
    // cases through the link depend on it.
    const auto noLink = test::makeSymlink(paths.projectFolder(), dir.path() / "linked", true);
    fs::create_hard_link(paths.sessionFile(), dir.path() / "hard.vnproj");
    test::writeFile(paths.projectFolder() / "Demo.exe.20240101-120000.old", "MZ");

    struct Case {
        fs::path candidate;
        std::optional<fs::path> clash;
    };
    const fs::path folder = paths.workingCopy().parent_path();
    // Each case pairs a candidate with the project file it must be recognised as, or nullopt.
    // Timestamped .old and .damaged copies count only under this target's name, as the Other.exe
    // cases show.
    std::vector<Case> cases = {
        {target, target},
        {dir.path() / "sub" / ".." / "Demo.exe", target},
        {paths.workingCopy(), paths.workingCopy()},
        {dir.path() / "hard.vnproj", paths.sessionFile()},
        // Files that do not exist yet are known by their normalised path.
        {folder / "Demo.exe.VBT", paths.backupCopy()},
        {folder / "Demo.exe_ADD.exe", paths.patchedCopy()},
        {folder / "Demo.exe.origin", paths.workingCopyRecord()},
        {folder / "Demo.exe_A.QXD", paths.asciiDictionary()},
        {folder / "Demo.exe.vnproj-wal", fs::path(paths.sessionFile().string() + "-wal")},
        {folder / "Temp.VBT", paths.legacyBackupCopy()},
        {folder / "Demo.exe.20240101-120000.old", folder / "Demo.exe.20240101-120000.old"},
        {folder / "Demo.exe.vnproj.20240101-120000.old",
         folder / "Demo.exe.vnproj.20240101-120000.old"},
        {folder / "Demo.exe.vnproj.20240101-120000.damaged",
         folder / "Demo.exe.vnproj.20240101-120000.damaged"},
        // Not project files.
        {dir.path() / "demo.po", std::nullopt},
        {folder / "demo.xlf", std::nullopt},
        {folder / "Other.exe.vnproj", std::nullopt},
        {folder / "Other.exe.20240101-120000.old", std::nullopt},
    };
    if (!noLink) {
        cases.push_back({dir.path() / "linked" / "Demo.exe.vnproj", paths.sessionFile()});
        cases.push_back({dir.path() / "linked" / "Demo.exe.lock", paths.lockFile()});
    }
    for (const auto& c : cases) {
        const auto clash = projectFileAt(paths, c.candidate);
        EXPECT_EQ(clash.has_value(), c.clash.has_value()) << c.candidate;
        if (clash && c.clash) {
            // Both sides pass through weakly_canonical, since the returned path may be spelled
            // differently from the expected one.
            EXPECT_EQ(fs::weakly_canonical(*clash), fs::weakly_canonical(*c.clash)) << c.candidate;
        }
    }
    // The skip comes after every other case has run, so only the linked-folder cases go unchecked.
    if (noLink)
        GTEST_SKIP() << "the names through a linked folder: " << test::kNoSymlinks
                     << noLink.message();
}

// A folder, a device, a pipe or an oversized file handed in as a translator's file, an
// edits file or a dictionary is refused with its reason, never read until memory runs out.
TEST(FileOps, InputFilesThatAreNoFilesOrTooLargeAreRefused) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    const fs::path big = dir.path() / "big.po";
    test::writeFile(big, "msgid \"a\"\nmsgstr \"b\"\n");
    fs::resize_file(big, kMaxInputFileSize + 1);  // sparse: costs no disk

    struct Case {
        fs::path file;
        Error::Code code;
        const char* reasonPart;
    };
    // An empty fragment matches any text, since find of an empty string returns 0, so the missing
    // file is checked by its code only.
    std::vector<Case> cases = {
        {folder, Error::Code::Io, "文件夹"},
        {big, Error::Code::TooLarge, "上限为 256 MiB"},
        {dir.path() / "missing", Error::Code::NotFound, ""},
    };
#ifndef _WIN32  // devices and named pipes of this kind exist on POSIX systems only
    // A FIFO opened for reading blocks until a writer appears and /dev/zero never ends, so these
    // cases pass only if the file type is checked before anything is read.
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"/dev/zero", Error::Code::Io, "不是普通文件"});
    cases.push_back({fifo, Error::Code::Io, "不是普通文件"});
#endif
    for (const auto& c : cases) {
        const auto read = readInputFile(c.file);
        ASSERT_FALSE(read.has_value()) << c.file;
        EXPECT_EQ(read.error().code, c.code) << c.file;
        EXPECT_NE(read.error().text.find(c.reasonPart), std::string::npos) << read.error().text;
    }
}
