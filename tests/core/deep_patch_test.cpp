/*
 * Tests how deep-scan rows are balanced and patched. The balance test feeds hand-made rows to
 * checkBalance, unbalancedBlocks, unbalancedMessage and balanceList. The other tests build the
 * fixture into a temporary file, deep-scan it, edit the rows through DeepEdits, and run
 * planAddChar, addCharPass and verifyPatchedForms. The patched image is read back with
 * readFormData and deepScan. The tests check that record sizes, list max-item lengths and texts
 * changed exactly as the edits require, while the file size, blob offsets and walked form sizes
 * stay the same.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/deep_fixture.hpp"
#include "edit/balance.hpp"
#include "formdata/deep_scan.hpp"
#include "formdata/form_data.hpp"
#include "io/file_ops.hpp"
#include "patch/add_char_pass.hpp"
#include "patch/form_edit_plan.hpp"
#include "patch/patched_forms_check.hpp"
#include "temp_dir.hpp"

using namespace varnelle;
using namespace varnelle::test;
namespace fs = std::filesystem;

namespace {





// Record sizes by "form/record".
std::map<std::string, std::uint32_t> recordSizes(const formdata::FormData& data) {
    std::map<std::string, std::uint32_t> sizes;
    for (const auto& f : data.forms) {
        // The key joins the form name and the record display name, so records with the same name
        // in different forms stay apart. A repeated key within one form keeps the last size.
        for (const auto& r : f.records) sizes[f.name + "/" + r.displayName()] = r.declaredSize;
    }
    return sizes;
}

AsciiEntry deepRow(std::uint32_t block, const char* form, const char* flag) {
    AsciiEntry r;
    r.block = block;
    r.form = form;
    // The parse result is dereferenced without a check, so every flag text passed in here must
    // parse, as "+2", "-2" and "*" do.
    r.flag = *LengthFlag::parse(flag);
    return r;
}

// No form is set, as for rows from the pattern scan. Balance is then judged per block alone, and
// the unbalanced line carries an empty form name.
AsciiEntry patternRow(std::uint32_t block, const char* flag) {
    AsciiEntry r;
    r.block = block;
    r.flag = *LengthFlag::parse(flag);
    return r;
}

// A working copy of the deep fixture and its deep rows, with balanced edits in two forms:
// frmMain's caption +3 (own record), Combo1's "Green" +3, Text1's "Hello" -3, List1's
// "Alpha" -3 (padded with the fill byte); MDIForm1's menu +5 against its caption -5.
struct DeepEdits {
    test::TempDir dir;
    // Members are initialised in declaration order, so dir exists before these paths are built
    // from it.
    fs::path working = dir.path() / "work.exe";
    fs::path patched = dir.path() / "patched.exe";
    std::vector<AsciiEntry> rows;

    DeepEdits() {
        test::writeBytes(working, fixture::buildFormProgram(test::deepProgram()).bytes);
        rows = deepScan(readAll(working)).value().ascii;
        // The six edits balance per form. In frmMain: caption +3 and "Green"→"Greenish" +3 against
        // "Hello"→"He" −3 and "Alpha"→"A" −3.
        grow(rowOf(rows, "frmMain", "Caption"), "Main Window XL");
        grow(rowOf(rows, "Combo1", "List(1)"), "Greenish");
        giveUp(rowOf(rows, "Text1", "Text"), "He", 3);
        // "Alpha" is 5 bytes and gives up 3, not 4. Its field therefore keeps 2 bytes: "A" plus
        // one fill byte, which the read-back later sees as "A\0".
        giveUp(rowOf(rows, "List1", "List(0)"), "A", 3);
        // In MDIForm1: "&Window" (7) to "&Window list" (12) is +5, matched by "Workspace" (9) to
        // "Work" (4) giving up 5.
        grow(rowOf(rows, "mnuWin", "Caption"), "&Window list");
        giveUp(rowOf(rows, "MDIForm1", "Caption"), "Work", 5);
    }
};

}  // namespace

TEST(DeepBalance, RowsBalanceWithinTheirBlockOrForm) {
    struct Case {
        const char* what;
        std::vector<AsciiEntry> rows;
        bool balanced;
        std::vector<BalanceLine> unbalanced;
    };
    // Each BalanceLine reads as {block, bytes grown, bytes given up, form}. Example: +3, −1, −1 in
    // frmA leaves {1, 3, 2, "frmA"}.
    const std::vector<Case> cases = {
        {"one form gives what it takes",
         {deepRow(1, "frmA", "+2"), deepRow(1, "frmA", "-2"), deepRow(2, "frmB", "*")},
         true,
         {}},
        {"bytes cannot cross forms",
         {deepRow(1, "frmA", "+2"), deepRow(2, "frmB", "-2")},
         false,
         {{1, 2, 0, "frmA"}, {2, 0, 2, "frmB"}}},
        {"a form is judged on all of its rows",
         {deepRow(1, "frmA", "+3"), deepRow(1, "frmA", "-1"), deepRow(1, "frmA", "-1")},
         false,
         {{1, 3, 2, "frmA"}}},
        {"pattern blocks cannot lend to each other either",
         {patternRow(1, "+2"), patternRow(2, "-2")},
         false,
         {{1, 2, 0, ""}, {2, 0, 2, ""}}},
        {"a pattern block balances within itself",
         {patternRow(1, "+2"), patternRow(1, "-2"), patternRow(2, "*")},
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The boolean and the list are checked together, so checkBalance and unbalancedBlocks must
        // agree on every case.
        EXPECT_EQ(checkBalance(c.rows), c.balanced);
        EXPECT_EQ(unbalancedBlocks(c.rows), c.unbalanced);
    }
    const std::vector<AsciiEntry> crossing = {deepRow(1, "frmA", "+2"), deepRow(2, "frmB", "-2")};
    // The message has a heading line, then one line per unbalanced form naming its form and block.
    // Pattern rows name only the block, as the check after this one shows.
    EXPECT_EQ(unbalancedMessage(unbalancedBlocks(crossing)),
              "字串加字未配平，请检查!\n窗体 frmA（块 1）：加字 2，减字 0\n窗体 frmB（块 2）：加字 "
              "0，减字 2");
    EXPECT_EQ(balanceList(crossing),
              (std::vector<BalanceLine>{{1, 2, 0, "frmA"}, {2, 0, 2, "frmB"}}));
    EXPECT_EQ(unbalancedMessage(unbalancedBlocks(std::vector<AsciiEntry>{patternRow(1, "+1")})),
              "字串加字未配平，请检查!\n块 1：加字 1，减字 0");
}

TEST(DeepAddChar, PatchedFormsReadBackWithMovedSizesAndListLengths) {
    DeepEdits e;
    const auto before = formdata::readFormData(readAll(e.working)).value();
    // The forms read before patching are handed to the pass so it plans against the parsed
    // records.
    auto done = addCharPass(e.rows, readAll(e.working), &before, e.patched);
    ASSERT_TRUE(done) << done.error().describe();
    // The returned count matches the six flagged rows set up by DeepEdits.
    EXPECT_EQ(*done, 6u);

    const auto bytes = readAll(e.patched);
    // Each form's growth is paid for inside that form, so the file length cannot change.
    ASSERT_EQ(bytes.size(), fs::file_size(e.working));
    const auto after = formdata::readFormData(bytes);
    ASSERT_TRUE(after) << after.error().describe();
    EXPECT_TRUE(after->problems.empty());
    ASSERT_EQ(after->forms.size(), before.forms.size());
    for (std::size_t i = 0; i < after->forms.size(); ++i) {
        EXPECT_EQ(after->forms[i].blobOffset, before.forms[i].blobOffset);
        EXPECT_EQ(after->forms[i].walkedSize, before.forms[i].walkedSize);
        // After patching, every record's declared size must equal the size found by walking it.
        for (const auto& r : after->forms[i].records)
            EXPECT_EQ(r.declaredSize, r.walkedSize) << r.displayName();
    }

    // Each changed record moved by its own growth and give-up; the others kept their size.
    const std::map<std::string, int> moved = {{"frmMain/frmMain", 3}, {"frmMain/Combo1", 3},
                                              {"frmMain/Text1", -3},  {"frmMain/List1", -3},
                                              {"MDIForm1/mnuWin", 5}, {"MDIForm1/MDIForm1", -5}};
    const auto sizesBefore = recordSizes(before);
    for (const auto& [name, size] : recordSizes(*after)) {
        const auto m = moved.find(name);
        // Both sides are widened to signed 64-bit because moved holds negative amounts. Example:
        // Text1 must now be exactly 3 bytes smaller than before.
        EXPECT_EQ(static_cast<std::int64_t>(size), static_cast<std::int64_t>(sizesBefore.at(name)) +
                                                       (m == moved.end() ? 0 : m->second))
            << name;
    }

    // Texts as rewritten, and every list's max item length is its longest item.
    const auto rescanned = deepScan(bytes).value().ascii;
    std::map<std::string, std::string> texts;
    for (const auto& r : rescanned) texts[r.controlName + "." + r.property] = r.original;
    EXPECT_EQ(texts.at("frmMain.Caption"), "Main Window XL");
    EXPECT_EQ(texts.at("Combo1.List(1)"), "Greenish");
    EXPECT_EQ(texts.at("Text1.Text"), "He");
    // The give-up keeps the field at 2 bytes, so the rescan reads "A" followed by one zero fill
    // byte.
    EXPECT_EQ(texts.at("List1.List(0)"), std::string("A\0", 2));
    EXPECT_EQ(texts.at("mnuWin.Caption"), "&Window list");
    EXPECT_EQ(texts.at("MDIForm1.Caption"), "Work");
    // Maps each max-item-length field offset to the byte length of the longest list item that
    // points at it.
    std::map<std::size_t, std::size_t> longest;
    for (const auto& f : after->forms) {
        for (const auto& t : f.texts) {
            if (t.maxItemLengthOffset)
                longest[*t.maxItemLengthOffset] =
                    std::max(longest[*t.maxItemLengthOffset], t.bytes.size());
        }
    }
    ASSERT_EQ(longest.size(), 3u);  // Combo1, List1 and the UserControl's property pages
    // Each field is read as a little-endian u16. Example: Combo1's field must now hold 8, the
    // length of "Greenish".
    for (const auto& [at, n] : longest) EXPECT_EQ(bytes[at] | bytes[at + 1] << 8, n) << at;
}

TEST(DeepAddChar, RefusesRowsThatDoNotFitTheirFormAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(std::vector<AsciiEntry>&)> change;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"bytes lent across forms",
         [](auto& rows) {
             // Overall the flags sum to zero, −5 in MDIForm1 and +5 in frmMain ("Main Window" 11
             // to 16 bytes), but each form alone is unbalanced, and the error names MDIForm1's −5.
             giveUp(rowOf(rows, "MDIForm1", "Caption"), "Work", 5);
             grow(rowOf(rows, "frmMain", "Caption"), "Main Window 1234");
         },
         "窗体 MDIForm1（块 3）：加字与减字相差 -5 字节"},
        {"a row carrying another form's block",
         [](auto& rows) {
             // The flags balance, with Text1 at +2 and Label2(0) giving up 2. Then Text1's row is
             // made to claim block 3 while its offset lies in frmMain's blob, so the refusal names
             // frmMain's block 1.
             grow(rowOf(rows, "Text1", "Text"), "Hello!!");
             giveUp(rowOf(rows, "Label2(0)", "Caption"), "Fi", 2);
             rowOf(rows, "Text1", "Text").block = 3;
         },
         "此字串属于窗体 frmMain（块 1），不是块 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeepEdits e;
        // Every row is reset to its original text with no flag, so only the case's own edits are
        // planned.
        for (auto& r : e.rows) {
            r.translation = r.original;
            r.flag = LengthFlag::none();
        }
        c.change(e.rows);
        const auto working = readAll(e.working);
        const auto forms = formdata::readFormData(working).value();
        // Forms that keep their place (no moving) must balance.
        const auto checked = planAddChar(e.rows, working, &forms, false);
        ASSERT_FALSE(checked);
        EXPECT_NE(checked.error().text.find(c.says), std::string::npos) << checked.error().text;
        // The pass must refuse in the same way and create no patched file.
        EXPECT_FALSE(addCharPass(e.rows, working, &forms, e.patched, false));
        EXPECT_FALSE(fs::exists(e.patched));
    }
}

TEST(DeepAddChar, ReReadCatchesAPatchedFormThatNoLongerMatches) {
    DeepEdits e;
    const auto working = readAll(e.working);
    const auto forms = formdata::readFormData(working).value();
    ASSERT_TRUE(addCharPass(e.rows, working, &forms, e.patched));
    const auto patched = readAll(e.patched);

    std::vector<formdata::FieldChange> changes;
    // Rebuilds the field changes the pass made. A growing row keeps its whole translation. A
    // give-up row is cut or padded with zeros to its original length minus the amount. Example:
    // "Alpha" becomes "A\0".
    for (const auto& r : e.rows) {
        if (r.flag.isNone()) continue;
        std::vector<std::uint8_t> text(r.translation.begin(), r.translation.end());
        if (r.flag.kind() == LengthFlag::Kind::GiveUp)
            text.resize(r.original.size() - r.flag.amount(), 0);
        changes.push_back({&r, r.offset, static_cast<std::uint32_t>(r.original.size()), text});
    }
    const auto plan = planFormEdits(&forms, changes, false);
    ASSERT_TRUE(plan) << plan.error().describe();
    // Only frmMain and MDIForm1 carry edits, so the plan covers two forms.
    ASSERT_EQ(plan->forms.size(), 2u);

    auto patchedRows = deepScan(patched).value().ascii;
    const auto after = formdata::readFormData(patched).value();
    // Index 0 of the re-read forms is taken as frmMain.
    const auto& main = after.forms[0];
    const auto text1 = std::find_if(main.records.begin(), main.records.end(),
                                    [](auto& r) { return r.name == "Text1"; });
    const auto list = std::find_if(main.texts.begin(), main.texts.end(),
                                   [](auto& t) { return t.control == "List1"; });
    struct Case {
        const char* what;
        std::size_t at;
        const char* says;
    };
    // Each case flips the low bit of one byte in a copy of the patched image. The targets are
    // Text1's record size, the low byte of List1's max-item length, and the length field of
    // Combo1's "Greenish". The first case flips nothing, and its 0 offset is not used.
    const std::vector<Case> cases = {
        {"nothing changed", 0, nullptr},
        {"a record size not moved", text1->offset, "控件 Text1 的记录大小不对"},
        {"a list length not kept", *list->maxItemLengthOffset, "列表的最大项长度不等于最长的一项"},
        {"a text length broken", rowOf(patchedRows, "Combo1", "List(1)").offset,
         "窗体数据与预期不符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = patched;
        if (c.says != nullptr) bytes[c.at] ^= 0x01;
        const auto verified = verifyPatchedForms(*plan, bytes);
        if (c.says == nullptr) {
            EXPECT_TRUE(verified) << verified.error().describe();
        } else {
            ASSERT_FALSE(verified);
            EXPECT_NE(verified.error().text.find(c.says), std::string::npos)
                << verified.error().text;
        }
    }
}
