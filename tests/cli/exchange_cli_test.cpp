/*
 * Runs the command-line tool's exchange-file export and import (PO, TMX, XLIFF) against a freshly
 * built sample program, and checks stdout, stderr, exit codes and what the project keeps
 * afterwards. Each test writes its own copy of the program into a TempDir with makeSample.
 * Exported PO text is edited in memory with translatePo before it is written back. The saved state
 * is read through scan --json, using scanJson and findRow. The steps depend on order: an export
 * must succeed before its file can be translated and imported, and an import shows only in a later
 * scan. Refusal tests also compare file snapshots to prove that nothing was written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_support.hpp"
#include "core/temp_dir.hpp"
#include "target_builder.hpp"

namespace fs = std::filesystem;
using varnelle::test::CommandResult;
using varnelle::test::kNoSymlinks;
using varnelle::test::makeSymlink;
using varnelle::test::quoted;
using varnelle::test::readFile;
using varnelle::test::runCli;
using varnelle::test::TempDir;
using varnelle::test::writeFile;

namespace {

// The folder is created first so that a nested location such as dir/other works. Every call writes
// the same sample bytes, so two folders hold identical programs that are separate targets.
fs::path makeSample(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path target = folder / "Demo.exe";
    varnelle::test::writeBytes(target, varnelle::fixture::buildSampleProgram());
    return target;
}

// Sets the msgstr of the entry whose msgid is `source` (the sample's texts are unique).
void translatePo(std::string& po, const std::string& source, const std::string& target) {
    // This matches only the form of an untranslated entry: msgstr "" directly after the msgid. If
    // the text is missing, the ASSERT records a fatal failure and returns from this helper only,
    // and the calling test keeps running.
    const std::string entry = "msgid \"" + source + "\"\nmsgstr \"\"";
    const auto at = po.find(entry);
    ASSERT_NE(at, std::string::npos) << source;
    // Only the first match is replaced, which is enough because each sample text occurs once.
    po.replace(at, entry.size(), "msgid \"" + source + "\"\nmsgstr \"" + target + "\"");
}

// The returned pointer points into rows and is valid only while that json lives. It is null when
// no row's Original equals the text, so a direct dereference by the caller requires the row to be
// present.
const nlohmann::json* findRow(const nlohmann::json& rows, std::string_view original) {
    for (const auto& row : rows) {
        if (row["Original"] == original) return &row;
    }
    return nullptr;
}

// EXPECT is used rather than ASSERT because the function returns a value. After a failed scan,
// parse still runs on whatever stdout holds and throws if that is not JSON.
nlohmann::json scanJson(const fs::path& target) {
    const CommandResult run = runCli("scan " + quoted(target) + " --json");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

}  // namespace

TEST(ExchangeCli, PoExportedTranslatedAndImportedIsSavedInTheProject) {
    TempDir dir;
    const fs::path target = makeSample(dir.path());
    const std::string program = readFile(target);
    const fs::path po = dir.path() / "demo.po";
    CommandResult run = runCli("export " + quoted(target) + " --format po -o " + quoted(po));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("已导出"), std::string::npos) << run.out;

    std::string text = readFile(po);
    translatePo(text, "Welcome to Demo", "欢迎");  // frees 11 bytes of block 1
    translatePo(text, "&File", "文件(&F)");        // takes 3 of them
    translatePo(text, "E&xit", "退出😀");           // not GBK
    // This appends a unit whose context names ascii entry 1, which the project does not have, so
    // it is reported apart from the refused emoji row.
    text += "\nmsgctxt \"ascii:1\"\nmsgid \"Gone\"\nmsgstr \"走了\"\n";
    writeFile(po, text);

    // Expected counts are two taken (Welcome to Demo and &File), one refused (E&xit, shown on
    // stderr as ascii:778) and one unknown id. The block 1 line gives the 3 bytes that &File grew
    // by.
    run = runCli("import " + quoted(target) + " " + quoted(po));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("采用译文 2 条"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("拒绝 1 条"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("ascii:778：译文无法保存"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("项目中没有这一编号，未采用 1 条：ascii:1\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("块 1：加字 3，减字 0"), std::string::npos) << run.err;

    // Scan shows the translations saved in the project, because the program file itself is never
    // changed by import.
    const auto tables = scanJson(target);
    EXPECT_EQ((*findRow(tables["ascii"], "Welcome to Demo"))["Translation"], "欢迎");
    EXPECT_EQ((*findRow(tables["ascii"], "&File"))["Translation"], "文件(&F)");
    // Worked example: 文件 is 4 GBK bytes and (&F) is 4 more, which gives 8 against the 5 bytes of
    // &File, hence +3.
    EXPECT_EQ((*findRow(tables["ascii"], "&File"))["Flag"], "+3");
    // The refused emoji translation leaves the row with its original text.
    EXPECT_EQ((*findRow(tables["ascii"], "E&xit"))["Translation"], "E&xit");
    // The program is only read, and nothing is patched.
    EXPECT_EQ(readFile(target), program);
    EXPECT_FALSE(fs::exists(dir.path() / "VB_Project" / "Demo.exe_ADD.exe"));

    // The translations as a memory fill a fresh copy of the program elsewhere.
    const fs::path tmx = dir.path() / "demo.tmx";
    // The memory is exported and then imported into a second copy whose project starts with
    // nothing. The two translated ASCII rows are taken there.
    run = runCli("export " + quoted(target) + " --format tmx -o " + quoted(tmx));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const fs::path other = makeSample(dir.path() / "other");
    run = runCli("import " + quoted(other) + " " + quoted(tmx));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("ASCII 字串 2 条"), std::string::npos) << run.out;
    const auto filled = scanJson(other);
    EXPECT_EQ((*findRow(filled["ascii"], "&File"))["Translation"], "文件(&F)");
}

TEST(ExchangeCli, ArgumentsAndFilesThatCannotBeUsedAreRefused) {
    TempDir dir;
    const fs::path target = makeSample(dir.path());
    const fs::path out = dir.path() / "out.xlf";
    struct Case {
        std::string args;
        std::string errPart;
    };
    // A plain text file and a truncated XLIFF give the import parsers something to reject with a
    // line position.
    writeFile(dir.path() / "notes.txt", "Hello, world\n");
    writeFile(dir.path() / "broken.xlf", "<xliff version=\"1.2\"><file>");
    // Each case pairs arguments with a fragment of the expected stderr. The first six are export
    // argument errors, and the last three are files that are missing or cannot be parsed.
    const Case cases[] = {
        {"export " + quoted(target), "--dict is required"},
        {"export " + quoted(target) + " --format po", "-o"},
        {"export " + quoted(target) + " --format doc -o " + quoted(out), "--format"},
        {"export " + quoted(target) + " --format po --untranslated -o " + quoted(out),
         "--untranslated"},
        {"export " + quoted(target) + " --format po -o " + quoted(out) + " --tables fonts",
         "fonts"},
        {"export " + quoted(target) + " --format po -o " + quoted(out) + " --status done",
         "do-not-translate"},
        {"import " + quoted(target) + " " + quoted(dir.path() / "missing.po"), "no such file"},
        {"import " + quoted(target) + " " + quoted(dir.path() / "notes.txt"), "line 1, column 1"},
        {"import " + quoted(target) + " " + quoted(dir.path() / "broken.xlf"), "line 1"},
    };
    // Files that cannot be read or parsed end the command with status 1, like every other
    // refusal of ours; argument errors have the parser's own non-zero codes.
    for (const Case& c : cases) {
        const CommandResult run = runCli(c.args);
        EXPECT_NE(run.exitCode, 0) << c.args << "\n" << run.err;
        // Only import failures are held to status 1, because argument errors may use the parser's
        // other codes.
        if (c.args.starts_with("import")) {
            EXPECT_EQ(run.exitCode, 1) << c.args;
        }
        EXPECT_NE(run.err.find(c.errPart), std::string::npos) << c.args << "\n" << run.err;
    }
    // No refused export created the output file.
    EXPECT_FALSE(fs::exists(out));

    // One table only.
    const CommandResult run =
        runCli("export " + quoted(target) + " --format xliff20 --tables unicode -o " + quoted(out));
    // With --tables unicode, every id carries the unicode: prefix and none the ascii: prefix.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string xliff = readFile(out);
    EXPECT_NE(xliff.find("id=\"unicode:"), std::string::npos);
    EXPECT_EQ(xliff.find("id=\"ascii:"), std::string::npos);

    // Rows of the chosen statuses only: nothing here is under review yet.
    const CommandResult review = runCli(
        "export " + quoted(target) + " --format xliff20 --status review,memory -o " + quoted(out));
    ASSERT_EQ(review.exitCode, 0) << review.err;
    // The status filter review,memory matches no row in a fresh project. The export still succeeds
    // and reports zero strings.
    EXPECT_NE(review.out.find("已导出 0 条字串"), std::string::npos) << review.out;
}

// Export writes only where it cannot destroy the program or the saved work: every project
// file, by any name, is refused before anything is written.
TEST(ExchangeCli, ExportNeverWritesOverTheProgramOrAProjectFile) {
    TempDir dir;
    const fs::path target = makeSample(dir.path());
    const fs::path po = dir.path() / "demo.po";
    // This first export creates the project folder whose files the cases below aim at.
    ASSERT_EQ(runCli("export " + quoted(target) + " --format po -o " + quoted(po)).exitCode, 0);
    const fs::path project = dir.path() / "VB_Project";
    // noLink is set only when the linked folder could not be made. In that case the link case is
    // left out, and the test ends as skipped after all the other cases have run.
    const auto noLink = makeSymlink(project, dir.path() / "link", true);
    // A hard link gives the project file a second name outside the project folder, so the refusal
    // cannot depend on the path alone.
    fs::create_hard_link(project / "Demo.exe.vnproj", dir.path() / "hard.vnproj");
    // The snapshot captures every project file's bytes plus the program's, so any partial write by
    // a refused export shows up as a difference.
    const auto snapshot = [&] {
        std::map<fs::path, std::string> files;
        for (const auto& entry : fs::directory_iterator(project))
            files[entry.path()] = readFile(entry.path());
        files[target] = readFile(target);
        return files;
    };
    const auto before = snapshot();

    const std::string exportPo = "export " + quoted(target) + " --format po -o ";
    const std::string exportDict = "export " + quoted(target) + " --dict ";
    // The cases cover the program under other path spellings, each kind of project file as the -o
    // target or the --dict target, and one case where --dict names the program together with a
    // format output.
    std::vector<std::string> cases = {
        exportPo + quoted(target),
        exportPo + quoted(dir.path() / "." / "Demo.exe"),
        exportPo + quoted(project / "Demo.exe"),
        exportPo + quoted(project / "Demo.exe.vnproj"),
        exportPo + quoted(dir.path() / "hard.vnproj"),
        exportPo + quoted(project / "Demo.exe.origin"),
        exportPo + quoted(project / "Demo.exe.lock"),
        exportPo + quoted(project / "Demo.exe.VBT"),
        exportPo + quoted(project / "Demo.exe_ADD.exe"),
        exportPo + quoted(project / "Demo.exe_A.QXD"),
        exportPo + quoted(project / "Demo.exe.vnproj-journal"),
        exportDict + quoted(project / "Demo.exe.vnproj"),
        exportDict + quoted(project / "Demo.exe_D.QXD"),
        exportDict + quoted(target) + " --format xliff12 -o " + quoted(dir.path() / "x.xlf"),
    };
    if (!noLink) cases.push_back(exportPo + quoted(dir.path() / "link" / "Demo.exe.vnproj"));
    for (const std::string& args : cases) {
        const CommandResult run = runCli(args);
        EXPECT_EQ(run.exitCode, 1) << args << "\n" << run.err;
        EXPECT_NE(run.err.find("不能用于导出"), std::string::npos) << args << "\n" << run.err;
        EXPECT_EQ(snapshot(), before) << args;
    }
    // The xliff file named in the last case must not have been created either.
    EXPECT_FALSE(fs::exists(dir.path() / "x.xlf"));
    // Skipping after the loop keeps the results of every other case.
    if (noLink)
        GTEST_SKIP() << "a project file named through a linked folder: " << kNoSymlinks
                     << noLink.message();
}

// An import that takes nothing fails, and says why in a few lines however large the file.
TEST(ExchangeCli, ImportThatAppliesNothingFailsWithRefusalsGroupedByReason) {
    TempDir dir;
    const fs::path target = makeSample(dir.path());
    std::string po;
    // These are 2000 units with ids far beyond any sample entry, to show that the report stays
    // short however many units are refused.
    for (int i = 0; i < 2000; ++i) {
        po += "msgctxt \"ascii:" + std::to_string(900000 + i) +
              "\"\nmsgid \"Gone\"\nmsgstr \"走了\"\n\n";
    }
    const fs::path file = dir.path() / "unknown.po";
    writeFile(file, po);
    CommandResult run = runCli("import " + quoted(target) + " " + quoted(file));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Only the first three ids are listed before 等, the rest are counted.
    EXPECT_NE(run.err.find("项目中没有这一编号，未采用 2000 条：ascii:900000、ascii:900001、"
                           "ascii:900002 等"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("导入未采用任何译文"), std::string::npos) << run.err;
    // 2000 refusals must fit in fewer than 5 stderr lines.
    EXPECT_LT(std::count(run.err.begin(), run.err.end(), '\n'), 5) << run.err;

    // Every unit refused: one line for the reason, then a few of the units.
    const fs::path exported = dir.path() / "demo.po";
    ASSERT_EQ(runCli("export " + quoted(target) + " --format po -o " + quoted(exported)).exitCode,
              0);
    std::string text = readFile(exported);
    // Four units receive an emoji that cannot be stored, so every unit is refused and the import
    // applies nothing.
    for (const char* source : {"Welcome to Demo", "&File", "E&xit", "&Open..."})
        translatePo(text, source, "😀");
    writeFile(exported, text);
    run = runCli("import " + quoted(target) + " " + quoted(exported));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("拒绝 4 条：译文含有不能存入项目的字符\n"), std::string::npos)
        << run.err;
    // Three units are listed as in the unknown-id report, so the fourth is counted in this tail.
    EXPECT_NE(run.err.find("……另有 1 条"), std::string::npos) << run.err;
}

// Something that is no file, or far too large, given as a file to read ends the command with
// its reason and status 1, never with an abort or an exhausted memory.
TEST(ExchangeCli, InputsThatAreNoFilesOrTooLargeAreRefusedCleanly) {
    TempDir dir;
    const fs::path target = makeSample(dir.path());
    const fs::path folder = dir.path() / "somedir";
    fs::create_directory(folder);
    const fs::path big = dir.path() / "big.txt";
    writeFile(big, "a=b\r\n");
    // The file is grown to one byte past 256 MiB without writing the data, so the size limit must
    // refuse it rather than read it.
    fs::resize_file(big, (std::uintmax_t{256} << 20) + 1);  // sparse
    struct Input {
        fs::path file;
        const char* reason;
    };
    std::vector<Input> inputs = {{folder, "文件夹"}, {big, "上限为 256 MiB"}};
#ifndef _WIN32  // no such device on Windows
    // A device that never ends checks that non-regular files are refused before any reading
    // starts.
    inputs.push_back({"/dev/zero", "不是普通文件"});
#endif
    // Each of these three commands that read a named file meets every input.
    const std::string commands[] = {"import " + quoted(target) + " ",
                                    "patch " + quoted(target) + " --edits ",
                                    "translate " + quoted(target) + " --dict "};
    for (const std::string& command : commands) {
        for (const Input& input : inputs) {
            const std::string args = command + quoted(input.file);
            const CommandResult run = runCli(args);
            EXPECT_EQ(run.exitCode, 1) << args << "\n" << run.err;
            EXPECT_NE(run.err.find(input.reason), std::string::npos) << args << "\n" << run.err;
            // The --dict case must give the real reason, not a missing-dictionary message.
            EXPECT_EQ(run.err.find("找不到字典文件"), std::string::npos) << args << "\n" << run.err;
        }
    }
    // None of the refused patch runs produced a patched program.
    EXPECT_FALSE(fs::exists(dir.path() / "VB_Project" / "Demo.exe_ADD.exe"));
}
