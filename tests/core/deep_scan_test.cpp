/*
 * Tests deepScan on the fixture program: which text rows it lists and in what order, its font
 * rows, and the property names it treats as names rather than display text. It also tests how
 * runScan in deep mode uses deepScan, falls back to the pattern scans when form data cannot be
 * read, and reports a blob it cannot walk. Recorder collects what runScan hands to the observer,
 * so a deep run can be compared with a direct deepScan call or with the pattern scanners.
 */
#include "formdata/deep_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/deep_fixture.hpp"
#include "scan/font_scan.hpp"
#include "scan/form_strings_scan.hpp"
#include "scan/scan_run.hpp"
#include "tables/cells.hpp"
#include "target_builder.hpp"
#include "temp_dir.hpp"
#include "text/code_page.hpp"

using namespace varnelle;

namespace {

std::uint32_t u16At(const std::vector<std::uint8_t>& b, std::uint64_t at) {
    // Little-endian 16-bit read with no bounds check. The caller keeps at + 1 inside the vector.
    return b[at] | b[at + 1] << 8;
}

std::string utf8Cell(const FontEntry& r, FontColumn c) {
    // Cell text comes in the default code page and is converted to UTF-8, so it can be compared
    // with the literals below.
    return CodePage::defaultOne().toUtf8Lossy(cellText(r, c, CodePage::defaultOne()));
}

// Ignores status and clearUnicode, appends ASCII and font rows in arrival order, and only counts
// Unicode rows.
class Recorder final : public ScanObserver {
  public:
    std::vector<std::string> messages;
    std::vector<AsciiEntry> ascii;
    std::vector<FontEntry> fonts;
    std::size_t unicode = 0;
    void status(std::string_view) override {}
    void message(std::string_view t) override { messages.emplace_back(t); }
    void asciiRows(std::vector<AsciiEntry>&& r) override {
        ascii.insert(ascii.end(), r.begin(), r.end());
    }
    void clearUnicode() override {}
    void unicodeRows(std::vector<UnicodeEntry>&& r) override { unicode += r.size(); }
    void fontRows(std::vector<FontEntry>&& r) override {
        fonts.insert(fonts.end(), r.begin(), r.end());
    }
};

}  // namespace

TEST(DeepScan, ListsEveryDisplayTextOnceInFileOrderWithFormAndProperty) {
    const auto built = fixture::buildFormProgram(test::deepProgram());
    const auto result = deepScan(built.bytes);
    ASSERT_TRUE(result) << result.error().describe();
    EXPECT_TRUE(result->skippedForms.empty());
    struct Expect {
        std::uint32_t block;
        const char* form;
        const char* control;
        const char* property;
        const char* text;
    };
    // Left out: LinkTopic, Tag (UTF-16), PasswordChar, the dropdown-list combo's Text (no value),
    // the menu separator, and the UserControl's PropertyPages and AccessKeys. The MDI form's blob
    // lies before the main form's, so its row comes first.
    const std::vector<Expect> expected = {
        {3, "MDIForm1", "MDIForm1", "Caption", "Workspace"},
        {3, "MDIForm1", "mnuWin", "Caption", "&Window"},
        {1, "frmMain", "frmMain", "Caption", "Main Window"},
        {1, "frmMain", "Text1", "Text", "Hello"},
        {1, "frmMain", "Text1", "ToolTipText", "Type here"},
        {1, "frmMain", "Label2(0)", "Caption", "First"},
        {1, "frmMain", "Label2(3)", "Caption", "Third"},
        {1, "frmMain", "Label2(3)", "ToolTipText", "Tip"},
        {1, "frmMain", "Combo1", "List(0)", "Red"},
        {1, "frmMain", "Combo1", "List(1)", "Green"},
        {1, "frmMain", "Combo2", "Text", "Editable"},
        {1, "frmMain", "List1", "List(0)", "Alpha"},
        {1, "frmMain", "List1", "List(1)", "Beta"},
        {1, "frmMain", "mnuFile", "Caption", "&File"},
        {1, "frmMain", "mnuOpen", "Caption", "&Open"},
        {1, "frmMain", "mnuItem(0)", "Caption", "One"},
        {1, "frmMain", "mnuItem(1)", "Caption", "Two"},
    };
    // Seventeen rows are expected: two from MDIForm1 and fifteen from frmMain.
    ASSERT_EQ(result->ascii.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const AsciiEntry& r = result->ascii[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(e.text);
        if (i > 0) {
            // Offsets rise strictly, so rows follow file order, not the order of the GUI table.
            EXPECT_LT(result->ascii[i - 1].offset, r.offset);
        }
        // Offset is the u16 length field, the text follows it, as the writers expect.
        EXPECT_EQ(u16At(built.bytes, r.offset), std::string(e.text).size());
        EXPECT_EQ(std::string(built.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset) + 2,
                              built.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset) + 2 +
                                  static_cast<std::ptrdiff_t>(r.originalLength)),
                  e.text);
        EXPECT_EQ(r.original, e.text);
        EXPECT_EQ(r.translation, e.text);
        EXPECT_EQ(cellText(r, AsciiColumn::ControlName, CodePage::defaultOne()), e.control);
        EXPECT_EQ(cellText(r, AsciiColumn::Block, CodePage::defaultOne()), std::to_string(e.block));
        EXPECT_EQ(cellText(r, AsciiColumn::Form, CodePage::defaultOne()), e.form);
        EXPECT_EQ(cellText(r, AsciiColumn::Property, CodePage::defaultOne()), e.property);
        // A freshly scanned row is untranslated, so its current length equals its original length.
        EXPECT_EQ(cellText(r, AsciiColumn::OriginalLength, CodePage::defaultOne()),
                  cellText(r, AsciiColumn::CurrentLength, CodePage::defaultOne()));
        EXPECT_EQ(cellText(r, AsciiColumn::Fill, CodePage::defaultOne()), "00");
        EXPECT_EQ(cellText(r, AsciiColumn::Flag, CodePage::defaultOne()), "*");
        EXPECT_EQ(r.status, RowStatus::Untranslated);
    }
}

TEST(DeepScan, ListsEveryFontAtItsCharsetByteWithSizeNumberOrPoints) {
    const auto built = fixture::buildFormProgram(test::deepProgram());
    const auto result = deepScan(built.bytes);
    ASSERT_TRUE(result) << result.error().describe();
    struct Expect {
        const char* form;
        const char* control;
        const char* style;
        const char* size;
        const char* changeSize;  // only dialog sizes (8 to 10 points) get the chosen size by default
        const char* face;
    };
    const std::vector<Expect> expected = {
        {"ucGauge", "ucGauge", "常规(00)", "9", "Y", "Tahoma"},
        // 12 pt: the size table's number 13
        {"frmMain", "frmMain", "斜体(02)", "13", "N", "SimSun"},
        {"frmMain", "Text1", "下划线+删除线(12)", "10.5pt", "N", "Arial"},  // in no size slot
    };
    ASSERT_EQ(result->fonts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FontEntry& r = result->fonts[i];
        SCOPED_TRACE(expected[i].control);
        // The font row's offset points at the charset byte, and the byte before it must be 1.
        EXPECT_EQ(built.bytes[r.offset - 1], 1);  // the version byte precedes the charset
        EXPECT_EQ(utf8Cell(r, FontColumn::Form), expected[i].form);
        EXPECT_EQ(utf8Cell(r, FontColumn::Control), expected[i].control);
        EXPECT_EQ(utf8Cell(r, FontColumn::OriginalStyle), expected[i].style);
        EXPECT_EQ(utf8Cell(r, FontColumn::NewStyle), expected[i].style);
        EXPECT_EQ(utf8Cell(r, FontColumn::OriginalSize), expected[i].size);
        // Every row starts with a new size of 9. Only ucGauge, already at 9 pt, gets Y for
        // change-size.
        EXPECT_EQ(utf8Cell(r, FontColumn::NewSize), "9");
        EXPECT_EQ(utf8Cell(r, FontColumn::ChangeStyle), "N");
        EXPECT_EQ(utf8Cell(r, FontColumn::ChangeSize), expected[i].changeSize);
        EXPECT_EQ(utf8Cell(r, FontColumn::Face), expected[i].face);
    }
    // Sizes are ten-thousandths of a point, and trailing zeros are dropped: 82500 gives "8.25pt",
    // 120000 gives "12pt".
    EXPECT_EQ(fontPointsText(82500), "8.25pt");
    EXPECT_EQ(fontPointsText(120000), "12pt");
}

TEST(DeepScan, NamePropertiesAreRecognisedWithOrWithoutAListIndex) {
    for (const char* name :
         {"LinkTopic", "LinkItem", "PropertyPages(0)", "AccessKeys", "PasswordChar", "DataField",
          "DataMember", "DataSource", "RecordSource", "DatabaseName", "Connect"}) {
        // "PropertyPages(0)" shows that a trailing list index does not stop a name property from
        // being recognised.
        EXPECT_TRUE(isNameProperty(name)) << name;
    }
    for (const char* name : {"Caption", "Text", "ToolTipText", "List(3)"})
        EXPECT_FALSE(isNameProperty(name)) << name;
}

TEST(DeepScanRun, DeepRunTakesTheFormDataAndKeepsTheUnicodeScan) {
    test::TempDir dir;
    const auto target = dir.path() / "Deep.exe";
    const auto built = fixture::buildFormProgram(test::deepProgram());
    test::writeBytes(target, built.bytes);
    Recorder deep;
    // Deep mode must hand the observer exactly the rows a direct deepScan returns, with no
    // messages.
    runScan(target, deep, nullptr, {.deep = true});
    const auto direct = deepScan(built.bytes);
    ASSERT_TRUE(direct);
    EXPECT_TRUE(deep.messages.empty());
    EXPECT_EQ(deep.ascii, direct->ascii);
    EXPECT_EQ(deep.fonts, direct->fonts);
    Recorder plain;
    runScan(target, plain);
    // Comparing counts with a plain run shows deep mode leaves the Unicode scan as it is.
    EXPECT_EQ(deep.unicode, plain.unicode);
}

TEST(DeepScanRun, TargetWithoutFormDataFallsBackToThePatternScans) {
    test::TempDir dir;
    const auto target = dir.path() / "Sample.exe";
    auto built = fixture::buildFormProgram(test::deepProgram());
    // The GUI table's address no longer points into the file.
    built.bytes[built.headerOffset + 0x4F] = 0x7F;
    const auto& bytes = built.bytes;
    test::writeBytes(target, bytes);
    Recorder rec;
    runScan(target, rec, nullptr, {.deep = true});
    // Exactly one message. Only its start and end are fixed, and the reason sits in between.
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_TRUE(rec.messages[0].starts_with("未能读取窗体数据（")) << rec.messages[0];
    EXPECT_TRUE(rec.messages[0].ends_with("），已改用普通扫描。")) << rec.messages[0];
    // On fallback the rows must equal the pattern scanners' output on the same bytes.
    EXPECT_EQ(rec.ascii, scanFormStrings(bytes));
    EXPECT_EQ(rec.fonts, scanFonts(bytes));
}

TEST(DeepScanRun, ABlobThatCannotBeWalkedIsReportedAndTheOtherFormsStillListed) {
    test::TempDir dir;
    const auto target = dir.path() / "Broken.exe";
    auto built = fixture::buildFormProgram(test::deepProgram());
    built.bytes[built.blobOffsets[2] + 1] = 0xCD;  // MDIForm1: wrong magic
    test::writeBytes(target, built.bytes);
    Recorder rec;
    runScan(target, rec, nullptr, {.deep = true});
    ASSERT_EQ(rec.messages.size(), 1u);
    // The message names the failing blob by its position (third) and its file offset.
    EXPECT_NE(rec.messages[0].find("第 3 个，偏移量 " + std::to_string(built.blobOffsets[2])),
              std::string::npos)
        << rec.messages[0];
    // Fifteen rows are left, all from frmMain's block 1; MDIForm1's two rows are gone.
    EXPECT_EQ(rec.ascii.size(), 15u);
    EXPECT_TRUE(std::all_of(rec.ascii.begin(), rec.ascii.end(),
                            [](const AsciiEntry& r) { return r.block == 1; }));
}
