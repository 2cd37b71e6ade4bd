/*
 * Tests layoutOf, which turns the first form read by formdata::readFormData into a FormLayout. The
 * layout holds controls with twip bounds, a geometry kind, parent links, scale and layout
 * properties. Each test builds a form program from placed controls with the fixture, reads it
 * back, and checks the decoded values. Bound fields are also read straight from the program bytes,
 * to show they point at the stored values. The last test pins the twip-to-pixel and point-to-em
 * conversions at 96 DPI.
 */
#include "formlayout/form_layout.hpp"

#include <gtest/gtest.h>

#include "formdata/form_data.hpp"
#include "formlayout/pixels.hpp"
#include "layout_fixture.hpp"

namespace varnelle {
namespace {

using namespace formlayout;
using test::placed;
using test::PlacedControl;

// Keeps the built program next to its layout, so tests can read raw bytes at the offsets the
// layout reports.
struct Built {
    fixture::BuiltFormProgram program;
    FormLayout layout;
};

// Uses EXPECT_TRUE because gtest's ASSERT macros only work in functions returning void. If reading
// fails or there is no form, layout stays empty and the caller's size check fails instead.
Built build(const fixture::FormProgram& p) {
    Built b{fixture::buildFormProgram(p), {}};
    auto data = formdata::readFormData(b.program.bytes);
    EXPECT_TRUE(data.has_value());
    if (data && !data->forms.empty()) b.layout = layoutOf(data->forms.front(), b.program.bytes);
    return b;
}

// Reads f.size bytes little-endian from f.offset and sign-extends a 2-byte value through int16_t,
// so negative coordinates compare equal: bytes D4 FE give 0xFED4, which is -300.
std::int32_t stored(const std::vector<std::uint8_t>& bytes, const Field& f) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < f.size; ++i) v |= std::uint32_t{bytes[f.offset + i]} << (8 * i);
    return f.size == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
}

TEST(FormLayout, DecodesBoundsOfEachEncodingAndClassWithTheirFields) {
    using fixture::byteValue;
    using test::prop;
    // wide is what bounds.wide must report. Only chkAll has values past the 16-bit range (40000,
    // 70000), and it alone expects 4-byte fields.
    struct Case {
        PlacedControl control;
        bool wide;
    };
    const std::vector<Case> cases = {
        {{"cmdOk", 4, 4245, 2985, 1260, 345, "OK"}, false},
        {{"lblNote", 1, 120, 240, 1575, 255, "Note"}, false},
        {{"txtName", 2, -300, 60, 2400, 315}, false},
        {{"chkAll", 5, 120, 600, 40000, 70000, "All", {}, {}, true}, true},
        {{"imgLogo", 24, 0, 0, 480, 480}, false},
        {{"lvFiles", 0xFF, 30, 30, 3000, 2000}, false},
    };
    std::vector<fixture::BlobControl> controls;
    for (const auto& c : cases) {
        auto b = placed(c.control);
        // Gives the 0xFF control the progId of a list view, the case of a control class named by
        // progId.
        if (c.control.type == 0xFF) b.progId = "MSComctlLib.ListView";
        controls.push_back(b);
    }
    const auto built = build(test::placedForm(controls));
    ASSERT_EQ(built.layout.controls.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].control.name);
        const auto& c = built.layout.controls[i];
        const auto& want = cases[i].control;
        EXPECT_EQ(c.geometry, GeometryState::Bounds);
        EXPECT_EQ(c.bounds.left, want.left);
        EXPECT_EQ(c.bounds.top, want.top);
        EXPECT_EQ(c.bounds.width, want.width);
        EXPECT_EQ(c.bounds.height, want.height);
        EXPECT_EQ(c.bounds.wide, cases[i].wide);
        // Top-level controls have parent -1, the same index innerExtent takes for the form itself.
        EXPECT_EQ(c.parent, -1);
        // Each field lies where an in-place edit will write it.
        const std::array<std::int32_t, 4> values = {want.left, want.top, want.width, want.height};
        // All four bounds fields are checked for their width and for the value stored at their
        // offset, including txtName's negative left.
        for (std::size_t f = 0; f < 4; ++f) {
            EXPECT_EQ(c.bounds.fields[f].size, cases[i].wide ? 4 : 2);
            EXPECT_EQ(stored(built.program.bytes, c.bounds.fields[f]), values[f]);
        }
    }
    EXPECT_FALSE(built.layout.controls[1].windowed);  // a label is drawn by its form
    EXPECT_FALSE(built.layout.controls[4].windowed);  // so is an image
    EXPECT_TRUE(built.layout.controls[0].windowed);
    EXPECT_TRUE(built.layout.controls[5].windowed);
}

TEST(FormLayout, ContainersScaleModesAndLayoutProperties) {
    using fixture::byteValue;
    using fixture::fontValue;
    using test::prop;
    const auto inner = placed({"optA", 6, 120, 240, 1800, 255, "A", {prop(0x0A, byteValue(0))}});
    const auto frame = placed({"fraOpts", 3, 240, 360, 2400, 1200, "Options", {}, {inner}});
    const auto label =
        placed({"lblInfo",
                1,
                120,
                1800,
                3000,
                600,
                "Info",
                {prop(0x14, byteValue(2)), prop(0x18, byteValue(0xFF)), prop(0x1E, byteValue(0xFF)),
                 prop(0x25, fontValue(134, 0, 700, 90000, "SimSun"))}});
    const auto text = placed({"txtLog",
                              2,
                              120,
                              2500,
                              3000,
                              900,
                              "",
                              {prop(0x17, byteValue(0xFF)), prop(0x18, byteValue(2))}});
    const auto picture =
        placed({"picBox", 0, 3300, 120, 1200, 1200, "", {prop(0x1A, fixture::scaleValue(3))}});
    struct ScaleCase {
        std::optional<std::uint8_t> stored;
        ScaleMode mode;
    };
    // The same form is built three times. No stored scale reads as Twip, a stored 3 as Pixel, and
    // a stored 0 as User, which alone carries user scale values.
    for (const auto& sc : {ScaleCase{{}, ScaleMode::Twip}, ScaleCase{3, ScaleMode::Pixel},
                           ScaleCase{0, ScaleMode::User}}) {
        SCOPED_TRACE(static_cast<int>(sc.mode));
        const auto built =
            build(test::placedForm({frame, label, text, picture}, 5000, 3300, sc.stored));
        const auto& form = built.layout;
        ASSERT_TRUE(form.client);
        EXPECT_EQ(form.client->width, 5000);
        EXPECT_EQ(form.client->height, 3300);
        EXPECT_EQ(form.scale.mode, sc.mode);
        EXPECT_EQ(form.scale.user.has_value(), sc.mode == ScaleMode::User);
        if (form.scale.user) {
            EXPECT_FLOAT_EQ((*form.scale.user)[2], 400.0f);
        }
        // Four placed controls give five, because the frame's child follows it: frame 0, optA 1,
        // label 2, text box 3, picture 4.
        ASSERT_EQ(form.controls.size(), 5u);
        // Bounds are twips whatever the form's scale.
        const auto& opt = form.controls[1];
        EXPECT_EQ(opt.name, "optA");
        EXPECT_EQ(opt.parent, 0);
        EXPECT_TRUE(form.controls[0].container);
        EXPECT_FALSE(opt.visible);
        EXPECT_EQ(opt.bounds.left, 120);
        const auto& lbl = form.controls[2];
        EXPECT_EQ(lbl.alignment, 2);
        EXPECT_TRUE(lbl.autoSize);
        EXPECT_TRUE(lbl.wordWrap);
        EXPECT_TRUE(lbl.font.stored);
        EXPECT_TRUE(lbl.font.bold());
        EXPECT_EQ(lbl.font.charset, 134);
        EXPECT_EQ(lbl.font.face, "SimSun");
        EXPECT_EQ(lbl.borderStyle, 0);
        const auto& txt = form.controls[3];
        EXPECT_TRUE(txt.multiLine);
        EXPECT_TRUE(txt.verticalScrollBar);
        EXPECT_EQ(txt.borderStyle, 1);
        EXPECT_FALSE(txt.font.stored);
        EXPECT_EQ(txt.font.face, "MS Sans Serif");
        EXPECT_EQ(form.controls[4].scale.mode, ScaleMode::Pixel);
        // innerExtent takes a control index, or -1 for the form. The form gives its client width,
        // the frame its full width, and the picture box 60 twips less.
        EXPECT_EQ(innerExtent(form, -1)->width, 5000);
        EXPECT_EQ(innerExtent(form, 0)->width, 2400);
        EXPECT_EQ(innerExtent(form, 4)->width, 1200 - 60);  // inside the picture box's border
    }
}

TEST(FormLayout, ControlsWithoutUnderstoodGeometryAreNamedNotGuessed) {
    using fixture::longValue;
    using test::prop;
    fixture::BlobControl timer{
        "tmrPoll", 11, {}, {}, {prop(0x07, longValue(600)), prop(0x08, longValue(900))}, {}};
    fixture::BlobControl line{"linSep", 23, {}, {}, {prop(0x03, longValue(0x42C80000))}, {}};
    fixture::BlobControl bare{"cmdBare", 4, {}, {}, {}, {}};
    auto program = test::placedForm({timer, line, bare});
    program.forms[0].menus = {test::menu("mnuFile", "&File")};
    const auto built = build(program);
    ASSERT_EQ(built.layout.controls.size(), 4u);
    // A timer stores only a position, so its geometry is PositionOnly, with left read as 600 and
    // no window.
    EXPECT_EQ(built.layout.controls[0].geometry, GeometryState::PositionOnly);
    EXPECT_EQ(built.layout.controls[0].bounds.left, 600);
    EXPECT_FALSE(built.layout.controls[0].windowed);
    EXPECT_EQ(built.layout.controls[1].geometry, GeometryState::Line);
    EXPECT_FLOAT_EQ(built.layout.controls[1].line[0], 100.0f);
    // A button with no stored bounds is DefaultBounds, and the form's menu is listed after the
    // controls with Menu geometry.
    EXPECT_EQ(built.layout.controls[2].geometry, GeometryState::DefaultBounds);
    EXPECT_EQ(built.layout.controls[3].geometry, GeometryState::Menu);
}

TEST(FormLayout, PixelsAt96Dpi) {
    // 15 twips make a pixel and halves round away from zero: 7 gives 0, 8 gives 1, 252 (16.8)
    // gives 17, and -8 gives -1.
    const std::pair<std::int64_t, std::int32_t> cases[] = {{0, 0}, {15, 1}, {120, 8}, {252, 17},
                                                           {7, 0}, {8, 1},  {-8, -1}, {1260, 84}};
    for (const auto& [twips, px] : cases) EXPECT_EQ(twipsToPixels(twips), px) << twips;
    // Sizes are in 10000ths of a point, and an em is the point size times 96/72: 8.25 pt is 11 px
    // and 10.5 pt is 14 px.
    EXPECT_EQ(emPixels(90000), 12);   // 9 pt
    EXPECT_EQ(emPixels(82500), 11);   // 8.25 pt
    EXPECT_EQ(emPixels(105000), 14);  // 10.5 pt
}

}  // namespace
}  // namespace varnelle
