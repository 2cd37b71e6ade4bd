#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/temp_dir.hpp"
#include "memory/memory_tmx.hpp"
#include "memory/tmx_pieces.hpp"

namespace varnelle::memory {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a comment before the units: <body> </tu> -->
<tmx version="1.4"><header srclang="en" datatype="plaintext" segtype="sentence" adminlang="en"
 creationtool="x" creationtoolversion="1" o-tmf="x"><prop type="x-note">a &lt;body&gt;</prop></header>
<body>
)";

std::string tu(int i, std::string_view extra = {}) {
    return "<tu changedate=\"20240101T000000Z\"><prop type=\"x-context\">c" + std::to_string(i) +
           "</prop><tuv xml:lang=\"en\"><seg>Text " + std::to_string(i) + std::string(extra) +
           "</seg></tuv><tuv xml:lang=\"zh-CN\"><seg>译文 " + std::to_string(i) +
           "</seg></tuv></tu>\n";
}

// What reading a file in pieces gives: the units of every piece, and the <tu>s counted.
std::pair<std::vector<MemoryUnit>, std::size_t> readInPieces(const fs::path& file,
                                                             std::size_t pieceSize) {
    auto pieces = TmxPieces::open(file, pieceSize);
    EXPECT_TRUE(pieces.has_value() && pieces->has_value());
    std::vector<MemoryUnit> units;
    std::size_t closed = 0;
    for (;;) {
        auto piece = (*pieces)->next();
        EXPECT_TRUE(piece.has_value()) << piece.error().describe();
        if (!piece || !*piece) break;
        auto read = readMemoryTmx((*piece)->document);
        EXPECT_TRUE(read.has_value()) << read.error().describe();
        if (!read) break;
        closed += (*piece)->units;
        units.insert(units.end(), read->begin(), read->end());
    }
    return {units, closed};
}

// Whatever the size of a piece, the pieces hold exactly the units of the whole file: ends of
// units written with spaces, and "</tu>" in comments, CDATA and instructions, are no ends.
TEST(MemoryTmxImport, PiecesHoldTheUnitsOfTheWholeFile) {
    test::TempDir dir;
    const fs::path file = dir.path() / "m.tmx";
    std::string text = kHead;
    for (int i = 0; i < 60; ++i) {
        switch (i % 5) {
            case 0:
                text += tu(i);
                break;
            case 1:
                text += "<!-- </tu> <tu> -->" + tu(i);
                break;
            case 2:
                text += tu(i, "<![CDATA[ </tu> ]]>");
                break;
            case 3:
                text += "<?pi </tu> ?>" + tu(i);
                break;
            default: {
                std::string spaced = tu(i);
                spaced.replace(spaced.rfind("</tu>"), 5, "</tu \n >");
                text += spaced;
            }
        }
    }
    text += "</body>\n</tmx>\n";
    test::writeFile(file, text);
    const auto whole = readMemoryTmx(text).value();
    ASSERT_EQ(whole.size(), 60u);
    for (const std::size_t size : {16, 61, 333, 4096, 1 << 20}) {
        SCOPED_TRACE(size);
        const auto [units, closed] = readInPieces(file, size);
        EXPECT_EQ(units, whole);
        EXPECT_EQ(closed, 60u);
    }
}

// An import of a file larger than a piece: every unit in, and a fault in the middle of the
// file leaves the memory as it was, named by the file's own line.
TEST(MemoryTmxImport, ImportsAFileOfManyPiecesAllOrNone) {
    test::TempDir dir;
    std::string text = kHead;
    constexpr int kUnits = 60'000;  // about 8 MiB: two pieces and more
    for (int i = 0; i < kUnits; ++i) text += tu(i);
    const std::string end = "</body>\n</tmx>\n";
    const fs::path good = dir.path() / "good.tmx";
    test::writeFile(good, text + end);
    auto tm = TranslationMemory::open(dir.path() / "m.db").value();
    std::uint64_t lastRead = 0;
    std::uint64_t size = 0;
    const auto added = importMemoryTmx(tm, good, [&](std::uint64_t read, std::uint64_t total) {
        EXPECT_GE(read, lastRead);
        lastRead = read;
        size = total;
    });
    ASSERT_TRUE(added.has_value()) << added.error().describe();
    EXPECT_EQ(added->added, static_cast<std::size_t>(kUnits));
    EXPECT_EQ(lastRead, fs::file_size(good));
    EXPECT_EQ(size, fs::file_size(good));
    EXPECT_EQ(tm.exact("Text 59999", "zh-CN").value()->context, "c59999");

    // A unit without its source, far into the file: nothing of the file is kept.
    std::string bad = text;
    const std::size_t at = bad.find("<tuv xml:lang=\"en\"><seg>Text 50000<");
    bad.replace(at, 19, "<tuv xml:lang=\"de\">");
    const fs::path badFile = dir.path() / "bad.tmx";
    test::writeFile(badFile, bad + end);
    auto other = TranslationMemory::open(dir.path() / "other.db").value();
    const auto refused = importMemoryTmx(other, badFile);
    ASSERT_FALSE(refused.has_value());
    const std::string line = std::to_string(
        std::count(bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
    EXPECT_NE(refused.error().describe().find("line " + line + ","), std::string::npos)
        << refused.error().describe();
    EXPECT_EQ(other.size().value(), 0u);
}

// A file that gives the memory nothing, or that is refused, is an error saying why, and the
// memory is left as it was; read in pieces or whole (UTF-16).
TEST(MemoryTmxImport, RefusesFilesThatGiveNothing) {
    struct Case {
        const char* name;
        std::string body;
        const char* reason;
        std::string head = kHead;
    };
    const std::string entityHead =
        std::string("<?xml version=\"1.0\"?><!DOCTYPE tmx [<!ENTITY x \"y\">]>") +
        std::string(kHead).substr(std::string(kHead).find("<tmx"));
    const Case cases[] = {
        {"no unit", "", "没有翻译单元"},
        {"units without a translation",
         "<tu><tuv xml:lang=\"en\"><seg>A</seg></tuv></tu><tu><tuv xml:lang=\"en\"><seg>B</seg>"
         "</tuv><tuv xml:lang=\"de\"><seg></seg></tuv></tu>",
         "2 个翻译单元都没有译文"},
        {"only units whose translation is their source",
         "<tu><tuv xml:lang=\"en\"><seg>OK</seg></tuv><tuv "
         "xml:lang=\"de\"><seg>OK</seg></tuv></tu>",
         "1 条译文都被略过"},
        {"an undeclared entity in a unit",
         tu(1) + "<tu><tuv xml:lang=\"en\"><seg>&x;</seg></tuv>"
                 "<tuv xml:lang=\"de\"><seg>y</seg></tuv></tu>",
         "未声明的实体"},
        {"an entity declared", tu(1), "声明了实体", entityHead},
    };
    test::TempDir dir;
    auto tm = TranslationMemory::open(dir.path() / "m.db").value();
    ASSERT_TRUE(tm.add(std::vector<MemoryUnit>{{"Keep", "保留", "zh-CN", "", "", 1}}).has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.head + c.body + "</body></tmx>";
        const fs::path file = dir.path() / "f.tmx";
        test::writeFile(file, text);
        const auto added = importMemoryTmx(tm, file);
        ASSERT_FALSE(added.has_value());
        EXPECT_NE(added.error().describe().find(c.reason), std::string::npos)
            << added.error().describe();
        EXPECT_EQ(tm.size().value(), 1u);
    }
    // A file read whole (UTF-16) with no unit says so too.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<tmx version=\"1.4\"><header srclang=\"en\"/><body/></tmx>")) {
        utf16 += c;
        utf16 += '\0';
    }
    test::writeFile(dir.path() / "w.tmx", utf16);
    const auto wide = importMemoryTmx(tm, dir.path() / "w.tmx");
    ASSERT_FALSE(wide.has_value());
    EXPECT_EQ(tm.size().value(), 1u);
}

}  // namespace
}  // namespace varnelle::memory
