/*
 * Tests for the dictionary pass, where translateAsciiTable and translateUnicodeTable read GBK
 * dictionary bytes and fill rows whose original matches a line's source, ignoring ASCII letter
 * case. Fixed cases pin the rules for ASCII rows (current length, length flag, status) and for
 * Unicode rows (only translation and status change). They also cover DoNotTranslate rows,
 * undecided rows that need an opt-in flag, and a bad line that stops the pass. A randomized test
 * then compares both passes with naiveTranslate, a line-by-line reference, over thousands of
 * generated tables and dictionaries.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dict/dictionary_format.hpp"
#include "dict/dictionary_match.hpp"
#include "dict/dictionary_pass.hpp"
#include "edit/translation_limits.hpp"
#include "text/code_page.hpp"

using namespace varnelle;

namespace {

// value() throws if the text has no default code page form, failing the test at once.
std::string gbk(std::string_view utf8) {
    return CodePage::defaultOne().fromUtf8(utf8).value();
}

// The line-by-line reference: each line is applied to the whole table before the next
// line is read. The fast pass must give exactly the same tables.
template <typename Row>
PassOutcome naiveTranslate(EntryTable<Row>& table, std::string_view bytes) {
    // lines counts only well-formed lines read before any bad one.
    PassOutcome outcome;
    DictionaryLineReader reader(bytes, CodePage::defaultOne());
    std::string line;
    while (reader.next(line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            // The bad line is reported with the reader's 1-based number, and nothing after it is
            // applied.
            outcome.badLine = BadLine{reader.lineNumber(), line};
            break;
        }
        ++outcome.lines;
        const std::string source = line.substr(0, eq);
        const std::string translation = line.substr(eq + 1);
        for (std::size_t i = 0; i < table.count(); ++i) {
            Row& row = table.at(i);
            // Rows whose translation already differs from the original are skipped. The first line
            // that changes a row therefore wins, and later lines leave it alone.
            if (!sameDictionaryText(row.original, source, CodePage::defaultOne()) || row.translation != row.original)
                continue;
            // A new text that breaches the row's translation limits is skipped, and the row stays
            // open for later lines.
            if (translation != row.original && translationLimitBreach(row, translation, CodePage::defaultOne())) continue;
            row.translation = translation;
            // A translation equal to the original leaves the status alone, so the row can still be
            // filled by a later line.
            if (translation != row.original) row.status = RowStatus::FromDictionary;
            if constexpr (std::is_same_v<Row, AsciiEntry>) {
                row.currentLength = static_cast<std::uint32_t>(translation.size());
                // Growth is measured against the line's source, not the row's originalLength. For
                // example, "Open=" with eight GBK bytes gives grow(4), shown as "+4". A shorter or
                // equal text leaves the flag as it was.
                if (translation.size() > source.size()) {
                    row.flag = LengthFlag::grow(
                        static_cast<std::uint32_t>(translation.size() - source.size()));
                }
            }
        }
    }
    return outcome;
}

// Fields mirror what asciiRow copies; originalLength is always taken from the size of original.
struct AsciiRowSpec {
    std::string original;
    std::string translation;  // UTF-8; empty means "same as original"
    std::uint32_t currentLength = 0;
    std::string flag = "*";
};

AsciiEntry asciiRow(const AsciiRowSpec& s) {
    AsciiEntry row;
    row.original = s.original;
    row.translation = s.translation.empty() ? s.original : gbk(s.translation);
    row.originalLength = static_cast<std::uint32_t>(s.original.size());
    row.currentLength = s.currentLength;
    // parse(...).value() throws on malformed flag text, so every flag in the cases must be valid.
    row.flag = LengthFlag::parse(s.flag).value();
    return row;
}

// An empty expected translation means the row keeps its original text.
struct AsciiExpect {
    std::string translation;  // UTF-8
    std::uint32_t currentLength;
    std::string flag;
};

}  // namespace

TEST(DictionaryPass, AsciiCases) {
    struct Case {
        const char* what;
        std::vector<AsciiRowSpec> rows;
        std::string dictionary;  // UTF-8, converted to GBK
        std::vector<AsciiExpect> expect;
    };
    // Worked cases: "OK=" with a two-character text gives four bytes, so currentLength is 4 and
    // the flag is "+2" against the two-byte source. In "ok=OK", row 0 gets its own text back and
    // stays open for "OK=". Row 1's "OK" differs from its original "ok", so that row is closed.
    // "Hel" and "Help " with a trailing space match nothing.
    const Case cases[] = {
        {"any letter case; translated rows kept; +diff",
         {{"OK", "", 2}, {"ok", "", 2}, {"Ok", "", 2}, {"OK", "好", 2}},
         "OK=确定\r\n",
         {{"确定", 4, "+2"}, {"确定", 4, "+2"}, {"确定", 4, "+2"}, {"好", 2, "*"}}},
        {"first differing line wins",
         {{"Cancel", "", 6}},
         "Cancel=取消\r\nCancel=撤销\r\n",
         {{"取消", 4, "*"}}},
        {"a line equal to the original leaves the row open",
         {{"Cancel", "", 6}},
         "Cancel=Cancel\r\ncancel=取消\r\n",
         {{"取消", 4, "*"}}},
        {"longer translation grows the flag",
         {{"Open", "", 4}},
         "Open=打开文件",
         {{"打开文件", 8, "+4"}}},
        {"a flag is never reset", {{"Open", "", 4, "-1"}}, "Open=打开", {{"打开", 4, "-1"}}},
        {"equal translation still rewrites the current length",
         {{"Open", "", 9}, {"Save", "", 9}},
         "Open=Open\r\nSAVE=Save\r\n",
         {{"Open", 4, "*"}, {"Save", 4, "*"}}},
        {"difference counted against the line's source text",
         {{"Open", "", 4}},  // OriginalLength is overwritten below
         "Open=打开文件1",
         {{"打开文件1", 9, "+5"}}},
        {"the translation may be another row's original",
         {{"OK", "", 2}, {"ok", "", 2}},
         "ok=OK\r\nOK=确定\r\n",
         {{"确定", 4, "+2"}, {"OK", 2, "*"}}},
        {"no match, no change", {{"Help", "", 7, "+3"}}, "Hel=x\r\nHelp =y\r\n", {{"", 7, "+3"}}},
        {"source and translation keep their spaces and later separators",
         {{"a b", "", 3}, {"x", "", 1}},
         "a b= c=d\r\n",
         {{" c=d", 4, "+1"}, {"", 1, "*"}}},
        {"a bad line stops the pass; earlier lines stay",
         {{"OK", "", 2}, {"Cancel", "", 6}},
         "OK=确定\r\nno separator\r\nCancel=取消\r\n",
         {{"确定", 4, "+2"}, {"", 6, "*"}}},
    };
    for (const auto& c : cases) {
        AsciiTable table;
        for (const auto& r : c.rows) table.append(asciiRow(r));
        // Only the case named "difference" gets a stale originalLength of 20, which shows that the
        // flag still follows 9 minus the source's 4.
        if (std::string_view(c.what).starts_with("difference")) table.at(0).originalLength = 20;
        const PassOutcome outcome = translateAsciiTable(table, gbk(c.dictionary), CodePage::defaultOne());
        ASSERT_EQ(table.count(), c.expect.size()) << c.what;
        for (std::size_t i = 0; i < c.expect.size(); ++i) {
            const auto& row = table.at(i);
            const auto& e = c.expect[i];
            EXPECT_EQ(row.translation, e.translation.empty() ? row.original : gbk(e.translation))
                << c.what << " row " << i;
            EXPECT_EQ(row.currentLength, e.currentLength) << c.what << " row " << i;
            EXPECT_EQ(row.flag.text(), e.flag) << c.what << " row " << i;
            // A row counts as filled only when it got a non-empty text that differs both from its
            // preset translation and from its original. A row that was translated beforehand keeps
            // its Untranslated status.
            const bool filled = !e.translation.empty() && e.translation != c.rows[i].translation &&
                                row.translation != row.original;
            EXPECT_EQ(row.status, filled ? RowStatus::FromDictionary : RowStatus::Untranslated)
                << c.what << " row " << i;
            // The pass never touches the fill code of ASCII rows.
            EXPECT_EQ(row.fill, FillCode::Zero) << c.what;
        }
        // badLine must appear exactly for the case containing the line without a separator.
        EXPECT_EQ(outcome.badLine.has_value(),
                  c.dictionary.find("no separator") != std::string::npos)
            << c.what;
    }
}

TEST(DictionaryPass, EmptyTranslationCase) {
    // Separate from the table above, where an empty expected text means "unchanged".
    AsciiTable table;
    table.append(asciiRow({"Exit", "", 4}));
    // "exit=" has an empty translation, so the row gets empty text and length 0. There is no flag
    // growth, since 0 is not greater than 4.
    translateAsciiTable(table, "exit=\r\n", CodePage::defaultOne());
    EXPECT_EQ(table.at(0).translation, "");
    EXPECT_EQ(table.at(0).currentLength, 0u);
}

TEST(DictionaryPass, UnicodeChangesTheTranslationOnly) {
    UnicodeTable table;
    UnicodeEntry row;
    row.original = "File not found";
    row.translation = row.original;
    row.fill = FillCode::Space;
    row.prefixLength = 14;
    table.append(row);
    // The source matches despite mixed case. Comparing the whole entry below proves that fill and
    // prefixLength are untouched.
    const auto outcome = translateUnicodeTable(table, gbk("file NOT found=找不到文件\r\n"), CodePage::defaultOne());
    EXPECT_EQ(outcome.rowsTranslated, 1u);
    UnicodeEntry expected = row;
    expected.translation = gbk("找不到文件");
    expected.status = RowStatus::FromDictionary;
    EXPECT_EQ(table.at(0), expected);
}

TEST(DictionaryPass, NamesTheProgramUsesAreLeftAlone) {
    // "PATH" is a registry value name the program reads, "Comments" a version key: a basic
    // dictionary that knows them as words must not touch them.
    UnicodeTable table;
    for (const char* text : {"PATH", "Comments", "Open"}) {
        UnicodeEntry row;
        row.original = row.translation = text;
        // Only "Open" can be filled; the DoNotTranslate rows are skipped even though the
        // dictionary has matching sources.
        row.status = std::string_view(text) == "Open" ? RowStatus::Untranslated : RowStatus::DoNotTranslate;
        table.append(row);
    }
    const auto outcome = translateUnicodeTable(table, gbk("path=路径\r\ncomments=备注\r\nopen=打开\r\n"), CodePage::defaultOne());
    EXPECT_EQ(outcome.rowsTranslated, 1u);
    EXPECT_EQ(table.at(0).translation, "PATH");
    EXPECT_EQ(table.at(1).translation, "Comments");
    EXPECT_EQ(table.at(2).translation, gbk("打开"));
}

// A constant the scan left undecided is translated only when the user asks for it.
TEST(DictionaryPass, UndecidedRowsOnlyWhenAsked) {
    UnicodeTable table;
    UnicodeEntry row;
    row.original = row.translation = "Connect";
    // The row differs from a default entry only in its usage text, which is what keeps the first
    // pass away from it.
    row.usage = "未定：单个词；未能识别代码中的用法";
    table.append(row);
    const std::string dictionary = gbk("connect=连接\r\n");
    EXPECT_EQ(translateUnicodeTable(table, dictionary, CodePage::defaultOne()).rowsTranslated, 0u);
    EXPECT_EQ(table.at(0).translation, "Connect");
    // The same row is passed again with the extra argument set, and now it is filled and counted.
    EXPECT_EQ(translateUnicodeTable(table, dictionary, CodePage::defaultOne(), true).rowsTranslated,
              1u);
    EXPECT_EQ(table.at(0).translation, gbk("连接"));
}

TEST(DictionaryPass, ReportsTheBadLine) {
    AsciiTable table;
    table.append(asciiRow({"OK", "", 2}));
    const auto outcome = translateAsciiTable(table, "a=b\r\nc=d\n\r\nOK=x\r\n", CodePage::defaultOne());
    ASSERT_TRUE(outcome.badLine.has_value());
    EXPECT_EQ(*outcome.badLine, (BadLine{3, ""}));
    EXPECT_EQ(outcome.lines, 2u);
    EXPECT_TRUE(table.at(0).isUntranslated());
}

// Random tables and dictionaries with many collisions: sources in several letter cases,
// translations equal to some row's original, empty translations, already translated
// rows, odd current lengths and flags, and bad lines in the middle.
TEST(DictionaryPass, EqualsTheLineByLineReference) {
    // A fixed seed makes every failing round reproducible. Failures print the round and the
    // dictionary.
    std::mt19937_64 rng(20240611);
    // The empty word yields lines starting with '='. "x=y" as a source shifts the split to its
    // first '=', which creates mismatches on purpose.
    const std::vector<std::string> words = {"OK", "Cancel", "&File",   "E&xit", "a",
                                            "Ab", "",       "Open...", "x=y"};
    // The last entry pairs a non-ASCII byte with a letter, so letter folding must respect
    // double-byte characters.
    const std::vector<std::string> chinese = {gbk("确定"), gbk("取消"), gbk("文件(&F)"),
                                              gbk("打开文件(&O)..."),
                                              "\x81"
                                              "A"};
    // The modulo gives 0 to n-1; with n of 30, empty tables and empty dictionaries occur.
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const auto randomCase = [&](std::string s) {
        for (char& c : s) {
            // Flips ASCII letter case by XOR with 0x20, half the time per letter.
            if (std::isalpha(static_cast<unsigned char>(c)) && rng() % 2) c ^= 0x20;
        }
        return s;
    };
    const std::string flags[] = {"*", "+3", "-2"};

    for (int round = 0; round < 3000; ++round) {
        AsciiTable ascii;
        UnicodeTable unicode;
        const std::size_t rows = pick(30);
        for (std::size_t i = 0; i < rows; ++i) {
            AsciiEntry a;
            a.original = randomCase(words[pick(words.size())]);
            // One row in five starts translated, with a Chinese text or its own original in a new
            // case. That copy may equal the original and so leave the row open.
            a.translation = pick(5) == 0
                                ? (pick(2) ? chinese[pick(chinese.size())] : randomCase(a.original))
                                : a.original;
            a.originalLength = static_cast<std::uint32_t>(a.original.size());
            // A random current length and flag that ignore the text, so the pass must overwrite
            // the length and may only grow the flag.
            a.currentLength = static_cast<std::uint32_t>(pick(12));
            a.flag = LengthFlag::parse(flags[pick(3)]).value();
            ascii.append(a);
            UnicodeEntry u;
            u.original = a.original;
            u.translation = a.translation;
            unicode.append(u);
        }
        std::string dictionary;
        const std::size_t lines = pick(30);
        for (std::size_t i = 0; i < lines; ++i) {
            // One source in eight is "zz", which matches no row.
            const std::string source = pick(8) ? randomCase(words[pick(words.size())]) : "zz";
            std::string translation;
            switch (pick(5)) {
                case 0:
                    translation = randomCase(words[pick(words.size())]);
                    break;
                case 1:
                    translation = source;
                    break;
                case 2:
                    translation = "";
                    break;
                default:
                    translation = chinese[pick(chinese.size())];
                    break;
            }
            // One line in 25 has no separator, so every line after it must be ignored.
            if (pick(25) == 0)
                dictionary += "bad line";
            else
                dictionary += source + "=" + translation;
            dictionary += pick(3) ? "\r\n" : "\n";
        }

        // The reference runs on copies, so both passes start from identical rows.
        AsciiTable asciiRef = ascii;
        UnicodeTable unicodeRef = unicode;
        const auto expectedA = naiveTranslate(asciiRef, dictionary);
        const auto expectedU = naiveTranslate(unicodeRef, dictionary);
        const auto gotA = translateAsciiTable(ascii, dictionary, CodePage::defaultOne());
        const auto gotU = translateUnicodeTable(unicode, dictionary, CodePage::defaultOne());

        ASSERT_EQ(gotA.badLine, expectedA.badLine) << "round " << round;
        ASSERT_EQ(gotA.lines, expectedA.lines) << "round " << round;
        // For Unicode rows only the bad line is compared, not the line count. Row equality below
        // covers every field.
        ASSERT_EQ(gotU.badLine, expectedU.badLine) << "round " << round;
        for (std::size_t i = 0; i < rows; ++i) {
            ASSERT_EQ(ascii.at(i), asciiRef.at(i))
                << "round " << round << " ascii row " << i << "\n"
                << dictionary;
            ASSERT_EQ(unicode.at(i), unicodeRef.at(i)) << "round " << round << " unicode row " << i;
        }
    }
}
