/*
 * Tests the scan of a byte image for runs of little-endian UTF-16 text: where a run may start,
 * what ends it, how short a run may be, how offsets are given and how the end of the bytes is
 * handled. On random and uniform inputs, the scan must list exactly what oracle::unicodeStrings,
 * the word-by-word reference walk, lists.
 */
#include <gtest/gtest.h>

#include <random>

#include "scan/unicode_strings_scan.hpp"
#include "scan_oracles.hpp"
#include "target_builder.hpp"

using namespace varnelle;

namespace {

// Zero padding of byteOffset bytes, then the text as 16-bit words with the low byte first,
// optionally followed by a zero word.
std::vector<std::uint8_t> utf16At(std::size_t byteOffset, std::u16string_view text, bool terminate = true) {
    std::vector<std::uint8_t> bytes(byteOffset, 0);
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminate) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

std::vector<std::string> texts(const std::vector<UnicodeEntry>& rows) {
    std::vector<std::string> t;
    for (const auto& r : rows) t.push_back(r.original);
    return t;
}

}  // namespace

// Offsets count 16-bit words, so byte 1000 gives 500. Text starting at the odd byte 1001 is off
// word alignment and is not found.
TEST(UnicodeStringsScan, RunAtEvenOffsetIsListedInWordUnits) {
    const auto rows = scanUnicodeStrings(utf16At(1000, u"Hello"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].offset, 500u);
    EXPECT_EQ(rows[0].original, "Hello");
    EXPECT_EQ(rows[0].translation, "Hello");
    EXPECT_EQ(rows[0].fill, FillCode::Zero);
    EXPECT_FALSE(rows[0].prefixLength.has_value());
    EXPECT_EQ(rows[0].status, RowStatus::Untranslated);
    EXPECT_TRUE(scanUnicodeStrings(utf16At(1001, u"Hello")).empty());
}

// Runs under four characters are dropped. '{' and '~' end a run. CJK characters and tabs end a run
// and are left out, so "Ab" before a CJK character is too short. CR LF inside a run is kept.
TEST(UnicodeStringsScan, RunRules) {
    struct Case {
        std::u16string text;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {u"Abc", {}},
        {u"Abcd", {"Abcd"}},
        {u"{abc}xyz", {"abc}xyz"}},
        {u"ab~cdefg", {"cdefg"}},
        {u"Line1\r\nLine2", {"Line1\r\nLine2"}},
        {u"Open 文件 Save as", {"Open ", " Save as"}},
        {u"Ab中cdef", {"cdef"}},
        {u"\tTabbed", {"Tabbed"}},
        {u"||||", {}},          // 0x7C cannot start a run
        {u"z}}}", {"z}}}"}},    // 0x7A can
        {u"\r\nabc", {}},       // CR and LF never start a run
    };
    // Two bytes of padding keep the text on word alignment.
    for (const auto& c : cases) {
        EXPECT_EQ(texts(scanUnicodeStrings(utf16At(2, c.text))), c.expected)
            << std::string(c.text.begin(), c.text.end());
    }
}

TEST(UnicodeStringsScan, EightBitTextIsNotFound) {
    // Eight-bit letters read as words pair two bytes, such as 0x4241, outside the accepted ranges.
    const std::vector<std::uint8_t> bytes = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0, 0};
    EXPECT_TRUE(scanUnicodeStrings(bytes).empty());
}

TEST(UnicodeStringsScan, RunReachingTheEndAndOddTail) {
    // No terminating zero word: a run that reaches the end of the bytes is still listed.
    auto bytes = utf16At(0, u"Tail", false);
    EXPECT_EQ(texts(scanUnicodeStrings(bytes)), std::vector<std::string>{"Tail"});
    bytes.push_back('x');  // a final odd byte is not part of any word
    EXPECT_EQ(texts(scanUnicodeStrings(bytes)), std::vector<std::string>{"Tail"});
}

TEST(UnicodeStringsScan, MatchesTheWordByWordWalk) {
    std::mt19937_64 rng(7);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes;
        const int n = static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i) {
            // Mostly words in and around the accepted ranges, so that short and long runs,
            // braces, tildes and controls all occur.
            static constexpr std::uint16_t kPool[] = {0x00, 0x0A, 0x0D, 0x09, 0x1F, 0x20, 0x41, 0x7A, 0x7B, 0x7D, 0x7E, 0x7F, 0x4E2D, 0x0141};
            // Two words in three are printable ASCII from 0x20 to 0x7D. The rest come from the
            // pool of edge values.
            const std::uint16_t w = rng() % 3 ? static_cast<std::uint16_t>(0x20 + rng() % 0x5E) : kPool[rng() % 14];
            bytes.push_back(static_cast<std::uint8_t>(w));
            bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        // Dropping the first byte shifts every following word off alignment.
        if (rng() % 2 && !bytes.empty()) bytes.erase(bytes.begin());  // odd alignment
        ASSERT_EQ(scanUnicodeStrings(bytes), oracle::unicodeStrings(bytes)) << "round " << round;
    }
}

TEST(UnicodeStringsScan, DegenerateFiles) {
    // Sizes cover empty, single-byte and odd lengths, each filled with one repeated byte.
    for (std::size_t n : {0u, 1u, 3u, 8u, 17u, 4099u}) {
        for (std::uint8_t fill : {0x00, 0xFF, 0xAA, 0x01, 0x41}) {
            const std::vector<std::uint8_t> bytes(n, fill);
            EXPECT_EQ(scanUnicodeStrings(bytes), oracle::unicodeStrings(bytes)) << n << " x " << int(fill);
        }
    }
}
