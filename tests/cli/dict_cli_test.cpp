#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "cli/cli_support.hpp"
#include "core/temp_dir.hpp"
#include "dict/dictionary_format.hpp"
#include "dict/dictionary_match.hpp"
#include "target_builder.hpp"
#include "text/code_page.hpp"

namespace fs = std::filesystem;
using varnelle::test::CommandResult;
using varnelle::test::quoted;
using varnelle::test::readFile;
using varnelle::test::runCli;
using varnelle::test::TempDir;
using varnelle::test::writeFile;

namespace {

// The bundled sample program in a fresh folder.
fs::path makeSample(const TempDir& dir) {
    const fs::path target = dir.path() / "Demo.exe";
    varnelle::test::writeBytes(target, varnelle::fixture::buildSampleProgram());
    return target;
}

const nlohmann::json* findRow(const nlohmann::json& rows, std::string_view original) {
    for (const auto& row : rows) {
        if (row["Original"] == original) return &row;
    }
    return nullptr;
}

}  // namespace

TEST(DictionaryCli, BasicDictionaryTranslatesTheSampleCaptions) {
    TempDir dir;
    const auto target = makeSample(dir);
    ASSERT_TRUE(fs::exists(fs::path(VARNELLE_BIN_DIR) / "QX_Basic.QXD"));
    const CommandResult run = runCli("translate " + quoted(target) + " --basic --json");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto tables = nlohmann::json::parse(run.out);

    struct Expect {
        const char* table;
        const char* original;
        const char* translation;
    };
    const Expect expects[] = {
        {"ascii", "&File", "文件(&F)"},
        {"ascii", "&Open...", "打开(&O)..."},
        {"ascii", "E&xit", "退出(&X)"},
        {"ascii", "OK", "确定"},
        {"ascii", "Cancel", "取消"},
        {"ascii", "Close", "关闭"},
        {"ascii", "Apply", "应用"},
        {"ascii", "&Help", "帮助(&H)"},
        {"unicode", "File not found", "找不到文件"},
        // Single bare words look like names the program uses (a registry value, a compared
        // word): marked do-not-translate, a dictionary leaves them to the translator.
        {"unicode", "Untitled", "Untitled"},
        {"unicode", "Error", "Error"},
        {"ascii", "Welcome to Demo", "Welcome to Demo"},  // not an everyday term: stays
    };
    for (const auto& e : expects) {
        const auto* row = findRow(tables[e.table], e.original);
        ASSERT_NE(row, nullptr) << e.original;
        EXPECT_EQ((*row)["Translation"], e.translation) << e.original;
    }
    const auto* ok = findRow(tables["ascii"], "OK");
    EXPECT_EQ((*ok)["CurrentLength"], 4);
    EXPECT_EQ((*ok)["Flag"], "+2");
    const auto* cancel = findRow(tables["ascii"], "Cancel");
    EXPECT_EQ((*cancel)["CurrentLength"], 4);
    EXPECT_EQ((*cancel)["Flag"], "*");
}

TEST(DictionaryCli, ExportWritesTheProjectDictionariesThatProjectTranslationReads) {
    TempDir dir;
    const auto target = makeSample(dir);
    const fs::path dict = dir.path() / "mine.QXD";
    // GBK bytes: OK=确定, File not found=找不到文件
    writeFile(dict, "ok=\xC8\xB7\xB6\xA8\r\nFILE NOT FOUND=\xD5\xD2\xB2\xBB\xB5\xBD\xCE\xC4\xBC\xFE\r\n");

    CommandResult run = runCli("export " + quoted(target) + " --dict " + quoted(dict));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const fs::path folder = dir.path() / "VB_Project";
    EXPECT_EQ(readFile(folder / "Demo.exe_A.QXD"), "OK=\xC8\xB7\xB6\xA8\r\n");
    EXPECT_EQ(readFile(folder / "Demo.exe_D.QXD"), "File not found=\xD5\xD2\xB2\xBB\xB5\xBD\xCE\xC4\xBC\xFE\r\n");
    EXPECT_NE(run.out.find("成功生成ASCII专用字典:[" + (folder / "Demo.exe_A.QXD").string() + "]"),
              std::string::npos);
    EXPECT_NE(run.out.find("成功生成Unicode专用字典:["), std::string::npos);

    run = runCli("translate " + quoted(target) + " --project --json");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto tables = nlohmann::json::parse(run.out);
    EXPECT_EQ((*findRow(tables["ascii"], "OK"))["Translation"], "确定");
    EXPECT_EQ((*findRow(tables["unicode"], "File not found"))["Translation"], "找不到文件");

    // With untranslated entries: every single-line entry is written; the two-line caption
    // cannot be carried by the format and is reported as left out.
    run = runCli("export " + quoted(target) + " --dict " + quoted(dict) + " --untranslated");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string ascii = readFile(folder / "Demo.exe_A.QXD");
    EXPECT_NE(ascii.find("Welcome to Demo=Welcome to Demo\r\n"), std::string::npos);
    EXPECT_EQ(ascii.find("First line"), std::string::npos);
    EXPECT_NE(run.out.find("另有1条"), std::string::npos) << run.out;
}

TEST(DictionaryCli, MissingFilesAndBadLinesFailClearly) {
    TempDir dir;
    const auto target = makeSample(dir);
    const fs::path bad = dir.path() / "bad.QXD";
    writeFile(bad, "OK=x\r\nno separator here\r\nCancel=y\r\n");

    struct Case {
        std::string args;
        std::vector<std::string> inStderr;
    };
    const Case cases[] = {
        {"translate " + quoted(target) + " --dict " + quoted(dir.path() / "none.QXD"),
         {"none.QXD"}},
        {"translate " + quoted(target) + " --project",
         {"找不到ASCII字典文件![", "Demo.exe_A.QXD]", "找不到Unicode字典文件![",
          "Demo.exe_D.QXD]"}},
        {"translate " + quoted(target) + " --dict " + quoted(bad),
         {"bad.QXD, line 2: 此行未发现中英文区分标志,汉化中止!", "no separator here"}},
        {"export " + quoted(target) + " --dict " + quoted(bad), {"line 2"}},
        {"translate " + quoted(target), {"--basic, --project or --dict"}},
        {"translate " + quoted(dir.path() / "Missing.exe") + " --dict " + quoted(bad),
         {"Missing.exe"}},
    };
    for (const auto& c : cases) {
        const CommandResult run = runCli(c.args);
        EXPECT_NE(run.exitCode, 0) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
        for (const auto& text : c.inStderr)
            EXPECT_NE(run.err.find(text), std::string::npos) << c.args << "\n" << run.err;
    }
    // The failed export wrote nothing.
    EXPECT_FALSE(fs::exists(dir.path() / "VB_Project" / "Demo.exe_A.QXD"));
}

// Dictionaries saved by other editors: the command goes on and warns on stderr, once,
// naming the file and the line.
TEST(DictionaryCli, OddDictionariesWarnWithFileAndLine) {
    TempDir dir;
    const auto target = makeSample(dir);
    struct Case {
        const char* what;
        std::string bytes;
        std::string warning;  // expected on stderr after "bad.QXD"
        const char* ok;       // the translation of "OK" afterwards
    };
    const Case cases[] = {
        {"a line that is not GBK", "Cancel=\xC8\xA1\xCF\xFB\r\nOK=\xFF\xFE\r\n",
         ", line 2: 此行不是有效的 GBK 文本，已跳过", "OK"},
        {"byte-order mark", "\xEF\xBB\xBFOK=\xC8\xB7\xB6\xA8\r\n",
         ", line 1: 文件以 UTF-8 字节顺序标记", "确定"},
        {"UTF-8 file", "OK=\xE6\x98\xAF\r\n",
         ": 文件是 UTF-8 编码，而字典文件应为 GBK 编码：请先将它转换为 GBK", "OK"},
        {"CR-only line ends", "Cancel=\xC8\xA1\xCF\xFB\rOK=\xC8\xB7\xB6\xA8\r",
         ": 文件的行尾只有 CR", "确定"},
    };
    const fs::path bad = dir.path() / "bad.QXD";
    for (const auto& c : cases) {
        writeFile(bad, c.bytes);
        fs::remove_all(dir.path() / "VB_Project");  // each case starts from a new project
        const CommandResult run =
            runCli("translate " + quoted(target) + " --dict " + quoted(bad) + " --json");
        ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.err;
        const std::string warning = "varnelle-cli: warning: " + bad.string() + c.warning;
        const auto at = run.err.find(warning);
        EXPECT_NE(at, std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(run.err.find(warning, at + 1), std::string::npos) << c.what << ": shown twice\n"
                                                                    << run.err;
        const auto tables = nlohmann::json::parse(run.out);
        EXPECT_EQ((*findRow(tables["ascii"], "OK"))["Translation"], c.ok) << c.what;
    }
}

TEST(DictionaryCli, ShippedBasicDictionaryIsWellFormed) {
    const std::string bytes = readFile(fs::path(VARNELLE_BIN_DIR) / "QX_Basic.QXD");
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const auto content = varnelle::parseDictionary(bytes, varnelle::CodePage::defaultOne());
    EXPECT_FALSE(content.badLine.has_value()) << content.badLine->number;
    EXPECT_GE(content.entries.size(), 400u);
    // Every line ends CR LF: as many CR LF pairs as entries, and no other line breaks.
    std::size_t crlf = 0;
    for (std::size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", p + 2))
        ++crlf;
    EXPECT_EQ(crlf, content.entries.size());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), static_cast<std::ptrdiff_t>(crlf));
    // A later line with the same source in any letter case would never be used.
    std::set<std::string> keys;
    std::string key;
    for (const auto& e : content.entries) {
        EXPECT_TRUE(varnelle::CodePage::defaultOne().toUtf16(e.translation).has_value()) << e.source;
        EXPECT_NE(e.source, e.translation);
        varnelle::foldDictionaryKey(e.source, key, varnelle::CodePage::defaultOne());
        EXPECT_TRUE(keys.insert(key).second) << "duplicate source " << e.source;
    }
}

// The project's language decides the basic dictionary, the byte lengths, the exchange
// files' tag and the bytes a run writes; a project with translations keeps its language.
TEST(LanguageCli, TraditionalChineseProjectFromOpenToPatch) {
    TempDir dir;
    const auto target = makeSample(dir);
    ASSERT_TRUE(fs::exists(fs::path(VARNELLE_BIN_DIR) / "QX_Basic_zh-TW.QXD"));
    const CommandResult translated =
        runCli("translate " + quoted(target) + " --lang zh-TW --basic --json");
    ASSERT_EQ(translated.exitCode, 0) << translated.err;
    const auto tables = nlohmann::json::parse(translated.out);
    const auto* file = findRow(tables["ascii"], "&File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ((*file)["Translation"], "檔案(&F)");
    EXPECT_EQ((*file)["CurrentLength"], 8);  // 檔案 is 4 bytes in Big5

    // The next command needs no --lang: the project remembers it.
    const fs::path po = dir.path() / "demo.po";
    const CommandResult exported =
        runCli("export " + quoted(target) + " --format po -o " + quoted(po));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(readFile(po).find("Language: zh_TW"), std::string::npos) << readFile(po);
    EXPECT_NE(readFile(po).find("bytes (CP950)"), std::string::npos) << readFile(po);

    const CommandResult refused = runCli("scan " + quoted(target) + " --lang ja");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("不能改为日语"), std::string::npos) << refused.err;

    // A run writes Big5 text, the Traditional Chinese language DLL and font character set.
    const auto* cancel = findRow(tables["ascii"], "Cancel");
    ASSERT_NE(cancel, nullptr);
    TempDir fresh;  // a project of its own: the dictionary's growth is not balanced here
    const auto second = makeSample(fresh);
    const fs::path edits = fresh.path() / "edits.tsv";
    writeFile(edits, "table\tOffset\tTranslation\nascii\t" +
                         std::to_string((*cancel)["Offset"].get<int>()) + "\t取消\n");
    const CommandResult patched =
        runCli("patch " + quoted(second) + " --lang zh-TW --edits " + quoted(edits));
    ASSERT_EQ(patched.exitCode, 0) << patched.out << patched.err;
    const std::string bytes = readFile(fresh.path() / "VB_Project" / "Demo.exe_ADD.exe");
    EXPECT_NE(bytes.find("VB6CHT.DLL"), std::string::npos);
    EXPECT_NE(bytes.find("\xA8\xFA\xAE\xF8"), std::string::npos);  // 取消 in Big5
    EXPECT_EQ(bytes.find("\xC8\xA1\xCF\xFB"), std::string::npos);  // not in GBK
    EXPECT_NE(bytes.find(std::string("\x01\x88", 2)), std::string::npos);  // charset 136
}

TEST(LanguageCli, UnknownLanguagesAreNamedWithTheChoices) {
    TempDir dir;
    const auto target = makeSample(dir);
    const CommandResult run = runCli("scan " + quoted(target) + " --lang xx");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("zh-CN、zh-TW、ja、ko、de、fr、it、es"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.path() / "VB_Project"));
}

// A Shift-JIS dictionary is valid GBK byte by byte: translating a Simplified Chinese project
// from it warns, naming the file and its likely code page, before rows fill with mojibake.
TEST(DictionaryCli, ADictionaryInAnotherCodePageIsWarnedAbout) {
    TempDir dir;
    const fs::path target = makeSample(dir);
    const auto sjis = varnelle::CodePage(varnelle::TargetLanguageId::Japanese)
                          .fromUtf8("OK=了解\r\nCancel=キャンセル\r\n&File=ファイル(&F)\r\nE&xit=終了(&X)\r\n"
                                    "&Open...=開く(&O)...\r\nHelp=ヘルプを表示します\r\n");
    ASSERT_TRUE(sjis.has_value());
    const fs::path dict = dir.path() / "japanese.QXD";
    writeFile(dict, *sjis);
    const CommandResult run = runCli("translate " + quoted(target) + " --dict " + quoted(dict));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: " + dict.string() + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("代码页 932（日语）"), std::string::npos) << run.err;
}
