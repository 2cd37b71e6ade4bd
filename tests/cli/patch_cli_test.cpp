/*
 * Runs the patch, check and restore commands against a small generated program and compares the
 * files they leave with byte images the tests build by hand. Each test starts from the same
 * fixture: the target beside a fresh temp folder, and a VB_Project folder holding the working
 * copy, its backup and the patched copy. Edits go in through a tab-separated file whose header
 * names the columns each row fills. Some tests first run a command that saves the project and then
 * alter the saved state through the session store, so the next command sees rows it would have
 * refused from an edits file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../../tools/fixture/target_builder.hpp"
#include "cli/cli_support.hpp"
#include "core/temp_dir.hpp"
#include "project/backup_file.hpp"
#include "project/project_paths.hpp"
#include "session/session_store.hpp"
#include "text/code_page.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using fixture::TargetBuilder;
using test::quoted;

// Dereferences the conversion result, so a text the default code page cannot hold would end the
// test rather than yield an empty string.
std::string gbk(std::string_view utf8) {
    return *CodePage::defaultOne().fromUtf8(utf8);
}

// Overwrites in place, so the string keeps its size while at plus the length of s stays within it.
void put(std::string& bytes, std::size_t at, std::string_view s) {
    bytes.replace(at, s.size(), s);
}

// A small program: two blocks with plain, growing and donor strings, Unicode constants
// with and without a length value, fonts, and the header naming a language DLL.
struct Sample {
    std::string bytes;
    // Byte positions the builder returns for each piece; the Unicode constants' values are doubled
    // wherever the tests address their bytes.
    std::size_t sig, ok, open, cancel, exit, help, font1, font2, save, hello;
};

// The order of calls fixes the offsets: OK, Open and Cancel fall in block 1 and Exit and Help in
// block 2, since each blockMark closes the block before it.
Sample buildSample() {
    TargetBuilder b;
    Sample s{};
    s.sig = b.vbHeader("VB6CHS.DLL", "~");
    b.quiet(32);
    s.font1 = b.fontDescriptor({.charset = 0, .style = 0, .size = 82500});
    b.quiet(8);
    s.ok = b.controlRecord({.name = "Command1", .text = "OK"});
    b.quiet(12);
    s.open = b.controlRecord({.name = "Command2", .text = "Open"});
    b.quiet(12);
    s.cancel = b.controlRecord({.name = "Command3", .text = "Cancel"});
    b.quiet(16);
    b.blockMark();
    b.quiet(32);
    s.font2 = b.fontDescriptor({.charset = 0, .style = 2, .size = 97500, .name = "Tahoma"});
    b.quiet(8);
    s.exit = b.controlRecord({.name = "mnuExit", .text = "Exit"});
    b.quiet(12);
    s.help = b.controlRecord({.name = "mnuHelp", .text = "Help"});
    b.quiet(16);
    b.blockMark();
    b.quiet(64);
    s.save = b.unicodeConstant("Save file");
    b.quiet(6);
    s.hello = b.unicodeConstant("Hello world");
    b.quiet(64);
    const auto v = b.take();
    s.bytes.assign(v.begin(), v.end());
    return s;
}

// Writes each code unit low byte first, two bytes per char16_t.
std::string utf16le(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

class PatchCli : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so dir exists before the paths built on it.
    test::TempDir dir;
    Sample sample = buildSample();
    fs::path target = dir.path() / "Demo.exe";
    fs::path project = dir.path() / "VB_Project";
    fs::path working = project / "Demo.exe";
    fs::path backup = project / "Demo.exe.VBT";
    fs::path patched = project / "Demo.exe_ADD.exe";
    fs::path edits = dir.path() / "edits.tsv";

    // Only the target is written; the project folder and its files appear once a command runs.
    void SetUp() override { test::writeFile(target, sample.bytes); }
    std::string o(std::size_t v) const { return std::to_string(v); }
    // The working copy's bytes as the backup holds them, behind its head.
    std::string backupContent() const {
        auto b = readBackup(backup);
        // Returns the error text instead of failing, so an EXPECT_EQ against it prints why the
        // backup could not be read.
        if (!b) return "unreadable backup: " + b.error().describe();
        return {b->content.begin(), b->content.end()};
    }
    // Changes the saved project behind the commands' back, as an earlier version or another
    // tool may have left it.
    void changeSavedProject(const std::function<void(SessionState&)>& change) const {
        // Opens the same session file the commands use for this target.
        auto store = SessionStore::open(ProjectPaths(target).sessionFile());
        // A fatal assertion here leaves only this helper, not the calling test, so later checks in
        // the test still run.
        ASSERT_TRUE(store) << store.error().describe();
        auto state = store->load();
        // Both must hold: the load succeeded and a saved state exists.
        ASSERT_TRUE(state && *state);
        change(**state);
        ASSERT_TRUE(store->save(**state));
    }
};

TEST_F(PatchCli, RoadOfTheStringsRunTwiceThenRestore) {
    // The Fill value 32 writes spaces, Flag -2 lets Cancel give up 2 bytes, PrefixLength 8 sets
    // Save file's length value, and the font row sets style 06 and size 10.
    test::writeFile(edits,
                    "table\tOffset\tTranslation\tFill\tFlag\tPrefixLength\tNewStyle\tNewSize\n"
                    "ascii\t" +
                        o(sample.ok) +
                        "\t确定\n"
                        "ascii\t" +
                        o(sample.open) +
                        "\t打开\n"
                        "ascii\t" +
                        o(sample.cancel) +
                        "\t取消\t00\t-2\n"
                        "ascii\t" +
                        o(sample.exit) +
                        "\t退\t32\n"
                        "unicode\t" +
                        o(sample.save) +
                        "\t保存文件\t\t\t8\n"
                        "unicode\t" +
                        o(sample.hello) +
                        "\t你好\t32\n"
                        "font\t" +
                        o(sample.font2) + "\t\t\t\t\t斜体+下划线(06)\t10\n");
    // Every row is written in place except OK and Cancel, which differ in length and go to the
    // add-character pass of the patched copy.
    const auto first = test::runCli("patch " + quoted(target) + " --edits " + quoted(edits));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("替换完成！"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(patched.string()), std::string::npos);

    // What the in-place passes write into the working copy.
    std::string wc = sample.bytes;
    // "Open" and its translation are both 4 bytes, so the text is written after the 2-byte length
    // and nothing moves.
    put(wc, sample.open + 2, gbk("打开"));
    // "Exit" is 4 bytes and its translation 2, so the two spare bytes take the fill of 32, which
    // is a space.
    put(wc, sample.exit + 2, gbk("退") + "  ");
    // The length value comes from the row's PrefixLength of 8, the byte count of the translation.
    put(wc, 2 * sample.save - 4, std::string("\x08\x00", 2));
    // "Save file" is 9 units, 18 bytes; the translation takes 8 and zeros fill the other 10.
    put(wc, 2 * sample.save, utf16le(u"保存文件") + std::string(10, '\0'));
    // Hello World is a whole length-prefixed string: without a length value it gets its
    // translation's length and ends right after it, the fill behind the end.
    put(wc, 2 * sample.hello - 4, std::string("\x04\x00\x00\x00", 4));
    // 4 bytes of text, a 2-byte terminator, then 8 spaces as fill: 4 + 2 + 16 = 22, the 22 bytes
    // of "Hello world".
    put(wc, 2 * sample.hello, utf16le(u"你好") + std::string(2, '\0') + utf16le(u"        "));
    // Both fonts change, though only font2 has a row in the edits file.
    for (auto f : {sample.font1, sample.font2}) wc[f] = static_cast<char>(0x86);
    put(wc, sample.font1 + 5, "\x90\x5F\x01");
    wc[sample.font2 + 2] = 0x06;
    put(wc, sample.font2 + 5, "\xDC\x7C\x01");
    // Western dialog faces get 宋体 in their name field, the rest of it zeros.
    put(wc, sample.font1 + 10, gbk("宋体") + std::string(9, '\0'));
    put(wc, sample.font2 + 10, gbk("宋体") + std::string(2, '\0'));
    // The header takes the language DLL name with its terminating zero.
    put(wc, sample.sig + 6, std::string("VB6CHS.DLL\0", 11));
    put(wc, sample.sig + 0x14, std::string("*\0", 2));
    EXPECT_EQ(test::readFile(working), wc);
    // The backup from the first run holds the target's untouched bytes.
    EXPECT_EQ(backupContent(), sample.bytes);

    // The add-character pass: OK grows by 2, Cancel gives up 2, the stretch between moves.
    std::string want = wc.substr(0, sample.ok) + std::string("\x04\x00", 2) + gbk("确定") +
                       wc.substr(sample.ok + 4, sample.cancel - sample.ok - 4) +
                       std::string("\x04\x00", 2) + gbk("取消") + wc.substr(sample.cancel + 8);
    // The +2 and -2 cancel out, so the patched copy keeps the program's size.
    ASSERT_EQ(want.size(), wc.size());
    const std::string patchedOnce = test::readFile(patched);
    EXPECT_EQ(patchedOnce, want);

    // The second run starts from the working copy the first left behind.
    const auto second = test::runCli("patch " + quoted(target) + " --edits " + quoted(edits));
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Rows already written still give the same patched copy.
    EXPECT_EQ(test::readFile(patched), patchedOnce);
    // The backup now holds the working copy as the second run found it.
    EXPECT_EQ(backupContent(), wc);

    // Restore must bring back the backup whatever the working copy holds.
    test::writeFile(working, "changed since");
    const auto restored = test::runCli("restore " + quoted(target));
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_NE(restored.out.find("还原成功!"), std::string::npos);
    EXPECT_EQ(test::readFile(working), wc);
}

// The project remembers the hand edits: a later run without them writes the same program,
// `check` and `--auto-balance` see them too.
TEST_F(PatchCli, TheSavedProjectCarriesEditsToTheNextCommands) {
    test::writeFile(edits,
                    "table\tOffset\tTranslation\n"
                    "ascii\t" +
                        o(sample.ok) +
                        "\t确定\n"
                        "ascii\t" +
                        o(sample.cancel) + "\t取消\n");
    // Cancel has no flag here, so OK's 2 extra bytes are not balanced and the patch is refused;
    // the edits are kept in the project all the same.
    const auto refused = test::runCli("patch " + quoted(target) + " --edits " + quoted(edits));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("块 1：加字 2，减字 0"), std::string::npos) << refused.err;

    const auto checked = test::runCli("check " + quoted(target));
    // Exit code 1 reports the same unbalanced block that the refused patch named.
    EXPECT_EQ(checked.exitCode, 1) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("块 1：加字 2，减字 0（未配平）"), std::string::npos) << checked.out;

    // Auto-balance takes the 2 bytes "Cancel" no longer needs; the edits are not repeated.
    const auto balanced = test::runCli("patch " + quoted(target) + " --auto-balance");
    ASSERT_EQ(balanced.exitCode, 0) << balanced.out << balanced.err;
    EXPECT_NE(balanced.out.find("从 1 行让出 2 字节"), std::string::npos) << balanced.out;
    const std::string first = test::readFile(patched);
    EXPECT_NE(first.find(gbk("确定")), std::string::npos);

    // With no edits and no balancing option, the saved project alone must produce the same patched
    // copy.
    const auto again = test::runCli("patch " + quoted(target));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(test::readFile(patched), first);
}

TEST_F(PatchCli, RestoreWithoutBackupSaysSo) {
    const auto r = test::runCli("restore " + quoted(target));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("找不到要还原的文件!"), std::string::npos);
}

TEST_F(PatchCli, RefusedInputWritesNothing) {
    test::writeFile(edits,
                    "table\tOffset\tTranslation\tFlag\n"
                    "ascii\t" +
                        o(sample.open) +
                        "\t打开\n"
                        "ascii\t" +
                        o(sample.cancel) + "\t取消\t-3\n");
    // Each case names its arguments and a phrase its error message must contain.
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--edits " + quoted(edits), "第 3 行"},
        {"--charset 13x", "语系必须是整数"},
        {"--lang-dll VERYLONGNAME.DLL", "超过 13 个字节"},
    };
    for (const auto& c : cases) {
        const auto r = test::runCli("patch " + quoted(target) + " " + c.args);
        EXPECT_NE(r.exitCode, 0) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refused run writes no backup and no patched copy, and the working copy still matches
        // the target.
        EXPECT_FALSE(fs::exists(backup)) << c.args;
        EXPECT_FALSE(fs::exists(patched)) << c.args;
        EXPECT_EQ(test::readFile(working), sample.bytes) << c.args;
    }
    // OK grows by 2 with no row to give bytes back, so this run is refused as unbalanced.
    test::writeFile(edits,
                    "table\tOffset\tTranslation\n"
                    "ascii\t" +
                        o(sample.ok) + "\t确定\n");
    const auto unbalanced = test::runCli("patch " + quoted(target) + " --edits " + quoted(edits));
    EXPECT_NE(unbalanced.err.find("字串加字未配平，请检查!"), std::string::npos) << unbalanced.err;
    EXPECT_FALSE(fs::exists(backup));
}

TEST_F(PatchCli, OverLongPlainEntryIsSkippedListedAndTheRunFails) {
    // "去除加减字标志" over a grown translation leaves a plain entry that does not fit; a
    // project saved before the limits were enforced may hold a Unicode text too long.
    test::writeFile(edits,
                    "table\tOffset\tTranslation\tFlag\n"
                    "ascii\t" +
                        o(sample.ok) + "\t确定\t*\n");
    // Check takes no edits; it is run only so that a saved project exists for changeSavedProject.
    ASSERT_EQ(test::runCli("check " + quoted(target)).exitCode, 0);
    // The ten characters need 20 UTF-16 bytes, but "Save file" holds only 18.
    changeSavedProject([&](SessionState& s) {
        for (std::size_t i = 0; i < s.tables.unicode.count(); ++i) {
            UnicodeEntry& row = s.tables.unicode.at(i);
            if (row.offset == sample.save) row.translation = gbk("一二三四五六七八九十");
        }
    });
    // With --no-fallback the header's marker byte is left as it was (see the last check).
    const auto r =
        test::runCli("patch " + quoted(target) + " --edits " + quoted(edits) + " --no-fallback");
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("替换未完成"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ASCII 偏移量 " + o(sample.ok)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unicode 偏移量 " + o(sample.save)), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("替换完成！"), std::string::npos) << r.out;
    const std::string wc = test::readFile(working);
    // The skipped rows keep their bytes: 2 length bytes and "OK", and for Save file its 4-byte
    // length value and 18 bytes of text.
    EXPECT_EQ(wc.substr(sample.ok, 4), sample.bytes.substr(sample.ok, 4));
    EXPECT_EQ(wc.substr(2 * sample.save - 4, 22), sample.bytes.substr(2 * sample.save - 4, 22));
    EXPECT_EQ(wc.substr(sample.sig + 0x14, 2), std::string("~\0", 2));  // --no-fallback
}

// A translation beyond a limit of its row never enters the project through the edits
// file; one saved before is an error of `check`.
TEST_F(PatchCli, TranslationsBeyondALimitAreRefusedAndCheckedWhenSaved) {
    // One translation is too long and the other holds a control character; the error names the
    // edits line and the offending value.
    const struct {
        std::string translation;
        std::string says;
    } cases[] = {
        {std::string(70000, 'x'), "70000"},
        {"C\x01ncel", "U+0001"},
    };
    for (const auto& c : cases) {
        test::writeFile(edits, "table\tOffset\tTranslation\nascii\t" + o(sample.cancel) + "\t" +
                                   c.translation + "\n");
        const auto r = test::runCli("patch " + quoted(target) + " --edits " + quoted(edits));
        EXPECT_EQ(r.exitCode, 1) << c.says;
        EXPECT_NE(r.err.find("第 2 行"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(patched));
    }
    // Exit 0 shows that neither refused translation reached the saved project.
    const auto clean = test::runCli("check " + quoted(target));
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;

    // Writing straight into the saved state bypasses the checks an edits file goes through.
    changeSavedProject([&](SessionState& s) {
        for (std::size_t i = 0; i < s.tables.ascii.count(); ++i) {
            if (s.tables.ascii.at(i).offset == sample.cancel)
                s.tables.ascii.at(i).translation = std::string(70000, 'x');
        }
        for (std::size_t i = 0; i < s.tables.unicode.count(); ++i) {
            if (s.tables.unicode.at(i).offset == sample.hello)
                s.tables.unicode.at(i).translation = std::string("C\0ncel", 6);
        }
    });
    // Check reports both: the over-long ASCII text by its length and the zero code unit in the
    // Unicode text.
    const auto checked = test::runCli("check " + quoted(target));
    EXPECT_EQ(checked.exitCode, 1) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("70000"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("U+0000"), std::string::npos) << checked.out;
}

TEST_F(PatchCli, DictionaryTranslationFeedsThePatchRun) {
    // "Cancel" becomes 取消 (4 bytes in a 6-byte place: written in place, zero filled);
    // "Hello world" becomes a Unicode translation written over the constant.
    const fs::path dict = dir.path() / "terms.QXD";
    // The dictionary is written in the default code page with CRLF line ends; its lowercase
    // "cancel" key still reaches the "Cancel" row.
    test::writeFile(dict, gbk("cancel=取消\r\nHello world=你好世界\r\n"));
    const auto r = test::runCli("patch " + quoted(target) + " --dict " + quoted(dict));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("替换完成！"), std::string::npos) << r.out;
    const std::string wc = test::readFile(working);
    // The length value stays 6: 4 bytes of translation and 2 zeros.
    EXPECT_EQ(wc.substr(sample.cancel, 8),
              std::string("\x06\0", 2) + gbk("取消") + std::string(2, '\0'));
    // 你好世界 is 8 bytes, within the 22 that "Hello world" occupies.
    EXPECT_EQ(wc.substr(2 * sample.hello, 8), utf16le(u"你好世界"));

    // A dictionary file that does not exist fails the run, and the message names the file.
    const auto missing =
        test::runCli("patch " + quoted(target) + " --dict " + quoted(dir.path() / "none.QXD"));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("none.QXD"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace varnelle
