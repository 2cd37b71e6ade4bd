/*
 * Tests the dictionary translation command. Each test builds a temporary project with some of the
 * three dictionary files and a small set of ASCII and Unicode rows. It then calls
 * runDictionaryTranslation with a recording prompt object and checks the messages shown, the
 * translated rows, the returned summary and how the scope flags were changed. The choice decides
 * which files are read: Basic reads the one basic dictionary for both tables, and Project reads
 * the ASCII and Unicode dictionaries. A missing file is a message, not an error. Only a file that
 * cannot be read makes the call return no summary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dict/dictionary_translation.hpp"
#include "temp_dir.hpp"
#include "text/code_page.hpp"

using namespace varnelle;
namespace fs = std::filesystem;

namespace {

// Turns UTF-8 test text into the default code page's bytes, the encoding the dictionaries and rows
// hold; value() throws if the text cannot be represented, which stops the test.
std::string gbk(std::string_view utf8) {
    return CodePage::defaultOne().fromUtf8(utf8).value();
}

// Says yes to every confirmation and keeps every message in order, so a test can compare the whole
// sequence of messages the command showed.
class RecordingPrompts final : public DictionaryPrompts {
  public:
    bool confirm(std::string_view) override { return true; }
    void show(const DictionaryMessage& message) override { shown.push_back(message); }
    // Only the message texts, for comparing against a list of expected strings.
    [[nodiscard]] std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& m : shown) out.push_back(m.text);
        return out;
    }
    std::vector<DictionaryMessage> shown;
};

// Two ASCII rows ("OK", 2 bytes; "Cancel", 6 bytes) and one Unicode row ("Untitled"), each
// untranslated with equal original and current lengths. The first test's dictionary has only the
// lower-case keys "ok" and "untitled" and still expects "OK" and "Untitled" to be translated, so
// these tests expect the lookup to ignore case; "Cancel" has no entry there.
ProjectTables sampleTables() {
    ProjectTables tables;
    for (std::string_view text : {"OK", "Cancel"}) {
        AsciiEntry row;
        row.original = row.translation = std::string(text);
        row.originalLength = row.currentLength = static_cast<std::uint32_t>(text.size());
        tables.ascii.append(row);
    }
    UnicodeEntry row;
    row.original = row.translation = "Untitled";
    tables.unicode.append(row);
    return tables;
}

// The three dictionary paths sit in a fresh temporary directory and none of the files is created
// here, so each test writes only the files its case says exist.
struct Project {
    test::TempDir dir;
    DictionaryFiles files{dir.path() / "QX_Basic.QXD", dir.path() / "Demo.exe_A.QXD",
                          dir.path() / "Demo.exe_D.QXD"};
};

// A std::string copy, so it can sit in the vectors of expected messages and be compared with
// starts_with.
const std::string kFinished(kDictionaryTranslationFinished);

}  // namespace

// For example, "project, only the Unicode dictionary" finds no ASCII dictionary, shows the
// "@ascii" message and clears scope.ascii. It then translates "Untitled" to 无标题 and ends with the
// closing message, so only the Unicode row changes.
TEST(DictionaryTranslation, ChoosesFilesAndUnchecksScopeForMissingProjectDictionaries) {
    struct Case {
        const char* what;
        DictionaryChoice choice;
        bool basic, ascii, unicode;  // which files exist
        DictionaryScope scope;
        std::vector<std::string> messages;  // "@basic" etc. stand for prefix + path + "]"
        DictionaryScope scopeAfter;
        bool asciiTranslated, unicodeTranslated;
    };
    const Case cases[] = {
        {"basic for both tables",
         DictionaryChoice::Basic,
         true,
         false,
         false,
         {true, true},
         {kFinished},
         {true, true},
         true,
         true},
        {"basic missing ends the command, scope untouched",
         DictionaryChoice::Basic,
         false,
         true,
         true,
         {true, true},
         {"@basic"},
         {true, true},
         false,
         false},
        {"basic missing is reported even with nothing in scope",
         DictionaryChoice::Basic,
         false,
         true,
         true,
         {false, false},
         {"@basic"},
         {false, false},
         false,
         false},
        {"project, only the Unicode dictionary",
         DictionaryChoice::Project,
         true,
         false,
         true,
         {true, true},
         {"@ascii", kFinished},
         {false, true},
         false,
         true},
        {"project, neither dictionary",
         DictionaryChoice::Project,
         true,
         false,
         false,
         {true, true},
         {"@ascii", "@unicode", kFinished},
         {false, false},
         false,
         false},
        {"project, missing checks run whatever the scope",
         DictionaryChoice::Project,
         true,
         false,
         false,
         {false, false},
         {"@ascii", "@unicode", kFinished},
         {false, false},
         false,
         false},
        {"nothing in scope: only the closing message",
         DictionaryChoice::Project,
         false,
         true,
         true,
         {false, false},
         {kFinished},
         {false, false},
         false,
         false},
        {"project, both present, ASCII only",
         DictionaryChoice::Project,
         false,
         true,
         true,
         {true, false},
         {kFinished},
         {true, false},
         true,
         false},
    };
    // A new Project per case, so files written for one case never show up in the next.
    for (const auto& c : cases) {
        Project p;
        // The same dictionary goes into every file a case says exists, so each case differs only
        // in which files are present and which one the choice reads.
        const std::string dictionary = gbk("ok=确定\r\nuntitled=无标题\r\n");
        if (c.basic) test::writeFile(p.files.basic, dictionary);
        if (c.ascii) test::writeFile(p.files.ascii, dictionary);
        if (c.unicode) test::writeFile(p.files.unicode, dictionary);
        ProjectTables tables = sampleTables();
        DictionaryScope scope = c.scope;
        RecordingPrompts prompts;
        // Both tables and scope are passed by reference, and the checks below read them after the
        // call.
        const auto summary = runDictionaryTranslation(tables, p.files, c.choice, scope, prompts);
        // A summary is still returned when dictionaries are missing; only an unreadable file ends
        // with no value.
        ASSERT_TRUE(summary.has_value()) << c.what;

        // Expands the "@basic", "@ascii" and "@unicode" placeholders into the full message, which
        // ends with the file's path in brackets.
        std::vector<std::string> expected;
        for (const auto& m : c.messages) {
            if (m == "@basic")
                expected.push_back("找不到基本字典文件![" + p.files.basic.string() + "]");
            else if (m == "@ascii")
                expected.push_back("找不到ASCII字典文件![" + p.files.ascii.string() + "]");
            else if (m == "@unicode")
                expected.push_back("找不到Unicode字典文件![" + p.files.unicode.string() + "]");
            else
                expected.push_back(m);
        }
        // The closing message counts what each table got on its second line.
        auto texts = prompts.texts();
        // Splits the closing message at its first CRLF: the count line is kept for the ASCII check
        // below, and the message is cut back to its first line so it equals kFinished.
        std::string counts;
        for (auto& t : texts) {
            if (!t.starts_with(kFinished) || t.find("\r\n") == std::string::npos) continue;
            counts = t.substr(t.find("\r\n") + 2);
            t.resize(t.find("\r\n"));
        }
        EXPECT_EQ(texts, expected) << c.what;
        // "OK" is the only ASCII row with a dictionary entry, so a translated ASCII table reports
        // exactly 1 row filled.
        EXPECT_EQ(counts.find("ASCII 表填入 1 行") != std::string::npos, c.asciiTranslated) << c.what;
        // The Project choice clears the scope flag of each missing dictionary, even one that was
        // already off; a missing basic dictionary leaves scope as it was.
        EXPECT_EQ(scope.ascii, c.scopeAfter.ascii) << c.what;
        EXPECT_EQ(scope.unicode, c.scopeAfter.unicode) << c.what;
        EXPECT_EQ(tables.ascii.at(0).translation, c.asciiTranslated ? gbk("确定") : "OK") << c.what;
        EXPECT_EQ(tables.unicode.at(0).translation,
                  c.unicodeTranslated ? gbk("无标题") : "Untitled")
            << c.what;
        // finished is true only when the run reached its closing message; a missing basic
        // dictionary ends the command without one.
        EXPECT_EQ(summary->finished, !c.messages.empty() && c.messages.back() == kFinished)
            << c.what;
    }
}

TEST(DictionaryTranslation, BadLineStopsBeforeTheUnicodePass) {
    Project p;
    test::writeFile(p.files.basic,
                    gbk("OK=确定\r\nUntitled=无标题\r\n没有分隔符\r\nCancel=取消\r\n"));
    ProjectTables tables = sampleTables();
    DictionaryScope scope;
    RecordingPrompts prompts;
    const auto summary =
        runDictionaryTranslation(tables, p.files, DictionaryChoice::Basic, scope, prompts);
    ASSERT_TRUE(summary.has_value());
    // Only the bad-line message is shown; there is no closing message after it.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "没有分隔符\r\n此行未发现中英文区分标志,汉化中止!");
    EXPECT_EQ(prompts.shown[0].kind, DictionaryMessage::Kind::BadLine);
    // Lines are counted from 1, and this message carries the line number and the file separately
    // from its text.
    EXPECT_EQ(prompts.shown[0].line, 3u);
    EXPECT_EQ(prompts.shown[0].file, p.files.basic);
    EXPECT_EQ(tables.ascii.at(0).translation,
              gbk("确定"));  // lines before the bad one stay applied
    EXPECT_EQ(tables.ascii.at(1).translation, "Cancel");
    EXPECT_EQ(tables.unicode.at(0).translation, "Untitled");  // the Unicode pass never ran
    EXPECT_FALSE(summary->unicode.has_value());
    EXPECT_FALSE(summary->finished);
}

// A file saved by another editor: its good lines still translate, a refused line leaves
// its row untranslated, and each warning is shown once although both passes read the file.
TEST(DictionaryTranslation, OddFilesTranslateTheirGoodLinesAndWarnOnce) {
    using Kind = DictionaryMessage::Kind;
    // Each case lists the bytes of the basic dictionary, which of the three rows end up
    // translated, and the kind and line number of each message in order.
    struct Case {
        const char* what;
        std::string bytes;
        bool ok, cancel, untitled;                           // which rows are translated
        std::vector<std::pair<Kind, std::size_t>> messages;  // kind, line
    };
    // A well-formed file in the default code page with CRLF line ends and one entry per sample
    // row.
    const std::string good = gbk("OK=确定\r\nCancel=取消\r\nUntitled=无标题\r\n");
    // Removing every '\n' leaves the same three lines ended by CR alone.
    std::string crOnly = good;
    std::erase(crOnly, '\n');
    // A byte-order mark and CR-only line ends still translate every row, with warnings. The line
    // with bytes that are not GBK loses only "Cancel". In the UTF-8 file no row is translated.
    const Case cases[] = {
        {"good file", good, true, true, true, {{Kind::TranslationFinished, 0}}},
        {"byte-order mark",
         "\xEF\xBB\xBF" + good,
         true,
         true,
         true,
         {{Kind::Warning, 1}, {Kind::Warning, 0}, {Kind::TranslationFinished, 0}}},
        {"CR-only line ends",
         crOnly,
         true,
         true,
         true,
         {{Kind::Warning, 0}, {Kind::TranslationFinished, 0}}},
        {"a line that is not GBK",
         gbk("OK=确定\r\nCancel=") + "\xFF\xFE" + gbk("\r\nUntitled=无标题\r\n"),
         true,
         false,
         true,
         {{Kind::Warning, 2}, {Kind::TranslationFinished, 0}}},
        {"UTF-8 file",
         "OK=\xE6\x98\xAF\r\nUntitled=\xE5\x90\xA6\r\n",
         false,
         false,
         false,
         {{Kind::Warning, 0},
          {Kind::Warning, 1},
          {Kind::Warning, 2},
          {Kind::TranslationFinished, 0}}},
    };
    for (const auto& c : cases) {
        Project p;
        test::writeFile(p.files.basic, c.bytes);
        ProjectTables tables = sampleTables();
        DictionaryScope scope;
        RecordingPrompts prompts;
        const auto summary =
            runDictionaryTranslation(tables, p.files, DictionaryChoice::Basic, scope, prompts);
        ASSERT_TRUE(summary.has_value()) << c.what;
        EXPECT_EQ(tables.ascii.at(0).translation != "OK", c.ok) << c.what;
        EXPECT_EQ(tables.ascii.at(1).translation != "Cancel", c.cancel) << c.what;
        EXPECT_EQ(tables.unicode.at(0).translation != "Untitled", c.untitled) << c.what;
        std::vector<std::pair<Kind, std::size_t>> got;
        // Collects each message's kind and line. Warnings must also name the basic file and carry
        // a warning object whose text appears in the message box.
        for (const auto& m : prompts.shown) {
            got.emplace_back(m.kind, m.line);
            if (m.kind != Kind::Warning) continue;
            EXPECT_EQ(m.file, p.files.basic) << c.what;
            ASSERT_TRUE(m.warning) << c.what;
            // The box names the file (and the line) before what is wrong.
            EXPECT_NE(m.text.find(pathText(p.files.basic)), std::string::npos) << m.text;
            EXPECT_NE(m.text.find(m.warning->text), std::string::npos) << m.text;
            if (m.line != 0) {
                EXPECT_NE(m.text.find("第 " + std::to_string(m.line) + " 行"), std::string::npos)
                    << m.text;
            }
        }
        EXPECT_EQ(got, c.messages) << c.what;
    }
}

// The ASCII dictionary holds plain ASCII, so it needs no conversion. The Unicode path exists but
// is a directory, so the Project run fails when it tries to read it.
TEST(DictionaryTranslation, UnreadableFileIsAnErrorAndKeepsEarlierChanges) {
    Project p;
    test::writeFile(p.files.ascii, "OK=x\r\n");
    fs::create_directory(p.files.unicode);  // exists, but cannot be read as a file
    ProjectTables tables = sampleTables();
    DictionaryScope scope;
    RecordingPrompts prompts;
    const auto summary =
        runDictionaryTranslation(tables, p.files, DictionaryChoice::Project, scope, prompts);
    // The read failure makes the call return no summary and show no message box.
    ASSERT_FALSE(summary.has_value());
    EXPECT_TRUE(prompts.shown.empty());
    // The ASCII pass ran first and its result stays in the table after the later failure.
    EXPECT_EQ(tables.ascii.at(0).translation, "x");
    // The Unicode dictionary exists, so its scope flag stays on; only missing dictionaries clear
    // it.
    EXPECT_TRUE(scope.ascii && scope.unicode);
}
