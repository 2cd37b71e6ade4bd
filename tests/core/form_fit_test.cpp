#include <gtest/gtest.h>

#include "check/layout_checks.hpp"
#include "formdata/deep_scan.hpp"
#include "formdata/form_data.hpp"
#include "formlayout/fit_checks.hpp"
#include "formlayout/pixels.hpp"
#include "formlayout/text_extent.hpp"
#include "layout_fixture.hpp"

namespace varnelle {
namespace {

using namespace formlayout;

const CodePage& gbk() {
    static const CodePage page = CodePage::defaultOne();
    return page;
}

std::string gb(std::string_view utf8) {
    return gbk().fromUtf8(utf8).value();
}

TextFont font(std::string face, std::uint32_t size, bool bold, std::uint16_t charset) {
    TextFont f;
    f.face = std::move(face);
    f.size = size;
    f.bold = bold;
    f.charset = charset;
    return f;
}

TextFont simSun9() {
    return font("宋体", 90000, false, 134);
}

TEST(TextExtent, HalfEmForChineseFacesAverageWidthsForOthers) {
    const SystemFontExtents model;
    struct Case {
        TextFont font;
        std::string text;
        std::int32_t width;
        std::string_view modelName;
    };
    const std::vector<Case> cases = {
        // 7 characters, 14 GBK bytes, 6 px each at 12 px a em.
        {simSun9(), gb("递归搜索子目录"), 84, "gbk-half-em"},
        {simSun9(), "Recurse", 42, "gbk-half-em"},
        {font("SimSun", 105000, false, 134), gb("确定"), 28, "gbk-half-em"},
        {font("宋体", 90000, true, 134), gb("确定A"), 6 * 5 + 3, "gbk-half-em"},
        // Tahoma 8 pt: an 11 px em, about 5 px a character; a Chinese character is a whole em.
        {font("Tahoma", 80000, false, 0), "Search", 30, "average-width:Tahoma"},
        {font("Tahoma", 80000, false, 0), gb("搜索"), 22, "average-width:Tahoma"},
        {font("Courier New", 90000, false, 0), "abcd", 28, "average-width:Courier New"},
        // A face the table does not know is measured as the default dialog face.
        {font("Fancy Script", 82500, false, 0), "abcd", 20, "average-width:MS Sans Serif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.face + " " + c.text);
        EXPECT_EQ(model.lineWidth(c.text, gbk(), c.font), c.width);
        EXPECT_EQ(model.modelName(c.font), c.modelName);
    }
    EXPECT_EQ(model.lineHeight(simSun9()), 12);
    EXPECT_EQ(model.lineHeight(font("MS Sans Serif", 82500, false, 0)), 13);
}

TEST(TextExtent, DrawnFontAndTargetFontFollowTheFontPass) {
    // A Western face asked for in the Chinese character set is drawn in the system's face.
    EXPECT_EQ(drawnFont({"MS Sans Serif", 82500, false, 134}).face, "宋体");
    EXPECT_EQ(drawnFont({"SimSun", 90000, false, 134}).face, "SimSun");
    EXPECT_EQ(drawnFont({"Tahoma", 82500, false, 0}).face, "Tahoma");

    const Font stored{"MS Sans Serif", 82500, 700, 0, 0, true, 100};
    FontEntry row;
    row.changeSize = true;
    row.newSize = 9;
    const auto patched = targetFont(stored, &row, gbk());
    EXPECT_EQ(patched.face, "宋体");
    EXPECT_EQ(patched.size, 90000u);
    EXPECT_EQ(patched.charset, 134);
    EXPECT_TRUE(patched.bold);
    row.changeSize = false;
    EXPECT_EQ(targetFont(stored, &row, gbk()).size, 82500u);
    // No row (a control without a font of its own): the font pass leaves it.
    EXPECT_EQ(targetFont(stored, nullptr, gbk()).face, "MS Sans Serif");
    // No font stored at all: the dialog font of the system the program will run on.
    const auto unstored = targetFont(defaultFont(), nullptr, gbk());
    EXPECT_EQ(unstored.face, "宋体");
    EXPECT_EQ(unstored.size, 90000u);
    const auto western = targetFont(defaultFont(), nullptr, CodePage(TargetLanguageId::German));
    EXPECT_EQ(western.face, "MS Sans Serif");
    EXPECT_EQ(western.size, 82500u);
}

Control placedAs(std::uint8_t type, std::int32_t widthPx, std::int32_t heightPx) {
    Control c;
    c.type = type;
    c.geometry = GeometryState::Bounds;
    c.bounds.width = widthPx * kTwipsPerPixel;
    c.bounds.height = heightPx * kTwipsPerPixel;
    c.borderStyle = type == 2 ? 1 : 0;
    return c;
}

TEST(FitChecks, EachControlKindLeavesItsOwnRoomForText) {
    const SystemFontExtents model;
    const std::string recurse = gb("递归搜索子目录");  // 84 px in 宋体 9
    struct Case {
        std::string what;
        Control control;
        std::string text;
        std::optional<TextFit> fit;
    };
    auto graphical = placedAs(5, 90, 25);
    graphical.style = 1;
    auto wrapping = placedAs(1, 50, 40);  // three lines of 12 px
    auto autoSized = placedAs(1, 10, 17);
    autoSized.autoSize = true;
    auto multi = placedAs(2, 56, 30);
    multi.multiLine = true;
    auto scrolled = multi;
    scrolled.verticalScrollBar = true;
    const std::vector<Case> cases = {
        {"button: borders", placedAs(4, 90, 25), recurse, TextFit{84, 84}},
        {"button: access mark not drawn", placedAs(4, 60, 25), gb("确定(&O)"), TextFit{42, 54}},
        {"check box: glyph", placedAs(5, 90, 17), recurse, TextFit{84, 72}},
        {"graphical check box: a button", graphical, recurse, TextFit{84, 84}},
        {"option button", placedAs(6, 102, 17), recurse, TextFit{84, 84}},
        {"frame caption", placedAs(3, 90, 60), recurse, TextFit{84, 74}},
        {"single-line label", placedAs(1, 80, 17), recurse, TextFit{84, 80}},
        // 50 px hold 8 half-em bytes: 14 bytes wrap into 2 lines, 24 px of 40.
        {"word-wrapping label", wrapping, recurse, TextFit{24, 40, true}},
        {"word-wrapping label, too many lines", wrapping, recurse + recurse + recurse,
         TextFit{72, 40, true}},
        {"auto-sized label grows", autoSized, recurse, std::nullopt},
        // 56 px less 6 px of border and margins: 50 px, 2 lines of 12 px in 24 px.
        {"multi-line text box", multi, recurse + recurse, TextFit{48, 24, true}},
        {"text box with a scroll bar scrolls", scrolled, recurse + recurse, std::nullopt},
        {"single-line text box scrolls", placedAs(2, 20, 20), recurse, std::nullopt},
        {"list box", placedAs(8, 20, 20), recurse, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fit = fitOf(c.control, c.text, gbk(), simSun9(), model);
        ASSERT_EQ(fit.has_value(), c.fit.has_value());
        if (!fit) continue;
        EXPECT_EQ(fit->needPx, c.fit->needPx);
        EXPECT_EQ(fit->havePx, c.fit->havePx);
        EXPECT_EQ(fit->lines, c.fit->lines);
    }
    // Words move to the next line whole; a line break always starts one.
    auto label = placedAs(1, 30, 60);
    EXPECT_EQ(fitOf(label, "ab cd ef", gbk(), simSun9(), model)->needPx, 2 * 12);
    EXPECT_EQ(fitOf(label, "ab\r\ncd", gbk(), simSun9(), model)->needPx, 2 * 12);
    EXPECT_EQ(withoutAccessMarks("Save && &Exit", gbk()), "Save & Exit");
}

TEST(FitChecks, MovedControlsThatOverlapOrLeaveTheirContainer) {
    FormLayout form;
    form.client = ClientRect{0, 0, 3000, 1500, 0};
    const auto at = [](std::int32_t left, std::int32_t top, std::int32_t width, int parent) {
        Control c;
        c.type = 4;
        c.parent = parent;
        c.geometry = GeometryState::Bounds;
        c.bounds.left = left;
        c.bounds.top = top;
        c.bounds.width = width;
        c.bounds.height = 300;
        return c;
    };
    form.controls = {at(0, 0, 1200, -1), at(1500, 0, 1200, -1), at(0, 600, 1200, -1),
                     at(0, 600, 600, -1)};  // 2 and 3 overlap from the start
    EXPECT_TRUE(layoutProblems(form, form).empty());

    FormLayout moved = form;
    moved.controls[0].bounds.width = 1800;  // into control 1
    moved.controls[1].bounds.width = 1650;  // beyond the client area
    const auto problems = layoutProblems(form, moved);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].kind, LayoutProblem::Kind::Overlap);
    EXPECT_EQ(problems[0].control, 0u);
    EXPECT_EQ(problems[0].sibling, 1u);
    EXPECT_EQ(problems[0].needPx, 120);
    EXPECT_EQ(problems[0].havePx, 100);
    EXPECT_EQ(problems[1].kind, LayoutProblem::Kind::OutsideContainer);
    EXPECT_EQ(problems[1].control, 1u);
    EXPECT_EQ(problems[1].needPx, 210);
    EXPECT_EQ(problems[1].havePx, 200);
}

// A control moved past any edge of its container is reported with the edge it passes; one
// that stood past it from the start is the program's own layout.
TEST(FitChecks, MovedPastEachEdgeOfTheContainer) {
    using Edge = LayoutProblem::Edge;
    struct Case {
        const char* what;
        std::int32_t left, top;
        Edge edge;
        std::int32_t needPx, havePx;
    };
    const Case cases[] = {
        {"past the left edge", -2000, 300, Edge::Left, -133, 0},
        {"past the top edge", 600, -3000, Edge::Top, -200, 0},
        {"past the right edge", 9000, 300, Edge::Right, 680, 200},
        {"past the bottom edge", 600, 1400, Edge::Bottom, 113, 100},
    };
    FormLayout form;
    form.client = ClientRect{0, 0, 3000, 1500, 0};
    Control c;
    c.type = 4;
    c.geometry = GeometryState::Bounds;
    c.bounds.left = 600;
    c.bounds.top = 300;
    c.bounds.width = 1200;
    c.bounds.height = 300;
    form.controls = {c};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FormLayout moved = form;
        moved.controls[0].bounds.left = k.left;
        moved.controls[0].bounds.top = k.top;
        const auto problems = layoutProblems(form, moved);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, LayoutProblem::Kind::OutsideContainer);
        EXPECT_EQ(problems[0].edge, k.edge);
        EXPECT_EQ(problems[0].needPx, k.needPx);
        EXPECT_EQ(problems[0].havePx, k.havePx);
        EXPECT_TRUE(layoutProblems(moved, moved).empty()) << "outside from the start";
    }
}

TEST(FitChecks, ProjectReportsRowsFontsAndWarnings) {
    using fixture::fontValue;
    using test::placed;
    using test::prop;
    auto ok = placed({"cmdOk",
                      4,
                      120,
                      120,
                      900,
                      375,
                      "OK",
                      {prop(0x1D, fontValue(0, 0, 400, 82500, "MS Sans Serif"))}});
    auto note = placed({"lblNote", 1, 120, 600, 3000, 255, "Note"});
    const auto built = fixture::buildFormProgram(test::placedForm({ok, note}));
    ProjectTables tables;
    const auto scan = deepScan(built.bytes).value();
    tables.ascii.append(scan.ascii);
    tables.font.append(scan.fonts);
    auto& okRow = test::rowOf(const_cast<std::vector<AsciiEntry>&>(scan.ascii), "cmdOk", "Caption");
    std::size_t okIndex = 0;
    for (std::size_t i = 0; i < tables.ascii.count(); ++i)
        if (tables.ascii.at(i).offset == okRow.offset) okIndex = i;
    tables.ascii.at(okIndex).translation = gb("确定并关闭窗口");  // 84 px; the button has 54

    const auto forms = formdata::readFormData(built.bytes).value();
    const SystemFontExtents model;
    const auto reports = formReports(forms, built.bytes, tables, model);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].controls.size(), 2u);
    const auto& button = reports[0].controls[0];
    ASSERT_EQ(button.texts.size(), 1u);
    EXPECT_EQ(button.texts[0].row, okIndex);
    EXPECT_EQ(button.font.face, "宋体");  // after the font pass, 9 pt by default
    EXPECT_EQ(button.font.size, 90000u);
    ASSERT_TRUE(button.fit);
    EXPECT_EQ(button.fit->needPx, 84);
    EXPECT_EQ(button.fit->havePx, 54);
    // The label stores no font: a Chinese system's runtime gives it its dialog font, 宋体 9.
    EXPECT_EQ(reports[0].controls[1].font.face, "宋体");
    EXPECT_EQ(reports[0].controls[1].font.size, 90000u);
    EXPECT_TRUE(reports[0].controls[1].fit->fits());

    const auto findings = checkFormLayouts(reports, tables, model);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, CheckFinding::Kind::TextDoesNotFit);
    EXPECT_EQ(findings[0].severity, CheckFinding::Severity::Warning);
    EXPECT_EQ(findings[0].row, okIndex);
    EXPECT_NE(findings[0].message.find("84"), std::string::npos);
    EXPECT_NE(findings[0].message.find("54"), std::string::npos);
    EXPECT_EQ(checkFormLayouts(built.bytes, tables), findings);

    // As the editor checks a text while it is typed: the same warning, none once it fits.
    EXPECT_EQ(checkRowFit(reports, okIndex, gb("确定并关闭窗口"), tables.codePage, model),
              findings[0]);
    EXPECT_FALSE(checkRowFit(reports, okIndex, gb("确定"), tables.codePage, model));
}

TEST(FitChecks, AutoSizedLabelGrowsWithItsTranslationIntoASibling) {
    using fixture::byteValue;
    using test::placed;
    using test::prop;
    // 40 px of label, then a text box at 60 px.
    auto label = placed({"lblName", 1, 120, 120, 600, 195, "Name:", {prop(0x18, byteValue(0xFF))}});
    auto text = placed({"txtName", 2, 900, 120, 1500, 285, ""});
    const auto built = fixture::buildFormProgram(test::placedForm({label, text}));
    ProjectTables tables;
    tables.ascii.append(deepScan(built.bytes).value().ascii);
    ASSERT_EQ(tables.ascii.count(), 2u);  // the form's caption and the label's
    const SystemFontExtents model;
    const auto forms = formdata::readFormData(built.bytes).value();
    const auto check = [&](std::string_view translation) {
        tables.ascii.at(1).translation = gb(translation);
        return formReports(forms, built.bytes, tables, model).front();
    };
    // Untranslated, or translated short: the label stays clear of the text box.
    EXPECT_TRUE(check("Name:").problems.empty());
    EXPECT_TRUE(check("名称").problems.empty());
    // 10 characters of a 12 px em (宋体 9, the system's dialog font): 120 px from 8 px.
    const auto grown = check("用户的完整名称和称呼");
    EXPECT_EQ(grown.controls[0].grownWidth, 120 * kTwipsPerPixel);
    EXPECT_FALSE(grown.controls[0].fit.has_value());
    ASSERT_EQ(grown.problems.size(), 1u);
    EXPECT_EQ(grown.problems[0].kind, LayoutProblem::Kind::Overlap);
    EXPECT_EQ(grown.problems[0].needPx, 8 + 120);
    EXPECT_EQ(grown.problems[0].havePx, 60);
    const auto findings = checkFormLayouts(std::span(&grown, 1), tables, model);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, CheckFinding::Kind::ControlOverlaps);
    EXPECT_EQ(findings[0].row, 1u);
}

}  // namespace
}  // namespace varnelle
