/*
 * Tests ProjectSession and the functions around it on real project folders. It covers saving and
 * restoring every kind of change, carrying work onto a new build's scan with carryOver, and two
 * sessions writing one file. It also covers refusing damaged, foreign, newer, linked or
 * unreachable files with a cause and without touching them, an older file without faces, and the
 * project lock holding off renewWorkingCopy. The row builders take identity fields only.
 * workedTables applies a day's changes on top, and freshOf reduces tables back to what a scan
 * gives, which ProjectSession::open then fills from the saved session.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.hpp"
#include "program/program.hpp"
#include "project/project_lock.hpp"
#include "project/working_copy.hpp"
#include "session/project_session.hpp"
#include "session/session_merge.hpp"
#include "session/session_store.hpp"
#include "target_builder.hpp"
#include "temp_dir.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;

AsciiEntry asciiRow(std::uint64_t offset, std::string original, std::string form = {},
                    std::string control = "Command1", std::string property = {}) {
    AsciiEntry r;
    r.offset = offset;
    // translation is copied before original is moved from; swapping these two lines would copy a
    // moved-from string.
    r.translation = original;
    r.original = std::move(original);
    // Lengths count the bytes of original, so "Save the file" gets 13 for both.
    r.originalLength = static_cast<std::uint32_t>(r.original.size());
    r.currentLength = r.originalLength;
    r.controlName = std::move(control);
    r.form = std::move(form);
    r.property = std::move(property);
    return r;
}

UnicodeEntry unicodeRow(std::uint64_t offset, std::string original) {
    UnicodeEntry r;
    r.offset = offset;
    r.translation = original;
    r.original = std::move(original);
    // prefixLength is twice the character count, 28 for "File not found".
    r.prefixLength = static_cast<std::uint32_t>(r.original.size() * 2);
    return r;
}

FontEntry fontRow(std::uint64_t offset, std::string form = {}, std::string control = {}) {
    FontEntry r;
    r.offset = offset;
    // Both styles are set to 0 rather than left without a value; sizes and other fields stay at
    // their defaults.
    r.originalStyle = 0;
    r.newStyle = 0;
    r.form = std::move(form);
    r.control = std::move(control);
    return r;
}

// A deep project after a day's work: every kind of change a translator makes.
ProjectTables workedTables() {
    // ASCII rows 0 to 3 are Open, Close, the tooltip and Help. Tests below reach them by these
    // indexes, and Help at index 3 is the one they remove.
    ProjectTables t;
    t.ascii.append(asciiRow(100, "&Open", "frmMain", "cmdOpen", "Caption"));
    t.ascii.append(asciiRow(120, "Close", "frmMain", "cmdClose", "Caption"));
    t.ascii.append(asciiRow(140, "Save the file", "frmMain", "cmdSave", "ToolTipText"));
    t.ascii.append(asciiRow(160, "Help", "frmAbout", "lblHelp", "Caption"));
    t.unicode.append(unicodeRow(400, "File not found"));
    t.unicode.append(unicodeRow(420, "Software\\Demo"));
    t.font.append(fontRow(600, "frmMain", "cmdOpen"));

    auto& open = t.ascii.at(0);
    open.translation = "\xB4\xF2\xBF\xAA(&O)";  // 打开(&O): 2 bytes longer
    // currentLength 7 is the original 5 plus the 2 that grow(2) records.
    open.currentLength = 7;
    open.flag = LengthFlag::grow(2);
    open.status = RowStatus::Translated;
    open.note = "menu and button share it";
    auto& close = t.ascii.at(1);
    close.translation = "\xB9\xD8";  // 关: gives up 2
    close.currentLength = 2;
    close.flag = LengthFlag::giveUp(2);
    close.fill = FillCode::Space;
    close.status = RowStatus::FromDictionary;
    // Only the status changes, so this row's translation still equals its original.
    t.ascii.at(2).status = RowStatus::NeedsReview;
    auto& missing = t.unicode.at(0);
    missing.translation = "\xD5\xD2\xB2\xBB\xB5\xBD";
    // A prefix length without a value must come back from a save as no value, not as 0.
    missing.prefixLength = std::nullopt;
    missing.fill = FillCode::Space;
    missing.status = RowStatus::Translated;
    t.unicode.at(1).status = RowStatus::DoNotTranslate;
    t.unicode.at(1).usage = "registry key";
    auto& font = t.font.at(0);
    font.newStyle = 2;
    font.changeStyle = true;
    font.newSize = 10;
    font.newRawSize = 105000;
    return t;
}

// Rebuilds each row from its offset, original, form, control and property, as a new scan would
// find it. Translations, notes, flags, lengths and font choices are dropped. Unicode rows keep
// their usage and a DoNotTranslate status, so those come from the scanned side as well.
ProjectTables freshOf(const ProjectTables& worked) {
    ProjectTables fresh;
    for (AsciiEntry r : worked.ascii.rows()) {
        fresh.ascii.append(asciiRow(r.offset, r.original, r.form, r.controlName, r.property));
    }
    for (const UnicodeEntry& r : worked.unicode.rows()) {
        auto u = unicodeRow(r.offset, r.original);
        u.usage = r.usage;
        if (r.status == RowStatus::DoNotTranslate) u.status = r.status;
        fresh.unicode.append(u);
    }
    for (const FontEntry& r : worked.font.rows()) fresh.font.append(fontRow(r.offset, r.form, r.control));
    return fresh;
}

// Two different program digests: opening with the one a project was saved under restores it, and
// opening with the other carries the work over.
const FileDigest kBuild1{1000, 1, 2};
const FileDigest kBuild2{1004, 3, 4};

TEST(Session, EveryKindOfChangeSurvivesClosingAndReopening) {
    test::TempDir dir;
    const ProjectPaths paths(dir.path() / "Demo.exe");
    fs::create_directories(paths.projectFolder());
    ProjectTables worked = workedTables();
    // Built from row 3 before removeRows below shifts the indexes.
    const RemovedRow removed = removedRowOf(worked.ascii.at(3));
    {
        ProjectTables fresh = freshOf(worked);
        // open fills fresh from any saved session; with none saved, fresh stays as scanned and
        // restored() is false.
        auto session = ProjectSession::open(paths, kBuild1, true, fresh);
        ASSERT_TRUE(session) << session.error().describe();
        EXPECT_FALSE(session->restored());
        // The removal is recorded in the session before the row leaves the tables that saveAll
        // writes.
        ASSERT_TRUE(session->markRemoved(std::span(&removed, 1)));
        worked.ascii.removeRows(std::vector<std::size_t>{3});
        ASSERT_TRUE(session->setSettings({{"charset", "134"}, {"allowMove", "0"}}));
        ASSERT_TRUE(session->saveAll(worked));
        // A later edit of one row is saved alone.
        worked.ascii.at(2).translation = "\xB1\xA3\xB4\xE6";
        worked.ascii.at(2).currentLength = 4;
        // saveRows writes only the given row, and the reopen below shows that a single-row save
        // after saveAll is kept.
        ASSERT_TRUE(session->saveRows(std::span<const AsciiEntry>(&worked.ascii.at(2), 1)));
    }
    // The session above was destroyed at the end of its block, so reopening sees only what reached
    // the file, laid onto a freshly scanned copy.
    ProjectTables reopened = freshOf(workedTables());
    auto session = ProjectSession::open(paths, kBuild1, true, reopened);
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_TRUE(session->restored());
    // The digest is the one saved, so this is a restore and nothing is carried.
    EXPECT_FALSE(session->carried());
    ASSERT_EQ(reopened.ascii.count(), worked.ascii.count());
    for (std::size_t i = 0; i < worked.ascii.count(); ++i)
        EXPECT_EQ(reopened.ascii.at(i), worked.ascii.at(i)) << i;
    for (std::size_t i = 0; i < worked.unicode.count(); ++i)
        EXPECT_EQ(reopened.unicode.at(i), worked.unicode.at(i)) << i;
    EXPECT_EQ(reopened.font.at(0), worked.font.at(0));
    EXPECT_EQ(session->removed(), std::vector<RemovedRow>{removed});
    EXPECT_EQ(session->setting("charset"), "134");
    EXPECT_EQ(session->setting("allowMove"), "0");
}

TEST(Session, ANewBuildCarriesTheWorkOverByIdentity) {
    ProjectTables worked = workedTables();
    const RemovedRow help = removedRowOf(worked.ascii.at(3));
    worked.ascii.removeRows(std::vector<std::size_t>{3});
    SessionState saved{kBuild1, true, worked, {help}, {}};

    // Version 2: everything moved by 4 bytes and more; the tooltip's text changed; a new
    // button; the Unicode constant "Software\Demo" is gone, a new one came.
    ProjectTables fresh;
    fresh.ascii.append(asciiRow(300, "New", "frmMain", "cmdNew", "Caption"));
    fresh.ascii.append(asciiRow(104, "&Open", "frmMain", "cmdOpen", "Caption"));
    fresh.ascii.append(asciiRow(124, "Close", "frmMain", "cmdClose", "Caption"));
    fresh.ascii.append(asciiRow(144, "Save", "frmMain", "cmdSave", "ToolTipText"));
    fresh.ascii.append(asciiRow(164, "Help", "frmAbout", "lblHelp", "Caption"));
    fresh.unicode.append(unicodeRow(404, "File not found"));
    fresh.unicode.append(unicodeRow(440, "Ready"));
    fresh.font.append(fontRow(604, "frmMain", "cmdOpen"));

    // carryOver changes fresh in place and also updates saved, as the removed row's new offset
    // shows below.
    const CarryReport report = carryOver(fresh, saved);
    EXPECT_EQ(report.carried, 4u);  // Open, Close, File not found, the font
    EXPECT_EQ(report.changed, 1u);  // the tooltip
    EXPECT_EQ(report.added, 2u);    // New, Ready
    EXPECT_EQ(report.gone, 1u);     // Software\Demo
    EXPECT_EQ(report.goneWithWork, 0u);  // it held no translation
    EXPECT_EQ(report.removed, 1u);  // Help stays removed
    // Five rows were scanned, and Help is dropped because it stays removed, leaving four.
    ASSERT_EQ(fresh.ascii.count(), 4u);

    // New has no saved counterpart, so it comes in untranslated.
    EXPECT_EQ(fresh.ascii.at(0).status, RowStatus::Untranslated);
    const AsciiEntry& open = fresh.ascii.at(1);
    // Open is matched at 104 although it was saved at 100, and its translation, flag and note come
    // along.
    EXPECT_EQ(open.offset, 104u);
    EXPECT_EQ(open.translation, worked.ascii.at(0).translation);
    EXPECT_EQ(open.flag, LengthFlag::grow(2));
    EXPECT_EQ(open.note, "menu and button share it");
    EXPECT_EQ(fresh.ascii.at(2).flag, LengthFlag::giveUp(2));
    // The tooltip keeps its control and property but its text changed, so it takes the new
    // original and is counted as changed rather than carried.
    const AsciiEntry& tip = fresh.ascii.at(3);
    EXPECT_EQ(tip.original, "Save");
    EXPECT_EQ(tip.status, RowStatus::NeedsReview);
    EXPECT_EQ(fresh.unicode.at(0).translation, worked.unicode.at(0).translation);
    EXPECT_EQ(fresh.unicode.at(0).offset, 404u);
    EXPECT_EQ(fresh.font.at(0).newRawSize, 105000u);
    ASSERT_EQ(saved.removed.size(), 1u);
    // The removed record follows Help to its new offset.
    EXPECT_EQ(saved.removed[0].offset, 164u);
}

TEST(Session, AStandInTextOfAChangedOriginalIsNotCarriedForReview) {
    ProjectTables worked;
    worked.ascii.append(asciiRow(100, "Open", "frmMain", "cmdOpen", "Caption"));
    worked.ascii.at(0).translation = "[Open*]";
    worked.ascii.at(0).currentLength = 7;
    worked.ascii.at(0).flag = LengthFlag::grow(3);
    // A Pseudo translation whose original then changed is counted as changed, yet the scanned row
    // is left exactly as it was scanned.
    worked.ascii.at(0).status = RowStatus::Pseudo;
    SessionState saved{kBuild1, true, worked, {}, {}};
    ProjectTables fresh;
    fresh.ascii.append(asciiRow(100, "Open...", "frmMain", "cmdOpen", "Caption"));
    const ProjectTables scanned = fresh;
    EXPECT_EQ(carryOver(fresh, saved).changed, 1u);
    EXPECT_EQ(fresh.ascii.at(0), scanned.ascii.at(0));
}

TEST(Session, PatternRowsAreFoundByControlAndTextAtTheNearestOffset) {
    // Two identical captions of one control: each takes the saved row nearest to it.
    ProjectTables worked;
    worked.ascii.append(asciiRow(100, "OK", {}, "Command1"));
    worked.ascii.append(asciiRow(900, "OK", {}, "Command1"));
    worked.ascii.at(0).translation = "A";
    worked.ascii.at(1).translation = "B";
    // deep is false and the rows have no form or property, so they are matched by control name and
    // text. Fresh 130 is 30 from saved 100 and 770 from 900, so it takes A; fresh 950 is 50 from
    // 900 and takes B.
    SessionState saved{kBuild1, false, worked, {}, {}};
    ProjectTables fresh;
    fresh.ascii.append(asciiRow(130, "OK", {}, "Command1"));
    fresh.ascii.append(asciiRow(950, "OK", {}, "Command1"));
    // Command2 matches no saved row, so it counts as added and keeps its original as translation.
    fresh.ascii.append(asciiRow(960, "OK", {}, "Command2"));
    const auto report = carryOver(fresh, saved);
    EXPECT_EQ(fresh.ascii.at(0).translation, "A");
    EXPECT_EQ(fresh.ascii.at(1).translation, "B");
    EXPECT_EQ(fresh.ascii.at(2).translation, "OK");
    EXPECT_EQ(report.carried, 2u);
    EXPECT_EQ(report.added, 1u);
}

TEST(Session, OpeningANewBuildKeepsTheEarlierSessionAndSavesTheCarriedOne) {
    test::TempDir dir;
    const ProjectPaths paths(dir.path() / "Demo.exe");
    fs::create_directories(paths.projectFolder());
    ProjectTables worked = workedTables();
    {
        ProjectTables fresh = freshOf(worked);
        auto session = ProjectSession::open(paths, kBuild1, true, fresh);
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->saveAll(worked));
    }
    ProjectTables fresh = freshOf(worked);
    // The project was saved under kBuild1, so opening with kBuild2 carries the work over and keeps
    // the earlier session as a separate file.
    auto session = ProjectSession::open(paths, kBuild2, true, fresh);
    ASSERT_TRUE(session) << session.error().describe();
    ASSERT_TRUE(session->carried());
    ASSERT_TRUE(session->keptEarlierSession());
    EXPECT_TRUE(fs::is_regular_file(*session->keptEarlierSession()));
    // The summary must contain the text checked here for a carried session.
    EXPECT_NE(session->summary().find("沿用"), std::string::npos);
    EXPECT_EQ(fresh.ascii.at(0), worked.ascii.at(0));
    // Reopening the new build is now a plain restore.
    ProjectTables again = freshOf(worked);
    auto second = ProjectSession::open(paths, kBuild2, true, again);
    ASSERT_TRUE(second);
    // The carried state was saved under kBuild2, so opening with kBuild2 again is a plain restore.
    EXPECT_FALSE(second->carried());
    EXPECT_EQ(again.ascii.at(0), worked.ascii.at(0));
}

TEST(Session, FilesItCannotReadAreRefusedWithAReason) {
    test::TempDir dir;
    const fs::path newer = dir.path() / "newer.vnproj";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(newer.string().c_str(), &db), SQLITE_OK);
        // A user_version above any this build knows must be refused with the fragment checked for
        // a file that is too new.
        sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    auto store = SessionStore::open(newer);
    ASSERT_FALSE(store);
    EXPECT_NE(store.error().text.find("较新版本"), std::string::npos) << store.error().text;

    const fs::path junk = dir.path() / "junk.vnproj";
    {
        // Plain text in place of a database must fail with some message, whatever its wording.
        std::FILE* f = std::fopen(junk.string().c_str(), "wb");
        std::fputs("this is not a database, but it is long enough to be looked at by SQLite.....",
                   f);
        std::fclose(f);
    }
    auto broken = SessionStore::open(junk);
    ASSERT_FALSE(broken);
    EXPECT_FALSE(broken.error().text.empty());

    fs::create_directory(dir.path() / "dir.vnproj");
    // A folder under the project file's name must also fail to open.
    EXPECT_FALSE(SessionStore::open(dir.path() / "dir.vnproj"));
}

// Runs SQL on a project file the way another program (or a damaged disk) would.
void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    const std::u8string name = file.u8string();  // SQLite takes UTF-8 names everywhere
    ASSERT_EQ(sqlite3_open(reinterpret_cast<const char*>(name.c_str()), &db), SQLITE_OK);
    char* message = nullptr;
    // sqlite3_exec runs every statement of the script in one call, and a failure prints SQLite's
    // message.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A saved project of the worked tables, closed again.
void saveWorked(const ProjectPaths& paths) {
    fs::create_directories(paths.projectFolder());
    ProjectTables worked = workedTables();
    ProjectTables fresh = freshOf(worked);
    // The session closes when this helper returns, so callers find a saved, closed project. A
    // failed ASSERT leaves only this helper, not the calling test.
    auto session = ProjectSession::open(paths, kBuild1, true, fresh);
    ASSERT_TRUE(session) << session.error().describe();
    ASSERT_TRUE(session->saveAll(worked));
}

TEST(Session, ADamagedOrForeignFileIsRefusedNamingTheFaultAndLeftAsItIs) {
    struct Case {
        const char* what;
        std::string sql;  // run on a saved project, or on a new file when `foreign`
        bool foreign;
        std::string says;
    };
    // Each case either changes one stored value of a saved project or writes an unrelated database
    // where the project file goes. says holds a fragment the error must contain.
    const std::vector<Case> cases = {
        {"a flag that cannot be read", "UPDATE ascii SET flag='+x' WHERE offset=100", false,
         "ASCII 表偏移 100 的行长度标志“+x”"},
        {"an ASCII status out of range", "UPDATE ascii SET status=9 WHERE offset=120", false,
         "ASCII 表偏移 120 的行状态 9"},
        {"a Unicode status out of range", "UPDATE unicode SET status=-1 WHERE offset=400", false,
         "Unicode 表偏移 400 的行状态 -1"},
        {"a fill code out of range", "UPDATE ascii SET fill=7 WHERE offset=100", false,
         "填充码 7"},
        {"the target record missing", "DELETE FROM meta WHERE key='target'", false,
         "缺少程序记录"},
        {"a target record that cannot be read", "UPDATE meta SET value='junk' WHERE key='target'",
         false, "程序记录“junk”"},
        {"another program's database", "CREATE TABLE contacts(name TEXT); INSERT INTO contacts "
         "VALUES('Li')", true, "另一个程序的数据库"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const ProjectPaths paths(dir.path() / "Demo.exe");
        if (c.foreign) {
            fs::create_directories(paths.projectFolder());
        } else {
            saveWorked(paths);
        }
        // In the foreign case nothing was saved, so runSql creates the file with its unrelated
        // table.
        runSql(paths.sessionFile(), c.sql);
        // These bytes, taken after the damage, are what the failed open must leave in place.
        const std::string before = test::readFile(paths.sessionFile());

        ProjectTables fresh = freshOf(workedTables());
        auto session = ProjectSession::open(paths, kBuild1, true, fresh);
        ASSERT_FALSE(session);
        EXPECT_NE(session.error().text.find(c.says), std::string::npos) << session.error().text;
        // Every refusal carries this fixed text as well as the case's own fragment.
        EXPECT_NE(session.error().text.find("文件保持原样"), std::string::npos);
        EXPECT_EQ(test::readFile(paths.sessionFile()), before);
        EXPECT_EQ(fresh.ascii.at(0).translation, "&Open");  // nothing was put onto the tables
    }
}

TEST(Session, AnEmptyFileOrAProjectNeverSavedStartsANewProject) {
    // An empty file and a store opened but never saved both count as no saved session: open
    // succeeds and restored() is false.
    for (const bool madeButNotSaved : {false, true}) {
        SCOPED_TRACE(madeButNotSaved);
        test::TempDir dir;
        const ProjectPaths paths(dir.path() / "Demo.exe");
        fs::create_directories(paths.projectFolder());
        if (madeButNotSaved) {
            ASSERT_TRUE(SessionStore::open(paths.sessionFile()));  // killed before the first save
        } else {
            test::writeFile(paths.sessionFile(), "");
        }
        ProjectTables fresh = freshOf(workedTables());
        auto session = ProjectSession::open(paths, kBuild1, true, fresh);
        ASSERT_TRUE(session) << session.error().describe();
        EXPECT_FALSE(session->restored());
    }
}

TEST(Session, FailuresNameTheirRealCause) {
    test::TempDir dir;
    test::writeFile(dir.path() / "plain", "a file where a folder should be");
    struct Case {
        fs::path file;
        std::string says;
    };
#ifdef _WIN32
    // Windows says "path not found" for both: a missing folder and a file in a folder's place.
    const std::string missingFolder = platform::systemErrorText(3);  // ERROR_PATH_NOT_FOUND
    const std::string fileAsFolder = missingFolder;
#else
    const std::string missingFolder = "No such file";
    const std::string fileAsFolder = "Not a directory";
#endif
    // The error must carry the operating system's text for the cause, and not the wording the
    // store uses for a damaged file.
    for (const Case& c : {Case{dir.path() / "missing" / "Demo.exe.vnproj", missingFolder},
                          Case{dir.path() / "plain" / "Demo.exe.vnproj", fileAsFolder}}) {
        auto store = SessionStore::open(c.file);
        ASSERT_FALSE(store);
        EXPECT_NE(store.error().text.find(c.says), std::string::npos) << store.error().text;
        EXPECT_EQ(store.error().text.find("已损坏"), std::string::npos) << store.error().text;
    }

    // A save refused inside its transaction says why, not what the rollback said.
    const ProjectPaths paths(dir.path() / "Demo.exe");
    saveWorked(paths);
    // The trigger aborts every insert into ascii, so a save that writes ASCII rows fails inside
    // its transaction, and the error must carry the trigger's own message.
    runSql(paths.sessionFile(),
           "CREATE TRIGGER refuse BEFORE INSERT ON ascii BEGIN SELECT RAISE(ABORT, 'refused by "
           "the disk'); END");
    ProjectTables tables = freshOf(workedTables());
    auto session = ProjectSession::open(paths, kBuild1, true, tables);
    // The open succeeds, so the trigger first fires at the save.
    ASSERT_TRUE(session) << session.error().describe();
    tables.ascii.at(1).note = "changed";
    const auto saved = session->saveAll(tables);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().text.find("refused by the disk"), std::string::npos)
        << saved.error().text;
}

TEST(Session, ASavedProjectThatIsASymbolicLinkIsRefusedAndALinkedFolderIsFollowed) {
    test::TempDir dir;
    const fs::path real = dir.path() / "real";
    const ProjectPaths realPaths(real / "Demo.exe");
    saveWorked(realPaths);
    // makeSymlink returns an error code, and where links cannot be made the test is skipped.
    if (const auto ec = test::makeSymlink(real, dir.path() / "link", true))
        GTEST_SKIP() << test::kNoSymlinks << ec.message();

    // The folder reached through a link: the same project.
    const ProjectPaths linked(resolvedTargetPath(dir.path() / "link" / "Demo.exe"));
    // resolvedTargetPath resolves the link, so both paths name the same project file and the saved
    // work is restored.
    EXPECT_EQ(linked.sessionFile(), realPaths.sessionFile());
    ProjectTables fresh = freshOf(workedTables());
    auto session = ProjectSession::open(linked, kBuild1, true, fresh);
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_TRUE(session->restored());

    // The saved project itself a link: refused, before anything is written.
    const ProjectPaths other(dir.path() / "other" / "Demo.exe");
    fs::create_directories(other.projectFolder());
    // A false error code means the link was made, so the project file under other now links to the
    // real one.
    ASSERT_FALSE(test::makeSymlink(realPaths.sessionFile(), other.sessionFile(), false));
    const std::string before = test::readFile(realPaths.sessionFile());
    auto refused = SessionStore::open(other.sessionFile());
    ASSERT_FALSE(refused);
    // The store and checkProjectFiles both refuse with kSessionFileIsLink, and the real file's
    // bytes stay as they were.
    EXPECT_EQ(refused.error().text, kSessionFileIsLink);
    const auto files = checkProjectFiles(other);
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error().text, kSessionFileIsLink);
    EXPECT_EQ(test::readFile(realPaths.sessionFile()), before);
}

// Two sessions on one file stand for two processes: the workbench and a command, or two
// workbenches. Each saves what it changed; neither loses what the other saved.
TEST(Session, TwoWritersOfOneProjectKeepEachOthersChanges) {
    // All saves the whole tables through saveAll, and Rows passes only the changed rows to
    // saveRows; both must end the same way.
    enum class How { All, Rows };
    for (const How how : {How::All, How::Rows}) {
        SCOPED_TRACE(how == How::All ? "whole state" : "rows");
        test::TempDir dir;
        const ProjectPaths paths(dir.path() / "Demo.exe");
        saveWorked(paths);
        const ProjectTables worked = workedTables();
        ProjectTables a = freshOf(worked);
        ProjectTables b = freshOf(worked);
        // Both sessions read the saved project before either of them writes.
        auto first = ProjectSession::open(paths, kBuild1, true, a);
        auto second = ProjectSession::open(paths, kBuild1, true, b);
        ASSERT_TRUE(first && second);

        // The first writer translates one row, changes one both touch, removes a row and
        // sets an option.
        a.ascii.at(2).translation = "A";
        a.ascii.at(1).note = "first";
        a.unicode.at(1).note = "kept by the first";
        const RemovedRow help = removedRowOf(a.ascii.at(3));
        a.ascii.removeRows(std::vector<std::size_t>{3});
        ASSERT_TRUE(first->saveAll(a));
        ASSERT_TRUE(first->setSettings({{"charset", "136"}}));
        // A session's own saves and settings do not count as external changes.
        ASSERT_FALSE(first->hasExternalChanges());

        // The second, which read the project before, saves its own rows afterwards.
        b.ascii.at(1).note = "second";
        b.font.at(0).newSize = 8;
        if (how == How::All) {
            ASSERT_TRUE(second->saveAll(b));
        } else {
            ASSERT_TRUE(second->saveRows(std::span<const AsciiEntry>(&b.ascii.at(1), 1)));
            ASSERT_TRUE(second->saveRows(std::span<const FontEntry>(&b.font.at(0), 1)));
        }
        // It takes over what the first saved: the translation, the note, the removal.
        ASSERT_TRUE(second->hasExternalChanges());
        // Three changes are taken: row 2's translation, the Unicode row's note and Help's removal.
        // The ASCII note both changed stays with the second's value, and the charset is read
        // through setting().
        EXPECT_EQ(second->takeExternalChanges(b), 3u);
        EXPECT_EQ(b.ascii.count(), 3u);
        EXPECT_EQ(b.ascii.at(2).translation, "A");
        EXPECT_EQ(b.ascii.at(1).note, "second");  // the later writer's
        EXPECT_EQ(b.unicode.at(1).note, "kept by the first");
        EXPECT_EQ(second->setting("charset"), "136");
        // Saving again writes nothing of the first's back over it.
        ASSERT_TRUE(second->saveAll(b));

        // A third session on a fresh scan must see the merged result of both writers.
        ProjectTables reopened = freshOf(worked);
        auto third = ProjectSession::open(paths, kBuild1, true, reopened);
        ASSERT_TRUE(third);
        ASSERT_EQ(reopened.ascii.count(), 3u);
        EXPECT_EQ(reopened.ascii.at(2).translation, "A");
        EXPECT_EQ(reopened.ascii.at(1).note, "second");
        EXPECT_EQ(reopened.unicode.at(1).note, "kept by the first");
        EXPECT_EQ(reopened.font.at(0).newSize, 8);
        EXPECT_EQ(third->removed(), std::vector<RemovedRow>{help});
        EXPECT_EQ(third->setting("charset"), "136");

        // And the first, saving once more, takes over the second's rows in turn.
        a.unicode.at(0).note = "later";
        ASSERT_TRUE(first->saveAll(a));
        // Two changes are taken, in both modes: the second's note on ASCII row 1 and its font
        // size.
        EXPECT_EQ(first->takeExternalChanges(a), 2u);
        EXPECT_EQ(a.ascii.at(1).note, "second");
        EXPECT_EQ(a.font.at(0).newSize, 8);
    }
}

// A project saved before faces were kept (format 2, no face column): it opens with the
// scanned faces and the translator's font choices, and keeps the faces from then on.
TEST(Session, AProjectWithoutFacesTakesThemFromTheScanAndKeepsThem) {
    test::TempDir dir;
    const ProjectPaths paths(dir.path() / "Demo.exe");
    saveWorked(paths);
    // Drops font.face and a controls column and sets user_version 2, so the saved project looks
    // like a format-2 file.
    runSql(paths.sessionFile(),
           "ALTER TABLE font DROP COLUMN face; ALTER TABLE controls DROP COLUMN standIn; "
           "PRAGMA user_version=2;");
    const ProjectTables worked = workedTables();
    // Each call gives a fresh scan whose font row carries a face, the one value a format-2 file
    // cannot supply.
    const auto scanned = [&] {
        ProjectTables t = freshOf(worked);
        t.font.at(0).face = "\xCB\xCE\xCC\xE5";  // 宋体
        return t;
    };

    ProjectTables reopened = scanned();
    {
        // The font choices come from the project and the face from the scan.
        auto session = ProjectSession::open(paths, kBuild1, true, reopened);
        ASSERT_TRUE(session) << session.error().describe();
        EXPECT_TRUE(session->restored());
    }
    FontEntry want = worked.font.at(0);
    want.face = "\xCB\xCE\xCC\xE5";
    EXPECT_EQ(reopened.font.at(0), want);

    // Stored as soon as it was opened, and saved again with the row's next change.
    const auto storedFont = [&] {
        // Reads the font row straight from the store, without a session. It uses EXPECT rather
        // than ASSERT because ASSERT cannot be used in a lambda that returns a value.
        auto store = SessionStore::open(paths.sessionFile());
        EXPECT_TRUE(store) << store.error().describe();
        auto loaded = store->load();
        EXPECT_TRUE(loaded && *loaded);
        return (*loaded)->tables.font.at(0);
    };
    // Already equal right after open, so the face was written when the project was opened, before
    // any save.
    EXPECT_EQ(storedFont(), want);
    {
        ProjectTables again = scanned();
        auto session = ProjectSession::open(paths, kBuild1, true, again);
        ASSERT_TRUE(session) << session.error().describe();
        again.font.at(0).newSize = 8;
        ASSERT_TRUE(session->saveAll(again));
    }
    // A later save of another field keeps the face.
    want.newSize = 8;
    EXPECT_EQ(storedFont(), want);
}

TEST(Session, RenewingTheWorkingCopyWaitsForTheProjectLock) {
    test::TempDir dir;
    const fs::path target = dir.path() / "Demo.exe";
    test::writeBytes(target, fixture::buildSampleProgram());
    const ProjectPaths paths(target);
    fs::create_directories(paths.projectFolder());
    test::writeFile(paths.workingCopy(), "earlier build");
    auto program = readProgram(target);
    ASSERT_TRUE(program) << program.error().describe();
    // Atomic because the holder thread sets it while this thread polls it.
    std::atomic<bool> taken = false;
    std::thread holder([&] {
        auto lock = ProjectLock::acquire(paths);
        EXPECT_TRUE(lock);
        taken = true;
        // renewWorkingCopy must come back with kProjectBusy while this hold lasts, so any wait it
        // makes for the lock has to end sooner than 3.5 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    });
    while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // This only starts once the lock is held, so the renewal meets a taken lock.
    auto renewed = renewWorkingCopy(paths, *program);
    holder.join();
    ASSERT_FALSE(renewed);
    EXPECT_EQ(renewed.error().text, kProjectBusy);
    // The working copy still holds its earlier bytes, so nothing was renewed.
    EXPECT_EQ(test::readFile(paths.workingCopy()), "earlier build");
}

}  // namespace
}  // namespace varnelle
