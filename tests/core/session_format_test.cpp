/*
 * Checks the project file format against SQLite files written directly with SQL. A first-format
 * project must load into the expected SessionState, and a fresh save of that state must match it
 * table by table and value by value. Format steps supplied through a FormatHistory must each run
 * once, in order, and must leave the file untouched when one fails or is absent. runSql, query and
 * storedValues go through the SQLite C API, so they see what is stored rather than what the store
 * reads back.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "session/session_store.hpp"
#include "temp_dir.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;

// Its text() form is written into meta as the target record, and the same value is expected back
// as SessionState::target.
const FileDigest kBuild{1000, 1, 2};

// Runs SQL on a project file from outside the store, as an earlier build wrote it.
void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    const std::u8string name = file.u8string();
    // sqlite3_open creates the file when it is missing, which is how the first-format project
    // comes to exist. A failed ASSERT returns from runSql only, not from the calling test.
    ASSERT_EQ(sqlite3_open(reinterpret_cast<const char*>(name.c_str()), &db), SQLITE_OK);
    char* message = nullptr;
    // sqlite3_exec runs each statement of the string in turn, so a whole script goes in one call.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// What a query answers, one line per row, its values as text ("NULL" for none).
std::string query(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    const std::u8string name = file.u8string();
    // Opening read-write without SQLITE_OPEN_CREATE makes a missing file give "cannot open"
    // instead of a new empty database.
    if (sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open";
    }
    std::string out;
    sqlite3_stmt* s = nullptr;
    // A statement that does not prepare, such as one naming a missing table, yields "cannot run:"
    // with SQLite's message instead of failing the test.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        out = std::string("cannot run: ") + sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto* text = sqlite3_column_text(s, c);
                // Each value ends in '|' and each row in a newline, so user_version 1 reads
                // "1|\n"; sqlite3_column_text gives a null pointer for NULL.
                out += text ? reinterpret_cast<const char*>(text) : "NULL";
                out += '|';
            }
            out += '\n';
        }
    }
    // s is still null when prepare failed, and finalize and close both accept null.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

std::string userVersion(const fs::path& file) {
    return query(file, "PRAGMA user_version");
}

// The first format exactly as the first builds created it, with one row of every kind.
std::string firstFormatProject() {
    // The values here must stay in step with firstFormatState. Flag '+3' reads as
    // LengthFlag::grow(3) and '-3' as giveUp(3), and fill 32 reads as FillCode::Space. A NULL
    // style or prefix length reads as no value, and removed kinds 0 and 1 read as Ascii and
    // Unicode.
    return R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ascii(
  offset INTEGER PRIMARY KEY, original BLOB NOT NULL, translation BLOB NOT NULL,
  control BLOB NOT NULL, block INTEGER NOT NULL, original_length INTEGER NOT NULL,
  current_length INTEGER NOT NULL, fill INTEGER NOT NULL, flag TEXT NOT NULL,
  status INTEGER NOT NULL, form BLOB NOT NULL, property BLOB NOT NULL, note TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS unicode(
  offset INTEGER PRIMARY KEY, original BLOB NOT NULL, translation BLOB NOT NULL,
  fill INTEGER NOT NULL, prefix_length INTEGER, status INTEGER NOT NULL,
  usage TEXT NOT NULL, note TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS font(
  offset INTEGER PRIMARY KEY, original_style INTEGER, original_size INTEGER NOT NULL,
  new_style INTEGER, new_size INTEGER NOT NULL, new_raw_size INTEGER,
  change_style INTEGER NOT NULL, change_size INTEGER NOT NULL, raw_size INTEGER,
  form BLOB NOT NULL, control BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS removed(
  kind INTEGER NOT NULL, offset INTEGER NOT NULL, original BLOB NOT NULL,
  form BLOB NOT NULL, control BLOB NOT NULL, property BLOB NOT NULL,
  PRIMARY KEY(kind, offset));
PRAGMA user_version=1;
PRAGMA journal_mode=WAL;
INSERT INTO meta VALUES('target', ')sql" +
           kBuild.text() + R"sql('), ('deep', '1'), ('changes', '1');
INSERT INTO settings VALUES('charset', '134');
INSERT INTO ascii VALUES(100, X'264F70656E', X'B4F2BFAA28264F29', X'636D644F70656E', 2, 5, 8,
  32, '+3', 1, X'66726D4D61696E', X'43617074696F6E', 'menu and button');
INSERT INTO ascii VALUES(120, X'436C6F7365', X'B9D8', X'', 1, 5, 2, 0, '-3', 3, X'', X'', '');
INSERT INTO unicode VALUES(400, X'46696C65', X'CEC4BCFE', 32, NULL, 4, 'compared in code', '');
INSERT INTO unicode VALUES(420, X'4B6579', X'4B6579', 0, 6, 2, '', 'left alone');
INSERT INTO font VALUES(600, NULL, 9, 2, 10, 105000, 1, 0, 95000, X'66726D4D61696E',
  X'636D644F70656E');
INSERT INTO removed VALUES(1, 440, X'476F6E65', X'', X'', X'');
INSERT INTO removed VALUES(0, 140, X'48656C70', X'66726D41626F7574', X'6C626C48656C70',
  X'43617074696F6E');
)sql";
}

// The rows of firstFormatProject() as they are read.
SessionState firstFormatState() {
    // The Close row leaves block and fill unset, so AsciiEntry's defaults have to equal what the
    // reader makes of the stored block 1 and fill 0 for the comparison to hold.
    SessionState s;
    s.target = kBuild;
    s.deep = true;
    s.changes = 1;
    s.settings = {{"charset", "134"}};
    AsciiEntry open;
    open.offset = 100;
    open.original = "&Open";
    open.translation = "\xB4\xF2\xBF\xAA(&O)";
    open.controlName = "cmdOpen";
    open.block = 2;
    open.originalLength = 5;
    open.currentLength = 8;
    open.fill = FillCode::Space;
    open.flag = LengthFlag::grow(3);
    open.status = RowStatus::Translated;
    open.form = "frmMain";
    open.property = "Caption";
    open.note = "menu and button";
    AsciiEntry close;
    close.offset = 120;
    close.original = "Close";
    close.translation = "\xB9\xD8";
    close.originalLength = 5;
    close.currentLength = 2;
    close.flag = LengthFlag::giveUp(3);
    close.status = RowStatus::FromDictionary;
    s.tables.ascii.append(open);
    s.tables.ascii.append(close);
    UnicodeEntry file;
    file.offset = 400;
    file.original = "File";
    file.translation = "\xCE\xC4\xBC\xFE";
    file.fill = FillCode::Space;
    file.prefixLength = std::nullopt;
    file.status = RowStatus::NeedsReview;
    file.usage = "compared in code";
    UnicodeEntry key;
    key.offset = 420;
    key.original = key.translation = "Key";
    key.prefixLength = 6;
    key.status = RowStatus::DoNotTranslate;
    key.note = "left alone";
    s.tables.unicode.append(file);
    s.tables.unicode.append(key);
    FontEntry font;
    font.offset = 600;
    font.originalStyle = std::nullopt;
    font.originalSize = 9;
    font.newStyle = 2;
    font.newSize = 10;
    font.newRawSize = 105000;
    font.changeStyle = true;
    font.changeSize = false;
    font.rawSize = 95000;
    font.form = "frmMain";
    font.control = "cmdOpen";
    s.tables.font.append(font);
    s.removed = {RemovedRow{TableKind::Ascii, 140, "Help", "frmAbout", "lblHelp", "Caption"},
                 RemovedRow{TableKind::Unicode, 440, "Gone", {}, {}, {}}};
    return s;
}

template <typename Row>
std::vector<Row> rowsOf(const EntryTable<Row>& table) {
    // Copies the rows into a vector so that EXPECT_EQ compares and prints them element by element.
    return {table.rows().begin(), table.rows().end()};
}

// Every stored value of a table with its type (blob, text, integer or NULL), row by row.
std::string storedValues(const fs::path& file, const std::string& table) {
    const std::string names =
        query(file, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
    std::string columns;
    for (std::string_view rest = names; !rest.empty();) {
        const auto end = rest.find("|\n");
        columns +=
            (columns.empty() ? "quote(" : ", quote(") + std::string(rest.substr(0, end)) + ")";
        rest.remove_prefix(end + 2);
    }
    // ORDER BY 1, 2 sorts on the first two columns, such as removed's kind and offset, so the
    // order of insertion does not matter. A table that does not exist gives an empty column list
    // and the "cannot run:" text.
    return query(file, "SELECT " + columns + " FROM " + table + " ORDER BY 1, 2");
}

// A project written by an earlier build reads back field for field; the same state saved by
// this build gives the same tables, columns and stored values, so that earlier builds read it.
TEST(SessionFormat, AFirstFormatProjectReadsAndIsWrittenBackInTheSameTables) {
    test::TempDir dir;
    const fs::path earlier = dir.path() / "earlier.vnproj";
    runSql(earlier, firstFormatProject());

    auto store = SessionStore::open(earlier);
    ASSERT_TRUE(store) << store.error().describe();
    auto loaded = store->load();
    // load() yields an optional inside the expected, and an empty optional means the file holds no
    // saved session, reported as "nothing saved".
    ASSERT_TRUE(loaded && *loaded) << (loaded ? "nothing saved" : loaded.error().describe());
    const SessionState& got = **loaded;
    const SessionState want = firstFormatState();
    EXPECT_EQ(got.target, want.target);
    EXPECT_EQ(got.deep, want.deep);
    EXPECT_EQ(got.changes, want.changes);
    EXPECT_EQ(got.settings, want.settings);
    EXPECT_EQ(rowsOf(got.tables.ascii), rowsOf(want.tables.ascii));
    EXPECT_EQ(rowsOf(got.tables.unicode), rowsOf(want.tables.unicode));
    EXPECT_EQ(rowsOf(got.tables.font), rowsOf(want.tables.font));
    EXPECT_EQ(got.removed, want.removed);

    const fs::path ours = dir.path() / "ours.vnproj";
    {
        // The store closes at the end of this block, before ours is read through separate
        // connections.
        auto made = SessionStore::open(ours);
        ASSERT_TRUE(made) << made.error().describe();
        ASSERT_TRUE(made->save(want));
    }
    // Both files must also carry the same format number.
    EXPECT_EQ(userVersion(ours), userVersion(earlier));
    // controls is compared as well, although the first-format SQL never creates it.
    for (const std::string_view name :
         {"meta", "settings", "ascii", "unicode", "font", "removed", "controls"}) {
        SCOPED_TRACE(name);
        const std::string table(name);
        // Compares each column's name, declared type, NOT NULL flag, primary key position and
        // default, in column order.
        const std::string columns =
            "SELECT name, type, \"notnull\", pk, dflt_value FROM "
            "pragma_table_info('" +
            table + "') ORDER BY cid";
        EXPECT_EQ(query(ours, columns), query(earlier, columns));
        EXPECT_EQ(storedValues(ours, table), storedValues(earlier, table));
    }
}

// The history of a format that grew twice after this build's: the table made by the first
// of the two steps is changed by the second, so the steps only work in their order. They are
// listed out of order on purpose, after this build's own steps.
constexpr int kOwn = SessionStore::kFormatVersion;
// A step's number is the format it starts from. Step kOwn makes table added holding 1, and step
// kOwn+1 raises it to 2, so a project at kOwn is brought to kOwn+2. Run in the other order, the
// UPDATE would find no table.
std::vector<SessionStore::FormatStep> laterFormatSteps() {
    std::vector<SessionStore::FormatStep> steps{
        SessionStore::FormatStep{kOwn + 1, "UPDATE added SET step = step + 1"},
        SessionStore::FormatStep{kOwn,
                                 "CREATE TABLE added(step INTEGER); INSERT INTO added VALUES(1)"},
    };
    const auto own = SessionStore::formatSteps();
    // This build's own steps bring a first-format file up to kOwn before the two later steps
    // apply.
    steps.insert(steps.end(), own.begin(), own.end());
    return steps;
}

// A project as the first format's builds saved it.
void saveFirstFormat(const fs::path& file) {
    runSql(file, firstFormatProject());
}

TEST(SessionFormat, AnOlderProjectIsBroughtUpStepByStepOnceWhenOpened) {
    test::TempDir dir;
    const fs::path file = dir.path() / "Demo.exe.vnproj";
    saveFirstFormat(file);

    const auto steps = laterFormatSteps();
    // A history whose target lies two formats past this build's.
    const SessionStore::FormatHistory later{kOwn + 2, steps};
    // The second open must find the file already at kOwn+2 and run nothing, which the unchanged
    // step value of 2 shows.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        auto store = SessionStore::open(file, later);
        ASSERT_TRUE(store) << store.error().describe();
        EXPECT_EQ(userVersion(file), std::to_string(kOwn + 2) + "|\n");
        EXPECT_EQ(query(file, "SELECT step FROM added"), "2|\n");  // each step ran once
        auto loaded = store->load();
        ASSERT_TRUE(loaded && *loaded);
        EXPECT_EQ(rowsOf((*loaded)->tables.ascii), rowsOf(firstFormatState().tables.ascii));
    }

    // This build's own format is older now: the project is refused, not read.
    auto older = SessionStore::open(file);
    // With this build's own history the file is now newer than kFormatVersion, and the error
    // carries the fragment checked for such a file.
    ASSERT_FALSE(older);
    EXPECT_NE(older.error().text.find("较新版本"), std::string::npos) << older.error().text;
}

TEST(SessionFormat, AStepThatFailsLeavesTheOlderProjectAsItWas) {
    // Step 1 runs, then step 2 fails on a missing table. In the other history step 2 is absent, so
    // no step leads from format 2 to 3 and the error names format 2.
    constexpr std::array kFailingStep = {
        SessionStore::FormatStep{1, "CREATE TABLE added(step INTEGER)"},
        SessionStore::FormatStep{2, "UPDATE missing SET step = 1"},
    };
    constexpr std::array kMissingStep = {
        SessionStore::FormatStep{1, "CREATE TABLE added(step INTEGER)"},
    };
    struct Case {
        const char* what;
        SessionStore::FormatHistory history;
        std::string says;
    };
    // says is a fragment the error must contain: SQLite's own message in the first case, the
    // format with no step in the second.
    const std::vector<Case> cases = {
        {"the second step fails", {3, kFailingStep}, "no such table: missing"},
        {"no step from the second format", {3, kMissingStep}, "格式 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir.path() / "Demo.exe.vnproj";
        saveFirstFormat(file);
        const std::string before = test::readFile(file);

        auto store = SessionStore::open(file, c.history);
        ASSERT_FALSE(store);
        EXPECT_NE(store.error().text.find(c.says), std::string::npos) << store.error().text;
        EXPECT_EQ(store.error().where, file.string());

        // The main file's bytes, user_version 1 and the absence of added together show that
        // nothing of step 1 survived the failure.
        EXPECT_EQ(test::readFile(file), before);
        EXPECT_EQ(userVersion(file), "1|\n");
        EXPECT_EQ(query(file, "SELECT count(*) FROM sqlite_master WHERE name='added'"), "0|\n");
        // The untouched file still opens with this build's own history and loads the first-format
        // rows.
        auto reopened = SessionStore::open(file);
        ASSERT_TRUE(reopened) << reopened.error().describe();
        auto loaded = reopened->load();
        ASSERT_TRUE(loaded && *loaded);
        EXPECT_EQ(rowsOf((*loaded)->tables.ascii), rowsOf(firstFormatState().tables.ascii));
    }
}

}  // namespace
}  // namespace varnelle
