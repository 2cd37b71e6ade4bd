/*
 * Exercises the project memory: acceptedUnits turns accepted rows into memory units, changedUnits
 * keeps only what differs between two such lists, a TranslationMemory database feeds
 * fillFromMemory and suggestionsFor, and propagateTranslation spreads one row's translation to
 * other rows with the same original. Every test builds on project(), and the assertions name its
 * rows by index. Rows hold translations as gbk(...) text, while memory units are compared with the
 * plain literals, so text is converted on the way between the two.
 */
#include "memory/project_memory.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/exchange_fixture.hpp"
#include "core/temp_dir.hpp"
#include "edit/repetitions.hpp"

namespace varnelle::memory {
namespace {

using test::gbk;

// Rows of one small program: repeated originals in both tables, a name not to translate,
// a constant too short for its translation.
ProjectTables project() {
    // The tests rely on this order: ASCII rows 0 and 2 share "OK", as does Unicode row 0, Unicode
    // row 1 holds the short "Hi", and Unicode row 2 is marked not to translate.
    ProjectTables t;
    t.ascii.append(test::deepRow(10, "frmMain", "cmdOK", "Caption", "OK", 1));
    t.ascii.append(test::deepRow(20, "frmMain", "cmdCancel", "Caption", "Cancel", 1));
    t.ascii.append(test::deepRow(30, "frmOpts", "cmdOK", "Caption", "OK", 2));
    t.ascii.append(test::deepRow(40, "frmOpts", "lblPath", "Caption", "Path:", 2));
    t.unicode.append(test::unicodeRow(50, "OK"));
    t.unicode.append(test::unicodeRow(60, "Hi"));
    UnicodeEntry key = test::unicodeRow(70, "Cancel");
    key.status = RowStatus::DoNotTranslate;
    t.unicode.append(key);
    return t;
}

// Five rows get a translation but only ASCII row 0 ends as Translated; the FromDictionary,
// NeedsReview and Pseudo rows and the do-not-translate row are all left out, hence exactly one
// unit. The language is not passed in yet comes out as "zh-CN", and the context joins form,
// control and property with "/".
TEST(ProjectMemory, RecordsAcceptedTranslationsOnly) {
    ProjectTables t = project();
    acceptAsciiTranslation(t.ascii.at(0), gbk("确定"), FillCode::Zero);
    t.ascii.at(0).status = RowStatus::Translated;
    acceptAsciiTranslation(t.ascii.at(1), gbk("取消"), FillCode::Zero);
    t.ascii.at(1).status = RowStatus::FromDictionary;  // nobody looked at it yet
    acceptAsciiTranslation(t.ascii.at(3), gbk("路径："), FillCode::Zero);
    t.ascii.at(3).status = RowStatus::NeedsReview;
    t.unicode.at(1).translation = gbk("嗨");
    t.unicode.at(1).status = RowStatus::Pseudo;
    t.unicode.at(2).translation = gbk("取消");  // a name: never a translation to reuse
    const auto units = acceptedUnits(t, "App.exe");
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].source, "OK");
    EXPECT_EQ(units[0].target, "确定");
    EXPECT_EQ(units[0].language, "zh-CN");
    EXPECT_EQ(units[0].program, "App.exe");
    EXPECT_EQ(units[0].context, "frmMain/cmdOK/Caption");
}

// The status is set after the text, and the test above shows acceptedUnits taking only the
// Translated row.
void acceptRow(AsciiEntry& row, const char* text) {
    acceptAsciiTranslation(row, gbk(text), FillCode::Zero);
    row.status = RowStatus::Translated;
}

// A run records what it accepted or changed, never again what the project held accepted
// when it began: that would give an old translation a new time.
TEST(ProjectMemory, RecordsOnlyWhatARunChanged) {
    // Each case edits tables whose row 0 was already accepted as "确定"; `recorded` lists, in order,
    // the targets changedUnits must return.
    struct Case {
        const char* name;
        void (*run)(ProjectTables&);
        std::vector<std::string> recorded;  // targets
    };
    const Case cases[] = {
        {"nothing changed", [](ProjectTables&) {}, {}},
        {"a row accepted", [](ProjectTables& t) { acceptRow(t.ascii.at(1), "取消"); }, {"取消"}},
        {"a translation changed",
         [](ProjectTables& t) { acceptRow(t.ascii.at(0), "好的"); },
         {"好的"}},
        {"an accepted row set back and accepted again as it was",
         [](ProjectTables& t) {
             // The status passes through NeedsReview and back within one run, so the end state
             // equals the start: changedUnits compares two lists, not the edits between them.
             t.ascii.at(0).status = RowStatus::NeedsReview;
             t.ascii.at(0).status = RowStatus::Translated;
         },
         {}},
        {"a row no longer accepted",
         [](ProjectTables& t) { t.ascii.at(0).status = RowStatus::NeedsReview; },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectTables t = project();
        acceptRow(t.ascii.at(0), "确定");
        const auto before = acceptedUnits(t, "App.exe");
        c.run(t);
        // Only units that are new or different in the second list come back; a unit that vanished,
        // as in the last case, is not reported.
        const auto changed = changedUnits(before, acceptedUnits(t, "App.exe"));
        std::vector<std::string> targets;
        for (const auto& u : changed) targets.push_back(u.target);
        EXPECT_EQ(targets, c.recorded);
    }
}

TEST(ProjectMemory, FillsExactMatchesThatFitAndListsTheRest) {
    test::TempDir dir;
    // A fresh database file in the temporary folder, so the memory holds only the four units added
    // below.
    auto tm = TranslationMemory::open(dir.path() / "m.db").value();
    std::vector<MemoryUnit> units;
    for (const auto& [s, target] : std::vector<std::pair<std::string, std::string>>{
             {"OK", "确定"}, {"Cancel", "取消"}, {"Hi", "你好啊"}, {"Path", "路径"}}) {
        MemoryUnit u;
        u.source = s;
        u.target = target;
        u.language = "zh-CN";
        units.push_back(u);
    }
    ASSERT_TRUE(tm.add(units).has_value());
    ProjectTables t = project();
    acceptAsciiTranslation(t.ascii.at(2), gbk("好"), FillCode::Zero);  // the translator's own
    t.ascii.at(2).status = RowStatus::Translated;
    // ASCII rows 0 and 1 match exactly and are filled, row 2 keeps the translator's own text and
    // row 3's "Path:" has no exact match, giving 2; Unicode row 0 fills, row 1 is refused and row
    // 2 is skipped, giving 1.
    const auto report = fillFromMemory(t, tm);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->asciiFilled, 2u);
    EXPECT_EQ(report->unicodeFilled, 1u);
    EXPECT_EQ(t.ascii.at(0).translation, gbk("确定"));
    EXPECT_EQ(t.ascii.at(0).status, RowStatus::FromMemory);
    EXPECT_EQ(t.ascii.at(1).status, RowStatus::FromMemory);
    EXPECT_EQ(t.ascii.at(2).translation, gbk("好"));
    EXPECT_EQ(t.unicode.at(0).status, RowStatus::FromMemory);
    EXPECT_EQ(t.unicode.at(2).translation, "Cancel");  // not to translate
    // "你好啊" has more UTF-16 units than "Hi": named, not written.
    ASSERT_EQ(report->refused.size(), 1u);
    EXPECT_EQ(report->refused[0].table, interchange::ExchangeTable::Unicode);
    EXPECT_EQ(report->refused[0].index, 1u);
    EXPECT_EQ(t.unicode.at(1).status, RowStatus::Untranslated);
    // "Path:" has no exact match, but a close one to offer.
    const auto suggestions = suggestionsFor(t, tm, 70).value();
    ASSERT_EQ(suggestions.size(), 1u);  // the exact one too long was named by the fill
    EXPECT_EQ(suggestions[0].id, "frmOpts/lblPath/Caption");
    EXPECT_EQ(suggestions[0].match.similarity, 99);
    EXPECT_EQ(suggestions[0].match.unit.target, "路径");
    EXPECT_EQ(t.ascii.at(3).status, RowStatus::Untranslated);  // suggestions write nothing
}

TEST(Repetitions, PropagateToTheRowsStillToTranslateThatCanHoldIt) {
    ProjectTables t = project();
    t.ascii.append(test::deepRow(80, "frmAbout", "cmdOK", "Caption", "OK", 3));
    t.ascii.at(4).translation = "[OK]";
    t.ascii.at(4).status = RowStatus::Pseudo;
    acceptAsciiTranslation(t.ascii.at(2), gbk("好"), FillCode::Zero);
    t.ascii.at(2).status = RowStatus::Translated;  // the translator's own: kept
    // repetitionsOf lists the other rows with row 0's original whatever their status, so the
    // Translated row 2 and the Pseudo row 4 both appear.
    EXPECT_EQ(repetitionsOf(t.ascii, 0), (std::vector<std::size_t>{2, 4}));

    acceptAsciiTranslation(t.ascii.at(0), gbk("确定"), FillCode::Zero);
    t.ascii.at(0).status = RowStatus::Translated;
    // Only the Pseudo row 4 is overwritten; row 2, which the translator accepted, keeps its own
    // text, so `changed` holds just 4.
    const Propagation ascii = propagateTranslation(t, TableKind::Ascii, 0);
    EXPECT_EQ(ascii.changed, (std::vector<std::size_t>{4}));
    EXPECT_EQ(t.ascii.at(4).translation, gbk("确定"));
    EXPECT_EQ(t.ascii.at(4).status, RowStatus::Translated);
    EXPECT_EQ(t.ascii.at(4).flag, LengthFlag::grow(2));
    EXPECT_EQ(t.ascii.at(2).translation, gbk("好"));
    // ASCII rows never give to Unicode rows; a Unicode row that cannot hold it is reported.
    EXPECT_EQ(t.unicode.at(0).translation, "OK");
    t.unicode.append(test::unicodeRow(90, "OK"));
    t.unicode.at(0).translation = gbk("确定啊");
    t.unicode.at(0).status = RowStatus::Translated;
    // Unicode row 3 repeats row 0's "OK" but cannot hold row 0's longer translation, so nothing
    // changes and row 3 is listed as refused.
    const Propagation unicode = propagateTranslation(t, TableKind::Unicode, 0);
    EXPECT_TRUE(unicode.changed.empty());
    ASSERT_EQ(unicode.refused.size(), 1u);
    EXPECT_EQ(unicode.refused[0].row, 3u);
    EXPECT_EQ(t.unicode.at(3).status, RowStatus::Untranslated);
    // An untranslated row gives nothing.
    EXPECT_TRUE(propagateTranslation(t, TableKind::Ascii, 3).changed.empty());
}

// The units of some rows carry the ids the whole project gives them: rows sharing a place
// get "#2", "#3" in table order, also when the names hold the separators themselves.
TEST(ProjectMemory, UnitsOfSomeRowsCarryTheIdsOfTheWholeProject) {
    // Rows 0, 2 and 5 share one place, and row 6's property already ends in "#2", the form a
    // generated id takes. The pattern rows share offset 20 and three Unicode rows share offset 70.
    // With oddForm "frmMain" row 3 joins the shared place too.
    const auto tables = [](std::string oddForm) {
        ProjectTables t;
        t.ascii.append(test::deepRow(10, "frmMain", "lstA", "List(0)", "One", 1));
        t.ascii.append(test::patternRow(20, "Two", 1));
        t.ascii.append(test::deepRow(30, "frmMain", "lstA", "List(0)", "Three", 1));
        t.ascii.append(test::deepRow(40, oddForm, "lstA", "List(0)", "Four", 1));
        t.ascii.append(test::patternRow(20, "Five", 1));
        t.ascii.append(test::deepRow(50, "frmMain", "lstA", "List(0)", "Six", 1));
        t.ascii.append(test::deepRow(60, "frmMain", "lstA", "List(0)#2", "Seven", 1));
        t.unicode.append(test::unicodeRow(70, "Eight"));
        t.unicode.append(test::unicodeRow(70, "Nine"));
        t.unicode.append(test::unicodeRow(80, "Ten"));
        t.unicode.append(test::unicodeRow(70, "Eleven"));
        for (std::size_t i = 0; i < t.ascii.count(); ++i) {
            acceptAsciiTranslation(t.ascii.at(i), gbk("译"), FillCode::Zero);
            t.ascii.at(i).status = RowStatus::Translated;
        }
        for (std::size_t i = 0; i < t.unicode.count(); ++i) {
            t.unicode.at(i).translation = gbk("译");
            t.unicode.at(i).status = RowStatus::Translated;
        }
        return t;
    };
    // Plain names, then names that hold "#" or letters beyond ASCII.
    for (const std::string& oddForm :
         {std::string("frmOther"), std::string("frmMain"), gbk("窗体")}) {
        SCOPED_TRACE(oddForm);
        const ProjectTables t = tables(oddForm);
        const auto all = acceptedUnits(t, "App.exe");
        // Every row is translated, so the full list holds one unit per row, ASCII rows first and
        // then Unicode, each in table order.
        ASSERT_EQ(all.size(), t.ascii.count() + t.unicode.count());
        const auto check = [&](TableKind kind, std::vector<std::size_t> rows,
                               std::size_t firstUnit) {
            const auto some = acceptedUnits(t, "App.exe", kind, rows);
            // The expectation treats `rows` as the call is meant to: sorted, each row once,
            // indexes past the table dropped, so {6, 2, 5, 2, 99} must give the units of rows 2, 5
            // and 6.
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            const std::size_t count =
                kind == TableKind::Ascii ? t.ascii.count() : t.unicode.count();
            std::erase_if(rows, [&](std::size_t r) { return r >= count; });
            ASSERT_EQ(some.size(), rows.size());
            // A unit from a subset must equal its unit from the whole project, ids included, so
            // the numbering cannot depend on which rows were asked for.
            for (std::size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(some[i], all[firstUnit + rows[i]]) << "row " << rows[i];
        };
        for (std::size_t r = 0; r < t.ascii.count(); ++r) check(TableKind::Ascii, {r}, 0);
        for (std::size_t r = 0; r < t.unicode.count(); ++r)
            check(TableKind::Unicode, {r}, t.ascii.count());
        check(TableKind::Ascii, {6, 2, 5, 2, 99}, 0);
        check(TableKind::Unicode, {3, 1, 0}, t.ascii.count());
    }
}

}  // namespace
}  // namespace varnelle::memory
