/*
 * Tests exporting project tables to exchange documents, writing and reading them in XLIFF 1.2,
 * XLIFF 2.0 and PO, importing translated units and filling tables from a translation memory.
 * smallProject and deepProject build fixed tables whose row offsets or form, control and property
 * names become unit ids such as "ascii:100" or "frmMain/List1/List(2)". Every import case starts
 * from a fresh copy of the tables so outcomes do not carry over. Export maps row status to unit
 * state and sets byte limits; import judges each unit on its own and then the file's growth as a
 * whole; the round trip requires that export, translation and import leave the same tables as
 * translating directly.
 */
#include "interchange/project_exchange.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/exchange_fixture.hpp"
#include "edit/entry_editor.hpp"
#include "interchange/po_format.hpp"
#include "interchange/xliff12_format.hpp"
#include "interchange/xliff20_format.hpp"
#include "text/code_page.hpp"

namespace varnelle::interchange {
namespace {

using test::gbk;

// Two pattern-scan blocks, a deep-scan form and three Unicode constants, one of them a name
// the program depends on.
ProjectTables smallProject() {
    // Rows 100 and 110 share pattern block 1 while row 200 is alone in block 2, so growth in OK
    // can be paid for by Cancel but Open has no partner to take bytes from.
    ProjectTables t;
    t.ascii.append(test::patternRow(100, "OK", 1));
    t.ascii.append(test::patternRow(110, "Cancel", 1));
    t.ascii.append(test::patternRow(200, "Open", 2));
    t.unicode.append(test::unicodeRow(50, "Name"));
    UnicodeEntry key = test::unicodeRow(60, "HKCU");
    // Marked DoNotTranslate: it exports with translate false, and an import that changes it is
    // refused.
    key.status = RowStatus::DoNotTranslate;
    t.unicode.append(key);
    t.unicode.append(test::unicodeRow(70, "Hello"));
    return t;
}

ProjectTables deepProject() {
    ProjectTables t;
    t.ascii.append(test::deepRow(300, "frmMain", "Command1", "Caption", "OK", 1));
    t.ascii.append(test::deepRow(320, "frmMain", "List1", "List(2)", "Two", 1));
    return t;
}

// A linear search that returns null when no unit has the id; callers either assert on it or
// dereference it directly.
const ExchangeUnit* unitWithId(const ExchangeDocument& doc, std::string_view id) {
    for (const ExchangeUnit& unit : doc.units) {
        if (unit.id == id) return &unit;
    }
    return nullptr;
}

TEST(ProjectExport, StatusesIdsNotesAndLimits) {
    ProjectTables t = smallProject();
    // 确定 is 4 GBK bytes against the 2 of "OK", so acceptance flags the row +2; a Translated row
    // exports as Final.
    acceptAsciiTranslation(t.ascii.at(0), gbk("确定"), FillCode::Zero);  // Translated, +2
    t.ascii.at(1).translation = gbk("取消");
    t.ascii.at(1).status = RowStatus::FromDictionary;
    t.unicode.at(2).translation = gbk("你好");
    t.unicode.at(2).status = RowStatus::NeedsReview;
    const ProjectTables deep = deepProject();
    t.ascii.append(deep.ascii.rows());

    const ExchangeDocument doc = exportProject(t, {.original = "Demo.exe"});
    EXPECT_EQ(doc.original, "Demo.exe");
    EXPECT_EQ(doc.sourceLanguage, "en");
    EXPECT_EQ(doc.targetLanguage, "zh-CN");
    ASSERT_EQ(doc.units.size(), 8u);

    struct Expect {
        const char* id;
        const char* source;
        const char* target;
        ExchangeUnit::State state;
        bool translate;
        std::optional<std::uint32_t> maxBytes;
    };
    // Pattern rows are limited to their original's byte length (OK 2, Cancel 6, Open 4), Unicode
    // rows carry no byte limit, a FromDictionary row exports as Translated and a DoNotTranslate
    // row has translate false.
    const Expect expects[] = {
        {"ascii:100", "OK", "确定", ExchangeUnit::State::Final, true, 2},
        {"ascii:110", "Cancel", "取消", ExchangeUnit::State::Translated, true, 6},
        {"ascii:200", "Open", "", ExchangeUnit::State::New, true, 4},
        {"unicode:50", "Name", "", ExchangeUnit::State::New, true, std::nullopt},
        {"unicode:60", "HKCU", "", ExchangeUnit::State::New, false, std::nullopt},
        {"unicode:70", "Hello", "你好", ExchangeUnit::State::NeedsReview, true, std::nullopt},
        // Deep rows of forms that may grow carry their length field's limit.
        {"frmMain/Command1/Caption", "OK", "", ExchangeUnit::State::New, true, 511},
        {"frmMain/List1/List(2)", "Two", "", ExchangeUnit::State::New, true, 511},
    };
    for (const Expect& e : expects) {
        const ExchangeUnit* unit = unitWithId(doc, e.id);
        ASSERT_NE(unit, nullptr) << e.id;
        EXPECT_EQ(unit->source, e.source) << e.id;
        EXPECT_EQ(unit->target, e.target) << e.id;
        EXPECT_EQ(unit->state, e.state) << e.id;
        EXPECT_EQ(unit->translate, e.translate) << e.id;
        EXPECT_EQ(unit->maxBytes, e.maxBytes) << e.id;
    }
    const std::vector<std::pair<std::string, std::string>> deepNotes = {
        {"id", "frmMain/List1/List(2)"},
        {"form", "frmMain"},
        {"control", "List1"},
        {"property", "List(2)"},
        {"offset", "320"}};
    EXPECT_EQ(unitWithId(doc, "frmMain/List1/List(2)")->notes, deepNotes);
    const std::vector<std::pair<std::string, std::string>> unicodeNotes = {
        {"id", "unicode:70"}, {"offset", "70"}, {std::string(kMaxUnitsNote), "5"}};
    EXPECT_EQ(unitWithId(doc, "unicode:70")->notes, unicodeNotes);

    // Forms that keep their place: deep rows get their original's length as the limit.
    const ExchangeDocument fixed = exportProject(t, {.allowGrowth = false});
    // 3 is the byte length of the original "Two".
    EXPECT_EQ(unitWithId(fixed, "frmMain/List1/List(2)")->maxBytes, 3u);

    const ExchangeDocument onlyUnicode = exportProject(t, {.ascii = false});
    // Leaving out the ASCII table leaves only the three Unicode rows.
    EXPECT_EQ(onlyUnicode.units.size(), 3u);
}

// A constant the scan could not judge asks for the translator's eye in every format, and
// the mark comes back when the file is read; decided units carry none.
TEST(ProjectExport, UndecidedUnitsAreMarkedInEveryFormat) {
    ProjectTables t = smallProject();
    // This usage verdict is what marks the row undecided, independent of its status or
    // translation.
    t.unicode.at(0).usage = "未定：单个词";
    t.unicode.at(2).translation = gbk("你好");
    t.unicode.at(2).status = RowStatus::Translated;
    t.unicode.at(0).translation = gbk("名称");
    t.unicode.at(0).status = RowStatus::NeedsReview;
    ExchangeDocument doc = exportProject(t, {.original = "Demo.exe"});
    // One undecided unit with a target, one without.
    UnicodeEntry bare = test::unicodeRow(80, "Connect");
    bare.usage = "未定：单个词";
    t.unicode.append(bare);
    doc = exportProject(t, {.original = "Demo.exe"});
    ASSERT_TRUE(unitWithId(doc, "unicode:50")->undecided);
    ASSERT_TRUE(unitWithId(doc, "unicode:80")->undecided);
    EXPECT_FALSE(unitWithId(doc, "unicode:70")->undecided);
    EXPECT_FALSE(unitWithId(doc, "ascii:100")->undecided);

    struct Format {
        const char* name;
        std::string written;
        Expected<ExchangeDocument> (*read)(std::string_view);
        const char* mark;
    };
    // Each format writes its own marker; reading back must set undecided on exactly units 50 and
    // 80 and keep unit 50's notes unchanged.
    const Format formats[] = {
        {"xliff12", writeXliff12(doc), readXliff12, "state-qualifier=\"x-undecided-usage\""},
        {"xliff20", writeXliff20(doc), readXliff20, "category=\"usage-verdict\""},
        {"po", writePo(doc), readPo, "#, varnelle-undecided"},
    };
    for (const Format& f : formats) {
        EXPECT_NE(f.written.find(f.mark), std::string::npos) << f.name;
        const auto back = f.read(f.written);
        ASSERT_TRUE(back.has_value()) << f.name;
        for (const ExchangeUnit& unit : back->units) {
            const bool expected = unit.id == "unicode:50" || unit.id == "unicode:80";
            EXPECT_EQ(unit.undecided, expected) << f.name << " " << unit.id;
        }
        EXPECT_EQ(unitWithId(*back, "unicode:50")->notes, unitWithId(doc, "unicode:50")->notes)
            << f.name;
    }
}

TEST(ProjectExport, CollidingIdsAreNumberedInTableOrderAndRowsThatCannotTravelAreLeftOut) {
    ProjectTables t;
    t.ascii.append(test::deepRow(10, "frmA", "Label1", "Caption", "One", 1));
    t.ascii.append(test::deepRow(20, "frmA", "Label1", "Caption", "Two", 1));
    t.ascii.append(test::deepRow(30, "frmA", "Label1", "Caption", "Three", 1));
    t.ascii.append(test::patternRow(40, std::string("Bell\x07", 5), 2));
    t.ascii.append(test::patternRow(50, "\x81", 2));  // a lead byte without its trail: not GBK
    std::size_t leftOut = 0;
    // Rows that cannot travel are counted through the out-parameter rather than exported: the one
    // with a bell control character and the one with a lone lead byte, 2 in all.
    const ExchangeDocument doc = exportProject(t, {}, &leftOut);
    EXPECT_EQ(leftOut, 2u);
    ASSERT_EQ(doc.units.size(), 3u);
    EXPECT_EQ(doc.units[0].id, "frmA/Label1/Caption");
    // The first of the colliding ids stays bare; the repeats are numbered #2 and #3 in table
    // order.
    EXPECT_EQ(doc.units[1].id, "frmA/Label1/Caption#2");
    EXPECT_EQ(doc.units[2].id, "frmA/Label1/Caption#3");
    EXPECT_EQ(doc.units[2].source, "Three");
    // Export is deterministic, so ids stay stable between exports of the same tables.
    EXPECT_EQ(exportProject(t, {}), doc);  // the same tables give the same ids
}

// One unit against a fresh smallProject(): what the report says and what the row holds after.
struct ImportCase {
    const char* name;
    ExchangeUnit unit;
    enum class Outcome { Applied, Unchanged, Untranslated, Refused, Unknown, Mismatch } outcome;
    const char* translation;  // the row's translation after the import (UTF-8)
    RowStatus status;
    // The row's length flag text after the import, checked on ASCII rows only; every case here
    // expects "*".
    const char* flag = "*";
    // A piece the refusal reason must contain; the empty default matches any reason.
    const char* reasonPart = "";
};

// The state defaults to Translated, which most cases use.
ExchangeUnit unit(std::string id, std::string source, std::string target,
                  ExchangeUnit::State state = ExchangeUnit::State::Translated) {
    ExchangeUnit u;
    u.id = std::move(id);
    u.source = std::move(source);
    u.target = std::move(target);
    u.state = state;
    return u;
}

TEST(ProjectImport, EachUnitIsJudgedOnItsOwn) {
    using O = ImportCase::Outcome;
    using S = RowStatus;
    // Traced outcomes: Open is alone in block 2, so 打开文件 at 8 bytes against 4 has nothing to take
    // from; "Hello" has 5 units and 你好世界！ has 5, so it fits, while 名称名称名 has 5 against the 4 of
    // "Name"; an unchanged DoNotTranslate name counts as unchanged, but keeping an ordinary
    // original counts as applied.
    const ImportCase cases[] = {
        {"fits", unit("ascii:110", "Cancel", "取消"), O::Applied, "取消", S::Translated},
        {"fuzzy unit needs review",
         unit("ascii:110", "Cancel", "取消", ExchangeUnit::State::NeedsReview), O::Applied, "取消",
         S::NeedsReview},
        {"empty target is not translated", unit("ascii:110", "Cancel", ""), O::Untranslated,
         "Cancel", S::Untranslated},
        {"source changed since the export", unit("ascii:110", "Cancel all", "取消"), O::Mismatch,
         "Cancel", S::Untranslated},
        {"no such row", unit("ascii:999", "Cancel", "取消"), O::Unknown, "Cancel", S::Untranslated},
        {"GBK cannot hold it", unit("ascii:110", "Cancel", "取消😀"), O::Refused, "Cancel",
         S::Untranslated, "*", "U+1F600"},
        {"pattern block without bytes to give", unit("ascii:200", "Open", "打开文件"), O::Refused,
         "Open", S::Untranslated, "*", "块 2"},
        {"Unicode text with as many units", unit("unicode:70", "Hello", "你好世界！"), O::Applied,
         "你好世界！", S::Translated},
        {"Unicode text with more units", unit("unicode:50", "Name", "名称名称名"), O::Refused,
         "Name", S::Untranslated, "*", "最多 4 个字符"},
        {"a name not to translate", unit("unicode:60", "HKCU", "当前用户"), O::Refused, "HKCU",
         S::DoNotTranslate, "*", "不翻译"},
        {"a name not to translate, unchanged", unit("unicode:60", "HKCU", "HKCU"), O::Unchanged,
         "HKCU", S::DoNotTranslate},
        {"kept as the original is a decision", unit("ascii:110", "Cancel", "Cancel"), O::Applied,
         "Cancel", S::Translated},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectTables t = smallProject();
        ExchangeDocument doc;
        doc.units.push_back(c.unit);
        const ImportReport report = importExchange(t, doc);
        EXPECT_EQ(report.applied, c.outcome == O::Applied ? 1u : 0u);
        EXPECT_EQ(report.unchanged, c.outcome == O::Unchanged ? 1u : 0u);
        EXPECT_EQ(report.untranslated, c.outcome == O::Untranslated ? 1u : 0u);
        EXPECT_EQ(report.unknownIds.size(), c.outcome == O::Unknown ? 1u : 0u);
        EXPECT_EQ(report.sourceMismatches.size(), c.outcome == O::Mismatch ? 1u : 0u);
        ASSERT_EQ(report.refused.size(), c.outcome == O::Refused ? 1u : 0u);
        if (c.outcome == O::Refused) {
            EXPECT_EQ(report.refused[0].id, c.unit.id);
            EXPECT_NE(report.refused[0].reason.find(c.reasonPart), std::string::npos)
                << report.refused[0].reason;
        }
        const bool unicode = c.unit.id.starts_with("unicode:");
        // The offset follows the colon in the id; the unknown offset 999 is mapped back to 110
        // below, so the check confirms that row 110 stayed untouched.
        const std::size_t offset = std::stoul(c.unit.id.substr(c.unit.id.find(':') + 1));
        bool found = false;
        if (unicode) {
            for (const UnicodeEntry& row : t.unicode.rows()) {
                if (row.offset != offset) continue;
                found = true;
                EXPECT_EQ(CodePage::defaultOne().toUtf8Lossy(row.translation), c.translation);
                EXPECT_EQ(row.status, c.status);
            }
        } else {
            for (const AsciiEntry& row : t.ascii.rows()) {
                if (row.offset != (offset == 999 ? 110 : offset)) continue;
                found = true;
                EXPECT_EQ(CodePage::defaultOne().toUtf8Lossy(row.translation), c.translation);
                EXPECT_EQ(row.status, c.status);
                EXPECT_EQ(row.flag.text(), c.flag);
            }
        }
        EXPECT_TRUE(found);
        // Every report has a summary, even one that applied nothing.
        EXPECT_FALSE(report.summaryText().empty());
    }
}

TEST(ProjectImport, GrowthIsJudgedOnTheWholeFileAndTakenBackLatestFirst) {
    ProjectTables t = smallProject();
    ExchangeDocument doc;
    // OK grows by 2 before Cancel, later in the file, frees 2: block 1 can balance.
    doc.units.push_back(unit("ascii:100", "OK", "确定"));
    doc.units.push_back(unit("ascii:110", "Cancel", "取消"));
    ImportReport report = importExchange(t, doc);
    EXPECT_EQ(report.applied, 2u);
    EXPECT_TRUE(report.refused.empty());
    EXPECT_EQ(t.ascii.at(0).flag.text(), "+2");
    // currentLength is the 4 GBK bytes of 确定.
    EXPECT_EQ(t.ascii.at(0).currentLength, 4u);
    // Applied, but not yet balanced: Cancel must still give its bytes up.
    ASSERT_EQ(report.unbalanced.size(), 1u);
    EXPECT_EQ(report.unbalanced[0].block, 1u);
    EXPECT_NE(report.summaryText().find("未配平"), std::string::npos);

    // Two more bytes than block 1 can give: the later growth goes back, the earlier stays.
    t = smallProject();
    // A second unit with an id already seen is refused as a duplicate while the first one is still
    // judged.
    doc.units.push_back(unit("ascii:100", "OK", "好"));  // a repeat of an id is refused
    doc.units[1].target = "取消了";                      // 6 bytes: nothing to give
    report = importExchange(t, doc);
    // 取消了 is 6 bytes, equal to the original "Cancel", so it applies without growth; OK's +2 then
    // has no bytes in block 1 to pay for it and is taken back, leaving its row as it was.
    EXPECT_EQ(report.applied, 1u);
    ASSERT_EQ(report.refused.size(), 2u);
    EXPECT_EQ(report.refused[0].id, "ascii:100");
    EXPECT_NE(report.refused[0].reason.find("不止一次"), std::string::npos);
    EXPECT_EQ(report.refused[1].id, "ascii:100");
    EXPECT_NE(report.refused[1].reason.find("块 1"), std::string::npos);
    EXPECT_EQ(t.ascii.at(0), smallProject().ascii.at(0));
    EXPECT_EQ(CodePage::defaultOne().toUtf8Lossy(t.ascii.at(1).translation), "取消了");
}

// A file whose every unit is refused or unknown applies nothing, and its report groups the
// units by reason with a few examples each instead of a line per unit.
TEST(ProjectImport, RefusalsAreGroupedByReasonWithAFewExamples) {
    ProjectTables t = smallProject();
    ExchangeDocument doc;
    doc.units.push_back(unit("unicode:50", "Name", "名称名称名"));  // 5 units, room for 4
    doc.units.push_back(unit("unicode:70", "Hello", "你好你好你好"));
    doc.units.push_back(unit("ascii:110", "Cancel", "取消😀"));
    doc.units.push_back(unit("ascii:100", "OK", "好😀"));
    doc.units.push_back(unit("unicode:60", "HKCU", "当前用户"));
    // A thousand unknown ids collapse into one line that names only the first of them.
    for (int i = 0; i < 1000; ++i)
        doc.units.push_back(unit("ascii:" + std::to_string(5000 + i), "x", "y"));
    const ImportReport report = importExchange(t, doc);
    EXPECT_TRUE(report.nothingApplied());
    EXPECT_EQ(report.refused.size(), 5u);

    // With one example per reason, each group shows its count, one unit, and how many more it
    // holds.
    const std::vector<std::string> lines = report.detailLines(1);
    const std::vector<std::string> expected = {
        "拒绝 2 条：Unicode 译文比原文长",
        "    unicode:50：Unicode 译文比原文长：最多 4 个字符，译文有 5 个",
        "    ……另有 1 条",
        "拒绝 2 条：译文含有不能存入项目的字符",
        lines.size() > 4 ? lines[4] : "",
        "    ……另有 1 条",
        "拒绝 1 条：程序把这一字串用作名称（不翻译），请在工作台中修改",
        "    unicode:60",
        "项目中没有这一编号，未采用 1000 条：ascii:5000 等",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(lines.at(4).starts_with("    ascii:110：")) << lines.at(4);
    EXPECT_NE(lines.at(4).find("U+1F600"), std::string::npos) << lines.at(4);

    // One unit taken is enough to succeed.
    t = smallProject();
    doc.units[1].target = "你好";
    // One unit taken is enough for nothingApplied to turn false.
    EXPECT_FALSE(importExchange(t, doc).nothingApplied());
}

TEST(ProjectImport, DeepRowsGrowWhenFormsMayMoveAndBalanceWhenTheyMayNot) {
    ExchangeDocument doc;
    doc.units.push_back(unit("frmMain/Command1/Caption", "OK", "确定"));
    ProjectTables t = deepProject();
    ImportReport report = importExchange(t, doc, {.allowGrowth = true});
    EXPECT_EQ(report.applied, 1u);
    EXPECT_EQ(t.ascii.at(0).flag.text(), "+2");
    EXPECT_TRUE(report.unbalanced.empty());

    t = deepProject();
    // Without growth the +2 cannot be balanced inside the form, so the unit is refused with a
    // reason that names the form.
    report = importExchange(t, doc, {.allowGrowth = false});
    EXPECT_EQ(report.applied, 0u);
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_NE(report.refused[0].reason.find("窗体 frmMain"), std::string::npos);
}

TEST(ProjectImport, ExportedProjectComesBackUnchangedAndDictionaryFillsStaySo) {
    ProjectTables t = smallProject();
    acceptAsciiTranslation(t.ascii.at(0), gbk("好"), FillCode::Zero);
    t.ascii.at(1).translation = gbk("取消");
    t.ascii.at(1).currentLength = 4;
    t.ascii.at(1).status = RowStatus::FromDictionary;
    t.unicode.at(2).translation = gbk("你好");
    t.unicode.at(2).status = RowStatus::NeedsReview;
    const ProjectTables before = t;
    ExchangeDocument doc = exportProject(t, {});
    ImportReport report = importExchange(t, doc);
    // The three translated rows come back unchanged and the three with empty targets count as
    // untranslated; the tables stay equal to the copy taken before.
    EXPECT_EQ(report.applied, 0u);
    EXPECT_EQ(report.unchanged, 3u);
    EXPECT_EQ(report.untranslated, 3u);
    EXPECT_EQ(t.ascii.rows().size(), before.ascii.rows().size());
    EXPECT_TRUE(
        std::equal(t.ascii.rows().begin(), t.ascii.rows().end(), before.ascii.rows().begin()));
    EXPECT_TRUE(std::equal(t.unicode.rows().begin(), t.unicode.rows().end(),
                           before.unicode.rows().begin()));

    // A dictionary fill marked final in the translator's tool is accepted.
    for (ExchangeUnit& u : doc.units) {
        // A dictionary fill exports as Translated and imports back unchanged, keeping
        // FromDictionary; marking it Final promotes the row to Translated.
        if (u.id == "ascii:110") u.state = ExchangeUnit::State::Final;
    }
    report = importExchange(t, doc);
    EXPECT_EQ(report.applied, 1u);
    EXPECT_EQ(t.ascii.at(1).status, RowStatus::Translated);
}

TEST(TranslationMemory, FillsWhatADictionaryWouldAndCountsPerTable) {
    ProjectTables done = smallProject();
    acceptAsciiTranslation(done.ascii.at(1), gbk("取消"), FillCode::Zero);
    done.unicode.at(0).translation = gbk("名称");
    done.unicode.at(0).status = RowStatus::FromDictionary;
    done.unicode.at(2).translation = gbk("你好");
    done.unicode.at(2).status = RowStatus::NeedsReview;  // not worth reusing yet
    // The memory holds only rows worth reusing, Translated and FromDictionary ones, not
    // NeedsReview, in table order with ASCII rows first.
    ExchangeDocument memory = memoryOf(done);
    ASSERT_EQ(memory.units.size(), 2u);
    EXPECT_EQ(memory.units[0].source, "Cancel");
    EXPECT_EQ(memory.units[1].target, "名称");
    // A memory from elsewhere: a translation GBK lacks, one too long for its constant, and
    // one for a name the program depends on.
    memory.units.push_back(unit("x", "OK", "好😀"));
    memory.units.push_back(unit("y", "Hello", "你好你好你好"));
    memory.units.push_back(unit("z", "HKCU", "当前用户"));
    memory.units.push_back(unit("w", "Open", "打开"));

    ProjectTables t = smallProject();
    acceptAsciiTranslation(t.ascii.at(2), gbk("开"), FillCode::Zero);  // the translator's own
    // Traced: Cancel fills from memory, OK's text holds a character GBK lacks and is unusable,
    // Open keeps the translator's own text, Name fills from 名称, Hello's 6 units against 5 are too
    // long and refused by their row, and HKCU stays untouched.
    const MemoryFillReport report = fillFromMemory(t, memory);
    EXPECT_EQ(report.asciiFilled, 1u);
    EXPECT_EQ(report.unicodeFilled, 1u);
    EXPECT_EQ(report.unusable, 1u);
    EXPECT_EQ(report.tooLong, 1u);
    ASSERT_EQ(report.refused.size(), 1u);  // the too long one, named by its row
    EXPECT_EQ(report.refused[0].table, ExchangeTable::Unicode);
    EXPECT_EQ(report.refused[0].index, 2u);
    EXPECT_EQ(CodePage::defaultOne().toUtf8Lossy(t.ascii.at(1).translation), "取消");
    EXPECT_EQ(t.ascii.at(1).status, RowStatus::FromMemory);
    EXPECT_EQ(CodePage::defaultOne().toUtf8Lossy(t.ascii.at(2).translation), "开");
    EXPECT_EQ(t.ascii.at(0).status, RowStatus::Untranslated);
    EXPECT_EQ(t.unicode.at(1).status, RowStatus::DoNotTranslate);
    EXPECT_EQ(t.unicode.at(1).translation, "HKCU");
    EXPECT_EQ(t.unicode.at(0).status, RowStatus::FromMemory);
    EXPECT_EQ(t.unicode.at(2).status, RowStatus::Untranslated);
}

// The round trip on whole programs: export, translate the file's units, import; the tables
// equal those translated directly with the editor's rules.
void expectRoundTrip(const ProjectTables& scanned) {
    ASSERT_FALSE(scanned.ascii.empty());
    for (const ExchangeFormat format :
         {ExchangeFormat::Xliff12, ExchangeFormat::Xliff20, ExchangeFormat::Po}) {
        SCOPED_TRACE(std::string(exchangeExtension(format)) +
                     (format == ExchangeFormat::Xliff20 ? " 2.0" : ""));
        // Each format is written and read back before translating, so the units the import sees
        // are the ones the format carried.
        const ExchangeDocument exported = exportProject(scanned, {.original = "Demo.exe"});
        auto file = readExchange(writeExchange(exported, format), format);
        ASSERT_TRUE(file.has_value()) << file.error().describe();
        test::translateUnits(*file);

        ProjectTables imported = scanned;
        const ImportReport report = importExchange(imported, *file);
        EXPECT_TRUE(report.refused.empty()) << report.refused.front().reason;
        EXPECT_TRUE(report.unknownIds.empty());
        EXPECT_TRUE(report.sourceMismatches.empty());
        EXPECT_GT(report.applied, 0u);

        // The expected tables come from translating the scanned tables directly with the editor's
        // rules, without any file in between.
        const ProjectTables direct = test::translateDirectly(scanned);
        ASSERT_EQ(imported.ascii.count(), direct.ascii.count());
        for (std::size_t i = 0; i < direct.ascii.count(); ++i)
            EXPECT_EQ(imported.ascii.at(i), direct.ascii.at(i)) << i;
        ASSERT_EQ(imported.unicode.count(), direct.unicode.count());
        for (std::size_t i = 0; i < direct.unicode.count(); ++i)
            EXPECT_EQ(imported.unicode.at(i), direct.unicode.at(i)) << i;
    }
}

TEST(ProjectExchangeRoundTrip, SampleProgram) {
    expectRoundTrip(test::scanSample());
}

TEST(ProjectExchangeRoundTrip, RealProgram) {
    const std::filesystem::path program = "/work/shared/realprogs/astrogrep/AstroGrep.exe";
    // The program is read from a fixed path and the test is skipped where it is absent.
    if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not here";
    expectRoundTrip(test::scanFile(program));
}

}  // namespace
}  // namespace varnelle::interchange
