#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "session/project_session.hpp"
#include "session/session_merge.hpp"
#include "session/session_store.hpp"
#include "temp_dir.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;

AsciiEntry asciiRow(std::uint64_t offset, std::string original, std::string form = {},
                    std::string control = "Command1", std::string property = {}) {
    AsciiEntry r;
    r.offset = offset;
    r.translation = original;
    r.original = std::move(original);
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
    r.prefixLength = static_cast<std::uint32_t>(r.original.size() * 2);
    return r;
}

FontEntry fontRow(std::uint64_t offset, std::string form = {}, std::string control = {}) {
    FontEntry r;
    r.offset = offset;
    r.originalStyle = 0;
    r.newStyle = 0;
    r.form = std::move(form);
    r.control = std::move(control);
    return r;
}

// A deep project after a day's work: every kind of change a translator makes.
ProjectTables workedTables() {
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
    t.ascii.at(2).status = RowStatus::NeedsReview;
    auto& missing = t.unicode.at(0);
    missing.translation = "\xD5\xD2\xB2\xBB\xB5\xBD";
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

const FileDigest kBuild1{1000, 1, 2};
const FileDigest kBuild2{1004, 3, 4};

TEST(Session, EveryKindOfChangeSurvivesClosingAndReopening) {
    test::TempDir dir;
    const ProjectPaths paths(dir.path() / "Demo.exe");
    fs::create_directories(paths.projectFolder());
    ProjectTables worked = workedTables();
    const RemovedRow removed = removedRowOf(worked.ascii.at(3));
    {
        ProjectTables fresh = freshOf(worked);
        auto session = ProjectSession::open(paths, kBuild1, true, fresh);
        ASSERT_TRUE(session) << session.error().describe();
        EXPECT_FALSE(session->restored());
        ASSERT_TRUE(session->markRemoved(std::span(&removed, 1)));
        worked.ascii.removeRows(std::vector<std::size_t>{3});
        ASSERT_TRUE(session->setSettings({{"charset", "134"}, {"allowMove", "0"}}));
        ASSERT_TRUE(session->saveAll(worked));
        // A later edit of one row is saved alone.
        worked.ascii.at(2).translation = "\xB1\xA3\xB4\xE6";
        worked.ascii.at(2).currentLength = 4;
        ASSERT_TRUE(session->saveRows(std::span<const AsciiEntry>(&worked.ascii.at(2), 1)));
    }
    ProjectTables reopened = freshOf(workedTables());
    auto session = ProjectSession::open(paths, kBuild1, true, reopened);
    ASSERT_TRUE(session) << session.error().describe();
    EXPECT_TRUE(session->restored());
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

    const CarryReport report = carryOver(fresh, saved);
    EXPECT_EQ(report.carried, 4u);  // Open, Close, File not found, the font
    EXPECT_EQ(report.changed, 1u);  // the tooltip
    EXPECT_EQ(report.added, 2u);    // New, Ready
    EXPECT_EQ(report.gone, 1u);     // Software\Demo
    EXPECT_EQ(report.goneWithWork, 0u);  // it held no translation
    EXPECT_EQ(report.removed, 1u);  // Help stays removed
    ASSERT_EQ(fresh.ascii.count(), 4u);

    EXPECT_EQ(fresh.ascii.at(0).status, RowStatus::Untranslated);
    const AsciiEntry& open = fresh.ascii.at(1);
    EXPECT_EQ(open.offset, 104u);
    EXPECT_EQ(open.translation, worked.ascii.at(0).translation);
    EXPECT_EQ(open.flag, LengthFlag::grow(2));
    EXPECT_EQ(open.note, "menu and button share it");
    EXPECT_EQ(fresh.ascii.at(2).flag, LengthFlag::giveUp(2));
    const AsciiEntry& tip = fresh.ascii.at(3);
    EXPECT_EQ(tip.original, "Save");
    EXPECT_EQ(tip.status, RowStatus::NeedsReview);
    EXPECT_EQ(fresh.unicode.at(0).translation, worked.unicode.at(0).translation);
    EXPECT_EQ(fresh.unicode.at(0).offset, 404u);
    EXPECT_EQ(fresh.font.at(0).newRawSize, 105000u);
    ASSERT_EQ(saved.removed.size(), 1u);
    EXPECT_EQ(saved.removed[0].offset, 164u);
}

TEST(Session, PatternRowsAreFoundByControlAndTextAtTheNearestOffset) {
    // Two identical captions of one control: each takes the saved row nearest to it.
    ProjectTables worked;
    worked.ascii.append(asciiRow(100, "OK", {}, "Command1"));
    worked.ascii.append(asciiRow(900, "OK", {}, "Command1"));
    worked.ascii.at(0).translation = "A";
    worked.ascii.at(1).translation = "B";
    SessionState saved{kBuild1, false, worked, {}, {}};
    ProjectTables fresh;
    fresh.ascii.append(asciiRow(130, "OK", {}, "Command1"));
    fresh.ascii.append(asciiRow(950, "OK", {}, "Command1"));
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
    auto session = ProjectSession::open(paths, kBuild2, true, fresh);
    ASSERT_TRUE(session) << session.error().describe();
    ASSERT_TRUE(session->carried());
    ASSERT_TRUE(session->keptEarlierSession());
    EXPECT_TRUE(fs::is_regular_file(*session->keptEarlierSession()));
    EXPECT_NE(session->summary().find("沿用"), std::string::npos);
    EXPECT_EQ(fresh.ascii.at(0), worked.ascii.at(0));
    // Reopening the new build is now a plain restore.
    ProjectTables again = freshOf(worked);
    auto second = ProjectSession::open(paths, kBuild2, true, again);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->carried());
    EXPECT_EQ(again.ascii.at(0), worked.ascii.at(0));
}

TEST(Session, FilesItCannotReadAreRefusedWithAReason) {
    test::TempDir dir;
    const fs::path newer = dir.path() / "newer.vnproj";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(newer.string().c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    auto store = SessionStore::open(newer);
    ASSERT_FALSE(store);
    EXPECT_NE(store.error().text.find("较新版本"), std::string::npos) << store.error().text;

    const fs::path junk = dir.path() / "junk.vnproj";
    {
        std::FILE* f = std::fopen(junk.string().c_str(), "wb");
        std::fputs("this is not a database, but it is long enough to be looked at by SQLite.....",
                   f);
        std::fclose(f);
    }
    auto broken = SessionStore::open(junk);
    ASSERT_FALSE(broken);
    EXPECT_FALSE(broken.error().text.empty());

    fs::create_directory(dir.path() / "dir.vnproj");
    EXPECT_FALSE(SessionStore::open(dir.path() / "dir.vnproj"));
}

}  // namespace
}  // namespace varnelle
