/*
 * Tests the translation memory: the similarity score and text differences it rests on, the bounded
 * edit distance checked against a plain full-table distance, the indexed fuzzy lookup checked
 * against a scan of every unit, and the store itself. Each store test opens a database in a fresh
 * temporary folder through openOrFail and fills it with units built by unit. It then checks exact,
 * fuzzy and concordance lookups, two memories sharing one file, read-only access, refusal of files
 * that are no memory, and a TMX round trip. Random inputs come from fixed seeds, so every run sees
 * the same cases.
 */
#include "memory/translation_memory.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/temp_dir.hpp"
#include "memory/memory_tmx.hpp"
#include "memory/similarity.hpp"

namespace varnelle::memory {
namespace {

namespace fs = std::filesystem;

// Program and context are fixed, so a test varies only source, target, language and change time.
MemoryUnit unit(std::string source, std::string target, std::string language = "zh-CN",
                std::int64_t changed = 1'700'000'000) {
    MemoryUnit u;
    u.source = std::move(source);
    u.target = std::move(target);
    u.language = std::move(language);
    u.program = "App.exe";
    u.context = "frmMain/cmdOK/Caption";
    u.changed = changed;
    return u;
}

// A failed open records a non-fatal failure carrying the error's description before the value is
// taken.
TranslationMemory openOrFail(const fs::path& file) {
    auto tm = TranslationMemory::open(file);
    EXPECT_TRUE(tm.has_value()) << tm.error().describe();
    return std::move(tm.value());
}

// Scores are whole percentages. Each pair is checked in both orders, so the score must not depend
// on which text is the query. Case, access keys, ellipses, colons and outer spaces cost one point,
// not an edit. The edit rows fit a score rounded down: 1 edit in 14 gives 92.9, listed as 92, and
// 2 edits in 15 gives 86.7, listed as 86.
TEST(MemorySimilarity, TableOfPairs) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"Open", "Open", 100},
        {"", "", 100},
        {"Open", "open", 99},            // case
        {"&Open", "Open", 99},           // access key
        {"&Open", "O&pen", 99},          // another access key
        {"Save &As...", "Save As", 98},  // access key and ellipsis
        {"Save As…", "Save As...", 99},  // one ellipsis for another
        {"Name:", "Name：", 99},         // half- and full-width colon
        {"Name :", "Name:", 99},         // space before the mark: not identical, no point lost
        {"  OK ", "OK", 99},             // surrounding white space
        {"&CANCEL...", "Cancel", 97},    // case, key and mark
        {"&&Tom", "&Tom", 74},           // "&&" is a literal "&": one edit in 4, and a key
        {"File not found", "File not fund", 92},  // 1 edit in 14 code points
        {"File not found.", "Files not found", 86},
        {"打开文件", "打开文档", 75},  // code points, not bytes
        {"abc", "xyz", 0},
        {"Open", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(similarity(c.a, c.b), c.expected) << '"' << c.a << "\" / \"" << c.b << '"';
        EXPECT_EQ(similarity(c.b, c.a), c.expected) << "symmetric: " << c.a;
    }
}

// Spans are offset and length into each text. Replacing "the" with "a" marks a span in both texts.
TEST(MemorySimilarity, DifferencesMarkWhatAnEditChanges) {
    const auto d = textDifferences("Open the file", "Open a file");
    ASSERT_EQ(d.inCurrent.size(), 1u);
    EXPECT_EQ(std::string("Open the file").substr(d.inCurrent[0].begin, d.inCurrent[0].length),
              "the");
    ASSERT_EQ(d.inOther.size(), 1u);
    EXPECT_EQ(std::string("Open a file").substr(d.inOther[0].begin, d.inOther[0].length), "a");
    // Byte offsets of UTF-8 text; an insertion marks only the other text.
    const std::string other = "打开新文件";
    // Inserting one CJK character leaves nothing to mark in the current text. Its span in the
    // other text covers that character's UTF-8 bytes.
    const auto cjk = textDifferences("打开文件", other);
    EXPECT_TRUE(cjk.inCurrent.empty());
    ASSERT_EQ(cjk.inOther.size(), 1u);
    EXPECT_EQ(other.substr(cjk.inOther[0].begin, cjk.inOther[0].length), "新");
    EXPECT_TRUE(textDifferences("Same", "Same").inOther.empty());
}

// The banded and the bit-parallel distance give what the full table gives, up to the limit.
TEST(MemorySimilarity, EditDistanceAgreesWithTheFullTable) {
    // Reference distance: the full Levenshtein table kept as one row, with no limit.
    const auto full = [](std::u32string_view a, std::u32string_view b) {
        std::vector<std::size_t> row(b.size() + 1);
        for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            // diagonal holds the previous row's value at j-1, which row[j-1] has already
            // overwritten.
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const std::size_t above = row[j];
                row[j] = std::min(
                    {above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                // The old row[j] is the diagonal for the next column.
                diagonal = above;
            }
        }
        return row[b.size()];
    };
    std::mt19937 random(32);
    // Few letters make long common runs; many (CJK) make few; lengths cross one and two
    // 64-code-point blocks.
    for (const char32_t letters : {3u, 40u, 3000u}) {
        for (int round = 0; round < 120; ++round) {
            const auto text = [&](std::size_t n) {
                std::u32string t;
                for (std::size_t i = 0; i < n; ++i) t.push_back(0x4E00 + random() % letters);
                return t;
            };
            // Lengths run from 0 to 199 code points.
            const std::u32string a = text(random() % 200);
            std::u32string b = a;
            // Up to 39 random deletions, substitutions or insertions keep b close to a.
            const std::size_t edits = random() % 40;
            for (std::size_t e = 0; e < edits; ++e) {
                const std::size_t at = b.empty() ? 0 : random() % b.size();
                if (random() % 3 == 0 && !b.empty())
                    b.erase(at, 1);
                else if (random() % 2 && !b.empty())
                    b[at] = 0x4E00 + random() % letters;
                else
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at),
                             0x4E00 + random() % letters);
            }
            // Every fifth round replaces b with an unrelated text, so distances near the full
            // length occur too.
            if (round % 5 == 0) b = text(random() % 200);  // unrelated texts
            const std::size_t d = full(a, b);
            // When the true distance exceeds the limit, editDistance reports limit + 1. A distance
            // of 12 with limit 5 must give 6, and limit 0 only tells equal from unequal.
            for (const std::size_t limit : {std::size_t{0}, std::size_t{5}, std::size_t{31},
                                            std::size_t{100}, std::size_t{400}}) {
                ASSERT_EQ(editDistance(a, b, limit), std::min(d, limit + 1))
                    << "lengths " << a.size() << "/" << b.size() << ", limit " << limit;
            }
        }
    }
}

// A long text is compared in time that grows with its length, not its square: a query of
// 100,000 characters finds its near copy, with the score the whole comparison gives.
TEST(MemorySimilarity, LongTextsKeepTheirScore) {
    std::mt19937 random(16);
    std::string stored;
    // 100,000 random lowercase letters.
    for (int i = 0; i < 100'000; ++i) stored += static_cast<char>('a' + random() % 26);
    std::string query = stored;
    // At most 50 positions become '#' (positions may repeat), and 30 letters are deleted. That is
    // about 80 edits in 100,000, or 99.9%, which rounds down to 99.
    for (int i = 0; i < 50; ++i) query[random() % query.size()] = '#';
    query.erase(5000, 30);
    EXPECT_EQ(similarity(query, stored, 70), 99);
    std::string unrelated;
    for (int i = 0; i < 100'000; ++i) unrelated += static_cast<char>('a' + random() % 26);
    // Two independent random texts of this length score below the minimum of 70.
    EXPECT_LT(similarity(unrelated, stored, 70), 70);

    test::TempDir dir;
    auto tm = openOrFail(dir.path() / "memory.db");
    ASSERT_TRUE(tm.add(std::vector{unit(stored, "长文"), unit(unrelated, "别的")}).has_value());
    // The last argument caps the number of matches, and the unrelated unit falls under the
    // minimum.
    const auto found = tm.fuzzy(query, "zh-CN", 70, 5);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().unit.target, "长文");
    EXPECT_EQ(found->front().similarity, 99);
}

// The trigram index finds exactly what comparing the source with every unit finds.
TEST(TranslationMemoryTest, IndexFindsWhatAScanFinds) {
    test::TempDir dir;
    auto tm = openOrFail(dir.path() / "memory.db");
    std::mt19937 random(25);
    // A small alphabet with case, space, access key and marks makes normalisation matter and gives
    // sources many shared pieces.
    const std::string letters = "abcdeAB &.:";
    // Each word has a random length from 0 to most.
    const auto word = [&](std::size_t most) {
        std::string w;
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, most)(random);
        for (std::size_t i = 0; i < n; ++i)
            w += letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
        return w;
    };
    // Sources that resemble each other: variations of a few stems, of every length.
    std::vector<std::string> stems;
    for (int i = 0; i < 12; ++i) stems.push_back(word(14));
    // Two beyond 64 code points, where the distance takes its slower road.
    for (int i = 0; i < 2; ++i) stems.push_back(word(14) + std::string(60, 'e') + word(14));
    std::vector<MemoryUnit> units;
    // Up to four edits, each replacing one character or inserting a piece of up to two characters.
    // The piece may be empty, and the position may be the end.
    const auto variation = [&] {
        std::string s =
            stems[std::uniform_int_distribution<std::size_t>(0, stems.size() - 1)(random)];
        const int edits = std::uniform_int_distribution<int>(0, 4)(random);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at =
                s.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, s.size())(random);
            const std::string piece = word(2);
            if (random() % 2 && at < s.size())
                s.replace(at, 1, piece);
            else
                s.insert(at, piece);
        }
        return s;
    };
    // 600 units: every fifth one in "ja", the rest in "zh-CN". Targets are all distinct and change
    // times rise.
    for (int i = 0; i < 600; ++i) {
        units.push_back(
            unit(variation(), "译" + std::to_string(i), i % 5 ? "zh-CN" : "ja", 1000 + i));
    }
    ASSERT_TRUE(tm.add(units).has_value());
    // The reference scan reads the stored units, after the memory has merged any duplicates.
    const auto stored = tm.all().value();
    for (int q = 0; q < 150; ++q) {
        // Two queries in three resemble stored sources. The rest are short random words of up to 6
        // characters.
        const std::string query = q % 3 ? variation() : word(6);
        const int min = std::vector<int>{30, 50, 70, 90, 100}[q % 5];
        // An empty language accepts units of every language, and the scan filters the same way.
        const std::string language = q % 4 ? "zh-CN" : "";
        // Sets compare the matches regardless of order. The descending order by similarity is
        // checked separately.
        std::set<std::tuple<std::string, std::string, int>> scanned;
        for (const auto& u : stored) {
            if (!language.empty() && u.language != language) continue;
            const int s = similarity(query, u.source);
            if (s >= min) scanned.emplace(u.source, u.target, s);
        }
        // The cap of 100000 is high enough that no match is cut off.
        const auto found = tm.fuzzy(query, language, min, 100000);
        ASSERT_TRUE(found.has_value());
        std::set<std::tuple<std::string, std::string, int>> indexed;
        for (const auto& m : *found) indexed.emplace(m.unit.source, m.unit.target, m.similarity);
        ASSERT_EQ(indexed, scanned) << "query \"" << query << "\" at " << min << "%";
        EXPECT_TRUE(std::is_sorted(found->begin(), found->end(), [](const auto& a, const auto& b) {
            return a.similarity > b.similarity;
        }));
    }
}

TEST(TranslationMemoryTest, KeepsOneUnitPerTranslationAndSharesTheFile) {
    test::TempDir dir;
    // The "user" folder does not exist yet.
    const fs::path file = dir.path() / "user" / "memory.db";  // the folder is made
    auto tm = openOrFail(file);
    MemoryUnit older = unit("&Open...", "打开(&O)...", "zh-CN", 100);
    // The report's added count is read straight from the result.
    ASSERT_EQ(tm.add(std::vector{older, unit("Close", "关闭", "zh-CN", 100)})->added, 2u);
    // The same translation again: its time and place renewed, not a second unit.
    MemoryUnit again = older;
    again.changed = 200;
    again.context = "frmEdit/mnuOpen/Caption";
    // "again" renews the stored unit. A unit with an empty target and one whose target equals its
    // source add nothing, as the counts show.
    const auto report = tm.add(std::vector{again, unit("Skip", ""), unit("Same", "Same")});
    EXPECT_EQ(report->added, 0u);
    EXPECT_EQ(report->updated, 1u);
    EXPECT_EQ(tm.size().value(), 2u);
    // The most recent translation of a source is its exact match.
    ASSERT_TRUE(tm.add(std::vector{unit("&Open...", "开启(&O)...", "zh-CN", 150)}).has_value());
    EXPECT_EQ(tm.exact("&Open...", "zh-CN").value()->target, "打开(&O)...");
    EXPECT_EQ(tm.exact("&Open...", "zh-CN").value()->context, "frmEdit/mnuOpen/Caption");
    // Exact lookup needs the same language and the very same source; "Open" does not match
    // "&Open...".
    EXPECT_FALSE(tm.exact("&Open...", "ja").value().has_value());
    EXPECT_FALSE(tm.exact("Open", "zh-CN").value().has_value());

    // Another process's memory sees the units, and this one sees what that one adds.
    auto other = openOrFail(file);
    // An empty language lets exact match a unit of any language.
    EXPECT_EQ(other.exact("Close", "").value()->target, "关闭");
    ASSERT_TRUE(other.add(std::vector{unit("Open File", "打开文件")}).has_value());
    // The first memory sees the unit added through the second. The texts differ only in case, so
    // the score is 99.
    const auto matches = tm.fuzzy("Open file", "zh-CN", 70, 5).value();
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches.front().unit.target, "打开文件");
    EXPECT_EQ(matches.front().similarity, 99);

    // Concordance: in sources and targets, letter case ignored, most recent first.
    const auto found = tm.concordance("OPEN").value();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.front().source, "Open File");
    EXPECT_EQ(tm.concordance("关闭").value().size(), 1u);
    // The "%" is searched as itself, and no stored text contains it.
    EXPECT_TRUE(tm.concordance("%").value().empty());  // no wildcards
}

// Recording never builds the lookup index; the first lookup does, with every unit.
TEST(TranslationMemoryTest, BuildsTheLookupIndexAtTheFirstLookup) {
    test::TempDir dir;
    const fs::path file = dir.path() / "memory.db";
    {
        auto tm = openOrFail(file);
        ASSERT_TRUE(tm.add(std::vector{unit("Open", "打开"), unit("Close", "关闭")}).has_value());
        // Adding units leaves the index empty.
        EXPECT_EQ(tm.indexedUnits(), 0u);
    }
    auto tm = openOrFail(file);
    // Reopening the file does not build it either.
    EXPECT_EQ(tm.indexedUnits(), 0u);
    ASSERT_TRUE(tm.add(std::vector{unit("Save", "保存")}).has_value());
    EXPECT_EQ(tm.exact("Save", "zh-CN").value()->target, "保存");
    // Exact lookups do not need the index.
    EXPECT_EQ(tm.indexedUnits(), 0u);
    EXPECT_EQ(tm.fuzzy("open", "zh-CN").value().front().unit.target, "打开");
    // The first fuzzy lookup indexes every unit, including the two added in the earlier session.
    EXPECT_EQ(tm.indexedUnits(), 3u);
    ASSERT_TRUE(tm.add(std::vector{unit("Save As", "另存为")}).has_value());
    EXPECT_EQ(tm.fuzzy("Save As.", "zh-CN").value().front().unit.target, "另存为");
    // Once the index exists, newly added units join it.
    EXPECT_EQ(tm.indexedUnits(), 4u);
}

// A memory opened for lookups serves them and writes nothing: no unit, and for a memory that
// is not there, no file at all.
TEST(TranslationMemoryTest, ReadOnlyAccessLooksUpAndWritesNothing) {
    test::TempDir dir;
    const fs::path file = dir.path() / "memory.db";
    {
        auto tm = openOrFail(file);
        ASSERT_TRUE(tm.add(std::vector{unit("Open File", "打开文件")}).has_value());
    }
    // A byte snapshot shows later that read-only access left the file exactly as it was.
    const std::string bytes = test::readFile(file);
    {
        auto tm = TranslationMemory::open(file, MemoryAccess::ReadOnly);
        ASSERT_TRUE(tm.has_value()) << tm.error().describe();
        EXPECT_EQ(tm->fuzzy("Open file", "zh-CN").value().front().unit.target, "打开文件");
        EXPECT_EQ(tm->concordance("file").value().size(), 1u);
        EXPECT_EQ(tm->exact("Open File", "zh-CN").value()->target, "打开文件");
        const auto added = tm->add(std::vector{unit("Close", "关闭")});
        ASSERT_FALSE(added.has_value());
        // The error text must carry the memory's message for read-only access.
        EXPECT_NE(added.error().describe().find("只为查找而打开"), std::string::npos);
    }
    EXPECT_EQ(test::readFile(file), bytes);
    {
        // Where the system allows writing, this access writes.
        auto tm = TranslationMemory::open(file, MemoryAccess::WriteWhereAllowed);
        ASSERT_TRUE(tm.has_value()) << tm.error().describe();
        EXPECT_TRUE(tm->add(std::vector{unit("Close", "关闭")}).has_value());
        EXPECT_EQ(tm->size().value(), 2u);
    }

    test::TempDir other;
    // Neither the "none" folder nor the file exists.
    const fs::path missing = other.path() / "none" / "memory.db";
    auto empty = TranslationMemory::open(missing, MemoryAccess::ReadOnly);
    ASSERT_TRUE(empty.has_value()) << empty.error().describe();
    EXPECT_TRUE(empty->fuzzy("Open", "").value().empty());
    EXPECT_EQ(empty->size().value(), 0u);
    // Read-only access serves an empty memory and creates no folder.
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

// Three refusals: bytes that are no SQLite database, a SQLite database with an unrelated table,
// and a folder. Each error names the path.
TEST(TranslationMemoryTest, RefusesFilesThatAreNoMemory) {
    test::TempDir dir;
    const fs::path garbage = dir.path() / "garbage.db";
    test::writeFile(garbage, std::string(4096, 'x'));
    const fs::path foreign = dir.path() / "foreign.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    for (const fs::path& file : {garbage, foreign, dir.path()}) {
        const auto tm = TranslationMemory::open(file);
        ASSERT_FALSE(tm.has_value()) << file;
        EXPECT_NE(tm.error().describe().find(file.string()), std::string::npos);
    }
    EXPECT_EQ(test::readFile(garbage), std::string(4096, 'x'));  // left as it was
}

TEST(TranslationMemoryTest, TmxRoundTripKeepsUnitsTimesAndPlaces) {
    test::TempDir dir;
    auto tm = openOrFail(dir.path() / "a.db");
    std::vector<MemoryUnit> units = {
        unit("&Open...", "打开(&O)...", "zh-CN", 1'765'000'000),
        unit("Line one\r\nLine <two> & \"three\"", "第一行\r\n第二行", "zh-CN", 1'765'000'001),
        unit("&Open...", "開く(&O)...", "ja", 1'765'000'002)};
    // Empty program and context must survive the round trip as well.
    units[2].program = "";
    units[2].context = "";
    ASSERT_TRUE(tm.add(units).has_value());
    const fs::path tmx = dir.path() / "memory.tmx";
    EXPECT_EQ(exportMemoryTmx(tm, tmx).value(), 3u);
    auto copy = openOrFail(dir.path() / "b.db");
    EXPECT_EQ(importMemoryTmx(copy, tmx)->added, 3u);
    // Units compare equal with their change times and places.
    EXPECT_EQ(copy.all().value(), tm.all().value());

    // Another tool's file: TMX 1.1 "lang", a source in the header's other spelling, a unit
    // with two targets.
    const std::string theirs = R"(<?xml version="1.0"?>
<tmx version="1.1"><header srclang="EN-US" creationdate="20200101T000000Z"/><body>
<tu creationdate="20200102T030405Z"><tuv lang="en-US"><seg>Print</seg></tuv>
<tuv lang="zh-CN"><seg>打印</seg></tuv><tuv lang="de"><seg>Drucken</seg></tuv></tu>
</body></tmx>)";
    // A unit with two targets yields one unit per target language. The source matches the header's
    // "EN-US" despite the different letter case.
    const auto read = readMemoryTmx(theirs);
    ASSERT_TRUE(read.has_value()) << read.error().describe();
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[1].source, "Print");
    EXPECT_EQ((*read)[1].target, "Drucken");
    EXPECT_EQ((*read)[1].language, "de");
    // The change time comes from the unit's creationdate, not the header's, read as UTC seconds.
    EXPECT_EQ((*read)[0].changed, 1'577'934'245);
    // A file whose only unit has no variant in the header's source language "en" is rejected.
    EXPECT_FALSE(readMemoryTmx("<tmx><header srclang=\"en\"/><body><tu><tuv xml:lang=\"de\">"
                               "<seg>x</seg></tuv></tu></body></tmx>")
                     .has_value());
}

}  // namespace
}  // namespace varnelle::memory
