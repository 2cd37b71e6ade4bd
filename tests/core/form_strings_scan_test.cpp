/*
 * Tests scanFormStrings, which finds control records in raw bytes and returns one AsciiEntry row
 * for each text found. TargetBuilder writes records, block marks, quiet bytes, stray bytes and
 * noise, and returns the offset of each record it writes. The tests check the fields of a fresh
 * row, which record variants are accepted or refused, how blocks are numbered, and the stop
 * request. On cut, degenerate and random inputs the scan must agree with oracle::formStrings, a
 * reference walk that goes byte by byte.
 */
#include <gtest/gtest.h>

#include <random>

#include "scan/form_strings_scan.hpp"
#include "scan_oracles.hpp"
#include "target_builder.hpp"

using namespace varnelle;
using fixture::ControlRecord;
using fixture::TargetBuilder;

namespace {

// Scans with the default control. StopRequestEndsTheScan calls scanFormStrings directly so it can
// pass its own control.
std::vector<AsciiEntry> scan(const std::vector<std::uint8_t>& bytes) { return scanFormStrings(bytes); }

}  // namespace

// A fresh row carries its record's offset, text and control name, with the translation equal to
// the original and both lengths equal to the text size. It starts in block 1, with a zero fill, no
// flag and the Untranslated status.
TEST(FormStringsScan, FreshRowCarriesTheRecordAndScanDefaults) {
    TargetBuilder b;
    b.quiet(10);
    const auto offset = b.controlRecord({.name = "Command1", .text = "Cancel"});
    b.quiet(4);
    const auto rows = scan(b.bytes());
    ASSERT_EQ(rows.size(), 1u);
    const AsciiEntry& r = rows[0];
    EXPECT_EQ(r.offset, offset);
    EXPECT_EQ(r.original, "Cancel");
    EXPECT_EQ(r.translation, "Cancel");
    EXPECT_EQ(r.controlName, "Command1");
    EXPECT_EQ(r.block, 1u);
    EXPECT_EQ(r.originalLength, 6u);
    EXPECT_EQ(r.currentLength, 6u);
    EXPECT_EQ(r.fill, FillCode::Zero);
    EXPECT_TRUE(r.flag.isNone());
    EXPECT_EQ(r.status, RowStatus::Untranslated);
}

TEST(FormStringsScan, RecordVariantsAndLengths) {
    struct Case {
        const char* what;
        ControlRecord record;
        std::optional<std::string> expectedText;  // none: no row
    };
    // expectedText nullopt means the record must yield no row. text300 needs more length than one
    // byte holds, which is what the H=1 case covers. The text cases show which bytes are refused:
    // TAB, DEL and bytes above 0x7F, while CR LF and tilde are accepted.
    const std::string text300(300, 'x');
    const std::vector<Case> cases = {
        {"selector 0 adds a byte", {.name = "L", .text = "Hi", .selector = 0}, "Hi"},
        {"second FF skipped", {.name = "L", .text = "Hi", .doubleMark = true}, "Hi"},
        {"kind 9 accepted", {.name = "L", .text = "Hi", .kind = 9}, "Hi"},
        {"kind 0 refused", {.name = "L", .text = "Hi", .kind = 0}, std::nullopt},
        {"kind 10 refused", {.name = "L", .text = "Hi", .kind = 10}, std::nullopt},
        {"empty name", {.name = "", .text = "Hi"}, std::nullopt},
        {"H=1 adds 256", {.name = "L", .text = text300}, text300},
        {"H=2 adds nothing", {.name = "L", .text = "abcde", .lengthBytes = {{5, 2}}}, "abcde"},
        {"H=2 with L=0 is empty", {.name = "L", .text = "abcde", .lengthBytes = {{0, 2}}}, std::nullopt},
        {"one byte", {.name = "L", .text = "A"}, "A"},
        {"CR LF inside", {.name = "L", .text = "a\r\nb"}, "a\r\nb"},
        {"TAB refused", {.name = "L", .text = "a\tb"}, std::nullopt},
        {"GBK text refused", {.name = "L", .text = "\xC8\xB7\xB6\xA8"}, std::nullopt},
        {"tilde accepted", {.name = "L", .text = "~~"}, "~~"},
        {"DEL refused", {.name = "L", .text = "a\x7F"}, std::nullopt},
    };
    // Each record stands between quiet bytes on a fresh builder. Every accepted case must produce
    // exactly one row whose originalLength is the text's size.
    for (const auto& c : cases) {
        TargetBuilder b;
        b.quiet(3);
        b.controlRecord(c.record);
        b.quiet(3);
        const auto rows = scan(b.bytes());
        if (c.expectedText) {
            ASSERT_EQ(rows.size(), 1u) << c.what;
            EXPECT_EQ(rows[0].original, *c.expectedText) << c.what;
            EXPECT_EQ(rows[0].originalLength, c.expectedText->size()) << c.what;
        } else {
            EXPECT_TRUE(rows.empty()) << c.what;
        }
    }
}

TEST(FormStringsScan, SecondMarkIsSkippedOnlyOnce) {
    // FF FF FF 05 ...: the kind byte would be FF.
    const std::vector<std::uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0x05, 0, 0, 0, 0, 1, 1, 0, 'L', 0, 0, 0, 2, 0, 'H', 'i', 0};
    // The third FF is not skipped as another mark, so it is read as the kind byte and refused,
    // just as kinds 0 and 10 are, and no row comes back.
    EXPECT_TRUE(scan(bytes).empty());
}

TEST(FormStringsScan, BlocksAreNumberedByMarks) {
    TargetBuilder b;
    b.controlRecord({.name = "A", .text = "one"});
    b.blockMark();
    b.controlRecord({.name = "B", .text = "two"});
    b.raw({0xAA}).blockMark();  // AA AA 00 60 D3 93 00: the first AA swallows the mark
    b.controlRecord({.name = "C", .text = "three"});
    b.blockMark();
    b.controlRecord({.name = "D", .text = "four"});
    b.raw({0xAA});  // an AA as the last byte is never examined
    const auto rows = scan(b.bytes());
    // Four records over three blocks: the second and third records both fall in block 2 because
    // the AA before the second mark keeps that mark from counting.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].block, 1u);
    EXPECT_EQ(rows[1].block, 2u);
    EXPECT_EQ(rows[2].block, 2u);  // the swallowed mark did not end block 2
    EXPECT_EQ(rows[3].block, 3u);
}

TEST(FormStringsScan, RecordAcrossABlockEndBelongsToTheBlockWhereItStarts) {
    // The control name may hold any bytes, the mark included: the walk ends block 1 inside
    // the name, yet the record's candidate started in block 1 and is read to its end.
    const std::string mark(reinterpret_cast<const char*>(BlockMark), 6);
    TargetBuilder b;
    b.quiet(4);
    b.controlRecord({.name = "Ab" + mark + "cd", .text = "Across"});
    b.quiet(4);
    b.controlRecord({.name = "Next", .text = "After"});
    // The record that straddles the mark keeps block 1, and the next record is in block 2. This
    // shows that the mark inside the name still ended block 1.
    const auto rows = scan(b.bytes());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].original, "Across");
    EXPECT_EQ(rows[0].block, 1u);
    EXPECT_EQ(rows[1].original, "After");
    EXPECT_EQ(rows[1].block, 2u);
}

// Rows are never merged by equal text; each keeps the offset of its own record, in file order.
TEST(FormStringsScan, IdenticalStringsInTwoPlacesGiveTwoRows) {
    TargetBuilder b;
    const auto a = b.controlRecord({.name = "Command1", .text = "OK"});
    b.quiet(5);
    const auto c = b.controlRecord({.name = "Command2", .text = "OK"});
    const auto rows = scan(b.bytes());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].offset, a);
    EXPECT_EQ(rows[1].offset, c);
}

// Every prefix of one record followed by a mark, from empty to full, must match the oracle and
// give at most one row. Cutting inside the record must not make the scan read past the cut.
TEST(FormStringsScan, TruncatedInputNeverReadsPastTheEnd) {
    TargetBuilder b;
    b.controlRecord({.name = "Command1", .text = "Cancel"});
    b.blockMark();
    const auto full = b.take();
    for (std::size_t n = 0; n <= full.size(); ++n) {
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        const auto rows = scan(cut);
        EXPECT_EQ(rows, oracle::formStrings(cut)) << "cut at " << n;
        EXPECT_LE(rows.size(), 1u);
    }
}

// Zero, one, two and seven bytes cover inputs shorter than any record or mark, and 4097 bytes
// covers a long input of one repeated byte. Each is tried with several fill bytes, including FF
// and AA.
TEST(FormStringsScan, DegenerateFiles) {
    for (std::size_t n : {0u, 1u, 2u, 7u, 4097u}) {
        for (std::uint8_t fill : {0x00, 0xFF, 0xAA, 0x01}) {
            const std::vector<std::uint8_t> bytes(n, fill);
            EXPECT_EQ(scan(bytes), oracle::formStrings(bytes)) << n << " x " << int(fill);
        }
    }
}

// Pieces mix noise, marks, stray AA bytes and records with kinds 0 to 10, both selectors and
// sometimes a double mark. Text bytes run from 0x20 to 0x7F, so DEL can occur. Accepted and
// refused records both appear, and a third of targets are cut to a random shorter length.
TEST(FormStringsScan, MatchesTheByteByByteWalkOnRandomTargets) {
    std::mt19937_64 rng(42);
    for (int round = 0; round < 300; ++round) {
        TargetBuilder b;
        const int pieces = 1 + static_cast<int>(rng() % 30);
        for (int i = 0; i < pieces; ++i) {
            switch (rng() % 6) {
                case 0: b.noise(rng() % 64, rng()); break;
                case 1: b.blockMark(); break;
                case 2: b.raw({0xAA}); break;
                default: {
                    std::string text(1 + rng() % 20, 'a');
                    for (auto& ch : text) ch = static_cast<char>(0x20 + rng() % 0x60);
                    b.controlRecord({.name = "C" + std::to_string(i), .text = text,
                                     .kind = static_cast<std::uint8_t>(rng() % 11),
                                     .selector = static_cast<std::uint8_t>(rng() % 2),
                                     .doubleMark = rng() % 4 == 0});
                }
            }
        }
        auto bytes = b.take();
        if (!bytes.empty() && rng() % 3 == 0) bytes.resize(rng() % bytes.size());
        ASSERT_EQ(scan(bytes), oracle::formStrings(bytes)) << "round " << round;
    }
}

TEST(FormStringsScan, StopRequestEndsTheScan) {
    TargetBuilder b;
    for (int i = 0; i < 10; ++i) {
        b.controlRecord({.name = "L", .text = "text"});
        b.blockMark();
    }
    // The stop flag is already set when the scan starts, so of the ten records at most one row may
    // come back.
    std::atomic<bool> stop{true};
    ScanControl control;
    control.stop = &stop;
    EXPECT_TRUE(scanFormStrings(b.bytes(), control).size() <= 1u);
}
