/*
 * Tests editing control bounds. setControlBound checks a requested left, top, width or height
 * against the width of the stored field, records the change in a ControlEditTable, and drops it
 * again once it is set back to the original. Edits files feed rows through the same setter, and
 * runPatch writes the edits into the patched copy in place. Saved sessions and ProjectSession keep
 * the edits across reopening and carry them to another build. Most tests use a fixture with one
 * form of three controls, where cmdOk's bounds sit in two-byte fields and chkAll's in four-byte
 * ones.
 */
#include "formlayout/control_bounds.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "edit/edits_file.hpp"
#include "formdata/deep_scan.hpp"
#include "formdata/form_data.hpp"
#include "formlayout/pixels.hpp"
#include "layout_fixture.hpp"
#include "patch/patch_run.hpp"
#include "program/program.hpp"
#include "project/working_copy.hpp"
#include "session/project_session.hpp"
#include "session/session_store.hpp"
#include "temp_dir.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;
using namespace formlayout;
using test::placed;

// Reads the field's bytes little-endian and sign-extends from 16 bits when the field is two bytes
// wide. For example, bytes D4 FE give 0xFED4, which reads as -300.
std::int32_t stored(std::span<const std::uint8_t> bytes, const Field& f) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < f.size; ++i) v |= std::uint32_t{bytes[f.offset + i]} << (8 * i);
    return f.size == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
}

// A button in the 8-byte form, a check box in the 18-byte one and a label beside the button.
fixture::FormProgram twoFormsOfBounds() {
    return test::placedForm({placed({"cmdOk", 4, 120, 120, 900, 375, "OK"}),
                             placed({"chkAll", 5, 120, 600, 40000, 70000, "All", {}, {}, true}),
                             placed({"lblNote", 1, 1500, 120, 1200, 255, "Note"})});
}

// Builds one layout per form, in the order readFormData lists them; value() fails if the bytes
// hold no readable form data.
std::vector<FormLayout> layoutsOf(std::span<const std::uint8_t> bytes) {
    std::vector<FormLayout> out;
    const auto data = formdata::readFormData(bytes).value();
    for (const auto& f : data.forms) out.push_back(layoutOf(f, bytes));
    return out;
}

TEST(ControlBounds, ValuesTheStoredFieldCannotHoldAreRefused) {
    const auto built = fixture::buildFormProgram(twoFormsOfBounds());
    const auto layouts = layoutsOf(built.bytes);
    struct Case {
        std::string control;
        BoundsField field;
        std::int64_t value;
        bool accepted;
    };
    // Each case probes one edge: a two-byte field holds -32768..32767, a four-byte field holds the
    // full int32 range, and a negative width or height is refused whatever the field's size.
    const std::vector<Case> cases = {
        {"cmdOk", BoundsField::Left, -32768, true},
        {"cmdOk", BoundsField::Left, -32769, false},
        {"cmdOk", BoundsField::Width, 32767, true},
        {"cmdOk", BoundsField::Width, 32768, false},
        {"cmdOk", BoundsField::Height, -1, false},
        {"chkAll", BoundsField::Width, 2147483647, true},
        {"chkAll", BoundsField::Width, 2147483648, false},
        {"chkAll", BoundsField::Top, -2147483648, true},
        {"chkAll", BoundsField::Height, -15, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control + " " + std::to_string(c.value));
        ControlEditTable edits;
        const auto set =
            setControlBound(edits, layouts, {"frmPlaced", c.control, {}, c.field, c.value});
        // A refused value leaves the table empty, and its error message names the control.
        EXPECT_EQ(set.has_value(), c.accepted);
        EXPECT_EQ(edits.count(), c.accepted ? 1u : 0u);
        if (!set) {
            EXPECT_NE(set.error().text.find(c.control), std::string::npos) << set.error().text;
        }
    }
    ControlEditTable edits;
    // An unknown control name or form name is refused as well.
    EXPECT_FALSE(
        setControlBound(edits, layouts, {"frmPlaced", "cmdGone", {}, BoundsField::Left, 0}));
    EXPECT_FALSE(setControlBound(edits, layouts, {"frmOther", "cmdOk", {}, BoundsField::Left, 0}));
    // Back to the original: no change is left.
    ASSERT_TRUE(
        setControlBound(edits, layouts, {"frmPlaced", "cmdOk", {}, BoundsField::Width, 1200}));
    // Setting 1200 records one edit whose original is the built width of 900; setting 900
    // afterwards removes that edit instead of storing one that changes nothing.
    ASSERT_EQ(edits.count(), 1u);
    EXPECT_EQ(edits.at(0).original, 900);
    ASSERT_TRUE(
        setControlBound(edits, layouts, {"frmPlaced", "cmdOk", {}, BoundsField::Width, 900}));
    EXPECT_TRUE(edits.empty());
}

TEST(ControlBounds, EditsFileRowsSetBoundsAllOrNothing) {
    const auto built = fixture::buildFormProgram(twoFormsOfBounds());
    const auto layouts = layoutsOf(built.bytes);
    // Binds the layouts so that applyEditsFile can resolve and validate control rows; the final
    // call shows that without a setter no control row can be applied.
    const ControlBoundsSetter setter = [&](ControlEditTable& t, const ControlBoundsRequest& r) {
        return setControlBound(t, layouts, r);
    };
    ProjectTables tables;
    const std::string header = "table\tOffset\tTranslation\n";
    // A control row carries form/control, the field name and the value; both rows apply, and the
    // call returns the count 2.
    auto applied = applyEditsFile(
        tables,
        header + "control\tfrmPlaced/cmdOk\tWidth\t1500\ncontrol\tfrmPlaced/chkAll\tTop\t-60\n",
        setter);
    ASSERT_TRUE(applied) << applied.error().describe();
    EXPECT_EQ(*applied, 2u);
    ASSERT_EQ(tables.controls.count(), 2u);
    EXPECT_EQ(tables.controls.at(0).control, "cmdOk");
    EXPECT_EQ(tables.controls.at(0).value, 1500);
    EXPECT_EQ(tables.controls.at(1).field, BoundsField::Top);
    EXPECT_EQ(tables.controls.at(1).value, -60);

    struct Case {
        std::string line;
        std::string says;
    };
    const std::vector<Case> bad = {
        {"control\tfrmPlaced/cmdOk\tRight\t10", "Left"},
        {"control\tfrmPlaced/cmdOk\tWidth\t12x", "12x"},
        {"control\tfrmPlaced/cmdOk(x)\tWidth\t12", "序号"},
        {"control\tcmdOk\tWidth\t12", "窗体/控件"},
        {"control\tfrmPlaced/cmdOk\tWidth", "4 列"},
        {"control\tfrmPlaced/cmdOk(1)\tWidth\t12", "cmdOk(1)"},
        {"control\tfrmPlaced/cmdOk\tWidth\t40000", "32767"},
        // The field the line before set already: both lines named, neither applied.
        {"control\tfrmPlaced/lblNote\tLeft\t30", "第 2 行"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.line);
        ProjectTables before = tables;
        auto r = applyEditsFile(
            tables, header + "control\tfrmPlaced/lblNote\tLeft\t0\n" + c.line + "\n", setter);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().text.find("第 3 行"), std::string::npos) << r.error().text;
        EXPECT_NE(r.error().text.find(c.says), std::string::npos) << r.error().text;
        EXPECT_EQ(tables.controls.rows().size(), before.controls.rows().size());
    }
    // Without the program's forms a control row cannot be resolved.
    EXPECT_FALSE(applyEditsFile(tables, header + "control\tfrmPlaced/cmdOk\tWidth\t1500\n"));
}

// A target with its project prepared, patched the way the front ends do it.
struct Patched {
    test::TempDir dir;
    fs::path target;
    // These are optional so they can be built in the constructor body, after the target file has
    // been written.
    std::optional<ProjectPaths> paths;
    std::optional<Program> program;
    ProjectTables tables;
    std::vector<FormLayout> layouts;

    explicit Patched(const fixture::FormProgram& p) {
        const auto built = fixture::buildFormProgram(p);
        target = dir.path() / "Demo.exe";
        // Writes the built program out as Demo.exe, so the project paths and the working copy come
        // from a real file.
        std::ofstream(target, std::ios::binary)
            .write(reinterpret_cast<const char*>(built.bytes.data()),
                   static_cast<std::streamsize>(built.bytes.size()));
        paths.emplace(target);
        program.emplace(readProgram(target).value());
        // The working copy must be prepared before any patch run; a failure throws with its
        // message, which stops the test.
        auto prepared = prepareWorkingCopy(*paths, *program);
        if (!prepared) throw std::runtime_error(prepared.error().describe());
        layouts = layoutsOf(program->bytes());
        // Fills the ASCII table from a deep scan of the program, the same way a project would load
        // it.
        tables.ascii.append(deepScan(program->bytes()).value().ascii);
    }
    void set(const std::string& control, BoundsField f, std::int64_t v) {
        // Each edit goes into tables.controls after being validated against the program's layouts.
        ASSERT_TRUE(setControlBound(tables.controls, layouts, {"frmPlaced", control, {}, f, v}));
    }
    std::string run() {
        std::string failure;
        const bool done =
            runPatch(*program, *paths, snapshotOf(tables), {}, [&](const PatchEvent& e) {
                if (e.kind == PatchEvent::Kind::Failed) failure = e.text;
            });
        // Returns an empty string on success; otherwise it returns the failure text, or "not done"
        // when no Failed event arrived.
        return done ? std::string() : failure.empty() ? "not done" : failure;
    }
    [[nodiscard]] std::vector<std::uint8_t> patched() const {
        std::ifstream in(paths->patchedCopy(), std::ios::binary);
        // Reads the whole patched copy into memory so it can be compared byte by byte.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    [[nodiscard]] const Control& control(const FormLayout& form, const std::string& name) const {
        for (const auto& c : form.controls)
            if (c.name == name) return c;
        // Throws when the name is absent, since there is no control to return a reference to.
        throw std::logic_error("no control " + name);
    }
};

TEST(ControlBoundsPatch, FieldsAreWrittenInPlaceAndTakenBackOnALaterRun) {
    Patched p(twoFormsOfBounds());
    const FormLayout& form = p.layouts.front();
    p.set("cmdOk", BoundsField::Width, 1500);
    p.set("cmdOk", BoundsField::Left, -300);
    p.set("chkAll", BoundsField::Height, 100000);
    p.set("chkAll", BoundsField::Left, -2000000);
    ASSERT_EQ(p.run(), "");
    auto bytes = p.patched();
    // Bounds edits alone keep the file the same size, because the fields are rewritten in place.
    ASSERT_EQ(bytes.size(), p.program->bytes().size());
    const auto& ok = p.control(form, "cmdOk").bounds;
    const auto& all = p.control(form, "chkAll").bounds;
    // fields is indexed Left, Top, Width, Height, as the checks of indices 0 to 3 against the
    // values set above confirm.
    EXPECT_EQ(stored(bytes, ok.fields[2]), 1500);
    EXPECT_EQ(stored(bytes, ok.fields[0]), -300);
    EXPECT_EQ(stored(bytes, ok.fields[1]), 120);  // untouched
    EXPECT_EQ(stored(bytes, all.fields[3]), 100000);
    EXPECT_EQ(stored(bytes, all.fields[0]), -2000000);
    // Nothing but the four fields changed.
    std::size_t differ = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) differ += bytes[i] != p.program->bytes()[i];
    // At most 2 + 2 bytes can differ for cmdOk's two-byte fields and 4 + 4 for chkAll's four-byte
    // ones; fewer differ where an old and a new byte happen to match.
    EXPECT_LE(differ, 2u + 2u + 4u + 4u);

    // The working copy now carries those edits and is accepted; a width set back is written
    // back too.
    p.set("cmdOk", BoundsField::Width, 900);
    ASSERT_EQ(p.run(), "");
    bytes = p.patched();
    EXPECT_EQ(stored(bytes, ok.fields[2]), 900);
    EXPECT_EQ(stored(bytes, ok.fields[0]), -300);
    EXPECT_EQ(stored(bytes, all.fields[3]), 100000);
}

TEST(ControlBoundsPatch, AFormRebuiltForALongerTextKeepsItsBounds) {
    // A longer text for lblNote makes the form be rebuilt; the width edit and cmdOk's untouched
    // width must both survive in the new layout.
    Patched p(twoFormsOfBounds());
    p.set("lblNote", BoundsField::Width, 2400);
    std::size_t at = 0;
    while (p.tables.ascii.at(at).controlName != "lblNote") ++at;
    test::grow(p.tables.ascii.at(at), "A much longer note");
    ASSERT_EQ(p.run(), "");
    const auto bytes = p.patched();
    const auto after = layoutsOf(bytes);
    // The rebuild still yields exactly one form.
    ASSERT_EQ(after.size(), 1u);
    const auto rescanned = deepScan(bytes).value().ascii;
    EXPECT_TRUE(std::ranges::any_of(
        rescanned, [](const AsciiEntry& r) { return r.original == "A much longer note"; }));
    EXPECT_EQ(p.control(after.front(), "lblNote").bounds.width, 2400);
    EXPECT_EQ(p.control(after.front(), "cmdOk").bounds.width, 900);
}

TEST(ControlBoundsSession, SavedProjectKeepsControlEdits) {
    test::TempDir dir;
    const fs::path file = dir.path() / "Demo.exe.vnproj";
    SessionState state;
    // value_or gives a default digest if the text does not parse, so the test can go on either
    // way.
    state.target = FileDigest::parse(std::string(64, 'a')).value_or(FileDigest{});
    // The fields are, in order: offset, size in bytes, form, control, field, original value and
    // new value; the second edit has an indexed control name and a value beyond 16 bits.
    state.tables.controls.append(
        ControlEdit{300, 2, "frmMain", "cmdOk", BoundsField::Width, 900, 1500});
    state.tables.controls.append(
        ControlEdit{420, 4, "frmMain", "List1(2)", BoundsField::Left, 120, -2000000});
    {
        auto store = SessionStore::open(file);
        ASSERT_TRUE(store) << store.error().describe();
        ASSERT_TRUE(store->save(state));
    }
    auto store = SessionStore::open(file);
    ASSERT_TRUE(store);
    auto loaded = store->load();
    ASSERT_TRUE(loaded && *loaded);
    const auto rows = (*loaded)->tables.controls.rows();
    // Every field of both edits must survive a save followed by a load.
    EXPECT_EQ(std::vector<ControlEdit>(rows.begin(), rows.end()),
              std::vector<ControlEdit>(state.tables.controls.rows().begin(),
                                       state.tables.controls.rows().end()));

    // One set back and one changed, written as changes over the saved state.
    SessionChanges changes;
    // Dropped edits are named by their offset, while changed edits are given whole; write gets the
    // loaded state's own changes as its second argument.
    changes.droppedControls = {300};
    changes.controls = {ControlEdit{420, 4, "frmMain", "List1(2)", BoundsField::Left, 120, 60}};
    ASSERT_TRUE(store->write(changes, (*loaded)->changes));
    loaded = store->load();
    ASSERT_TRUE(loaded && *loaded);
    ASSERT_EQ((*loaded)->tables.controls.count(), 1u);
    // Only the edit at offset 420 remains, now with the value 60.
    EXPECT_EQ((*loaded)->tables.controls.at(0).value, 60);
}

// Through the project's session: saved with the other work, kept on reopening the same
// build, gone once set back, and carried to another build (whose fields lie elsewhere) where
// it still has the control.
TEST(ControlBoundsSession, ReopeningKeepsThemAndSettingBackDropsThem) {
    test::TempDir dir;
    const ProjectPaths paths(dir.path() / "Demo.exe");
    fs::create_directories(paths.projectFolder());
    // Two different digests make ProjectSession treat the two files as different builds.
    const FileDigest build1{1000, 1, 2};
    const FileDigest build2{1004, 3, 4};
    const ControlEdit wider{300, 2, "frmMain", "cmdOk", BoundsField::Width, 900, 1500};
    const auto reopen = [&](const FileDigest& build) {
        ProjectTables fresh;
        auto session = ProjectSession::open(paths, build, true, fresh);
        EXPECT_TRUE(session) << session.error().describe();
        return std::pair{std::move(*session), std::move(fresh)};
    };
    {
        auto [session, tables] = reopen(build1);
        tables.controls.append(wider);
        ASSERT_TRUE(session.saveAll(tables));
    }
    {
        auto [session, tables] = reopen(build1);
        ASSERT_EQ(tables.controls.count(), 1u);
        EXPECT_EQ(tables.controls.at(0), wider);
        // Clearing the table and saving removes the saved edit, so the third open finds none.
        tables.controls.clear();
        ASSERT_TRUE(session.saveAll(tables));
    }
    {
        auto [session, tables] = reopen(build1);
        EXPECT_TRUE(tables.controls.empty());
        tables.controls.append(wider);
        tables.controls.append(ControlEdit{320, 2, "frmMain", "cmdGone", BoundsField::Left, 0, 60});
        ASSERT_TRUE(session.saveAll(tables));
    }
    // The new build has cmdOk's width at 500, 960 twips as built; it has no cmdGone.
    const auto findControl = [](const ControlEdit& e) -> std::optional<ControlEdit> {
        if (e.control != "cmdOk") return std::nullopt;
        ControlEdit now = e;
        now.offset = 500;
        now.original = 960;
        return now;
    };
    ProjectTables tables;
    auto session = ProjectSession::open(paths, build2, true, tables, findControl);
    ASSERT_TRUE(session) << session.error().describe();
    ASSERT_EQ(tables.controls.count(), 1u);
    // The edit keeps its value of 1500, while its offset and original now come from the new build.
    EXPECT_EQ(tables.controls.at(0),
              (ControlEdit{500, 2, "frmMain", "cmdOk", BoundsField::Width, 960, 1500}));
    ASSERT_TRUE(session->carried());
    // cmdGone cannot be found in the new build, so it is counted as gone.
    EXPECT_EQ(session->carried()->gone, 1u);
    // Saved with the carry-over: the next open of this build finds it at its new place.
    ProjectTables again;
    // Opening build2 again with no lookup still finds the edit at offset 500, which shows the
    // carried state was saved.
    ASSERT_TRUE(ProjectSession::open(paths, build2, true, again));
    ASSERT_EQ(again.controls.count(), 1u);
    EXPECT_EQ(again.controls.at(0).offset, 500u);
}

}  // namespace
}  // namespace varnelle
