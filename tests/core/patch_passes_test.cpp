/*
 * Runs the patch passes over small byte images, built in memory or written to a temporary
 * directory, and checks the bytes each pass must and must not touch. writeAsciiPass and
 * writeUnicodePass write translations into fixed slots and report the rows they skip.
 * adjustFontPass rewrites font records and header names, and checkPatchOptions parses the charset.
 * addCharPass moves a stretch of bytes so that a grown field borrows room from a shrunk one, and
 * writes the result to a separate file. The helpers build length-prefixed fields, and rows whose
 * lengths are the byte sizes of their texts, over a filler that shows any stray write.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "patch/add_char_pass.hpp"
#include "patch/adjust_font_pass.hpp"
#include "patch/patch_messages.hpp"
#include "patch/patch_options.hpp"
#include "patch/write_ascii_pass.hpp"
#include "patch/write_unicode_pass.hpp"
#include "target_builder.hpp"
#include "temp_dir.hpp"
#include "text/code_page.hpp"

namespace varnelle {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Converts UTF-8 to the default code page's bytes; the result is dereferenced, so every text
// passed in must convert.
std::string gbk(std::string_view utf8) {
    return *CodePage::defaultOne().fromUtf8(utf8);
}

// A field as the form data stores it: length low, length high (0/1), text.
void putField(Bytes& image, std::size_t at, std::string_view text) {
    image[at] = static_cast<std::uint8_t>(text.size() & 0xFF);
    image[at + 1] = text.size() > 255 ? 1 : 0;
    std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(at) + 2);
}

// Both lengths are byte sizes, so gbk("取消") counts 4 bytes against the 6 of "Cancel"; the flag
// defaults to "*" and must parse.
AsciiEntry asciiRow(std::uint64_t offset, std::string original, std::string translation,
                    const char* flag = "*", FillCode fill = FillCode::Zero) {
    AsciiEntry r;
    r.offset = offset;
    r.original = std::move(original);
    r.translation = std::move(translation);
    r.originalLength = static_cast<std::uint32_t>(r.original.size());
    r.currentLength = static_cast<std::uint32_t>(r.translation.size());
    r.flag = *LengthFlag::parse(flag);
    r.fill = fill;
    return r;
}

// Fills with 0x40 + i % 31, which is 0x40 to 0x5E and never zero or space, so fill written by a
// pass stands out and any changed byte shows.
Bytes patterned(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(0x40 + i % 31);
    return b;
}

// Each field is two length bytes and then its slot. "Cancel" has 6 bytes and its translation 4, so
// the last two slot bytes become zero. "Open" becomes "Op" plus two spaces. The 8-byte translation
// of "Quit" does not fit in 4 bytes, and that row is the only one reported, at offset 50.
TEST(writeAsciiPass, WritesPlainTranslationsInsideTheirSlotOnly) {
    Bytes image = patterned(80);
    putField(image, 0, "Cancel");
    putField(image, 10, "Open");
    putField(image, 20, "Exit");
    putField(image, 30, "Help");
    putField(image, 40, "Save");
    putField(image, 50, "Quit");
    const Bytes before = image;
    const std::vector<AsciiEntry> rows = {
        asciiRow(0, "Cancel", gbk("取消")),                // 2 zero fill bytes
        asciiRow(10, "Open", "Op", "*", FillCode::Space),  // space fill
        asciiRow(20, "Exit", gbk("退出")),                 // same length, no fill
        asciiRow(30, "Help", gbk("帮助"), "+2"),           // not plain: left alone
        asciiRow(40, "Save", "Save"),                      // untranslated
        asciiRow(50, "Quit", gbk("退出程序")),             // plain but too long: skipped
    };
    const auto skipped = writeAsciiPass(image, rows);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(*skipped, (SkippedEntries{{SkippedEntry::Table::Ascii, 50}}));
    const std::string cancel = gbk("取消") + std::string(2, '\0');
    EXPECT_EQ(std::string(image.begin() + 2, image.begin() + 8), cancel);
    EXPECT_EQ(std::string(image.begin() + 12, image.begin() + 16), "Op  ");
    EXPECT_EQ(std::string(image.begin() + 22, image.begin() + 26), gbk("退出"));
    // The length bytes stay as they were: this pass writes only inside a slot.
    for (std::size_t at : {0u, 1u, 10u, 11u, 20u, 21u})
        EXPECT_EQ(image[at], before[at]) << "length byte " << at;
    // Nothing changes from byte 30 on, which covers the "+2" row, the untranslated row, the
    // skipped row and the filler after them.
    EXPECT_TRUE(std::equal(image.begin() + 30, image.end(), before.begin() + 30));
    // Bytes 8 and 9 lie between the end of the Cancel slot and the next field.
    EXPECT_TRUE(std::equal(image.begin() + 8, image.begin() + 10, before.begin() + 8));

    // A "Cancel" field at 76 would run to byte 84, past the end of the 80-byte image, so the pass
    // must fail.
    const std::vector<AsciiEntry> outside = {asciiRow(76, "Cancel", "Canc")};
    EXPECT_FALSE(writeAsciiPass(image, outside));
}

// The expectations put each row's UTF-16 text at byte 2 × offset. Row 4 gets the length word 8 at
// bytes 4 and 5, keeps bytes 6 and 7, and gets "保存" as DD 4F 58 5B plus four zero bytes of fill.
// Row 12 gets "打开" and two UTF-16 spaces at bytes 24 to 31. Row 26 needs 5 units in a 4-unit slot,
// so it is skipped.
TEST(writeUnicodePass, WritesUtf16FillAndTheLengthWord) {
    Bytes image = patterned(64);
    const std::vector<UnicodeEntry> rows = {
        {.offset = 4,
         .original = "Save",
         .translation = gbk("保存"),
         .fill = FillCode::Zero,
         .prefixLength = 8},
        {.offset = 12, .original = "Open", .translation = gbk("打开"), .fill = FillCode::Space},
        {.offset = 20,
         .original = "Exit",
         .translation = "Exit",
         .prefixLength = 2},  // untranslated
        {.offset = 26,
         .original = "Quit",
         .translation = gbk("退出程序吧"),
         .prefixLength = 10},  // too long
    };
    const Bytes before = image;
    // The unpatched copy is passed alongside the image being written.
    const auto skipped = writeUnicodePass(image, rows, before, CodePage::defaultOne());
    ASSERT_TRUE(skipped);
    EXPECT_EQ(*skipped, (SkippedEntries{{SkippedEntry::Table::Unicode, 26}}));
    EXPECT_EQ((Bytes(image.begin() + 4, image.begin() + 16)),
              (Bytes{0x08, 0x00, before[6], before[7], 0xDD, 0x4F, 0x58, 0x5B, 0, 0, 0, 0}));
    EXPECT_EQ((Bytes(image.begin() + 24, image.begin() + 32)),
              (Bytes{0x53, 0x62, 0x00, 0x5F, 0x20, 0, 0x20, 0}));
    EXPECT_EQ(image[20], before[20]);  // no length word for the Open row
    EXPECT_TRUE(std::equal(image.begin() + 36, image.end(), before.begin() + 36));
}

// The runtime takes a constant at its prefix's word and appends to it ("Title" & " TID: 0x1F"):
// a shorter translation must carry its own length, or the padding hides what follows.
TEST(writeUnicodePass, AShorterTranslationOfAPrefixedStringCarriesItsOwnLength) {
    struct Case {
        const char* what;
        std::u16string constant;  // the program's string
        std::string original;     // the row (a part of the constant, from its first unit)
        std::string translation;  // UTF-8
        std::optional<std::uint32_t> prefixLength;
        std::optional<std::uint32_t> prefixAfter;  // none: the program's prefix stays
        std::u16string shown;                      // what a window shows of constant & tail
    };
    const std::u16string tail = u" TID: 0x1F";
    const std::vector<Case> cases = {
        {"a shorter translation", u"Main Window", "Main Window", "主窗口", std::nullopt, 6,
         u"主窗口" + tail},
        {"as long as the original", u"Open", "Open", "Ouvr", std::nullopt, 8, u"Ouvr" + tail},
        {"a length the translator chose", u"Main Window", "Main Window", "主窗口", 22, 22,
         u"主窗口"},
        {"a row that is only the start of its string", u"Name:\tvalue", "Name:", "名称",
         std::nullopt, std::nullopt, u"名称"},
    };
    // "Main Window" is 11 units, or 22 bytes, and "主窗口" is 3 units, so the pass writes 6 and the
    // tail shows right after. A length of 22 chosen by the translator is kept, and the padding
    // hides the tail. A row covering only "Name:" leaves the program's 22 in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::TargetBuilder b;
        b.quiet(16);
        // The returned offset counts UTF-16 units: the text starts at byte 2 × offset, and the
        // 32-bit prefix sits in the four bytes before it.
        const std::size_t offset = b.unicodeConstant(c.constant);
        b.quiet(16);
        const Bytes program = b.take();
        Bytes image = program;
        const std::vector<UnicodeEntry> rows = {{.offset = offset,
                                                 .original = c.original,
                                                 .translation = gbk(c.translation),
                                                 .prefixLength = c.prefixLength}};
        ASSERT_TRUE(writeUnicodePass(image, rows, program, CodePage::defaultOne()));
        const std::size_t text = 2 * offset;
        // Reads that prefix little-endian; with no prefixAfter it must still equal the program's
        // byte length, which is 2 × the constant's units.
        const std::uint32_t prefix = static_cast<std::uint32_t>(image[text - 4]) |
                                     (static_cast<std::uint32_t>(image[text - 3]) << 8) |
                                     (static_cast<std::uint32_t>(image[text - 2]) << 16) |
                                     (static_cast<std::uint32_t>(image[text - 1]) << 24);
        EXPECT_EQ(prefix,
                  c.prefixAfter.value_or(2 * static_cast<std::uint32_t>(c.constant.size())));
        const auto translated = CodePage::defaultOne().toUtf16(gbk(c.translation)).value();
        EXPECT_EQ(fixture::shownText(fixture::runtimeString(image, text) + tail), c.shown);
        // Only where the pass chose the length itself, as in the first two cases, must a zero
        // UTF-16 unit end the translation.
        if (c.prefixAfter && !c.prefixLength) {
            // The string ends right after the translation.
            EXPECT_EQ(fixture::runtimeString(image, text), translated);
            EXPECT_EQ(image[text + 2 * translated.size()], 0);
            EXPECT_EQ(image[text + 2 * translated.size() + 1], 0);
        }
        // A second run over the patched bytes writes the same.
        Bytes again = image;
        // The original program is passed again, so the second run sees patched bytes in the image
        // but the same original.
        ASSERT_TRUE(writeUnicodePass(again, rows, program, CodePage::defaultOne()));
        EXPECT_EQ(again, image);
    }
}

// Puts 'M' at 0, the signature at 0x20, a name from 0x26, a '~' at 0x34 where the tests expect the
// second name, and flag 1 at 0x40.
Bytes headerImage(std::string_view name) {
    Bytes image(0x60, 0);
    image[0] = 'M';
    const std::size_t sig = 0x20;
    for (std::size_t i = 0; i < 4; ++i) image[sig + i] = static_cast<std::uint8_t>("VB5!"[i]);
    std::copy(name.begin(), name.end(), image.begin() + sig + 6);
    image[sig + 0x14] = '~';
    image[0x40] = 1;  // a font record at 0x41
    return image;
}

// "MS Sans Serif" and "tahoma" (matched in any case) both get the same four-byte name, and the
// rest of their 13 or 6 name bytes is zeroed. The length byte at 0x19 and the eight 0xEE bytes
// after the name stay as they were.
TEST(adjustFontPass, WesternDialogFacesGetAChineseFaceWhereTheNameHasRoom) {
    struct Case {
        const char* face;
        const char* after;  // the name field after the pass (its length stays)
    };
    const Case cases[] = {
        {"MS Sans Serif", "\xCB\xCE\xCC\xE5\0\0\0\0\0\0\0\0\0"},
        {"tahoma", "\xCB\xCE\xCC\xE5\0\0"},
        {"SimSun", "SimSun"},                  // a face with Chinese glyphs stays
        {"Wingdings", "Wingdings"},            // a symbol face is never replaced
        {"Ari", "Ari"},                        // not a known Western face
    };
    // A font record at 0x10 (charset, style, weight, size), its name length at +9, the name,
    // then bytes that must not move.
    const auto fontImage = [](const std::string& face) {
        // The image is 0x19 zero bytes with the version byte at 0x0F, then the length at 0x10 + 9
        // = 0x19, then the name from 0x1A.
        Bytes image(0x10 + 9, 0);
        image[0x0F] = 1;  // the version byte
        image.push_back(static_cast<std::uint8_t>(face.size()));
        image.insert(image.end(), face.begin(), face.end());
        image.insert(image.end(), 8, 0xEE);
        return image;
    };
    const std::vector<FontEntry> rows = {{.offset = 0x10, .changeSize = false}};
    for (const auto& c : cases) {
        const std::string face = c.face;
        Bytes image = fontImage(face);
        ASSERT_TRUE(adjustFontPass(image, rows, {}));
        EXPECT_EQ(std::string(image.begin() + 0x1A, image.begin() + 0x1A + static_cast<long>(face.size())),
                  std::string(c.after, face.size()))
            << c.face;
        EXPECT_EQ(image[0x19], face.size());
        EXPECT_EQ(Bytes(image.end() - 8, image.end()), Bytes(8, 0xEE));

        // Asked to keep the faces, the pass leaves every name as it is.
        Bytes kept = fontImage(face);
        ASSERT_TRUE(adjustFontPass(kept, rows, {.chineseFaceNames = false}));
        EXPECT_EQ(std::string(kept.begin() + 0x1A, kept.begin() + 0x1A + static_cast<long>(face.size())), face);
    }
}

// With charset 0x86, style 6 and changeStyle set, the record at 0x41 starts 86 00 06 00 00,
// followed by the size bytes. Because fallback is set, the name "*" goes to both 0x26 and 0x34.
TEST(adjustFontPass, CharsetStyleSizeAndTheHeaderNames) {
    Bytes image = headerImage("VB6CHS.DLL");
    std::vector<FontEntry> rows = {
        {.offset = 0x41, .newStyle = 6, .newSize = 10, .changeStyle = true}};
    auto r =
        adjustFontPass(image, rows, {.charsetByte = 0x86, .languageDll = "*", .fallback = true, .header = 0x20});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, FontPassOutcome::Adjusted);
    EXPECT_EQ((Bytes(image.begin() + 0x41, image.begin() + 0x49)),
              (Bytes{0x86, 0, 6, 0, 0, 0xDC, 0x7C, 0x01}));
    // "*" and one zero over the longer earlier name: no "*B6CHS.DLL" mixture.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 0x26)), "*");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 0x34)), "*");

    // With charset 0 and neither style nor size changed, the record stays all zero. Without
    // fallback, only 0x26 takes the new name, and 0x34 keeps its '~'.
    image = headerImage("*");
    rows[0].changeStyle = false;
    rows[0].changeSize = false;
    r = adjustFontPass(image, rows,
                       {.charsetByte = 0x00, .languageDll = "VB5CHS.DLL", .fallback = false, .header = 0x20});
    EXPECT_EQ((Bytes(image.begin() + 0x41, image.begin() + 0x49)), (Bytes(8, 0)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 0x26)), "VB5CHS.DLL");
    EXPECT_EQ(image[0x34], '~');

    // A size in points the translator asked for is written in the font's own unit.
    image = headerImage("*");
    rows[0].changeSize = true;
    rows[0].newRawSize = 480000;  // 48 pt
    ASSERT_TRUE(adjustFontPass(image, rows, {.header = 0x20}));
    // 480000 is 0x075300, written little-endian in the three bytes from 0x46.
    EXPECT_EQ((Bytes(image.begin() + 0x46, image.begin() + 0x49)), (Bytes{0x00, 0x53, 0x07}));

    // An all-zero image with no rows reports NoFonts and is left unchanged. Setting the byte at
    // 0x40, without the signature at 0x20, gives NoSignature.
    Bytes none(0x60, 0);
    EXPECT_EQ(*adjustFontPass(none, {}, {}), FontPassOutcome::NoFonts);
    EXPECT_EQ(none, Bytes(0x60, 0));
    none[0x40] = 1;
    EXPECT_EQ(*adjustFontPass(none, rows, {}), FontPassOutcome::NoSignature);
}

// The character set is one byte in the font record: only 0..255 may reach the pass.
TEST(checkPatchOptions, CharsetMustFitInOneByte) {
    struct Case {
        const char* charset;
        std::optional<std::uint8_t> byte;  // none: refused
    };
    // An accepted value becomes the byte itself, so "134" gives 134. Out-of-range, negative and
    // non-numeric text is refused with an error that names the charset and quotes the text.
    const Case cases[] = {{"0", 0},
                          {"134", 134},
                          {"255", 255},
                          {"256", std::nullopt},
                          {"999", std::nullopt},
                          {"-1", std::nullopt},
                          {"abc", std::nullopt}};
    for (const auto& c : cases) {
        PatchOptions options;
        options.charset = c.charset;
        const auto checked = checkPatchOptions(options, CodePage::defaultOne());
        if (c.byte) {
            ASSERT_TRUE(checked) << c.charset << ": " << checked.error().text;
            EXPECT_EQ(checked->charsetByte, *c.byte) << c.charset;
        } else {
            ASSERT_FALSE(checked) << c.charset;
            EXPECT_NE(checked.error().text.find("语系"), std::string::npos) << checked.error().text;
            EXPECT_NE(checked.error().text.find(c.charset), std::string::npos)
                << checked.error().text;
        }
    }
}

// Each pass call reads the working file again and writes to a separate patched file; the tests
// then compare both files on disk.
class AddChar : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::filesystem::path working = dir.path() / "Demo.exe";
    std::filesystem::path patched = dir.path() / "Demo.exe_ADD.exe";

    Expected<std::size_t> pass(std::span<const AsciiEntry> rows) {
        const std::string bytes = test::readFile(working);
        return addCharPass(rows, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, nullptr,
                           patched);
    }
};

// "OK" at 100 grows by 2 to 4 bytes, so its length byte becomes 4 and the 96 bytes from 104 to 200
// move to 106. "Cancel" at 200 gives up 2 bytes, so its field now starts at 202 with length 4, 0
// and "取消" at 204 to 207, still ending at 208. The call reports 2, and the working file is
// unchanged.
TEST_F(AddChar, WorkedExampleMovesTheStretchAndKeepsTheSize) {
    Bytes image = patterned(300);
    putField(image, 100, "OK");
    putField(image, 200, "Cancel");
    test::writeBytes(working, image);
    const std::vector<AsciiEntry> rows = {asciiRow(100, "OK", gbk("确定"), "+2"),
                                          asciiRow(200, "Cancel", gbk("取消"), "-2")};
    const auto r = pass(rows);
    ASSERT_TRUE(r) << r.error().describe();
    EXPECT_EQ(*r, 2u);
    Bytes want = image;
    want[100] = 4;
    std::string t = gbk("确定");
    std::copy(t.begin(), t.end(), want.begin() + 102);
    std::copy(image.begin() + 104, image.begin() + 200, want.begin() + 106);
    want[202] = 4;
    want[203] = 0;
    t = gbk("取消");
    std::copy(t.begin(), t.end(), want.begin() + 204);
    EXPECT_EQ(test::readFile(patched), std::string(want.begin(), want.end()));
    EXPECT_EQ(test::readFile(working), std::string(image.begin(), image.end()));
}

// A field grown by 5 to 255, 256 or 511 bytes gets the length bytes FF 00, 00 01 or FF 01. The
// donor's 20-byte field moves 5 bytes on to 1005, with length 15, "yy" and 13 spaces of fill. The
// file keeps its size.
TEST_F(AddChar, LengthBytesAtTheBoundaryAndDonorFill) {
    struct Case {
        std::uint32_t growLength;
        std::uint8_t lo, hi;
    };
    for (const auto& c : {Case{255, 0xFF, 0}, Case{256, 0x00, 1}, Case{511, 0xFF, 1}}) {
        const std::string original(c.growLength - 5, 'a');
        const std::string donor(20, 'b');
        Bytes image = patterned(1200);
        putField(image, 10, original);
        putField(image, 1000, donor);
        test::writeBytes(working, image);
        const std::vector<AsciiEntry> rows = {
            asciiRow(10, original, std::string(c.growLength, 'x'), "+5"),
            asciiRow(1000, donor, "yy", "-5", FillCode::Space)};
        ASSERT_TRUE(pass(rows));
        const std::string out = test::readFile(patched);
        EXPECT_EQ(static_cast<std::uint8_t>(out[10]), c.lo);
        EXPECT_EQ(static_cast<std::uint8_t>(out[11]), c.hi);
        EXPECT_EQ(out.substr(1005, 2 + 15),
                  std::string("\x0F\x00", 2) + "yy" + std::string(13, ' '));
        EXPECT_EQ(out.size(), image.size());
    }
}

// With no rows, the patched file is a byte-for-byte copy.
TEST_F(AddChar, NoMarkedEntriesGivesAPlainCopy) {
    const Bytes image = patterned(5000);
    test::writeBytes(working, image);
    ASSERT_TRUE(pass({}));
    EXPECT_EQ(test::readFile(patched), test::readFile(working));
}

// The patched file starts with other content. Each refused case must leave that content as it was
// and name the row's offset or the number at fault.
TEST_F(AddChar, BrokenPreconditionsWriteNothingAndNameTheRows) {
    Bytes image = patterned(400);
    putField(image, 100, "OK");
    putField(image, 200, "Cancel");
    putField(image, 300, "Help");
    test::writeBytes(working, image);
    test::writeFile(patched, "earlier patched copy");
    struct Case {
        std::vector<AsciiEntry> rows;
        std::string named;
    };
    // The fifth case asks for 512 bytes, past the 511 that the boundary test writes as FF 01. The
    // last case grows by 2 with no row to give up the 2 bytes.
    const Case cases[] = {
        {{asciiRow(100, "OK", gbk("确定"), "+1"), asciiRow(200, "Cancel", "C", "-1")},
         "偏移量 100"},  // N != growth
        {{asciiRow(100, "OK", gbk("确定"), "+2"), asciiRow(200, "Cancel", "Cance", "-2")},
         "偏移量 200"},  // donor too long
        {{asciiRow(200, "Cancel", "Canc", "-2"), asciiRow(100, "OK", gbk("确定"), "+2")},
         "偏移量 100"},  // out of order
        {{asciiRow(100, "OK", gbk("确定"), "+2"), asciiRow(201, "Cancel", "Canc", "-2")},
         "偏移量 201"},  // no such field
        {{asciiRow(100, "OK", std::string(512, 'x'), "+510"), asciiRow(300, "Help", "", "-4")},
         "511"},
        {{asciiRow(100, "OK", gbk("确定"), "+2")}, "相差 2"},
    };
    for (const auto& c : cases) {
        const auto r = pass(c.rows);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().text.find(c.named), std::string::npos) << r.error().text;
        EXPECT_EQ(test::readFile(patched), "earlier patched copy");
    }
}

}  // namespace
}  // namespace varnelle
