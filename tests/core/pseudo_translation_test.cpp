#include "dict/pseudo_translation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "edit/translation_stats.hpp"
#include "usage/constant_verdict.hpp"

namespace varnelle {
namespace {

// Turns a UTF-8 literal into the bytes of the case's own code page, so pseudoText gets the bytes a
// program of that language would hold.
std::string bytesOf(const CodePage& cp, std::string_view utf8) {
    return cp.fromUtf8(utf8).value();
}

TEST(PseudoText, MarksTheTextAndKeepsWhatTheProgramReads) {
    struct Case {
        TargetLanguageId language;
        const char* original;  // UTF-8
        bool mayGrow;
        unsigned expand;
        std::optional<std::string> expected;  // UTF-8
    };
    using enum TargetLanguageId;
    const Case cases[] = {
        // 13 bytes + 30 % = 17: brackets, accents, the access key's letter and "..." kept.
        {German, "&Open file...", true, 30, "[&Opéñ fîléxx]..."},
        // Placeholders, the line break and the trailing colon stay as they were.
        {German, "Copy %d of %s\r\n{0}:", true, 30, "[Çöpý %d öf %s\r\n{0}xxxx]:"},
        {French, " OK ", true, 30, " [ÖKx] "},  // leading and trailing spaces outside
        {Spanish, "Save", true, 100, "[Såvéxx]"},
        {German, "Open file", false, 30, "Öpéñ fîlé"},
        {German, "Rate %-5.2e", false, 30, "Råté %-5.2e"},
        // Double-byte pages: the words stay readable, characters of the language mark them.
        {SimplifiedChinese, "&Open file...", true, 30, "[&Open file伪]..."},
        {Korean, "Exit", true, 30, "[Exit가]"},
        {SimplifiedChinese, "Open file", false, 30, "伪en 译le"},
        {Japanese, "Save &As", false, 30, "擬ve &As"},
        {SimplifiedChinese, "E&xit", false, 30, "E&x伪"},  // the access key stays a letter
        // Nothing to mark.
        {German, "", true, 30, std::nullopt},
        {SimplifiedChinese, "123", true, 30, std::nullopt},
        {German, " -- ", false, 30, std::nullopt},
    };
    for (const auto& c : cases) {
        const CodePage cp(c.language);
        const std::string original = bytesOf(cp, c.original);
        const auto text = pseudoText(original, cp, c.expand, c.mayGrow);
        SCOPED_TRACE(c.original);
        ASSERT_EQ(text.has_value(), c.expected.has_value());
        if (!text) continue;
        EXPECT_EQ(cp.toUtf8(*text).value(), *c.expected);
        // Growth is checked as a lower bound. For the first case, 13 * 130 = 1690, so 17 bytes
        // (1700) pass and 16 bytes (1600) would fail.
        if (c.mayGrow)
            EXPECT_GE(text->size() * 100, original.size() * (100 + c.expand));
        else
            EXPECT_EQ(text->size(), original.size());
    }
}

// Builds an untranslated row: the translation equals the original and both lengths equal its byte
// size. The form is empty unless given.
AsciiEntry asciiRow(std::string text, std::string form = {}) {
    AsciiEntry r;
    r.original = r.translation = std::move(text);
    r.originalLength = r.currentLength = static_cast<std::uint32_t>(r.original.size());
    r.form = std::move(form);
    return r;
}

// Builds an untranslated Unicode row whose usage is empty unless given.
UnicodeEntry unicodeRow(std::string text, std::string usage = {}) {
    UnicodeEntry r;
    r.original = r.translation = std::move(text);
    r.usage = std::move(usage);
    return r;
}

TEST(PseudoTranslate, FillsRowsToTranslateAsPseudoAndRemovesThemInOneStep) {
    ProjectTables t;
    t.ascii.append(asciiRow("Open", "frmMain"));  // deep: grows with its flag
    t.ascii.append(asciiRow("Close"));            // pattern: keeps its length
    auto dnt = asciiRow("Form1", "frmMain");
    dnt.status = RowStatus::DoNotTranslate;
    t.ascii.append(dnt);
    auto done = asciiRow("Exit", "frmMain");
    done.translation = "\xcd\xcb\xb3\xf6";  // 退出
    done.status = RowStatus::Translated;
    t.ascii.append(done);
    t.unicode.append(unicodeRow("Hello world"));
    // A usage that begins with the undecided marker keeps this row out of the fill, as the
    // unchanged row checked below shows.
    t.unicode.append(unicodeRow("abc", std::string(usage::kUndecidedUsage) + "x"));
    const ProjectTables before = t;

    // "Open" (4 bytes) becomes "[Open" plus one double-byte character plus "]". That is 8 bytes,
    // which the +4 flag and currentLength record.
    const auto filled = pseudoTranslate(t, {.expandPercent = 50});
    EXPECT_EQ(filled.ascii, 2u);
    EXPECT_EQ(filled.unicode, 1u);
    const auto& open = t.ascii.at(0);
    EXPECT_EQ(open.status, RowStatus::Pseudo);
    EXPECT_EQ(open.translation, "[Open\xce\xb1]");  // [Open伪]
    EXPECT_EQ(open.flag.text(), "+4");
    EXPECT_EQ(open.currentLength, 8u);
    EXPECT_EQ(t.ascii.at(1).translation.size(), 5u);
    EXPECT_TRUE(t.ascii.at(1).flag.isNone());
    EXPECT_EQ(t.ascii.at(2), before.ascii.at(2));
    EXPECT_EQ(t.ascii.at(3), before.ascii.at(3));
    EXPECT_EQ(t.unicode.at(0).status, RowStatus::Pseudo);
    EXPECT_LE(t.codePage.utf16Units(t.unicode.at(0).translation), 11u);
    EXPECT_EQ(t.unicode.at(1), before.unicode.at(1));

    // Stand-ins never count as translated.
    const auto stats = translationStatsOf(t.ascii.rows());
    EXPECT_EQ(stats.count(RowStatus::Pseudo), 2u);
    // Open, Close and Exit are the rows to translate, since Form1 is excluded. Only Exit is
    // translated, so 1 of 3 gives 33.
    EXPECT_EQ(stats.percentTranslated(), 33u);  // 1 of 3 rows to translate

    // Running again renews the stand-ins with the new share.
    pseudoTranslate(t, {.expandPercent = 100});
    EXPECT_EQ(t.ascii.at(0).flag.text(), "+4");
    EXPECT_EQ(removePseudoTranslation(t), 3u);
    EXPECT_EQ(t.ascii.rows().size(), before.ascii.rows().size());
    for (std::size_t i = 0; i < t.ascii.count(); ++i) EXPECT_EQ(t.ascii.at(i), before.ascii.at(i));
    for (std::size_t i = 0; i < t.unicode.count(); ++i)
        EXPECT_EQ(t.unicode.at(i), before.unicode.at(i));
}

}  // namespace
}  // namespace varnelle
