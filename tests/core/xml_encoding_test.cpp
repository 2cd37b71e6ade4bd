// XML files in the encodings other tools write them in: read as they declare, or refused with
// the reason before anything of them is taken.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "interchange/exchange_document.hpp"
#include "memory/memory_tmx.hpp"
#include "terminology/glossary.hpp"
#include "text/utf8.hpp"

namespace varnelle {
namespace {

// The texts hold letters beyond ASCII that each encoding below can write.
constexpr std::string_view kTmxBody =
    R"(<tmx version="1.4"><header srclang="en"/><body>
<tu><tuv xml:lang="en"><seg>Über</seg></tuv><tuv xml:lang="de"><seg>Größe</seg></tuv></tu>
</body></tmx>)";
// Holds the same two words as the TMX body in TBX form, so the glossary reader must produce the
// same pair as the memory reader.
constexpr std::string_view kTbxBody =
    R"(<martif type="TBX-Basic" xml:lang="en"><text><body>
<termEntry><langSet xml:lang="en"><tig><term>Über</term></tig></langSet>
<langSet xml:lang="de"><tig><term>Größe</term></tig></langSet></termEntry>
</body></text></martif>)";

// Each value is a byte form that encoded() writes; Utf16LeNoBom writes little-endian units with no
// byte-order mark, and Utf32Le always writes a mark.
enum class Encoding { Utf8, Utf8Bom, Latin1, Windows1252, Utf16Le, Utf16Be, Utf16LeNoBom, Utf32Le };

// Turns UTF-8 text into the requested bytes by way of its UTF-16 units; the single-byte cases keep
// only each unit's low byte, which holds here because every letter in the bodies lies below 0x100
// (ö is 0xF6), and the UTF-32 case widens each unit, which holds because none of them is a
// surrogate.
std::string encoded(std::string_view utf8, Encoding encoding) {
    std::u16string units;
    // Decoding runs before the switch, so even the UTF-8 cases check that the input text is valid
    // UTF-8; an empty result means no error.
    EXPECT_FALSE(decodeUtf8(utf8, units).has_value());
    std::string out;
    switch (encoding) {
        case Encoding::Utf8:
            return std::string(utf8);
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF" + std::string(utf8);
        case Encoding::Latin1:
        case Encoding::Windows1252:
            for (const char16_t u : units) out += static_cast<char>(u);
            return out;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
        case Encoding::Utf16LeNoBom: {
            const bool little = encoding != Encoding::Utf16Be;
            // Every UTF-16 form but Utf16LeNoBom starts with a mark whose byte order matches the
            // units that follow.
            if (encoding != Encoding::Utf16LeNoBom) out = little ? "\xFF\xFE" : "\xFE\xFF";
            for (const char16_t u : units) {
                // For Ü (0x00DC), little-endian writes DC 00 and big-endian writes 00 DC.
                const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
                out += little ? low : high;
                out += little ? high : low;
            }
            return out;
        }
        case Encoding::Utf32Le:
            // The length is given because the literal's zero bytes would otherwise end the string
            // after two bytes.
            out = std::string("\xFF\xFE\0\0", 4);
            for (const char16_t u : units) {
                out += static_cast<char>(u & 0xFF);
                out += static_cast<char>(u >> 8);
                out += std::string(2, '\0');
            }
            return out;
    }
    // Reached only for a value outside the enumerators, and then returns an empty string.
    return out;
}

// The name becomes the suffix of the test's name through the lambda given to the instantiation.
struct EncodingCase {
    const char* name;
    Encoding encoding;
    const char* declaration;  // the XML declaration's encoding, empty for none
};

class XmlEncodings : public testing::TestWithParam<EncodingCase> {};

// The declaration is encoded together with the body, so in the UTF-16 and UTF-32 cases it is in
// wide units too; with an empty declaration only the version is written, as in <?xml
// version="1.0"?>.
TEST_P(XmlEncodings, TmxAndTbxComeOutAsUtf8) {
    const EncodingCase& c = GetParam();
    const std::string declaration =
        std::string("<?xml version=\"1.0\"") +
        (*c.declaration ? std::string(" encoding=\"") + c.declaration + "\"" : "") + "?>\n";
    const std::string tmx = encoded(declaration + std::string(kTmxBody), c.encoding);
    const std::string tbx = encoded(declaration + std::string(kTbxBody), c.encoding);

    const auto units = memory::readMemoryTmx(tmx);
    ASSERT_TRUE(units.has_value()) << units.error().describe();
    ASSERT_EQ(units->size(), 1u);
    EXPECT_EQ(units->front().source, "Über");
    EXPECT_EQ(units->front().target, "Größe");

    // The format must be recognised from the raw bytes, before any decoding, for readAnyExchange
    // to take it.
    ASSERT_TRUE(interchange::detectExchangeFormat(tmx).has_value());
    const auto doc = interchange::readAnyExchange(tmx);
    ASSERT_TRUE(doc.has_value()) << doc.error().describe();
    ASSERT_EQ(doc->units.size(), 1u);
    EXPECT_EQ(doc->units.front().target, "Größe");

    // Passing "de" makes the German langSet the translation and the English term the entry's term.
    const auto glossary = parseGlossary(tbx, "de");
    ASSERT_TRUE(glossary.has_value()) << glossary.error().describe();
    ASSERT_EQ(glossary->entries.size(), 1u);
    EXPECT_EQ(glossary->entries.front().term, "Über");
    EXPECT_EQ(glossary->entries.front().translation, "Größe");
}

// Latin1Lower checks that encoding names match regardless of case; Utf8WithMark relies on the mark
// alone, with no declaration.
INSTANTIATE_TEST_SUITE_P(
    Declared, XmlEncodings,
    testing::Values(EncodingCase{"Utf8Undeclared", Encoding::Utf8, ""},
                    EncodingCase{"Utf8", Encoding::Utf8, "UTF-8"},
                    EncodingCase{"Utf8WithMark", Encoding::Utf8Bom, ""},
                    EncodingCase{"Latin1", Encoding::Latin1, "ISO-8859-1"},
                    EncodingCase{"Latin1Lower", Encoding::Latin1, "iso-8859-1"},
                    EncodingCase{"Windows1252", Encoding::Windows1252, "windows-1252"},
                    EncodingCase{"Utf16LittleEndian", Encoding::Utf16Le, "UTF-16"},
                    EncodingCase{"Utf16BigEndian", Encoding::Utf16Be, "UTF-16"},
                    EncodingCase{"Utf16WithoutMark", Encoding::Utf16LeNoBom, "UTF-16"},
                    EncodingCase{"Utf32", Encoding::Utf32Le, "UTF-32"}),
    [](const auto& info) { return std::string(info.param.name); });

// 0x85 and 0x80 are bytes where windows-1252 has printable punctuation, so reading them as Latin-1
// would give control characters instead of … and €.
TEST(XmlEncodings, Windows1252ReadsItsOwnPunctuation) {
    const auto units = memory::readMemoryTmx(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><tmx><header srclang=\"en\"/><body><tu>"
        "<tuv xml:lang=\"en\"><seg>Save\x85</seg></tuv><tuv xml:lang=\"de\"><seg>\x80 5</seg>"
        "</tuv></tu></body></tmx>");
    ASSERT_TRUE(units.has_value()) << units.error().describe();
    EXPECT_EQ(units->front().source, "Save…");
    EXPECT_EQ(units->front().target, "€ 5");
}

// Each case gives the bytes, a piece the error text must contain and a piece its location must
// contain; an empty location piece matches any location, since finding an empty string always
// succeeds.
TEST(XmlEncodings, TextNotOfItsEncodingIsRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
        const char* where;
    };
    const std::string tu = "<tmx><header srclang=\"en\"/><body><tu><tuv xml:lang=\"en\"><seg>";
    const std::string end = "</seg></tuv><tuv xml:lang=\"de\"><seg>x</seg></tuv></tu></body></tmx>";
    const Case cases[] = {
        {"Latin-1 bytes, no declaration",
         "<?xml version=\"1.0\"?>\n" + tu +
             "\xDC"
             "ber" +
             end,
         "不是 UTF-8", "line 2"},
        {"Latin-1 bytes declared UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + tu +
             "\xDC"
             "ber" +
             end,
         "不是 UTF-8", "line 1"},
        {"an encoding not read", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + tu + "x" + end,
         "Shift_JIS 不受支持", ""},
        {"a high byte declared ASCII",
         "<?xml version='1.0' encoding='US-ASCII'?>" + tu + "\xE9" + end, "US-ASCII", ""},
        {"a byte windows-1252 lacks",
         "<?xml version=\"1.0\" encoding=\"cp1252\"?>" + tu + "\x81" + end, "0x81", ""},
        {"a lone surrogate in UTF-16", std::string("\xFF\xFE<\0t\0\x00\xD8>\0", 10), "UTF-16LE",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto units = memory::readMemoryTmx(c.bytes);
        ASSERT_FALSE(units.has_value());
        // The reason is searched within the error text, so the message may carry more than the
        // piece named here.
        EXPECT_NE(units.error().text.find(c.reason), std::string::npos) << units.error().text;
        EXPECT_NE(units.error().where.find(c.where), std::string::npos) << units.error().where;
        // readAnyExchange must refuse the same bytes, so neither way of reading a TMX takes what
        // the other rejects.
        EXPECT_FALSE(interchange::readAnyExchange(c.bytes).has_value());
    }
}

}  // namespace
}  // namespace varnelle
