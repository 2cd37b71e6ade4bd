/*
 * Tests the interchange readers on malformed and foreign files in XLIFF 1.2 and 2.0, TMX and PO.
 * Each malformed input must give a Format error whose where field names a line and column, or is
 * empty when the input is empty. Declared entities and references to unknown entities are refused,
 * while XML's own entities, character references, CDATA and comments read as text. Files written
 * by other tools, with BOMs, CRLF, groups, states, plurals, obsolete entries or several segments,
 * must map onto ExchangeUnit fields and states.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "interchange/exchange_document.hpp"
#include "interchange/po_format.hpp"

namespace varnelle::interchange {
namespace {

// A null format means the reader must detect it with readAnyExchange.
struct MalformedCase {
    const char* name;
    std::optional<ExchangeFormat> format;  // none: detect it
    std::string_view content;
    std::string_view where;  // the position the error names
};

// Lines and columns are 1-based. In PoUnknownEscape, the backslash before q is column 10: "msgid "
// fills 1-6, the quote is 7, a is 8 and the backslash is 9. In PoTrailingGarbage, x is column 11
// after the closing quote at 9 and a space. In PoMsgstrFirst, two spaces put msgstr at column 3.
// DetectEmpty expects an empty where.
const MalformedCase kMalformed[] = {
    {"XliffUnclosedElement", ExchangeFormat::Xliff12,
     "<xliff version=\"1.2\">\n<file original=\"a\">\n<body>\n<trans-unit "
     "id=\"1\"><source>x</source>\n"
     "</body></file></xliff>",
     "line 5, column 3"},
    {"XliffUnitWithoutSource", ExchangeFormat::Xliff12,
     "<xliff version=\"1.2\"><file original=\"a\"><body>\n  <trans-unit id=\"1\"><target>x</target>"
     "</trans-unit></body></file></xliff>",
     "line 2, column 3"},
    {"XliffUnitWithoutId", ExchangeFormat::Xliff12,
     "<xliff version=\"1.2\"><file><body><trans-unit><source>x</source></trans-unit></body></file>"
     "</xliff>",
     "line 1, column 34"},
    {"XliffMarkupInSource", ExchangeFormat::Xliff12,
     "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\"><source>a<g id=\"1\">b</g></source>"
     "</trans-unit></body></file></xliff>",
     "line 1, column 62"},
    {"XliffBadMaxbytes", ExchangeFormat::Xliff12,
     "<xliff version=\"1.2\"><file><body><trans-unit id=\"1\" maxbytes=\"-3\"><source>x</source>"
     "</trans-unit></body></file></xliff>",
     "line 1, column 34"},
    {"XliffWrongVersion", ExchangeFormat::Xliff12, "<xliff version=\"1.0\"/>", "line 1, column 1"},
    {"XliffTwoUnitWithoutSegment", ExchangeFormat::Xliff20,
     "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\">\n"
     "<file id=\"f\"><unit id=\"u\"><notes/></unit></file></xliff>",
     "line 2, column 14"},
    {"XliffTwoMismatchedTags", ExchangeFormat::Xliff20,
     "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\">\n<file id=\"f\">"
     "<unit id=\"u\"></file></xliff>",
     "line 2, column 29"},
    {"TmxSegMissing", ExchangeFormat::Tmx,
     "<tmx version=\"1.4\"><header srclang=\"en\"/><body><tu tuid=\"1\">\n<tuv xml:lang=\"en\"/>"
     "</tu></body></tmx>",
     "line 2, column 1"},
    {"TmxEmptyInput", ExchangeFormat::Tmx, "", "line 1, column 1"},
    {"PoUnterminatedText", ExchangeFormat::Po, "msgctxt \"a\"\nmsgid \"abc\nmsgstr \"\"\n",
     "line 2, column 7"},
    {"PoUnknownKeyword", ExchangeFormat::Po, "msgid \"a\"\nmsgstring \"b\"\n", "line 2, column 1"},
    {"PoMsgstrFirst", ExchangeFormat::Po, "\n  msgstr \"b\"\n", "line 2, column 3"},
    {"PoUnknownEscape", ExchangeFormat::Po, "msgid \"a\\qb\"\nmsgstr \"\"\n", "line 1, column 10"},
    {"PoTextWithoutKeyword", ExchangeFormat::Po, "\"orphan\"\n", "line 1, column 1"},
    {"PoEntryWithoutMsgstr", ExchangeFormat::Po, "#. note\nmsgctxt \"x\"\nmsgid \"a\"\n\n",
     "line 1, column 1"},
    {"PoTrailingGarbage", ExchangeFormat::Po, "msgid \"a\" x\nmsgstr \"\"\n", "line 1, column 11"},
    {"DetectPlainText", std::nullopt, "Hello, world\n", "line 1, column 1"},
    {"DetectOtherXml", std::nullopt, "<?xml version=\"1.0\"?>\n<html/>", "line 2, column 1"},
    {"DetectBrokenXml", std::nullopt, "<xliff version=\"1.2\"><file>", "line 1, column 27"},
    {"DetectEmpty", std::nullopt, "", ""},
};

// Runs once per kMalformed entry, with each test named after its case.
class InterchangeMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(InterchangeMalformed, GivesAFormatErrorWithThePosition) {
    const MalformedCase& c = GetParam();
    const auto read = c.format ? readExchange(c.content, *c.format) : readAnyExchange(c.content);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().code, Error::Code::Format);
    EXPECT_EQ(read.error().where, c.where) << read.error().describe();
    EXPECT_FALSE(read.error().text.empty());
}

INSTANTIATE_TEST_SUITE_P(Interchange, InterchangeMalformed, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                             return std::string(info.param.name);
                         });

// The parser keeps a reference to an entity it does not know as literal text: a file that
// declares entities or uses undeclared ones is refused, naming which; the five entities of
// XML, character references and "&" in CDATA or comments are text as usual.
TEST(InterchangeEntities, DeclaredAndUndeclaredEntitiesAreRefused) {
    // Builds a one-unit XLIFF 1.2 file, with an optional prefix before the root element and the
    // given target text.
    const auto xliff = [](std::string_view doctype, std::string_view target) {
        return std::string(doctype) +
               "<xliff version=\"1.2\"><file original=\"a\"><body><trans-unit id=\"1\">"
               "<source>x</source><target>" +
               std::string(target) + "</target></trans-unit></body></file></xliff>";
    };
    const std::string tmx =
        "<tmx version=\"1.4\"><header srclang=\"en\"/><body><tu tuid=\"1\">\n"
        "<tuv xml:lang=\"en\"><seg>x</seg></tuv><tuv xml:lang=\"zh-CN\"><seg>a&xxe;</seg></tuv>"
        "</tu></body></tmx>";
    struct Case {
        const char* what;
        std::string content;
        const char* refusal;  // part of the message; null: read, with this target
        const char* where;
        std::string_view target;
    };
    // "XML's own entities" shows &amp;xxe; decoding to the literal text &xxe; rather than being
    // refused, while &#65; and &#x42; give A and B. In the CDATA case, &xxe; stays text. A bare
    // DOCTYPE with no entities is accepted.
    const Case cases[] = {
        {"declared entity", xliff("<!DOCTYPE xliff [<!ENTITY xxe \"boom\">]>\n", "&xxe;"),
         "声明了实体", "line 1, column 18", ""},
        {"external entity",
         xliff("<!DOCTYPE x [\n<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>", "&xxe;"),
         "声明了实体", "line 2, column 1", ""},
        {"undeclared entity", xliff("", "a &xxe; b"), "&xxe;", "line 1, column 94", ""},
        {"undeclared entity in an attribute",
         "<xliff version=\"1.2\"><file original=\"&nbsp;\"><body/></file></xliff>", "&nbsp;",
         "line 1, column 38", ""},
        {"undeclared entity in TMX", tmx, "&xxe;", "line 2, column 66", ""},
        {"XML's own entities", xliff("", "&lt;&amp;xxe;&gt;&quot;&apos;&#65;&#x42;"), nullptr, "",
         "<&xxe;>\"'AB"},
        {"CDATA and comment", xliff("<!-- &xxe; -->", "<![CDATA[&xxe;]]>"), nullptr, "", "&xxe;"},
        {"a DOCTYPE without entities", xliff("<!DOCTYPE xliff>", "ok"), nullptr, "", "ok"},
    };
    for (const auto& c : cases) {
        const auto read = readAnyExchange(c.content);
        // Cases without a refusal must read with exactly one unit and give the stated target.
        if (c.refusal == nullptr) {
            ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().describe();
            ASSERT_EQ(read->units.size(), 1u) << c.what;
            EXPECT_EQ(read->units[0].target, c.target) << c.what;
            continue;
        }
        ASSERT_FALSE(read.has_value()) << c.what;
        EXPECT_EQ(read.error().code, Error::Code::Format) << c.what;
        EXPECT_NE(read.error().text.find(c.refusal), std::string::npos)
            << c.what << ": " << read.error().text;
        EXPECT_EQ(read.error().where, c.where) << c.what;
    }
}

// Files that other tools wrote, with what we must take from them.
TEST(InterchangeForeign, PoFromAnotherToolReadsAsExpected) {
    const std::string_view po =
        "\xEF\xBB\xBF# translator's remark\r\n"
        "msgid \"\"\r\n"
        "msgstr \"\"\r\n"
        "\"Language: zh_TW.UTF-8\\n\"\r\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\r\n"
        "\r\n"
        "#: frmMain.frm:12\r\n"
        "#, fuzzy, c-format\r\n"
        "#| msgid \"Old\"\r\n"
        "msgid \"\"\r\n"
        "\"first \"\r\n"
        "\"second\\101\\x42\"\r\n"
        "msgstr \"\\u7b2c\"\r\n";
    const auto doc = readPo(po);
    ASSERT_FALSE(doc.has_value()) << "\\u is not a PO escape";

    // The header's Language zh_TW becomes targetLanguage "zh-TW". The fuzzy flag makes the first
    // unit NeedsReview. The msgid lines join, and \101 and \x42 decode to A and B, giving "first
    // secondAB". The plural entry becomes a unit with source "one" and target msgstr[0]. The
    // obsolete #~ entry adds no unit, so there are 2.
    const std::string_view fixed =
        "\xEF\xBB\xBF# translator's remark\r\n"
        "msgid \"\"\r\n"
        "msgstr \"\"\r\n"
        "\"Language: zh_TW.UTF-8\\n\"\r\n"
        "\r\n"
        "#, fuzzy, c-format\r\n"
        "msgid \"\"\r\n"
        "\"first \"\r\n"
        "\"second\\101\\x42\"\r\n"
        "msgstr \"第\"\r\n"
        "msgid \"one\"\n"
        "msgid_plural \"many\"\n"
        "msgstr[0] \"一\"\n"
        "msgstr[1] \"多\"\n"
        "#~ msgid \"gone\"\n"
        "#~ msgstr \"去\"\n";
    const auto read = readAnyExchange(fixed);
    ASSERT_TRUE(read.has_value()) << read.error().describe();
    EXPECT_EQ(read->targetLanguage, "zh-TW");
    ASSERT_EQ(read->units.size(), 2U);
    EXPECT_EQ(read->units[0].id, "first secondAB");
    EXPECT_EQ(read->units[0].source, "first secondAB");
    EXPECT_EQ(read->units[0].target, "第");
    EXPECT_EQ(read->units[0].state, ExchangeUnit::State::NeedsReview);
    EXPECT_EQ(read->units[1].source, "one");
    EXPECT_EQ(read->units[1].target, "一");
    EXPECT_EQ(read->units[1].state, ExchangeUnit::State::Translated);
}

TEST(InterchangeForeign, XliffWithGroupsAndFinerStates) {
    // Units inside a group are read like top-level ones, and &#13;&#10; decode to CRLF. signed-off
    // maps to Final, needs-translation to New and needs-l10n to NeedsReview. A target without a
    // state is Translated, and CDATA gives the literal "<D>".
    const std::string_view xliff =
        "<?xml version=\"1.0\"?>\r\n"
        "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\r\n"
        " <file original=\"a.exe\" source-language=\"en-GB\" target-language=\"zh-Hans\" "
        "datatype=\"plaintext\"><body>\r\n"
        "  <group id=\"g\"><trans-unit id=\"1\"><source>A&#13;&#10;B</source>"
        "<target state=\"signed-off\">甲&#13;&#10;乙</target></trans-unit></group>\r\n"
        "  <trans-unit id=\"2\"><source>C</source><target state=\"needs-translation\"/>"
        "</trans-unit>\r\n"
        "  <trans-unit "
        "id=\"3\"><source><![CDATA[<D>]]></source><target>丁</target></trans-unit>\r\n"
        "  <trans-unit id=\"4\"><source>E</source><target state=\"needs-l10n\">戊</target>"
        "</trans-unit>\r\n"
        " </body></file></xliff>\r\n";
    const auto read = readAnyExchange(xliff);
    ASSERT_TRUE(read.has_value()) << read.error().describe();
    EXPECT_EQ(read->sourceLanguage, "en-GB");
    EXPECT_EQ(read->targetLanguage, "zh-Hans");
    ASSERT_EQ(read->units.size(), 4U);
    EXPECT_EQ(read->units[0].source, "A\r\nB");
    EXPECT_EQ(read->units[0].target, "甲\r\n乙");
    EXPECT_EQ(read->units[0].state, ExchangeUnit::State::Final);
    EXPECT_EQ(read->units[1].state, ExchangeUnit::State::New);
    EXPECT_EQ(read->units[2].source, "<D>");
    EXPECT_EQ(read->units[2].state, ExchangeUnit::State::Translated);
    EXPECT_EQ(read->units[3].state, ExchangeUnit::State::NeedsReview);
}

TEST(InterchangeForeign, XliffTwoSegmentsJoinIntoOneText) {
    // XLIFF 2.0 segments and the ignorable between them join in order: "One." + " " + "Two.".
    // Reviewed segments give Translated. Unit v has no target, so it reads as empty and New.
    const std::string_view xliff =
        "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\" "
        "trgLang=\"zh-CN\"><file id=\"f\"><unit id=\"u\">"
        "<segment state=\"reviewed\"><source>One.</source><target>一。</target></segment>"
        "<ignorable><source> </source></ignorable>"
        "<segment state=\"reviewed\"><source>Two.</source><target>二。</target></segment>"
        "</unit><unit id=\"v\"><segment><source>x</source></segment></unit></file></xliff>";
    const auto read = readAnyExchange(xliff);
    ASSERT_TRUE(read.has_value()) << read.error().describe();
    ASSERT_EQ(read->units.size(), 2U);
    EXPECT_EQ(read->units[0].source, "One. Two.");
    EXPECT_EQ(read->units[0].target, "一。 二。");
    EXPECT_EQ(read->units[0].state, ExchangeUnit::State::Translated);
    EXPECT_EQ(read->units[1].target, "");
    EXPECT_EQ(read->units[1].state, ExchangeUnit::State::New);
}

}  // namespace
}  // namespace varnelle::interchange
