#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/activex_fixture.hpp"
#include "formdata/deep_scan.hpp"
#include "formdata/form_data.hpp"
#include "io/file_ops.hpp"
#include "patch/add_char_pass.hpp"
#include "patch/form_edit_plan.hpp"
#include "patch/patched_forms_check.hpp"
#include "patch/working_copy_check.hpp"
#include "patch/write_ascii_pass.hpp"
#include "program/program.hpp"
#include "temp_dir.hpp"

using namespace varnelle;
using namespace varnelle::test;
namespace fs = std::filesystem;
using fixture::ListViewVersion;

namespace {






const formdata::Record& recordOf(const formdata::Form& form, std::string_view name) {
    return *std::find_if(form.records.begin(), form.records.end(),
                         [&](const auto& r) { return r.name == name; });
}

const formdata::FormText& textOf(const formdata::Form& form, std::string_view property) {
    return *std::find_if(form.texts.begin(), form.texts.end(), [&](const auto& t) {
        return t.property == property && t.control == "lv";
    });
}

// A working copy with a ListView (three headers and a font) between two labels.
struct StreamEdits {
    test::TempDir dir;
    fs::path working = dir.path() / "work.exe";
    fs::path patched = dir.path() / "patched.exe";
    std::vector<AsciiEntry> rows;

    explicit StreamEdits(ListViewVersion version = ListViewVersion::V6) {
        const auto stream = fixture::listViewStream(
            test::listView(version, {"File Name", "Size", "Permissions"},
                           fixture::fontValue(0, 0, 400, 120000, "MS Sans Serif")));
        const char* progId = version == ListViewVersion::V6 ? test::kListView6 : test::kListView5;
        test::writeBytes(
            working,
            fixture::buildFormProgram(test::hostProgram(test::hosted("lv", progId, stream))).bytes);
        rows = deepScan(readAll(working)).value().ascii;
    }
};

}  // namespace

TEST(ActiveXAddChar, ChangedHeadersMoveBothLengthsTheStreamLengthAndTheRecordSizes) {
    struct Case {
        const char* what;
        std::function<void(std::vector<AsciiEntry>&)> edit;
        std::map<std::string, std::string> texts;  // property of lv (or a label) -> new text
        std::int64_t streamDelta;
        std::map<std::string, std::int64_t> recordDelta;
        ListViewVersion version = ListViewVersion::V6;
    };
    const std::vector<Case> cases = {
        {"a header grows against a label outside the stream",
         [](auto& rows) {
             grow(rowOf(rows, "lv", "ColumnHeader(1).Text"), "The File Name");
             giveUp(rowOf(rows, "lblTop", "Caption"), "Files on server", 4);
         },
         {{"ColumnHeader(1).Text", "The File Name"}, {"lblTop", "Files on server"}},
         4,
         {{"lv", 4}, {"lblTop", -4}}},
        {"two headers of one stream balance each other",
         [](auto& rows) {
             grow(rowOf(rows, "lv", "ColumnHeader(1).Text"), "The File Name");
             giveUp(rowOf(rows, "lv", "ColumnHeader(3).Text"), "Attribs", 4);
         },
         {{"ColumnHeader(1).Text", "The File Name"}, {"ColumnHeader(3).Text", "Attribs"}},
         0,
         {}},
        {"a header shrinks, padded with the fill byte, against the form's caption",
         [](auto& rows) {
             giveUp(rowOf(rows, "lv", "ColumnHeader(2).Text"), "Gr", 1);
             grow(rowOf(rows, "frmMain", "Caption"), "Remote!");
         },
         {{"ColumnHeader(2).Text", std::string("Gr\0", 3)}, {"frmMain", "Remote!"}},
         -1,
         {{"lv", -1}, {"frmMain", 1}}},
        {"version 5: a header grows against the next header and a label",
         [](auto& rows) {
             grow(rowOf(rows, "lv", "ColumnHeader(1).Text"), "The File Name");
             giveUp(rowOf(rows, "lv", "ColumnHeader(2).Text"), "Sz", 2);
             giveUp(rowOf(rows, "lblEnd", "Caption"), "Rdy", 2);
         },
         {{"ColumnHeader(1).Text", "The File Name"},
          {"ColumnHeader(2).Text", "Sz"},
          {"lblEnd", "Rdy"}},
         2,
         {{"lv", 2}, {"lblEnd", -2}},
         ListViewVersion::V5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamEdits e(c.version);
        c.edit(e.rows);
        const auto working = readAll(e.working);
        const auto before = formdata::readFormData(working).value();
        auto done = addCharPass(e.rows, working, &before, e.patched);
        ASSERT_TRUE(done) << done.error().describe();

        const auto bytes = readAll(e.patched);
        const auto after = formdata::readFormData(bytes);
        ASSERT_TRUE(after) << after.error().describe();
        ASSERT_EQ(after->forms.size(), 1u);
        const auto& b = before.forms[0];
        const auto& a = after->forms[0];
        EXPECT_TRUE(a.skippedControls.empty());
        EXPECT_EQ(a.walkedSize, b.walkedSize);

        for (const auto& [what, text] : c.texts) {
            if (what.starts_with("ColumnHeader")) {
                const auto& t = textOf(a, what);
                EXPECT_EQ(t.bytes, text);
                EXPECT_EQ(u32At(bytes, t.lengthOffset), text.size() + 1) << what;
                EXPECT_EQ(u32At(bytes, *t.bufferLengthOffset), text.size() + 1) << what;
                EXPECT_EQ(bytes[t.lengthOffset + 4 + text.size()], 0) << what;
            } else {
                const auto t = std::find_if(a.texts.begin(), a.texts.end(),
                                            [&](const auto& t) { return t.control == what; });
                EXPECT_EQ(t->bytes, text);
            }
        }
        const auto& headerBefore = textOf(b, "ColumnHeader(1).Text");
        const auto& headerAfter = textOf(a, "ColumnHeader(1).Text");
        EXPECT_EQ(static_cast<std::int64_t>(headerAfter.stream->value),
                  static_cast<std::int64_t>(headerBefore.stream->value) + c.streamDelta);
        EXPECT_EQ(u32At(bytes, headerAfter.stream->offset), headerAfter.stream->value);

        for (const auto& r : b.records) {
            const auto m = c.recordDelta.find(r.name);
            const auto& moved = recordOf(a, r.name);
            EXPECT_EQ(static_cast<std::int64_t>(moved.declaredSize),
                      static_cast<std::int64_t>(r.declaredSize) +
                          (m == c.recordDelta.end() ? 0 : m->second))
                << r.name;
            EXPECT_EQ(moved.declaredSize, moved.walkedSize) << r.name;
        }
        ASSERT_EQ(a.fonts.size(), 1u);
        EXPECT_EQ(a.fonts[0].faceName, "MS Sans Serif");
    }
}

TEST(ActiveXAddChar, ReReadCatchesAStaleBufferLengthOrStreamLength) {
    StreamEdits e;
    grow(rowOf(e.rows, "lv", "ColumnHeader(1).Text"), "The File Name");
    giveUp(rowOf(e.rows, "lblTop", "Caption"), "Files on server", 4);
    const auto working = readAll(e.working);
    const auto forms = formdata::readFormData(working).value();
    const auto plan = planAddChar(e.rows, working, &forms);
    ASSERT_TRUE(plan) << plan.error().describe();
    ASSERT_TRUE(addCharPass(e.rows, working, &forms, e.patched));
    const auto patched = readAll(e.patched);
    const auto reread = formdata::readFormData(patched).value();
    const auto& header = textOf(reread.forms[0], "ColumnHeader(1).Text");

    struct Case {
        const char* what;
        std::size_t at;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"nothing changed", 0, nullptr},
        {"the buffer length not moved", *header.bufferLengthOffset, "缓冲区长度不对"},
        {"the stream length off by one", header.stream->offset, "窗体数据与预期不符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = patched;
        if (c.says != nullptr) bytes[c.at] ^= 0x01;
        const auto verified = verifyPatchedForms(plan->forms, bytes);
        if (c.says == nullptr) {
            EXPECT_TRUE(verified) << verified.error().describe();
        } else {
            ASSERT_FALSE(verified);
            EXPECT_NE(verified.error().text.find(c.says), std::string::npos)
                << verified.error().text;
        }
    }
}

TEST(ActiveXAddChar, RefusesAHeaderRowWhosePropertyNoLongerMatchesTheStoredField) {
    StreamEdits e;
    auto& header = rowOf(e.rows, "lv", "ColumnHeader(1).Text");
    grow(header, "The File Name");
    giveUp(rowOf(e.rows, "lblTop", "Caption"), "Files on server", 4);
    header.property = "Caption";  // read as a two-byte length: the stored length does not match
    const auto working = readAll(e.working);
    const auto forms = formdata::readFormData(working).value();
    const auto plan = planAddChar(e.rows, working, &forms);
    ASSERT_FALSE(plan);
    EXPECT_NE(plan.error().text.find("长度不是 9"), std::string::npos) << plan.error().text;
}

TEST(ActiveXInPlace, PlainTranslationsOfHeadersLandOnTheTextAndKeepBothLengths) {
    StreamEdits e;
    auto& first = rowOf(e.rows, "lv", "ColumnHeader(1).Text");
    first.translation = "Dateiname";
    auto& second = rowOf(e.rows, "lv", "ColumnHeader(2).Text");
    second.translation = "Gr";
    second.fill = FillCode::Space;
    auto image = readAll(e.working);
    const auto skipped = writeAsciiPass(image, e.rows);
    ASSERT_TRUE(skipped) << skipped.error().describe();
    EXPECT_TRUE(skipped->empty());

    const auto after = formdata::readFormData(image);
    ASSERT_TRUE(after) << after.error().describe();
    const auto& form = after->forms[0];
    EXPECT_TRUE(form.skippedControls.empty());
    const auto& a = textOf(form, "ColumnHeader(1).Text");
    const auto& b = textOf(form, "ColumnHeader(2).Text");
    EXPECT_EQ(a.bytes, "Dateiname");
    EXPECT_EQ(b.bytes, "Gr  ");
    EXPECT_EQ(a.lengthOffset, first.offset);
    EXPECT_EQ(b.bufferLength, 5u);

    // Every written byte lies in the row's writable range.
    const auto target = readProgram(e.working);
    ASSERT_TRUE(target) << target.error().describe();
    const auto ranges = writableRanges(e.rows, {}, {}, *target);
    EXPECT_TRUE(checkWorkingCopyMatches(target->bytes(), image, ranges));
}
