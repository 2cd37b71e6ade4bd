/*
 * Tests the translators' exchange files: exporting a project's rows, reading a file back and
 * importing it onto untranslated rows. The formats that travel by id (XLIFF 1.2 and 2.0, and PO)
 * carry every row and keep each row's review state. The TMX memory carries only translated rows,
 * and importing it fills rows that share the same original. Each test also checks that a second
 * import takes nothing and that a file in none of the formats is refused.
 */
#include "interchange/exchange_file.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/exchange_fixture.hpp"
#include "core/temp_dir.hpp"

namespace varnelle {
namespace {

using interchange::ExchangeFormat;

// Rows of each state a translator's file carries differently.
ProjectTables translatedTables() {
    // Each row has a form, control and Caption property. An empty translation keeps the original
    // text, and the current length always follows whatever translation the row ends up with.
    ProjectTables t;
    const auto row = [](std::uint64_t offset, std::string original, std::string_view translation,
                        RowStatus status) {
        AsciiEntry r = test::deepRow(offset, "frmMain", "lbl" + original, "Caption", original, 1);
        if (!translation.empty()) r.translation = test::gbk(translation);
        r.currentLength = static_cast<std::uint32_t>(r.translation.size());
        r.status = status;
        return r;
    };
    t.ascii.append(row(100, "Open", "打开", RowStatus::Translated));
    t.ascii.append(row(200, "Save", "保存", RowStatus::FromDictionary));
    t.ascii.append(row(300, "Exit", "退出", RowStatus::NeedsReview));
    t.ascii.append(row(400, "Help", "", RowStatus::Untranslated));
    UnicodeEntry u = test::unicodeRow(500, "Ready");
    u.translation = test::gbk("就绪");
    u.status = RowStatus::Translated;
    t.unicode.append(u);
    return t;
}

// The same rows before anyone translated them.
ProjectTables untranslated(const ProjectTables& from) {
    // Keeps offsets and identity but resets each translation, length and status, so an import has
    // something to fill.
    ProjectTables t = from;
    for (std::size_t i = 0; i < t.ascii.count(); ++i) {
        AsciiEntry& r = t.ascii.at(i);
        r.translation = r.original;
        r.currentLength = r.originalLength;
        r.status = RowStatus::Untranslated;
    }
    for (std::size_t i = 0; i < t.unicode.count(); ++i) {
        UnicodeEntry& r = t.unicode.at(i);
        r.translation = r.original;
        r.status = RowStatus::Untranslated;
    }
    return t;
}

TEST(ExchangeFile, EachFormatTravelsThroughTheOneExportAndImport) {
    using S = RowStatus;
    struct Case {
        ExchangeFormat format;
        std::size_t units;
        std::vector<RowStatus> ascii;  // after the import onto untranslated rows
        RowStatus unicode;
        bool byId;
    };
    // Five units are exported by id: all four ASCII rows and the Unicode row. The memory carries
    // only 3: "Open", "Save" and "Ready". The row to review and the untranslated row stay out of
    // it and come back Untranslated.
    const Case cases[] = {
        // By id: every row travels, a row to review stays one.
        {ExchangeFormat::Xliff12,
         5,
         {S::Translated, S::Translated, S::NeedsReview, S::Untranslated},
         S::Translated,
         true},
        {ExchangeFormat::Xliff20,
         5,
         {S::Translated, S::Translated, S::NeedsReview, S::Untranslated},
         S::Translated,
         true},
        {ExchangeFormat::Po,
         5,
         {S::Translated, S::Translated, S::NeedsReview, S::Untranslated},
         S::Translated,
         true},
        // A memory: only the translated rows, which fill the rows of the same original.
        {ExchangeFormat::Tmx,
         3,
         {S::FromMemory, S::FromMemory, S::Untranslated, S::Untranslated},
         S::FromMemory,
         false},
    };
    const ProjectTables source = translatedTables();
    for (const auto& c : cases) {
        const std::string name(interchange::exchangeExtension(c.format));
        test::TempDir dir;
        const auto file = dir.path() / ("work" + name);
        // The default options are used, and no row is expected to be left out of any format.
        const auto written = interchange::exportExchangeFile(source, file, c.format, {});
        ASSERT_TRUE(written) << name << ": " << written.error().describe();
        EXPECT_EQ(written->units, c.units) << name;
        EXPECT_EQ(written->leftOut, 0u) << name;

        // The file is read back on its own, and the detected format must match the one it was
        // written in.
        const auto read = interchange::readExchangeFile(file);
        ASSERT_TRUE(read) << name << ": " << read.error().describe();
        EXPECT_EQ(read->format, c.format) << name;

        ProjectTables target = untranslated(source);
        const auto imported = interchange::importExchangeFile(target, *read);
        // An import reports either a by-id result or a memory result, never both.
        EXPECT_EQ(imported.byId.has_value(), c.byId) << name;
        EXPECT_EQ(imported.fromMemory.has_value(), !c.byId) << name;
        EXPECT_FALSE(imported.nothingTaken()) << name;
        EXPECT_FALSE(imported.summaryText().empty()) << name;
        for (std::size_t i = 0; i < c.ascii.size(); ++i) {
            EXPECT_EQ(target.ascii.at(i).status, c.ascii[i]) << name << " row " << i;
            if (c.ascii[i] != S::Untranslated) {
                EXPECT_EQ(target.ascii.at(i).translation, source.ascii.at(i).translation) << name;
            }
        }
        EXPECT_EQ(target.unicode.at(0).status, c.unicode) << name;

        // The same file again takes nothing: every row already holds what it brings.
        const auto again = interchange::importExchangeFile(target, *read);
        EXPECT_TRUE(again.nothingTaken()) << name;
        EXPECT_FALSE(again.nothingTakenText().empty()) << name;
    }
}

TEST(ExchangeFile, AFileThatIsNoneOfTheFormatsIsRefusedWithItsName) {
    test::TempDir dir;
    // The file is not in any exchange format, so the error must name it. A path that does not
    // exist is refused as well.
    const auto file = dir.path() / "notes.txt";
    test::writeFile(file, "<html><body>not a translator's file</body></html>");
    const auto read = interchange::readExchangeFile(file);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().describe().find("notes.txt"), std::string::npos);
    EXPECT_FALSE(interchange::readExchangeFile(dir.path() / "missing.xlf"));
}

}  // namespace
}  // namespace varnelle
