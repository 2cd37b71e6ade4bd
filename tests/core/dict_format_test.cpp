/*
 * Tests for the dictionary text format. They cover how DictionaryLineReader cuts raw bytes into
 * numbered lines, how splitDictionaryLine and parseDictionary turn lines into source/translation
 * entries, and what findings dictionaryWarnings turns into user-facing warnings. They also cover
 * raw file reading, writing entries back with appendDictionaryLine, and the ASCII-only letter-case
 * comparison used to match sources. Most tests are tables of cases run in a loop, and each failure
 * is tagged with its case so one run reports every broken rule.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dict/dictionary_format.hpp"
#include "dict/dictionary_match.hpp"
#include "temp_dir.hpp"
#include "text/code_page.hpp"

using namespace varnelle;
using namespace std::string_literals;

namespace {

// Drains a reader with the default code page and checks after each returned line that lineNumber()
// equals the count read so far, so numbering starts at 1 and counts empty lines too.
std::vector<std::string> readLines(std::string_view bytes) {
    std::vector<std::string> lines;
    DictionaryLineReader reader(bytes, CodePage::defaultOne());
    std::string line;
    while (reader.next(line)) {
        lines.push_back(line);
        EXPECT_EQ(reader.lineNumber(), lines.size());
    }
    return lines;
}

}  // namespace

TEST(DictionaryLineReader, LineRules) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Rules pinned here: LF or CRLF ends a line, and a final break adds no empty line. CR is
    // dropped when the file has LF, but ends lines in a file without LF. 0x1A at a line start ends
    // the file; inside a line it cuts only the rest of that line. A byte-order mark is skipped
    // only at the very start.
    const Case cases[] = {
        {"empty file", "", {}},
        {"last line without break", "a=b", {"a=b"}},
        {"break at the end adds no line", "a=b\r\n", {"a=b"}},
        {"LF alone ends a line", "a=b\nc=d\n", {"a=b", "c=d"}},
        {"two breaks at the end make one empty line", "a=b\r\n\r\n", {"a=b", ""}},
        {"single break", "\n", {""}},
        {"CR alone does not end a line and is dropped", "a\rb=c\r\r\n", {"ab=c"}},
        {"CR at the very end", "a=b\r", {"a=b"}},
        {"0x1A alone", "\x1A", {}},
        {"0x1A at a line start ends the file",
         "a=b\r\n\x1A"
         "c=d\r\n",
         {"a=b"}},
        {"0x1A inside a line ends its text only", "a=b\x1Azz\r\nc=d", {"a=b", "c=d"}},
        {"0x1A right after the separator", "a=\x1A\n", {"a="}},
        {"spaces are kept", " a = b \r\n", {" a = b "}},
        {"byte-order mark is skipped", "\xEF\xBB\xBFOK=x", {"OK=x"}},
        {"byte-order mark later is text", "a=b\n\xEF\xBB\xBFOK=x", {"a=b", "\xEF\xBB\xBFOK=x"}},
        {"CR ends lines in a file without LF", "a=b\rc=d\r\re=f", {"a=b", "c=d", "", "e=f"}},
        {"0x1A inside a CR line", "a=b\x1Azz\rc=d", {"a=b", "c=d"}},
        {"NUL bytes are text", "a\0b=c"s, {"a\0b=c"s}},
    };
    for (const auto& c : cases) EXPECT_EQ(readLines(c.bytes), c.lines) << c.what;

    // A line of over three million bytes must come back intact, and the line after it must still
    // be read.
    const std::string longLine = std::string(3'000'000, 'x') + "=" + std::string(100'000, 'y');
    EXPECT_EQ(readLines(longLine + "\r\nz=1"), (std::vector<std::string>{longLine, "z=1"}));
}

TEST(DictionaryFormat, SplitsAtTheFirstSeparator) {
    struct Case {
        std::string_view line;
        std::optional<std::pair<std::string_view, std::string_view>> parts;
    };
    // The split is at the first '=' only, so "a==b" gives "a" and "=b". Either side may be empty
    // and spaces are kept. Without any '=' there is no split, even for an empty line.
    const Case cases[] = {
        {"OK=\xC8\xB7\xB6\xA8", {{"OK", "\xC8\xB7\xB6\xA8"}}},
        {"a==b", {{"a", "=b"}}},
        {"=x", {{"", "x"}}},
        {"x=", {{"x", ""}}},
        {"=", {{"", ""}}},
        {" a = b ", {{" a ", " b "}}},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = splitDictionaryLine(c.line);
        // ASSERT rather than EXPECT, so a case expecting no split never reaches the dereference of
        // c.parts below.
        ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.line;
        if (!parts) continue;
        EXPECT_EQ(parts->source, c.parts->first) << c.line;
        EXPECT_EQ(parts->translation, c.parts->second) << c.line;
    }
}

TEST(DictionaryFormat, ParseStopsAtTheFirstLineWithoutSeparator) {
    // Entries before the bad line are kept, and "Later=c" after it is never read. The bad line is
    // reported with its 1-based number and raw text.
    const auto content = parseDictionary("OK=a\r\nCancel=b\r\nno separator\r\nLater=c\r\n", CodePage::defaultOne());
    EXPECT_EQ(content.entries, (std::vector<DictionaryEntry>{{"OK", "a"}, {"Cancel", "b"}}));
    ASSERT_TRUE(content.badLine.has_value());
    EXPECT_EQ(*content.badLine, (BadLine{3, "no separator"}));

    EXPECT_EQ(parseDictionary("a=b\r\n\r\n", CodePage::defaultOne()).badLine, (BadLine{2, ""}));
    EXPECT_FALSE(parseDictionary("a=b\r\n", CodePage::defaultOne()).badLine.has_value());
}

// Files saved by other editors: what is read, and what the user is told.
TEST(DictionaryFormat, OddFilesAreReadAsWellAsTheyCanBeAndWarnedAbout) {
    using Kind = DictionaryWarning::Kind;
    // One parse per case; entries are what was read, and warnings are what the user is told.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<DictionaryEntry> entries;
        std::vector<std::pair<Kind, std::size_t>> warnings;  // kind, line
    };
    const Case cases[] = {
        {"good GBK file",
         "OK=\xC8\xB7\xB6\xA8\r\nCancel=\xC8\xA1\xCF\xFB\r\n",
         {{"OK", "\xC8\xB7\xB6\xA8"}, {"Cancel", "\xC8\xA1\xCF\xFB"}},
         {}},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBFOK=x\r\nCancel=y\r\n",
         {{"OK", "x"}, {"Cancel", "y"}},
         {{Kind::ByteOrderMark, 1}, {Kind::Utf8File, 0}}},
        {"CR-only line ends",
         "OK=x\rCancel=y\r",
         {{"OK", "x"}, {"Cancel", "y"}},
         {{Kind::CrLineEnds, 0}}},
        {"a line that is not GBK",
         "OK=x\r\n\xFF\xFE=y\r\nCancel=\x81\r\nExit=z\r\n",
         {{"OK", "x"}, {"Exit", "z"}},
         {{Kind::NotGbkLine, 2}, {Kind::NotGbkLine, 3}}},
        // "是" and "否" in UTF-8: three bytes each, so the last one has no GBK partner.
        {"UTF-8 file",
         "OK=\xE6\x98\xAF\r\nNo=\xE5\x90\xA6\r\nA=b\r\n",
         {{"A", "b"}},
         {{Kind::Utf8File, 0}, {Kind::NotGbkLine, 1}, {Kind::NotGbkLine, 2}}},
        {"eight lines not GBK: five named, then one for the rest",
         "A=b\r\n\x81\r\n\x81\r\n\x81\r\n\x81\r\n\x81\r\n\x81\r\n\x81\r\n\x81\r\n",
         {{"A", "b"}},
         {{Kind::NotGbkLine, 2},
          {Kind::NotGbkLine, 3},
          {Kind::NotGbkLine, 4},
          {Kind::NotGbkLine, 5},
          {Kind::NotGbkLine, 6},
          {Kind::NotGbkLine, 7}}},
    };
    // The path is only passed through so each warning can name its file.
    const std::filesystem::path file = "odd.QXD";
    for (const auto& c : cases) {
        const auto content = parseDictionary(c.bytes, CodePage::defaultOne());
        EXPECT_EQ(content.entries, c.entries) << c.what;
        EXPECT_FALSE(content.badLine) << c.what;
        std::vector<std::pair<Kind, std::size_t>> got;
        for (const auto& w : dictionaryWarnings(content.findings, file, CodePage::defaultOne())) {
            got.emplace_back(w.kind, w.line);
            EXPECT_EQ(w.file, file) << c.what;
            EXPECT_FALSE(w.text.empty()) << c.what;
        }
        EXPECT_EQ(got, c.warnings) << c.what;
    }
    // cases[5] is the eight-line case. Its last warning must carry the count 3 of lines not named
    // individually.
    const auto many = dictionaryWarnings(parseDictionary(cases[5].bytes, CodePage::defaultOne()).findings, file, CodePage::defaultOne());
    EXPECT_NE(many.back().text.find("共 3 行"), std::string::npos) << many.back().text;
}

// A dictionary in another language's code page is often valid in the project's byte by byte
// (Shift-JIS as GBK) and would fill rows with mojibake: the file is named with its likely
// encoding. Files in the project's own code page, and too short to tell, give no warning.
TEST(DictionaryFormat, ADictionaryInAnotherCodePageIsNamedWithItsLikelyEncoding) {
    using L = TargetLanguageId;
    // The texts are UTF-8 and are converted below into the code page of each case's fileLanguage,
    // so the parser sees the bytes another language's editor would save.
    const std::string japanese =
        "File=ファイル\r\nOpen=開く\r\nSave=保存する\r\nCancel=キャンセル\r\nExit=終了\r\n"
        "Help=ヘルプを表示します\r\nFind=検索と置換\r\n";
    const std::string simplified =
        "File=文件\r\nOpen=打开\r\nSave=保存\r\nCancel=取消\r\nExit=退出\r\n"
        "Help=显示帮助信息\r\nFind=查找和替换\r\n";
    const std::string traditional =
        "File=檔案\r\nOpen=開啟\r\nSave=儲存\r\nCancel=取消\r\nExit=結束\r\n"
        "Help=顯示說明資訊\r\nFind=尋找與取代\r\n";
    const std::string korean =
        "File=파일\r\nOpen=열기\r\nSave=저장\r\nCancel=취소\r\nExit=끝내기\r\n"
        "Help=도움말 보기\r\nFind=찾기 및 바꾸기\r\n";
    const std::string german =
        "Open=Öffnen\r\nSize=Größe ändern\r\nClose=Schließen\r\nAbout=Über das Programm\r\n"
        "Next=Nächste Seite\r\nBack=Zurück\r\nInvalid=Ungültige Eingabe für Größe\r\n"
        "Daily=Tägliche Übersicht\r\nSpecial=spécial été à côté\r\n";
    struct Case {
        L project;
        L fileLanguage;  // whose code page the file is in
        const std::string* text;
        std::optional<L> likely;
    };
    // A file in the project's own code page must give no guess, and so must the French project
    // with the German file.
    const Case cases[] = {
        {L::SimplifiedChinese, L::Japanese, &japanese, L::Japanese},
        {L::SimplifiedChinese, L::German, &german, L::German},
        {L::SimplifiedChinese, L::TraditionalChinese, &traditional, L::TraditionalChinese},
        {L::Japanese, L::SimplifiedChinese, &simplified, L::SimplifiedChinese},
        {L::German, L::SimplifiedChinese, &simplified, L::SimplifiedChinese},
        {L::Korean, L::Japanese, &japanese, L::Japanese},
        {L::SimplifiedChinese, L::SimplifiedChinese, &simplified, std::nullopt},
        {L::TraditionalChinese, L::TraditionalChinese, &traditional, std::nullopt},
        {L::Japanese, L::Japanese, &japanese, std::nullopt},
        {L::Korean, L::Korean, &korean, std::nullopt},
        {L::French, L::German, &german, std::nullopt},
    };
    for (const auto& c : cases) {
        // Labels every failure with both language tags, since one loop covers all pairs.
        SCOPED_TRACE(std::string(targetLanguage(c.project).tag) + " project, " +
                     std::string(targetLanguage(c.fileLanguage).tag) + " file");
        // Conversion returns either bytes or an error with text; ASSERT stops the case if the text
        // cannot be represented in that code page.
        const auto bytes = CodePage(c.fileLanguage).fromUtf8(*c.text);
        ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
        const CodePage project(c.project);
        const auto findings = parseDictionary(*bytes, project).findings;
        EXPECT_EQ(findings.likelyLanguage, c.likely);
        const auto warnings = dictionaryWarnings(findings, "dict.QXD", project);
        // The OtherEncoding warning must appear exactly when likelyLanguage is set, never on its
        // own.
        const bool warned = std::ranges::any_of(warnings, [](const DictionaryWarning& w) {
            return w.kind == DictionaryWarning::Kind::OtherEncoding;
        });
        EXPECT_EQ(warned, c.likely.has_value());
    }

    const CodePage chinese(L::SimplifiedChinese);
    const auto warnings = dictionaryWarnings(
        parseDictionary(*CodePage(L::Japanese).fromUtf8(japanese), chinese).findings, "jp.QXD",
        chinese);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front().file, "jp.QXD");
    // The warning text must name code page 932 with its language, so the user learns which
    // encoding to convert from.
    EXPECT_NE(warnings.front().text.find("代码页 932（日语）"), std::string::npos)
        << warnings.front().text;
    // One line of a few characters tells nothing.
    const auto shortFile = CodePage(L::Japanese).fromUtf8("File=ファイル\r\n");
    EXPECT_FALSE(parseDictionary(*shortFile, chinese).findings.likelyLanguage.has_value());
}

TEST(DictionaryFormat, FilesAreReadAsTheyAre) {
    test::TempDir dir;
    const auto path = dir.path() / "odd.QXD";
    const std::string bytes = "\xEF\xBB\xBF\xFF\x80\x81=\x80\xFE\xFF\r\nOK=\xC8\xB7\r";
    test::writeFile(path, bytes);
    // The raw bytes come back unchanged: byte-order mark, invalid bytes and a stray CR all survive
    // reading. Decoding happens only in parsing.
    const auto read = readDictionaryFile(path);
    ASSERT_TRUE(read.has_value()) << read.error().describe();
    EXPECT_EQ(*read, bytes);
    // A missing file gives an empty result rather than bytes.
    EXPECT_FALSE(readDictionaryFile(dir.path() / "missing.QXD").has_value());
}

TEST(DictionaryFormat, WritesLinesThatReadBackAsTheSameEntry) {
    std::string out;
    appendDictionaryLine(out, "&File", "\xCE\xC4\xBC\xFE(&F)");
    appendDictionaryLine(out, "Empty", "");
    appendDictionaryLine(out, "a", "b=c");
    // Each entry is written as source, '=', translation and CRLF. An empty translation and a
    // translation containing '=' still parse back to the same entry.
    EXPECT_EQ(out, "&File=\xCE\xC4\xBC\xFE(&F)\r\nEmpty=\r\na=b=c\r\n");
    EXPECT_EQ(parseDictionary(out, CodePage::defaultOne()).entries,
              (std::vector<DictionaryEntry>{
                  {"&File", "\xCE\xC4\xBC\xFE(&F)"}, {"Empty", ""}, {"a", "b=c"}}));

    struct Case {
        std::string_view source, translation;
        bool writable;
    };
    // A source must not contain '=', CR or LF, and must not start with a byte-order mark, or it
    // would not parse back the same. A translation may contain '=' or a mark, since only the first
    // '=' splits and the mark is not at the file start, but not CR or LF.
    const Case cases[] = {
        {"OK", "x", true},
        {"OK", "", true},
        {"OK", "a=b", true},
        {"a=b", "x", false},
        {"a\r\nb", "x", false},
        {"a\nb", "x", false},
        {"a\rb", "x", false},
        {"OK", "x\r\ny", false},
        {"OK", "x\n", false},
        {"\xEF\xBB\xBFOK", "x", false},
        {"OK", "\xEF\xBB\xBFx", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWritableDictionaryEntry(c.source, c.translation), c.writable)
            << c.source << "|" << c.translation;
    }
}

// Only ASCII letters fold. The second byte of a double-byte character is never folded, even when
// it is a letter.
TEST(DictionaryMatch, IgnoresAsciiLetterCaseOnly) {
    struct Case {
        std::string_view a, b;
        bool same;
    };
    const Case cases[] = {
        {"OK", "ok", true},
        {"Ok", "oK", true},
        {"&File", "&FILE", true},
        {"OK", "OK ", false},
        {"[", "{", false},  // letters only: '[' and '{' differ by 0x20 too
        {"@", "`", false},
        {"\xB0"
         "A",
         "\xB0"
         "a",
         false},  // a GBK character whose second byte is a letter
        {"\xB0\xA1X", "\xB0\xA1x", true},
        {"x\xB0", "X\xB0", true},  // a lone lead byte at the end is just a byte
    };
    // These buffers are reused across cases, so each fold's output must not depend on what an
    // earlier case left in them.
    std::string fa, fb;
    for (const auto& c : cases) {
        EXPECT_EQ(sameDictionaryText(c.a, c.b, CodePage::defaultOne()), c.same) << c.a << " / " << c.b;
        foldDictionaryKey(c.a, fa, CodePage::defaultOne());
        foldDictionaryKey(c.b, fb, CodePage::defaultOne());
        // Folded keys must be equal exactly when sameDictionaryText says the texts match, so a
        // lookup by key agrees with the pairwise test.
        EXPECT_EQ(fa == fb, c.same) << c.a << " / " << c.b;
    }
}
