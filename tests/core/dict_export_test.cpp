/*
 * Tests writing translation tables to dictionary files of "original=translation" lines ending in
 * CRLF and encoded in the default code page, and tests the export command that asks before
 * overwriting. Rows are built directly with asciiRow and unicodeRow. ScriptedPrompts answers
 * confirmations from a list and records every question and shown message, so each case can check
 * exactly what the command asked, showed and wrote. The failure test lowers the process file-size
 * limit on non-Windows systems so a write fails part-way through.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <string>
#include <vector>

#include "dict/dictionary_export.hpp"
#include "dict/dictionary_format.hpp"
#include "dict/dictionary_pass.hpp"
#include "temp_dir.hpp"
#include "text/code_page.hpp"

using namespace varnelle;
namespace fs = std::filesystem;

namespace {

std::string gbk(std::string_view utf8) {
    // value() throws if the text cannot be encoded in the default code page, so only encodable
    // literals are used.
    return CodePage::defaultOne().fromUtf8(utf8).value();
}

AsciiEntry asciiRow(std::string original, std::string translation) {
    AsciiEntry row;
    // Both lengths are taken before the strings are moved into the row.
    row.originalLength = static_cast<std::uint32_t>(original.size());
    row.currentLength = static_cast<std::uint32_t>(translation.size());
    row.original = std::move(original);
    row.translation = std::move(translation);
    return row;
}

UnicodeEntry unicodeRow(std::string original, std::string translation) {
    UnicodeEntry row;
    row.original = std::move(original);
    row.translation = std::move(translation);
    return row;
}

// Answers questions from a script and records everything it was asked and shown.
class ScriptedPrompts final : public DictionaryPrompts {
  public:
    explicit ScriptedPrompts(std::vector<bool> answers = {}) : answers_(std::move(answers)) {}
    bool confirm(std::string_view question) override {
        questions.emplace_back(question);
        // Once the script runs out, every further question is answered true.
        const bool answer = next_ < answers_.size() ? answers_[next_] : true;
        ++next_;
        return answer;
    }
    void show(const DictionaryMessage& message) override { shown.push_back(message.text); }

    std::vector<std::string> questions;
    std::vector<std::string> shown;

  private:
    std::vector<bool> answers_;
    std::size_t next_ = 0;
};

}  // namespace

TEST(DictionaryExport, WritesTableOrderWithoutDeduplication) {
    test::TempDir dir;
    AsciiTable table;
    table.append(asciiRow("OK", gbk("确定")));
    table.append(asciiRow("Open", "Open"));  // untranslated
    table.append(asciiRow("OK", gbk("好")));
    table.append(asciiRow("Exit", ""));
    table.append(asciiRow(" a ", " b=c "));

    const auto path = dir.path() / "Demo.exe_A.QXD";
    auto result = writeAsciiDictionary(table, false, path);
    ASSERT_TRUE(result.has_value()) << result.error().describe();
    // With untranslated rows excluded, "Open=Open" is dropped. Both "OK" lines stay in table
    // order, an empty translation still writes "Exit=", and spaces and an '=' inside the
    // translation are kept as they are.
    EXPECT_EQ(test::readFile(path), gbk("OK=确定\r\nOK=好\r\nExit=\r\n a = b=c \r\n"));
    EXPECT_EQ(result->written, 4u);
    EXPECT_EQ(result->leftOut, 0u);

    // Passing true also writes rows whose translation equals the original.
    result = writeAsciiDictionary(table, true, path);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(test::readFile(path), gbk("OK=确定\r\nOpen=Open\r\nOK=好\r\nExit=\r\n a = b=c \r\n"));
}

TEST(DictionaryExport, EmptyOrAllUntranslatedGivesAnEmptyFile) {
    test::TempDir dir;
    UnicodeTable table;
    const auto path = dir.path() / "x_D.QXD";
    test::writeFile(path, "old content");
    ASSERT_TRUE(writeUnicodeDictionary(table, true, path).has_value());
    EXPECT_TRUE(fs::exists(path));
    // An existing file is replaced by an empty one rather than left alone.
    EXPECT_EQ(fs::file_size(path), 0u);

    table.append(unicodeRow("Untitled", "Untitled"));
    ASSERT_TRUE(writeUnicodeDictionary(table, false, path).has_value());
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(DictionaryExport, LeavesOutEntriesTheFormatCannotCarry) {
    test::TempDir dir;
    AsciiTable table;
    table.append(asciiRow("First line\r\nSecond line", gbk("第一行\r\n第二行")));
    table.append(asciiRow("Lone\nLF", "x"));
    table.append(asciiRow("Ratio", "a\rb"));
    table.append(asciiRow("a=b", "c"));
    table.append(asciiRow("Line\r\nbreak", "Line\r\nbreak"));  // untranslated, included below
    table.append(asciiRow("OK", gbk("确定")));
    const auto path = dir.path() / "t_A.QXD";

    auto result = writeAsciiDictionary(table, true, path);
    ASSERT_TRUE(result.has_value());
    // Five are left out: the CRLF pair, the lone LF in an original, the lone CR in a translation,
    // the '=' in an original, and the untranslated CRLF row. Only "OK" remains.
    EXPECT_EQ(result->leftOut, 5u);
    EXPECT_EQ(result->written, 1u);
    EXPECT_EQ(test::readFile(path), gbk("OK=确定\r\n"));
    EXPECT_EQ(dictionaryWrittenMessage(kAsciiDictionaryWritten, *result),
              "成功生成ASCII专用字典:[" + path.string() +
                  "]\r\n另有5条字串含换行符或原文含\"=\",字典无法保存,已略过。");

    // Without the untranslated entry one fewer is counted: untranslated rows are skipped first.
    result = writeAsciiDictionary(table, false, path);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->leftOut, 4u);
}

TEST(DictionaryExport, ReadsBackAsTheSameTranslations) {
    test::TempDir dir;
    AsciiTable table;
    table.append(asciiRow("&File", gbk("文件(&F)")));
    table.append(asciiRow("E&xit", gbk("退出(&X)")));
    table.append(asciiRow("Empty", ""));
    const auto path = dir.path() / "r_A.QXD";
    ASSERT_TRUE(writeAsciiDictionary(table, false, path).has_value());

    AsciiTable fresh;
    // Fresh rows start with translation equal to original. Reading the dictionary back must
    // restore every translation, including the empty one for "Empty".
    for (const auto& row : table.rows()) fresh.append(asciiRow(row.original, row.original));
    const auto outcome = translateAsciiTable(fresh, test::readFile(path), CodePage::defaultOne());
    EXPECT_FALSE(outcome.badLine.has_value());
    for (std::size_t i = 0; i < table.count(); ++i)
        EXPECT_EQ(fresh.at(i).translation, table.at(i).translation);
}

TEST(DictionaryExport, FailureKeepsTheOldFileAndReportsIt) {
    test::TempDir dir;
    AsciiTable table;
    table.append(asciiRow("OK", gbk("确定")));
    // The project folder is missing: nothing is created and the error names the path.
    const auto missing = dir.path() / "VB_Project" / "Demo.exe_A.QXD";
    const auto result = writeAsciiDictionary(table, false, missing);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, Error::Code::Io);
    // Writing into a folder that does not exist fails with an Io error and creates nothing.
    EXPECT_FALSE(fs::exists(missing));
    // No temporary files are left behind next to a good dictionary after a success.
    const auto good = dir.path() / "Demo.exe_A.QXD";
    ASSERT_TRUE(writeAsciiDictionary(table, false, good).has_value());
    // One directory entry after a success means no temporary file was left next to the dictionary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

#ifndef _WIN32
    // A write that fails half-way (here: the file size limit, as a full disk would) keeps
    // the dictionary that was there.
    for (int i = 0; i < 200; ++i)
        table.append(asciiRow("Caption " + std::to_string(i), gbk("标题")));
    const std::string before = test::readFile(good);
    // SIGXFSZ is ignored so that going over the limit makes the write fail with an error instead
    // of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 512;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto halfWay = writeAsciiDictionary(table, false, good);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_FALSE(halfWay.has_value());
    EXPECT_EQ(halfWay.error().code, Error::Code::Io);
    // The earlier dictionary is unchanged and is still the only entry, so the failed write left no
    // partial or temporary file.
    EXPECT_EQ(test::readFile(good), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
#endif
}

TEST(DictionaryExportCommand, AsksBeforeOverwritingAndSkipsOnCancel) {
    test::TempDir dir;
    ProjectTables tables;
    tables.ascii.append(asciiRow("OK", gbk("确定")));
    tables.unicode.append(unicodeRow("Untitled", gbk("无标题")));
    const auto a = dir.path() / "Demo.exe_A.QXD";
    const auto u = dir.path() / "Demo.exe_D.QXD";

    struct Case {
        const char* what;
        bool asciiExists, unicodeExists;
        DictionaryScope scope;
        std::vector<bool> answers;
        std::vector<std::string> questions;
        bool asciiWritten, unicodeWritten;
    };
    // Scope is {ASCII, Unicode}. Answers are used in order, so a question is asked only for a file
    // that exists and is in scope.
    const Case cases[] = {
        {"fresh files, no questions", false, false, {true, true}, {}, {}, true, true},
        {"both exist, both OK",
         true,
         true,
         {true, true},
         {true, true},
         {std::string(kAsciiOverwriteQuestion), std::string(kUnicodeOverwriteQuestion)},
         true,
         true},
        {"Cancel on ASCII still handles Unicode",
         true,
         true,
         {true, true},
         {false, true},
         {std::string(kAsciiOverwriteQuestion), std::string(kUnicodeOverwriteQuestion)},
         false,
         true},
        {"Cancel on Unicode",
         false,
         true,
         {true, true},
         {false},
         {std::string(kUnicodeOverwriteQuestion)},
         true,
         false},
        {"ASCII only in scope",
         true,
         true,
         {true, false},
         {true},
         {std::string(kAsciiOverwriteQuestion)},
         true,
         false},
        {"nothing in scope does nothing", true, true, {false, false}, {}, {}, false, false},
    };
    for (const auto& c : cases) {
        // Both files are removed first, so their existence comes only from the case's flags.
        fs::remove(a);
        fs::remove(u);
        if (c.asciiExists) test::writeFile(a, "old");
        if (c.unicodeExists) test::writeFile(u, "old");
        ScriptedPrompts prompts(c.answers);
        const auto summary = exportDictionaries(tables, a, u, c.scope, false, prompts);
        ASSERT_TRUE(summary.has_value()) << c.what;
        EXPECT_EQ(prompts.questions, c.questions) << c.what;
        std::vector<std::string> shown;
        if (c.asciiWritten) shown.push_back("成功生成ASCII专用字典:[" + a.string() + "]");
        if (c.unicodeWritten) shown.push_back("成功生成Unicode专用字典:[" + u.string() + "]");
        EXPECT_EQ(prompts.shown, shown) << c.what;
        EXPECT_EQ(summary->ascii.has_value(), c.asciiWritten) << c.what;
        EXPECT_EQ(summary->unicode.has_value(), c.unicodeWritten) << c.what;
        // The expected content is the new dictionary when written, "old" when kept, and empty when
        // the file never existed.
        const std::string asciiAfter = c.asciiWritten  ? gbk("OK=确定\r\n")
                                       : c.asciiExists ? "old"
                                                       : "";
        const std::string unicodeAfter = c.unicodeWritten  ? gbk("Untitled=无标题\r\n")
                                         : c.unicodeExists ? "old"
                                                           : "";
        EXPECT_EQ(test::readFile(a), asciiAfter) << c.what;
        EXPECT_EQ(test::readFile(u), unicodeAfter) << c.what;
        EXPECT_EQ(fs::exists(a), c.asciiWritten || c.asciiExists) << c.what;
    }
    EXPECT_EQ(kUnicodeOverwriteQuestion, "软件目录的Uniocode扩展字典已经存在！要覆盖么？");
}

TEST(DictionaryExportCommand, AsciiFailureEndsTheCommand) {
    test::TempDir dir;
    ProjectTables tables;
    tables.ascii.append(asciiRow("OK", gbk("确定")));
    tables.unicode.append(unicodeRow("Untitled", gbk("无标题")));
    const auto u = dir.path() / "Demo.exe_D.QXD";
    ScriptedPrompts prompts;
    const auto summary = exportDictionaries(tables, dir.path() / "missing" / "Demo.exe_A.QXD", u,
                                            {true, true}, false, prompts);
    // An ASCII failure ends the command before the Unicode dictionary: nothing is shown and the
    // Unicode file is never created.
    ASSERT_FALSE(summary.has_value());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(fs::exists(u));
}
