#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dict/dictionary_format.hpp"
#include "dict/dictionary_match.hpp"
#include "temp_dir.hpp"

using namespace varnelle;
using namespace std::string_literals;

namespace {

std::vector<std::string> readLines(std::string_view bytes) {
    std::vector<std::string> lines;
    DictionaryLineReader reader(bytes);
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
        {"byte-order mark is text", "\xEF\xBB\xBFOK=x", {"\xEF\xBB\xBFOK=x"}},
        {"NUL bytes are text", "a\0b=c"s, {"a\0b=c"s}},
    };
    for (const auto& c : cases) EXPECT_EQ(readLines(c.bytes), c.lines) << c.what;

    const std::string longLine = std::string(3'000'000, 'x') + "=" + std::string(100'000, 'y');
    EXPECT_EQ(readLines(longLine + "\r\nz=1"), (std::vector<std::string>{longLine, "z=1"}));
}

TEST(DictionaryFormat, SplitsAtTheFirstSeparator) {
    struct Case {
        std::string_view line;
        std::optional<std::pair<std::string_view, std::string_view>> parts;
    };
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
        ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.line;
        if (!parts) continue;
        EXPECT_EQ(parts->source, c.parts->first) << c.line;
        EXPECT_EQ(parts->translation, c.parts->second) << c.line;
    }
}

TEST(DictionaryFormat, ParseStopsAtTheFirstLineWithoutSeparator) {
    const auto content = parseDictionary("OK=a\r\nCancel=b\r\nno separator\r\nLater=c\r\n");
    EXPECT_EQ(content.entries, (std::vector<DictionaryEntry>{{"OK", "a"}, {"Cancel", "b"}}));
    ASSERT_TRUE(content.badLine.has_value());
    EXPECT_EQ(*content.badLine, (BadLine{3, "no separator"}));

    EXPECT_EQ(parseDictionary("a=b\r\n\r\n").badLine, (BadLine{2, ""}));
    EXPECT_FALSE(parseDictionary("a=b\r\n").badLine.has_value());
}

TEST(DictionaryFormat, BytesThatAreNotGbkAreReadAsTheyAre) {
    test::TempDir dir;
    const auto path = dir.path() / "odd.QXD";
    const std::string bytes = "\xFF\x80\x81=\x80\xFE\xFF\r\nOK=\xC8\xB7\r\n";
    test::writeFile(path, bytes);
    const auto read = readDictionaryFile(path);
    ASSERT_TRUE(read.has_value()) << read.error().describe();
    EXPECT_EQ(*read, bytes);
    EXPECT_EQ(parseDictionary(*read).entries,
              (std::vector<DictionaryEntry>{{"\xFF\x80\x81", "\x80\xFE\xFF"}, {"OK", "\xC8\xB7"}}));

    EXPECT_FALSE(readDictionaryFile(dir.path() / "missing.QXD").has_value());
}

TEST(DictionaryFormat, WritesLinesThatReadBackAsTheSameEntry) {
    std::string out;
    appendDictionaryLine(out, "&File", "\xCE\xC4\xBC\xFE(&F)");
    appendDictionaryLine(out, "Empty", "");
    appendDictionaryLine(out, "a", "b=c");
    EXPECT_EQ(out, "&File=\xCE\xC4\xBC\xFE(&F)\r\nEmpty=\r\na=b=c\r\n");
    EXPECT_EQ(parseDictionary(out).entries,
              (std::vector<DictionaryEntry>{{"&File", "\xCE\xC4\xBC\xFE(&F)"}, {"Empty", ""}, {"a", "b=c"}}));

    struct Case {
        std::string_view source, translation;
        bool writable;
    };
    const Case cases[] = {
        {"OK", "x", true},    {"OK", "", true},        {"OK", "a=b", true},
        {"a=b", "x", false},  {"a\r\nb", "x", false},  {"a\nb", "x", false},
        {"a\rb", "x", false}, {"OK", "x\r\ny", false}, {"OK", "x\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWritableDictionaryEntry(c.source, c.translation), c.writable)
            << c.source << "|" << c.translation;
    }
}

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
    std::string fa, fb;
    for (const auto& c : cases) {
        EXPECT_EQ(sameDictionaryText(c.a, c.b), c.same) << c.a << " / " << c.b;
        foldDictionaryKey(c.a, fa);
        foldDictionaryKey(c.b, fb);
        EXPECT_EQ(fa == fb, c.same) << c.a << " / " << c.b;
    }
}
