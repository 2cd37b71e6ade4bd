/*
 * Unit tests for three low-level pieces. The first is ByteReader, which decodes little-endian
 * values from a byte span and reports positions and errors as file offsets. The second is
 * readPeImage, which parses a 32-bit PE image built by buildFormProgram and maps virtual addresses
 * to file offsets only where the file really holds the bytes. The third is the property table,
 * which names and classifies each control type and opcode pair. Each test builds its own input and
 * keeps no shared state, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "form_blob_builder.hpp"
#include "formdata/byte_reader.hpp"
#include "formdata/pe_image.hpp"
#include "formdata/property_table.hpp"

using namespace varnelle::formdata;

// The reader is given base 0x1000, so position() and error offsets are the span index plus 0x1000.
// peekU16 reads 0x34,0x12 as 0x1234 without moving, and u16 reads the same value and moves on. i16
// reads 0xFE,0xFF as 0xFFFE, which is -2, leaving the position at 0x1000 + 4 = 0x1004.
TEST(FormDataByteReader, DecodesLittleEndianAndReportsFileOffsets) {
    const std::vector<std::uint8_t> bytes = {0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xAA};
    ByteReader r(bytes, 0x1000);
    EXPECT_EQ(r.peekU16().value(), 0x1234);
    EXPECT_EQ(r.u16().value(), 0x1234);
    EXPECT_EQ(r.i16().value(), -2);
    EXPECT_EQ(r.position(), 0x1004u);
    EXPECT_EQ(r.u32().value(), 0x12345678u);
    EXPECT_EQ(r.u8().value(), 0xAA);
    EXPECT_TRUE(r.atEnd());

    // All nine bytes are consumed, so one more u8 fails with a Format error at the position it
    // stopped at: 0x1000 + 9 = 0x1009.
    const auto failed = r.u8();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, varnelle::Error::Code::Format);
    EXPECT_EQ(errorOffset(failed.error()), 0x1009u);
}

// With base 10 over three bytes, the valid positions are 10 to 13. After skip(1) the position is
// 11 and two bytes remain, so every request below asks for more than is there or lies outside
// 10..13.
TEST(FormDataByteReader, FailedReadsLeaveThePositionAndNeverOverflow) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    ByteReader r(bytes, 10);
    ASSERT_TRUE(r.skip(1));
    struct Case {
        const char* what;
        bool ok;
    };
    // The cases run in order during array initialisation, all against the same reader. The loop
    // then requires that each one failed and that the position is still 11. A failed read must not
    // advance, and a size near SIZE_MAX must not wrap position + size round to a small value that
    // looks in range.
    const Case cases[] = {
        {"u32 past the end", static_cast<bool>(r.u32())},
        {"i32 past the end", static_cast<bool>(r.i32())},
        {"bytes(3) past the end", static_cast<bool>(r.bytes(3))},
        {"huge skip", static_cast<bool>(r.skip(std::numeric_limits<std::size_t>::max()))},
        {"huge bytes", static_cast<bool>(r.bytes(std::numeric_limits<std::size_t>::max()))},
        {"seek before the span", static_cast<bool>(r.seek(9))},
        {"seek past the end", static_cast<bool>(r.seek(14))},
        {"seek to max", static_cast<bool>(r.seek(std::numeric_limits<std::size_t>::max()))},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.ok) << c.what;
        EXPECT_EQ(r.position(), 11u) << c.what;
    }
    EXPECT_TRUE(r.seek(13));  // the end itself is a valid position
    EXPECT_TRUE(r.atEnd());
    // Back at offset 11, the two remaining bytes are {2, 3}, so element 1 of the slice is 3.
    ASSERT_TRUE(r.seek(11));
    const auto two = r.bytes(2);
    ASSERT_TRUE(two);
    EXPECT_EQ((*two)[1], 3);
}

// A fixture program with one form gives two sections, and the second, ".data", holds the form
// blob. The first blob offset therefore maps back to imageBase + virtualAddress, and that address
// maps forward to rawOffset.
TEST(FormDataPeImage, MapsVirtualAddressesOnlyToFileBackedBytes) {
    varnelle::fixture::FormProgram program;
    program.forms.push_back({.name = "Form1"});
    const auto built = varnelle::fixture::buildFormProgram(program);
    const auto pe = readPeImage(built.bytes);
    ASSERT_TRUE(pe) << pe.error().describe();
    ASSERT_EQ(pe->sections.size(), 2u);
    EXPECT_EQ(pe->sections[1].name, ".data");
    const PeSection& data = pe->sections[1];
    const std::uint32_t dataVa = pe->imageBase + data.virtualAddress;

    EXPECT_EQ(pe->fileOffset(dataVa), std::optional<std::size_t>(data.rawOffset));
    EXPECT_EQ(pe->virtualAddress(built.blobOffsets[0]), dataVa);
    // With a length, the whole range must be backed: 2 bytes at 3 past the section start map to
    // rawOffset + 3.
    EXPECT_EQ(pe->fileOffset(dataVa + 3, 2), std::optional<std::size_t>(data.rawOffset + 3));
    // Outside the image, below the image base, past the section's data, crossing its end.
    EXPECT_FALSE(pe->fileOffset(0x10));
    EXPECT_FALSE(pe->fileOffset(pe->imageBase + data.virtualAddress + data.virtualSize));
    // Starting one byte before the end of the section, a 2-byte range runs one byte past it, so it
    // must fail even though its first byte maps.
    EXPECT_FALSE(pe->fileOffset(dataVa + data.virtualSize - 1, 2));
    // 0xFFFFFFFF with a SIZE_MAX length would overflow any end computation, and it must still be
    // refused.
    EXPECT_FALSE(pe->fileOffset(0xFFFFFFFFu, std::numeric_limits<std::size_t>::max()));

    // A section whose raw data lies past the end of a truncated file maps nothing.
    auto cut = built.bytes;
    // Cutting the file exactly at the section's raw offset keeps the headers, so parsing still
    // succeeds, but no byte of .data exists in the file.
    cut.resize(data.rawOffset);
    const auto truncated = readPeImage(cut);
    ASSERT_TRUE(truncated);
    EXPECT_FALSE(truncated->fileOffset(dataVa));
}

// Each case starts from a valid fixture image, truncates it to keep bytes, then writes value at
// index at if that index survived. Every variant must make readPeImage fail.
TEST(FormDataPeImage, RefusesWhatIsNotA32BitPeImage) {
    varnelle::fixture::FormProgram program;
    const auto good = varnelle::fixture::buildFormProgram(program).bytes;
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        std::size_t keep;
    };
    const Case cases[] = {
        {"no MZ", 0, 'X', good.size()},
        {"PE header offset past the end", 0x3D, 0x7F, good.size()},
        {"no PE signature", 0x80, 'X', good.size()},
        {"64-bit optional header", 0x99, 0x02, good.size()},  // magic 0x20B
        {"section table cut off", 0, 'M', 0x190},
        {"empty file", 0, 'M', 0},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        bytes.resize(c.keep);
        // For the empty-file case keep is 0, so the write is skipped and a zero-length input is
        // what gets tested.
        if (c.at < bytes.size()) bytes[c.at] = c.value;
        EXPECT_FALSE(readPeImage(bytes)) << c.what;
    }
}

// namedPropertiesWithoutKind must be empty, meaning no name in the table lacks a value kind. Each
// case looks up a control type and opcode pair, and the same opcode can mean different things by
// type. For example, 0x0C is the Ansi FontName for type 13 and the Ansi Text for type 7, but a
// nameless Byte for type 20. An empty expected name marks a property the table knows only by its
// kind.
TEST(FormDataPropertyTable, NamesAgreeWithKinds) {
    EXPECT_TRUE(namedPropertiesWithoutKind().empty());
    struct Case {
        std::uint8_t type;
        std::uint8_t opcode;
        ValueKind kind;
        const char* name;
    };
    const Case cases[] = {
        {13, 0x01, ValueKind::Ansi, "Caption"},
        {13, 0x0C, ValueKind::Ansi, "FontName"},
        {20, 0x0C, ValueKind::Byte, ""},  // an MDI form has its own table: 0x0C is not a string
        {7, 0x0C, ValueKind::Ansi, "Text"},
        {7, 0x16, ValueKind::List, "List"},
        {8, 0x21, ValueKind::ItemData, ""},
        {1, 0x25, ValueKind::Font, "Font"},
        {1, 0x1D, ValueKind::Utf16, "Tag"},
        {37, 0x12, ValueKind::Utf16, "Connect"},
        {40, 0x4E, ValueKind::List, "PropertyPages"},
        {255, 0x2D, ValueKind::ActiveXStream, "OleObjectBlob"},
        {255, 0x4A, ValueKind::Ansi, "ToolTipText"},
        {2, 0x04, ValueKind::Bounds, ""},
        {13, 0x35, ValueKind::ClientRect, ""},
        {13, 0x19, ValueKind::ScaleState, ""},
        {0, 0x03, ValueKind::Picture, ""},
        {1, 0x2D, ValueKind::DataFormat, ""},
        {19, 0x07, ValueKind::Byte, ""},
    };
    for (const Case& c : cases) {
        const auto descriptor = propertyDescriptor(c.type, c.opcode);
        ASSERT_TRUE(descriptor) << int(c.type) << "/" << int(c.opcode);
        EXPECT_EQ(descriptor->kind, c.kind) << int(c.type) << "/" << int(c.opcode);
        EXPECT_EQ(descriptor->name, c.name) << int(c.type) << "/" << int(c.opcode);
    }
    // A pair absent from the table gives no descriptor, whether the class lacks that opcode or the
    // class is unknown. Type 255 has the class name Extender, and type 14 has none.
    EXPECT_FALSE(propertyDescriptor(13, 0x02));  // not persisted
    EXPECT_FALSE(propertyDescriptor(12, 0x01));  // no such class
    EXPECT_EQ(controlClassName(255), "Extender");
    EXPECT_EQ(controlClassName(14), "");
}
