#include "formlayout/control_fit.hpp"

#include <gtest/gtest.h>

#include <map>

#include "activex_fixture.hpp"
#include "formdata/deep_scan.hpp"
#include "formdata/form_data.hpp"
#include "formlayout/pixels.hpp"
#include "layout_fixture.hpp"

namespace varnelle {
namespace {

using namespace formlayout;
using fixture::byteValue;
using test::placed;
using test::prop;

std::string gb(std::string_view utf8) {
    return CodePage::defaultOne().fromUtf8(utf8).value();
}

// A form with its translations fitted, and the layout the program will then show.
struct Fitted {
    FitOutcome outcome;
    FormLayout layout;
    std::vector<FormReport> after;

    [[nodiscard]] const Control& control(const std::string& name) const {
        for (const auto& c : layout.controls)
            if (c.displayName() == name) return c;
        throw std::logic_error("no control " + name);
    }
};

Fitted fit(const fixture::FormProgram& program,
           const std::map<std::string, std::string>& translations, FitOptions options = {},
           ProjectTables* keep = nullptr) {
    const auto built = fixture::buildFormProgram(program);
    ProjectTables tables;
    tables.ascii.append(deepScan(built.bytes).value().ascii);
    for (std::size_t i = 0; i < tables.ascii.count(); ++i) {
        auto& row = tables.ascii.at(i);
        if (const auto t = translations.find(row.controlName); t != translations.end())
            row.translation = gb(t->second);
    }
    const auto forms = formdata::readFormData(built.bytes).value();
    const SystemFontExtents model;
    const auto reports = formReports(forms, built.bytes, tables, model);
    Fitted out;
    out.outcome = fitControls(reports, forms, built.bytes, tables, model, {}, options);
    out.after = formReports(forms, built.bytes, tables, model);
    out.layout = out.after.front().layout;
    if (keep) *keep = tables;
    return out;
}

std::vector<std::string> names(const std::vector<FitShortfall>& list) {
    std::vector<std::string> out;
    for (const auto& u : list) out.push_back(u.control);
    return out;
}

TEST(FitControls, WidensToTheRightOrLeftUpToSiblingsAndListsTheRest) {
    // Buttons 60 px wide in a 320 px client area. cmdA has 40 px to cmdB, which has its
    // container's edge 180 px away and can step aside; lblR, one line high, is right-aligned
    // with 20 px to its left; cmdT has 20 px to cmdW, which stands at the form's edge: the form
    // grows for both. None stores a font: the system's 宋体 9 (12 px an em) draws them.
    auto a = placed({"cmdA", 4, 0, 0, 900, 375, "A"});
    auto b = placed({"cmdB", 4, 1500, 0, 900, 375, "B"});
    auto r = placed({"lblR", 1, 1200, 600, 900, 255, "R", {prop(0x14, byteValue(1))}});
    auto left = placed({"cmdL", 4, 0, 600, 900, 375, "L"});
    auto tall = placed({"cmdT", 4, 2700, 1200, 900, 375, "T"});
    auto wall = placed({"cmdW", 4, 3900, 1200, 900, 375, "W"});
    const auto f =
        fit(test::placedForm({a, b, r, left, tall, wall}, 4800, 3600),
            {{"cmdA", "确定并关闭这个窗口"},  // 108 px: 14 px more than its 40 px of room
             {"cmdB", "确定并关闭窗口"},
             {"lblR", "全部选中的项目和文件"},
             {"cmdT", "确定并关闭窗口口"},
             {"cmdW", "确定并关闭窗口"}});
    EXPECT_EQ(f.control("cmdA").bounds.right(), 1710);
    EXPECT_EQ(f.control("cmdB").bounds.left, 1710);
    EXPECT_EQ(f.control("lblR").bounds.left, 900);  // grows leftward up to cmdL
    EXPECT_EQ(f.control("lblR").bounds.right(), 2100);
    // cmdT pushes cmdW, which stood at the form's edge; the form grows by what both need.
    EXPECT_EQ(f.control("cmdT").bounds.right(), f.control("cmdW").bounds.left);
    EXPECT_EQ(f.layout.client->width, f.control("cmdW").bounds.right());
    for (const std::size_t i : {0u, 1u, 4u, 5u})
        EXPECT_TRUE(f.after.front().controls[i].fit->fits());
    EXPECT_TRUE(f.outcome.overlaps.empty());
    ASSERT_EQ(names(f.outcome.unfitted), (std::vector<std::string>{"lblR"}));
    EXPECT_GT(f.outcome.unfitted[0].needPx, f.outcome.unfitted[0].havePx);
    EXPECT_EQ(f.outcome.grownForms.size(), 1u);
}

struct Expected {
    std::string control;  // the form's name: its client area
    std::int32_t left, top, width, height;
};

struct LayoutCase {
    std::string what;
    fixture::FormProgram program;
    std::map<std::string, std::string> translations;
    FitOptions options;
    std::vector<Expected> expected;
    std::vector<std::string> unfitted;
    std::size_t wrapped = 0;
};

// Three check boxes 60 px wide in a row of a frame 200 px wide, each text 60 px of 42 px room.
std::vector<fixture::BlobControl> checkBoxRow() {
    return {placed({"chkA", 5, 0, 240, 900, 255, "A"}),
            placed({"chkB", 5, 960, 240, 900, 255, "B"}),
            placed({"chkC", 5, 1920, 240, 900, 255, "C"})};
}

fixture::FormProgram frameOfCheckBoxes(std::int32_t clientWidth) {
    auto frame = placed({"fraMain", 3, 120, 120, 3000, 720, "Options"});
    frame.children = checkBoxRow();
    auto ok = placed({"cmdOk", 4, 120, 960, 900, 375, "OK"});
    return test::placedForm({frame, ok}, clientWidth, 1500);
}

const std::map<std::string, std::string> kLongerChecks = {
    {"chkA", "全部选中项"}, {"chkB", "全部选中项"}, {"chkC", "全部选中项"}};

std::vector<LayoutCase> layoutCases() {
    std::vector<LayoutCase> cases;
    // The frame has room in the form: it widens, its check boxes move aside.
    cases.push_back({"check boxes widen their frame",
                     frameOfCheckBoxes(4800),
                     kLongerChecks,
                     {},
                     {{"fraMain", 120, 120, 3510, 720},
                      {"chkA", 0, 240, 1170, 255},
                      {"chkB", 1170, 240, 1170, 255},
                      {"chkC", 2340, 240, 1170, 255},
                      {"frmPlaced", 0, 0, 4800, 1500}},
                     {}});
    // The frame stands at the form's edge: the form widens with it.
    cases.push_back({"the form widens for its frame",
                     frameOfCheckBoxes(3240),
                     kLongerChecks,
                     {},
                     {{"fraMain", 120, 120, 3510, 720}, {"frmPlaced", 0, 0, 3630, 1500}},
                     {}});
    // The form may not grow beyond 230 px (222 px of client less a sizable frame's borders):
    // once frame and form are as wide as that, the last check box goes into a row of its own
    // below, the row keeps its gaps, and the frame and the button below it make room in height.
    cases.push_back({"a row that cannot fit wraps",
                     frameOfCheckBoxes(3240),
                     kLongerChecks,
                     {230, 400},
                     {{"chkA", 0, 240, 1170, 255},
                      {"chkB", 1230, 240, 1170, 255},
                      {"chkC", 0, 240 + 255 + 4 * 15, 1170, 255},
                      {"fraMain", 120, 120, 3210, 810},
                      {"cmdOk", 120, 960 + 90, 900, 375},
                      {"frmPlaced", 0, 0, 3330, 1500}},
                     {},
                     1});
    // A gap of a few twips short of whole pixels: the neighbour steps aside by whole pixels,
    // and the row does not wrap for the rest of a pixel.
    auto gapFrame = placed({"fraGap", 3, 120, 120, 2400, 720, "Gap"});
    gapFrame.children = {placed({"chkA", 5, 0, 240, 1332, 255, "A"}),
                         placed({"chkB", 5, 1485, 240, 915, 255, "B"})};
    cases.push_back(
        {"a gap short of whole pixels",
         test::placedForm({gapFrame}, 4800, 1500),
         {{"chkA", "全部选中的项目和"}},  // 96 px in 71: 375 twips more, 153 of them the gap
         {},
         {{"chkA", 0, 240, 1707, 255},
          {"chkB", 1707, 240, 915, 255},
          {"fraGap", 120, 120, 2625, 720}},
         {}});
    // Nothing may grow and the text starts its row: it is listed, nothing moves.
    cases.push_back({"no room at all is listed",
                     test::placedForm({placed({"chkOnly", 5, 0, 0, 900, 255, "A"})}, 900, 600),
                     {{"chkOnly", "全部选中项"}},
                     {68, 100},
                     {{"chkOnly", 0, 0, 900, 255}, {"frmPlaced", 0, 0, 900, 600}},
                     {"chkOnly"}});
    // An auto-sized label that grows pushes the text box beside it aside.
    cases.push_back(
        {"a label that grew moves its neighbour",
         test::placedForm(
             {placed({"lblName", 1, 120, 120, 600, 195, "Name:", {prop(0x18, byteValue(1))}}),
              placed({"txtName", 2, 780, 90, 1500, 285})},
             4800, 1500),
         {{"lblName", "用户的名称："}},  // 72 px for 40
         {},
         {{"lblName", 120, 120, 1080, 195}, {"txtName", 1200, 90, 1500, 285}},
         {}});
    // A ListView's column headers keep the widths its stream gives them: a header cut is
    // listed with its pixels; the control itself has nothing to fit.
    cases.push_back({"a ListView with headers",
                     test::placedForm({test::hosted("lvFiles", test::kListView6,
                                                    fixture::listViewStream(test::listView(
                                                        fixture::ListViewVersion::V6, {"Name"})))}),
                     {{"lvFiles", "远程文件的名称和路径"}},  // 120 px in a column of 96 px less 12
                     {},
                     {{"lvFiles", 120, 120, 4000, 2000}, {"frmPlaced", 0, 0, 4800, 3600}},
                     {"lvFiles.ColumnHeader(1).Text"}});
    return cases;
}

TEST(FitControls, LayoutsAndTheirFittedGeometry) {
    for (const auto& c : layoutCases()) {
        SCOPED_TRACE(c.what);
        const auto f = fit(c.program, c.translations, c.options);
        for (const auto& e : c.expected) {
            SCOPED_TRACE(e.control);
            if (e.control == f.layout.name) {
                EXPECT_EQ(f.layout.client->width, e.width);
                EXPECT_EQ(f.layout.client->height, e.height);
                continue;
            }
            const Bounds& b = f.control(e.control).bounds;
            EXPECT_EQ((std::array{b.left, b.top, b.width, b.height}),
                      (std::array{e.left, e.top, e.width, e.height}));
        }
        EXPECT_EQ(names(f.outcome.unfitted), c.unfitted);
        for (const auto& cr : f.after.front().controls) {
            for (const auto& item : cr.items) {
                EXPECT_EQ(item.widthPx, 96);
                EXPECT_EQ(item.fit.needPx, 120);
                EXPECT_EQ(item.fit.havePx, 84);
            }
        }
        EXPECT_EQ(f.outcome.wrapped, c.wrapped);
        EXPECT_TRUE(f.outcome.overlaps.empty()) << describeFit(f.outcome).back();
        EXPECT_TRUE(f.after.front().problems.empty());
    }
}

TEST(FitControls, TheFormsSizeIsAnEditLikeAControls) {
    ProjectTables tables;
    const auto f = fit(frameOfCheckBoxes(3240), kLongerChecks, {}, &tables);
    const auto rows = tables.controls.rows();
    const auto form = std::ranges::find(rows, std::string("frmPlaced"), &ControlEdit::control);
    ASSERT_NE(form, rows.end());
    EXPECT_EQ(form->field, BoundsField::Width);
    EXPECT_EQ(form->original, 3240);
    EXPECT_EQ(form->value, 3630);
    EXPECT_EQ(form->size, 4);
    // The edits file names it as form/form; a position is the system's to choose.
    const auto built = fixture::buildFormProgram(frameOfCheckBoxes(3240));
    const auto forms = formdata::readFormData(built.bytes).value();
    const std::vector layouts{layoutOf(forms.forms.front(), built.bytes)};
    ControlEditTable edits;
    ASSERT_TRUE(
        setControlBound(edits, layouts, {"frmPlaced", "frmPlaced", {}, BoundsField::Height, 3000}));
    EXPECT_EQ(edits.at(0).offset, layouts.front().client->field(3).offset);
    EXPECT_FALSE(
        setControlBound(edits, layouts, {"frmPlaced", "frmPlaced", {}, BoundsField::Left, 10}));
    FormLayout applied = layouts.front();
    applyControlEdits(applied, edits.rows());
    EXPECT_EQ(applied.client->height, 3000);
    EXPECT_EQ(std::ranges::count(boundsFields(forms, built.bytes),
                                 layouts.front().client->field(2).offset, &Field::offset),
              1);
}

TEST(FitControls, LargestClientAndTheSettingsText) {
    FormLayout form;
    form.borderStyle = 2;
    EXPECT_EQ(largestClient(form, {}).width, (1024 - 8) * 15);
    EXPECT_EQ(largestClient(form, {}).height, (738 - 8 - 19) * 15);
    Control menu;
    menu.geometry = GeometryState::Menu;
    form.controls.push_back(menu);
    form.borderStyle = 3;
    EXPECT_EQ(largestClient(form, {}).height, (738 - 6 - 19 - 19) * 15);
    EXPECT_EQ(parseLargestForm("800x600")->maxFormWidthPx, 800);
    EXPECT_EQ(parseLargestForm("800×600")->maxFormHeightPx, 600);
    for (const auto* bad : {"", "800", "800x", "x600", "0x600", "800x600px", "-1x5"})
        EXPECT_FALSE(parseLargestForm(bad)) << bad;
}

}  // namespace
}  // namespace varnelle
