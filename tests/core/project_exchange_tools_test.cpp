// The project's translators' files against the tools translators use: gettext's msgfmt,
// msgcat, msgmerge and msgattrib, xmllint with the XLIFF 1.2 schema, and the translate
// toolkit's converters and Python library. Each test skips when its tool is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/exchange_fixture.hpp"
#include "core/temp_dir.hpp"
#include "core/tool_runner.hpp"
#include "interchange/project_exchange.hpp"

namespace varnelle::interchange {
namespace {

namespace fs = std::filesystem;
using test::onPath;
using test::quoted;
using test::run;

// The sample program scanned, its export translated by the scripted translator, and the
// tables that translation gives when typed in directly.
struct Translated {
    // Members initialise in declaration order, so `scanned` is ready before the lambda below reads
    // it through `this`; moving `file` above it would export uninitialised tables.
    ProjectTables scanned = test::scanSample();
    // The lambda runs at once: the scan is exported with "Demo.exe" as the original, then
    // test::translateUnits fills the units in place.
    ExchangeDocument file = [this] {
        ExchangeDocument doc = exportProject(scanned, {.original = "Demo.exe"});
        test::translateUnits(doc);
        return doc;
    }();
    ProjectTables expected = test::translateDirectly(scanned);
};

// ASSERT_EQ on the counts returns from this function before the loops, so at() is never called
// past the shorter table; each mismatch names its table and row index.
void expectSameRows(const ProjectTables& actual, const ProjectTables& expected) {
    ASSERT_EQ(actual.ascii.count(), expected.ascii.count());
    for (std::size_t i = 0; i < expected.ascii.count(); ++i)
        EXPECT_EQ(actual.ascii.at(i), expected.ascii.at(i)) << "ASCII row " << i;
    ASSERT_EQ(actual.unicode.count(), expected.unicode.count());
    for (std::size_t i = 0; i < expected.unicode.count(); ++i)
        EXPECT_EQ(actual.unicode.at(i), expected.unicode.at(i)) << "Unicode row " << i;
}

// The scanned tables with the file at `path` imported; the report must be clean.
ProjectTables imported(const ProjectTables& scanned, const fs::path& path) {
    // A copy, so every import in a test starts from the same untouched scan.
    ProjectTables tables = scanned;
    const auto doc = loadExchange(path);
    // Gtest evaluates a streamed message only when the check fails, so error() here and front()
    // below are reached only when there is an error or a non-empty list.
    EXPECT_TRUE(doc.has_value()) << doc.error().describe();
    // On a failed load the unchanged copy is returned, so the caller's row comparison still runs
    // and reports what differs.
    if (!doc) return tables;
    const ImportReport report = importExchange(tables, *doc);
    EXPECT_TRUE(report.refused.empty()) << report.refused.front().reason;
    EXPECT_TRUE(report.unknownIds.empty()) << report.unknownIds.front();
    EXPECT_TRUE(report.sourceMismatches.empty()) << report.sourceMismatches.front();
    return tables;
}

// Takes the tables by value and returns the edited copy, leaving the caller's expectation intact.
// Rows whose status is `from` become `to` in both tables, and the rest keep theirs;
// withStatus(t.expected, Translated, NeedsReview) gives the rows a fully fuzzy file should import
// as.
ProjectTables withStatus(ProjectTables tables, RowStatus from, RowStatus to) {
    for (std::size_t i = 0; i < tables.ascii.count(); ++i) {
        if (tables.ascii.at(i).status == from) tables.ascii.at(i).status = to;
    }
    for (std::size_t i = 0; i < tables.unicode.count(); ++i) {
        if (tables.unicode.at(i).status == from) tables.unicode.at(i).status = to;
    }
    return tables;
}

// Checks the PO writer twice, with an untranslated export and with the translated file: msgfmt
// --check must succeed without printing a warning, and msgcat must rewrite the file.
TEST(ProjectExchangeTools, ExportedPoPassesMsgfmtAndMsgcatAndComesBack) {
    if (!onPath("msgfmt") || !onPath("msgcat")) GTEST_SKIP() << "gettext is not installed";
    const test::TempDir dir;
    const Translated t;
    // The order matters: both passes write the same two paths, so after the loop cat.po holds
    // msgcat's rewrite of the translated file, which is why the import below is compared with
    // t.expected.
    for (const ExchangeDocument& doc : {exportProject(t.scanned, {}), t.file}) {
        const fs::path po = dir.path() / "demo.po";
        ASSERT_TRUE(saveExchange(po, doc, ExchangeFormat::Po).has_value());
        auto [status, output] = run("msgfmt --check -o /dev/null " + quoted(po));
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("warning"), std::string::npos) << output;
        const fs::path cat = dir.path() / "cat.po";
        std::tie(status, output) = run("msgcat -o " + quoted(cat) + " " + quoted(po));
        EXPECT_EQ(status, 0) << output;
    }
    // What msgcat rewrote imports as the file itself.
    expectSameRows(imported(t.scanned, dir.path() / "cat.po"), t.expected);
}

// Edits a saved PO file with gettext's tools and checks how each edit maps to row statuses on
// import: the fuzzy flag becomes NeedsReview and its absence Translated.
TEST(ProjectExchangeTools, PoEditedByMsgattribAndMsgmergeImportsBack) {
    if (!onPath("msgattrib") || !onPath("msgmerge")) GTEST_SKIP() << "gettext is not installed";
    const test::TempDir dir;
    const Translated t;
    const fs::path po = dir.path() / "demo.po";
    ASSERT_TRUE(saveExchange(po, t.file, ExchangeFormat::Po).has_value());

    // Every entry marked fuzzy: every translated row comes back for review.
    const fs::path fuzzy = dir.path() / "fuzzy.po";
    auto [status, output] = run("msgattrib --set-fuzzy -o " + quoted(fuzzy) + " " + quoted(po));
    ASSERT_EQ(status, 0) << output;
    expectSameRows(imported(t.scanned, fuzzy),
                   withStatus(t.expected, RowStatus::Translated, RowStatus::NeedsReview));

    // Fuzzy cleared: reviewed, every row translated.
    const fs::path clear = dir.path() / "clear.po";
    std::tie(status, output) =
        run("msgattrib --clear-fuzzy -o " + quoted(clear) + " " + quoted(fuzzy));
    ASSERT_EQ(status, 0) << output;
    // NeedsReview is mapped to Translated over the whole expectation, so rows that were drafts in
    // the original file also count as translated once the flag is cleared.
    expectSameRows(imported(t.scanned, clear),
                   withStatus(t.expected, RowStatus::NeedsReview, RowStatus::Translated));

    // The translations merged into a fresh export of the untranslated project.
    const fs::path fresh = dir.path() / "fresh.pot";
    // The template is an untranslated export saved in PO form despite its .pot name; msgmerge
    // takes the translated file first and the template second.
    ASSERT_TRUE(saveExchange(fresh, exportProject(t.scanned, {}), ExchangeFormat::Po).has_value());
    const fs::path merged = dir.path() / "merged.po";
    // --no-fuzzy-matching keeps msgmerge from guessing translations for near matches, so only
    // exact msgid matches carry over and the result must import exactly like the translated file.
    std::tie(status, output) = run("msgmerge --no-fuzzy-matching -q -o " + quoted(merged) + " " +
                                   quoted(po) + " " + quoted(fresh));
    ASSERT_EQ(status, 0) << output;
    expectSameRows(imported(t.scanned, merged), t.expected);
}

// Validates the XLIFF writer against the strict 1.2 schema, then checks that the translate
// toolkit's xliff2po reads every translation from it.
TEST(ProjectExchangeTools, XliffIsValidAndXliff2poReadsIt) {
    if (!onPath("xmllint") || !onPath("xliff2po")) GTEST_SKIP() << "xmllint or xliff2po missing";
    const test::TempDir dir;
    const Translated t;
    const fs::path xlf = dir.path() / "demo.xlf";
    ASSERT_TRUE(saveExchange(xlf, t.file, ExchangeFormat::Xliff12).has_value());
    const fs::path schema =
        fs::path(VARNELLE_TEST_DATA_DIR) / "xliff-1.2" / "xliff-core-1.2-strict.xsd";
    // --nonet stops xmllint from fetching anything over the network, so the schema must come
    // entirely from the test data folder.
    auto [status, output] =
        run("xmllint --noout --nonet --schema " + quoted(schema) + " " + quoted(xlf));
    EXPECT_EQ(status, 0) << output;

    const fs::path po = dir.path() / "converted.po";
    std::tie(status, output) = run("xliff2po -i " + quoted(xlf) + " -o " + quoted(po));
    ASSERT_EQ(status, 0) << output;
    const auto converted = loadExchange(po);
    ASSERT_TRUE(converted.has_value()) << converted.error().describe();
    // The converter keys entries by source text; every translation is there, drafts fuzzy.
    std::multimap<std::string, ExchangeUnit> bySource;
    for (const ExchangeUnit& unit : converted->units) bySource.emplace(unit.source, unit);
    std::size_t checked = 0;
    for (const ExchangeUnit& unit : t.file.units) {
        if (unit.target.empty()) continue;
        const auto [first, last] = bySource.equal_range(unit.source);
        bool found = false;
        for (auto it = first; it != last; ++it) {
            // A match needs the same target and agreement only on whether the unit is NeedsReview;
            // other states are not told apart on the PO side.
            found |= it->second.target == unit.target &&
                     (it->second.state == ExchangeUnit::State::NeedsReview) ==
                         (unit.state == ExchangeUnit::State::NeedsReview);
        }
        EXPECT_TRUE(found) << unit.id;
        ++checked;
    }
    // Keeps the loop from passing vacuously when no unit had a target.
    EXPECT_GT(checked, 0u);
}

TEST(ProjectExchangeTools, FileWrittenByPo2xliffImports) {
    if (!onPath("po2xliff")) GTEST_SKIP() << "po2xliff is not installed";
    const test::TempDir dir;
    const Translated t;
    const fs::path po = dir.path() / "demo.po";
    ASSERT_TRUE(saveExchange(po, t.file, ExchangeFormat::Po).has_value());
    const fs::path xlf = dir.path() / "converted.xlf";
    const auto [status, output] = run("po2xliff -i " + quoted(po) + " -o " + quoted(xlf));
    ASSERT_EQ(status, 0) << output;
    // The converter numbers the units anew: the ids travel in the notes.
    expectSameRows(imported(t.scanned, xlf), t.expected);
}

TEST(ProjectExchangeTools, TranslateToolkitReadsTheMemoryAndItsMemoryFillsRows) {
    const fs::path python = "/usr/bin/python3";
    if (!fs::exists(python) ||
        run(quoted(python) + " -c 'import translate.storage.tmx'").first != 0)
        GTEST_SKIP() << "the translate toolkit's Python library is not installed";
    const test::TempDir dir;
    const Translated t;
    const ExchangeDocument memory = memoryOf(t.expected);
    ASSERT_FALSE(memory.units.empty());
    const fs::path tmx = dir.path() / "memory.tmx";
    ASSERT_TRUE(saveExchange(tmx, memory, ExchangeFormat::Tmx).has_value());
    // The script prints source and target joined by the ASCII unit separator and closes each unit
    // with the record separator, so text holding newlines cannot blur the fields. The doubled
    // backslash leaves \x1f for Python to decode, while the C++ side below uses the real bytes.
    const std::string script =
        "import sys\n"
        "from translate.storage import tmx\n"
        "for u in tmx.tmxfile.parsefile(sys.argv[1]).units:\n"
        "    sys.stdout.write(u.source + '\\x1f' + u.target + '\\x1e')\n";
    const fs::path reader = dir.path() / "read_tmx.py";
    test::writeFile(reader, script);
    const auto [status, output] = run(quoted(python) + " " + quoted(reader) + " " + quoted(tmx));
    ASSERT_EQ(status, 0) << output;
    // Built in memory.units order, so the check also requires the toolkit to read the units in the
    // order they were written, with identical text.
    std::string expected;
    for (const ExchangeUnit& unit : memory.units)
        expected += unit.source + "\x1f" + unit.target + "\x1e";
    EXPECT_EQ(output, expected);

    // A memory the toolkit wrote from our PO file fills the rows a fresh project has.
    if (!onPath("po2tmx")) GTEST_SKIP() << "po2tmx is not installed";
    const fs::path po = dir.path() / "demo.po";
    ASSERT_TRUE(saveExchange(po, t.file, ExchangeFormat::Po).has_value());
    const fs::path theirs = dir.path() / "theirs.tmx";
    const auto [converted, log] = run("po2tmx -l zh-CN -i " + quoted(po) + " -o " + quoted(theirs));
    ASSERT_EQ(converted, 0) << log;
    const auto loaded = loadExchange(theirs);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().describe();
    ProjectTables filled = t.scanned;
    const MemoryFillReport report = fillFromMemory(filled, *loaded);
    EXPECT_GT(report.asciiFilled, 0u);
    for (std::size_t i = 0; i < filled.ascii.count(); ++i) {
        const AsciiEntry& row = filled.ascii.at(i);
        if (row.status != RowStatus::FromMemory) continue;
        // Every filled row holds a translation the file gave some row with its original.
        bool given = false;
        // Memory matches by text, not by row, so a filled row passes when any expected row with
        // the same original carries that translation.
        for (const AsciiEntry& done : t.expected.ascii.rows())
            given |= done.original == row.original && done.translation == row.translation;
        EXPECT_TRUE(given) << row.offset;
    }
}

}  // namespace
}  // namespace varnelle::interchange
