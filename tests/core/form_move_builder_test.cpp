/*
 * Tests the form blob rebuilder on forms read from built fixture programs. Texts are replaced at
 * random, planFormSizeFields works out the size fields that depend on them, buildFormBlob splices
 * the changes into a new blob, and readFormBlob walks that blob so it can be compared with the
 * original form. The order is fixed: a plan must succeed before its updates are handed to the
 * builder. A second test gives planFormSizeFields single changes that do not match a text of the
 * form and expects each one to be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/activex_fixture.hpp"
#include "formdata/form_builder.hpp"
#include "formdata/form_data.hpp"
#include "formdata/form_edits.hpp"

using namespace varnelle;
using fixture::ListViewVersion;

namespace {

// Reads a little-endian 32-bit value starting at at, so the caller must make sure four bytes
// exist. The top byte is cast before the shift by 24 so the shift happens on an unsigned value and
// not on a promoted int, where a top byte of 0x80 or more would overflow.
std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Programs whose forms hold every kind of text the builder rewrites: captions of forms and
// controls, list items, menus, control arrays, and column headers inside a ListView stream.
std::vector<fixture::FormProgram> programs() {
    using namespace fixture;
    // Three programs: the deep fixture, a version 6 ListView with three column headers and a font,
    // and a version 5 ListView whose second header is empty, so a zero-length stream text is among
    // the edits.
    return {test::deepProgram(),
            test::hostProgram(test::hosted(
                "lv", test::kListView6,
                listViewStream(test::listView(ListViewVersion::V6, {"Name", "Size", "Date"},
                                              fontValue(0, 0, 400, 82500, "MS Sans Serif"))))),
            test::hostProgram(
                test::hosted("lv", test::kListView5,
                             listViewStream(test::listView(ListViewVersion::V5, {"File", ""}))))};
}

}  // namespace

// Random edits (grow, shrink, same length) of random texts: the rebuilt blob walks on its
// own, carries exactly the edited texts, keeps every other text, font and record, and its
// size fields agree with the walk.
TEST(FormBuilder, RebuiltFormsReadBackWithTheEditedTextsAndConsistentSizes) {
    // The fixed seed makes a failing round repeat exactly, and the rounds cycle through the three
    // programs in turn.
    std::mt19937 random(20261213);
    const auto all = programs();
    for (int round = 0; round < 300; ++round) {
        const auto& program = all[static_cast<std::size_t>(round) % all.size()];
        const auto image = fixture::buildFormProgram(program).bytes;
        const auto data = formdata::readFormData(image).value();
        // One form is picked per round. The texts read back later are matched by index, so the
        // wanted map keyed by text index depends on both reads listing texts in the same order.
        const auto& form = data.forms[random() % data.forms.size()];
        SCOPED_TRACE("round " + std::to_string(round) + ", form " + form.name);

        std::vector<formdata::FieldChange> changes;
        std::map<std::size_t, std::string> wanted;  // text index -> new bytes
        for (std::size_t t = 0; t < form.texts.size(); ++t) {
            const auto& text = form.texts[t];
            // UTF-16 texts are never edited, and about a third of the others are left alone, so
            // unchanged texts sit between edited ones.
            if (text.kind == formdata::TextKind::Utf16 || random() % 3 == 0) continue;
            const bool stream = text.kind == formdata::TextKind::StreamText;
            const std::size_t old = text.bytes.size();
            std::size_t length = old;
            // Case 0 grows the text by 1 to 60 bytes. Case 1 shrinks it to a random length below
            // old, and an empty text stays empty because random() % 0 would be undefined. The
            // default keeps the length and changes only the bytes.
            switch (random() % 3) {
                case 0:
                    length = old + 1 + random() % 60;
                    break;
                case 1:
                    length = old == 0 ? 0 : random() % old;
                    break;
                default:
                    break;
            }
            std::string bytes(length, 'a');
            for (auto& c : bytes) c = static_cast<char>('A' + random() % 26);
            // The change names its text by the offset of its length field and its old length.
            // Stream texts get the {4, 1} layout and plain texts the default one, which the
            // planner checks against the text's kind (see the refusal test below).
            formdata::FieldChange c{
                nullptr,
                text.lengthOffset,
                static_cast<std::uint32_t>(old),
                {bytes.begin(), bytes.end()},
                stream ? formdata::LengthPrefixedField{4, 1} : formdata::LengthPrefixedField{}};
            changes.push_back(std::move(c));
            wanted[t] = bytes;
        }
        // Changes built from real texts must always be accepted. The updates are the dependent
        // size fields that the builder rewrites along with the texts.
        const auto updates = formdata::planFormSizeFields(form, changes);
        ASSERT_TRUE(updates) << updates.error().describe();
        auto blob = formdata::buildFormBlob(image, form, changes, *updates);
        ASSERT_TRUE(blob) << blob.error().describe();
        // The rebuilt blob's size must be the form's old walked size plus the sum of every
        // change's delta. Growths and shrinks cancel out in this sum, so a mixed round can leave
        // the size unchanged.
        std::int64_t delta = 0;
        for (const auto& c : changes) delta += c.delta();
        ASSERT_EQ(static_cast<std::int64_t>(blob->size()),
                  static_cast<std::int64_t>(form.walkedSize) + delta);

        // The new blob must walk on its own from offset 0, and the walk must cover all of it. The
        // 32-bit field at 0x59 must count exactly the bytes that follow it.
        auto after = formdata::readFormBlob(*blob, 0, blob->size());
        ASSERT_TRUE(after) << after.error().describe();
        EXPECT_EQ(after->walkedSize, blob->size());
        EXPECT_EQ(u32At(*blob, 0x59), blob->size() - 0x59);
        // Records are compared by position. Each keeps its name, type and parent, and its declared
        // size must agree with its walked size after the sizes under it changed.
        ASSERT_EQ(after->records.size(), form.records.size());
        for (std::size_t r = 0; r < form.records.size(); ++r) {
            const auto& a = after->records[r];
            const auto& b = form.records[r];
            EXPECT_EQ(a.displayName(), b.displayName());
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.parent, b.parent);
            EXPECT_EQ(a.declaredSize, a.walkedSize) << a.displayName();
            // The control-array bit stays.
            EXPECT_EQ((u32At(*blob, a.offset) & 0x80000000u) != 0, b.index.has_value())
                << a.displayName();
        }
        // Each text must hold its new bytes if it was edited and its old bytes otherwise, and its
        // property must be unchanged.
        ASSERT_EQ(after->texts.size(), form.texts.size());
        // Texts that share a max-item-length field are grouped by that field's offset while the
        // longest item is tracked. The 16-bit little-endian value there must then equal the
        // longest item's length. For example, items of 3, 7 and 5 bytes must leave 7.
        std::map<std::size_t, std::size_t> longest;  // max-length offset -> longest item
        for (std::size_t t = 0; t < form.texts.size(); ++t) {
            const auto& a = after->texts[t];
            const auto w = wanted.find(t);
            EXPECT_EQ(a.bytes, w == wanted.end() ? form.texts[t].bytes : w->second)
                << a.control << "." << a.property;
            EXPECT_EQ(a.property, form.texts[t].property);
            // Where a buffer-length field exists, it must be one more than the text's byte count,
            // so a 4-byte edit leaves 5.
            if (a.bufferLengthOffset) {
                EXPECT_EQ(a.bufferLength, a.bytes.size() + 1) << a.property;
            }
            if (a.maxItemLengthOffset)
                longest[*a.maxItemLengthOffset] =
                    std::max(longest[*a.maxItemLengthOffset], a.bytes.size());
        }
        for (const auto& [at, n] : longest) EXPECT_EQ((*blob)[at] | (*blob)[at + 1] << 8, n);
        // Edits must not disturb fonts or skipped controls: their counts are compared, and so are
        // the font face names, in order.
        ASSERT_EQ(after->fonts.size(), form.fonts.size());
        for (std::size_t f = 0; f < form.fonts.size(); ++f)
            EXPECT_EQ(after->fonts[f].faceName, form.fonts[f].faceName);
        EXPECT_EQ(after->skippedControls.size(), form.skippedControls.size());
    }
}

// Each case is one change that the planner must refuse. The cases are: an offset one byte past the
// caption's length field, an old length of 1 that does not match the caption's, the stream layout
// on a plain text, and 512 bytes of new text.
TEST(FormBuilder, PlanRefusesChangesThatAreNotTextsOfTheForm) {
    const auto image = fixture::buildFormProgram(test::deepProgram()).bytes;
    const auto data = formdata::readFormData(image).value();
    const auto& form = data.forms[0];
    const auto& caption = form.texts[0];
    const std::vector<std::uint8_t> text = {'X'};
    struct Case {
        const char* what;
        formdata::FieldChange change;
    };
    const std::vector<Case> cases = {
        {"not at a text", {nullptr, caption.lengthOffset + 1, 1, text, {}}},
        {"another length", {nullptr, caption.lengthOffset, 1, text, {}}},
        {"the stream layout on a plain text",
         {nullptr,
          caption.lengthOffset,
          static_cast<std::uint32_t>(caption.bytes.size()),
          text,
          {4, 1}}},
        {"longer than a two-byte length carries",
         {nullptr,
          caption.lengthOffset,
          static_cast<std::uint32_t>(caption.bytes.size()),
          std::vector<std::uint8_t>(512, 'x'),
          {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // std::span(&c.change, 1) passes the single change as a one-element span without building
        // a vector. Only failure is checked, not which error comes back.
        EXPECT_FALSE(formdata::planFormSizeFields(form, std::span(&c.change, 1)));
    }
}
