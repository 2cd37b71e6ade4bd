/*
 * Tests scanFonts, which walks a byte buffer for font descriptors and returns FontEntry rows.
 * Single descriptors are placed after a zero lead-in and checked through their rendered cells and
 * fields. Whole results are also compared with oracle::fonts, a reference walk, on crafted, random
 * and degenerate input. Cells are rendered through cellText in the default code page and converted
 * to UTF-8, so expected strings can be written as literals.
 */
#include <gtest/gtest.h>

#include <random>

#include "scan/font_scan.hpp"
#include "scan_oracles.hpp"
#include "tables/cells.hpp"
#include "text/code_page.hpp"

using namespace varnelle;

namespace {

// Puts 100 zero bytes in front, so the 9-byte descriptor starts at index 100, then 4 zero bytes
// after it. The first trailing zero completes the fourth size byte, and the next is a zero
// name-length byte, so the face is empty.
std::vector<std::uint8_t> at100(const std::vector<std::uint8_t>& nine) {
    std::vector<std::uint8_t> bytes(100, 0);
    bytes.insert(bytes.end(), nine.begin(), nine.end());
    bytes.insert(bytes.end(), 4, 0);
    return bytes;
}

// Renders column c of a row in the default code page and converts it to UTF-8; value() unwraps the
// conversion, so these tests assume every cell converts.
std::string utf8Cell(const FontEntry& r, FontColumn c) { return CodePage::defaultOne().toUtf8(cellText(r, c, CodePage::defaultOne())).value(); }

}  // namespace

TEST(FontScan, DescriptorGivesAFontRowWithDefaults) {
    const auto rows = scanFonts(at100({0x01, 0x86, 0x00, 0x00, 0x90, 0x01, 0x90, 0x5F, 0x01}));
    ASSERT_EQ(rows.size(), 1u);
    const FontEntry& r = rows[0];
    // The reported offset is one past the descriptor's first byte: it starts at index 100 and
    // reports 101, as the refused-weight test below reports index 4 as 5.
    EXPECT_EQ(r.offset, 101u);
    const std::vector<std::string> cells = {utf8Cell(r, FontColumn::Offset),     utf8Cell(r, FontColumn::OriginalStyle),
                                            utf8Cell(r, FontColumn::OriginalSize), utf8Cell(r, FontColumn::NewStyle),
                                            utf8Cell(r, FontColumn::NewSize),      utf8Cell(r, FontColumn::ChangeStyle),
                                            utf8Cell(r, FontColumn::ChangeSize)};
    // A fresh row shows its original style and size as the new ones too; with size 9 the size is
    // marked for change and the style is not.
    EXPECT_EQ(cells, (std::vector<std::string>{"101", "常规(00)", "9", "常规(00)", "9", "N", "Y"}));
}

TEST(FontScan, WeightStyleAndSizeRules) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::optional<std::pair<std::string, unsigned>> expected;  // style name, size number
    };
    // Cases with no expected value must give no row at all, so a refused weight, size or charset
    // drops the candidate rather than giving a row with defaults; style 01 and 16 still give a
    // row, only with an empty style name.
    const std::vector<Case> cases = {
        {"bold", {0x01, 0x00, 0x00, 0x00, 0xBC, 0x02, 0x90, 0x5F, 0x01}, {{"常规(00)", 9}}},
        {"light", {0x01, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x90, 0x5F, 0x01}, {{"常规(00)", 9}}},
        {"weight 600", {0x01, 0x00, 0x00, 0x00, 0x58, 0x02, 0x90, 0x5F, 0x01}, std::nullopt},
        {"style 06", {0x01, 0x00, 0x00, 0x06, 0x90, 0x01, 0x90, 0x5F, 0x01}, {{"斜体+下划线(06)", 9}}},
        {"style 01", {0x01, 0x00, 0x00, 0x01, 0x90, 0x01, 0x90, 0x5F, 0x01}, {{"", 9}}},
        {"style 16", {0x01, 0x00, 0x00, 0x10, 0x90, 0x01, 0x90, 0x5F, 0x01}, {{"", 9}}},
        {"12 pt is 13", {0x01, 0x00, 0x00, 0x00, 0x90, 0x01, 0xC0, 0xD4, 0x01}, {{"常规(00)", 13}}},
        {"12.75 pt", {0x01, 0x00, 0x00, 0x00, 0x90, 0x01, 0x0C, 0xF2, 0x01}, std::nullopt},
        {"10.5 pt", {0x01, 0x00, 0x00, 0x00, 0x90, 0x01, 0x28, 0x9A, 0x01}, std::nullopt},
        {"2.2304 pt", {0x01, 0x00, 0x00, 0x00, 0x90, 0x01, 0x20, 0x57, 0x00}, {{"常规(00)", 2}}},
        {"15 pt", {0x01, 0x00, 0x00, 0x00, 0x90, 0x01, 0xF0, 0x49, 0x02}, {{"常规(00)", 15}}},
        {"charset high byte", {0x01, 0x86, 0x01, 0x00, 0x90, 0x01, 0x90, 0x5F, 0x01}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto rows = scanFonts(at100(c.bytes));
        if (!c.expected) {
            EXPECT_TRUE(rows.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(utf8Cell(rows[0], FontColumn::OriginalStyle), c.expected->first) << c.what;
        EXPECT_EQ(utf8Cell(rows[0], FontColumn::NewStyle), c.expected->first) << c.what;
        EXPECT_EQ(rows[0].originalSize, c.expected->second) << c.what;
        // Only dialog sizes take the chosen size by default; a heading keeps its own.
        const bool dialogSize = c.expected->second >= 8 && c.expected->second <= 10;
        EXPECT_EQ(rows[0].changeSize, dialogSize) << c.what;
    }
}

TEST(FontScan, FaceNameFollowsTheSizeBytes) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> after;  // the bytes after the four size bytes
        const char* face;                 // as the column shows it (UTF-8)
    };
    // Each case follows the same 10-byte descriptor, whose last byte completes the size. A
    // missing, cut-off or control-byte name still gives a row, only with an empty face.
    const std::vector<Case> cases = {
        {"Western face",
         {13, 'M', 'S', ' ', 'S', 'a', 'n', 's', ' ', 'S', 'e', 'r', 'i', 'f', 0},
         "MS Sans Serif"},
        {"code-page face, last in the file", {4, 0xCB, 0xCE, 0xCC, 0xE5}, "宋体"},
        {"no name", {0, 'A', 'r', 'i', 'a', 'l'}, ""},
        {"name cut off by the end of the file", {6, 'T', 'a', 'h', 'o', 'm'}, ""},
        {"no length byte", {}, ""},
        {"control bytes are no name", {3, 'A', 0x00, 'B'}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(100, 0);
        const std::vector<std::uint8_t> descriptor = {0x01, 0x86, 0x00, 0x00, 0x90,
                                                      0x01, 0x90, 0x5F, 0x01, 0x00};
        bytes.insert(bytes.end(), descriptor.begin(), descriptor.end());
        bytes.insert(bytes.end(), c.after.begin(), c.after.end());
        const auto rows = scanFonts(bytes);
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(utf8Cell(rows[0], FontColumn::Face), c.face) << c.what;
        // The row must equal the oracle's first row field for field, not only in the face column.
        EXPECT_EQ(rows[0], oracle::fonts(bytes).at(0)) << c.what;
    }
}

TEST(FontScan, RefusedWeightStepsBackToTheWeightBytes) {
    // 01 00 00 00 | 01 00 00 00 90 01 90 5F 01: the first candidate's weight (01 00) fails,
    // the walk resumes at its first weight byte, which starts the real descriptor.
    const std::vector<std::uint8_t> bytes = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x90, 0x01, 0x90, 0x5F, 0x01};
    const auto rows = scanFonts(bytes);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].offset, 5u);
}

TEST(FontScan, MatchesTheByteByByteWalk) {
    // A fixed seed makes every round reproducible. The pool mixes zeros with bytes used in the
    // descriptors above, so random buffers of 0 to 299 bytes often hold partial or whole
    // candidates.
    std::mt19937_64 rng(11);
    static constexpr std::uint8_t kPool[] = {0x00, 0x01, 0x02, 0x90, 0x5F, 0xBC, 0x2C, 0xC0, 0xD4, 0x44, 0x42, 0x86};
    for (int round = 0; round < 500; ++round) {
        std::vector<std::uint8_t> bytes(rng() % 300);
        for (auto& b : bytes) b = kPool[rng() % 12];
        ASSERT_EQ(scanFonts(bytes), oracle::fonts(bytes)) << "round " << round;
    }
}

TEST(FontScan, CutOffCandidatesAndDegenerateFiles) {
    const std::vector<std::uint8_t> full = {0x01, 0x00, 0x00, 0x00, 0x90, 0x01, 0x90, 0x5F, 0x01};
    // Every proper prefix, from empty to 8 bytes, must give no row, because a candidate cut off by
    // the end of the buffer is dropped.
    for (std::size_t n = 0; n < full.size(); ++n) {
        EXPECT_TRUE(scanFonts(std::span(full.data(), n)).empty()) << n;
    }
    // Uniform buffers of 0, 1, 9 and 4096 bytes in four fill values only need to agree with the
    // oracle, whatever it finds.
    for (std::size_t n : {0u, 1u, 9u, 4096u}) {
        for (std::uint8_t fill : {0x00, 0xFF, 0xAA, 0x01}) {
            const std::vector<std::uint8_t> bytes(n, fill);
            EXPECT_EQ(scanFonts(bytes), oracle::fonts(bytes));
        }
    }
}
