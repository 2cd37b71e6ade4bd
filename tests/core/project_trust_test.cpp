// A run must never make the target, a good backup or a good patched program worse than it
// was, and must never report success for damage. Each case here once went wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "io/staged_file.hpp"
#include "patch/add_char_pass.hpp"
#include "patch/patch_messages.hpp"
#include "patch/patch_run.hpp"
#include "patch/restore.hpp"
#include "patch/working_copy_check.hpp"
#include "platform/platform.hpp"
#include "project/backup_file.hpp"
#include "project/project_lock.hpp"
#include "project/working_copy.hpp"
#include "scan/font_scan.hpp"
#include "scan/form_strings_scan.hpp"
#include "scan/unicode_strings_scan.hpp"
#include "target_builder.hpp"
#include "temp_dir.hpp"
#include "text/code_page.hpp"

using namespace varnelle;
namespace fs = std::filesystem;

namespace {

// Encodes a UTF-8 literal with the default code page into the bytes rows hold. The result is
// unwrapped directly, so only texts that page can encode belong here.
std::string gbk(std::string_view utf8) {
    return CodePage::defaultOne().fromUtf8(utf8).value();
}

// Copies bytes into a std::string so program images compare directly with what test::readFile
// returns.
std::string asString(std::span<const std::uint8_t> b) {
    return {b.begin(), b.end()};
}

// A target opened the way both front ends open one: read, project prepared, scanned.
struct Opened {
    fs::path path;
    // Project file locations derived from the target; every restore and run below goes through
    // them.
    ProjectPaths paths;
    Program program;
    // The rows handed to each run; tests edit them in place between runs.
    PatchSnapshot rows;

    // Members are initialised in declaration order, so paths and program exist before the project
    // is prepared.
    explicit Opened(fs::path target)
        : path(target), paths(target), program(readProgram(target).value()) {
        // A failed preparation becomes a runtime_error. The long-name test relies on this: it
        // catches the error and tries a shorter name.
        auto opened = prepareWorkingCopy(paths, program);
        if (!opened) throw std::runtime_error(opened.error().describe());
        // All three scans read the target's own bytes, not the working copy, so row offsets and
        // originals describe the unpatched program.
        rows.ascii = scanFormStrings(program.bytes());
        rows.unicode = scanUnicodeStrings(program.bytes());
        rows.font = scanFonts(program.bytes());
    }

    // Returns a reference to the first row with this original, so edits land in the snapshot a run
    // uses. An unknown text throws instead of silently editing nothing.
    AsciiEntry& ascii(std::string_view original) {
        for (auto& r : rows.ascii) {
            if (r.original == original) return r;
        }
        throw std::logic_error("no row " + std::string(original));
    }

    struct Outcome {
        bool done = false;
        std::vector<PatchEvent> events;
        // Gives the text of the first Failed event, or an empty string when the run reported none.
        [[nodiscard]] std::string failure() const {
            for (const auto& e : events) {
                if (e.kind == PatchEvent::Kind::Failed) return e.text;
            }
            return {};
        }
    };
    // `during` sees every event as the run emits it.
    Outcome patch(PatchOptions options = {},
                  const std::function<void(const PatchEvent&)>& during = {}) {
        // Each call is a new run over whatever the project files hold at that moment. Events are
        // recorded before the hook sees them.
        Outcome out;
        out.done = runPatch(program, paths, rows, options, [&](const PatchEvent& e) {
            out.events.push_back(e);
            if (during) during(e);
        });
        return out;
    }
    // The byte ranges restore may find changed, built from all three row lists of the snapshot.
    [[nodiscard]] std::vector<ByteRange> writable() const {
        return writableRanges(rows.ascii, rows.unicode, rows.font, program);
    }
};

void translate(AsciiEntry& row, std::string text) {
    row.translation = std::move(text);
    // The length is the byte size of the encoded text. For example, gbk("确定") is 4 bytes against
    // the 2 of "OK".
    row.currentLength = static_cast<std::uint32_t>(row.translation.size());
    row.status = RowStatus::Translated;
}

// The sample with OK -> 确定 (+2) paid for by Cancel -> 取消 (-2).
void growAndGiveUp(Opened& o) {
    translate(o.ascii("OK"), gbk("确定"));
    o.ascii("OK").flag = LengthFlag::grow(2);
    translate(o.ascii("Cancel"), gbk("取消"));
    o.ascii("Cancel").flag = LengthFlag::giveUp(2);
}

void writeTarget(const fs::path& p, std::vector<std::uint8_t> bytes) {
    test::writeBytes(p, bytes);
}

// A second, different image holding a single control with the text Apply. It is used wherever a
// file must not belong to the sample target.
std::vector<std::uint8_t> otherProgram() {
    fixture::TargetBuilder b;
    b.vbHeader();
    b.quiet(32);
    b.controlRecord({.name = "Command1", .text = "Apply"});
    b.quiet(32);
    return b.take();
}

}  // namespace

TEST(ProjectTrust, EachProgramOfAFolderKeepsItsOwnBackup) {
    test::TempDir dir;
    writeTarget(dir.path() / "A.exe", fixture::buildSampleProgram());
    writeTarget(dir.path() / "B.exe", otherProgram());
    Opened a(dir.path() / "A.exe");
    Opened b(dir.path() / "B.exe");
    // Taken right after preparation, before any run, as the state a restore of A's run must bring
    // back.
    const std::string aBefore = test::readFile(a.paths.workingCopy());

    growAndGiveUp(a);
    ASSERT_TRUE(a.patch().done);
    // Translating Apply to itself still makes B run fully and write its own backup into the shared
    // folder.
    translate(b.ascii("Apply"), "Apply");
    ASSERT_TRUE(b.patch().done);
    const std::string aPatched = test::readFile(a.paths.workingCopy());

    // Undoing A's run must use A's backup even though B's run came later.
    auto restored = restoreWorkingCopy(a.paths, a.program, a.writable());
    ASSERT_TRUE(restored) << restored.error().describe();
    EXPECT_TRUE(restored->restored);
    EXPECT_NE(restored->message.find("那次替换之前的状态"), std::string::npos) << restored->message;
    EXPECT_EQ(test::readFile(a.paths.workingCopy()), aBefore);

    // A backup that belongs to another program is refused, and nothing is written.
    // (written out rather than with fs::copy_file, whose overwrite fails in MinGW's library)
    test::writeFile(a.paths.backupCopy(), test::readFile(b.paths.backupCopy()));
    // Putting the patched copy back lets the refusal be seen to leave it untouched.
    test::writeFile(a.paths.workingCopy(), aPatched);
    auto refused = restoreWorkingCopy(a.paths, a.program, a.writable());
    ASSERT_FALSE(refused);
    EXPECT_EQ(test::readFile(a.paths.workingCopy()), aPatched);
}

TEST(ProjectTrust, ABackupOfAnOlderVersionIsUsedOnlyWhenItBelongsToTheTarget) {
    struct Case {
        const char* what;
        bool fromThisTarget;
        bool restored;
    };
    for (const Case c : {Case{"the target plus in-place edits", true, true},
                         Case{"another program", false, false}}) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        writeTarget(dir.path() / "A.exe", fixture::buildSampleProgram());
        Opened a(dir.path() / "A.exe");
        // Starts from the target's exact bytes; only the byte set below differs.
        std::string legacy = asString(a.program.bytes());
        legacy[a.ascii("OK").offset + 2] = 'Q';  // an earlier in-place edit of a listed text
        if (!c.fromThisTarget) legacy = asString(otherProgram());
        test::writeFile(a.paths.legacyBackupCopy(), legacy);
        // Unrelated content, so it is visible whether restore wrote anything.
        test::writeFile(a.paths.workingCopy(), "something else");
        // The backup is accepted when it matches the target apart from a listed text. For the
        // other program it is refused and the working copy stays as it was.
        const auto r = restoreWorkingCopy(a.paths, a.program, a.writable());
        EXPECT_EQ(r.has_value(), c.restored);
        EXPECT_EQ(test::readFile(a.paths.workingCopy()), c.restored ? legacy : "something else");
    }
}

TEST(ProjectTrust, AWorkingCopyOfAnotherBuildIsNeverPatched) {
    struct Case {
        const char* what;
        bool keepRecord;  // the record still names the earlier build
        const char* says;
    };
    for (const Case c : {Case{"the record names another build", true, "另一个版本"},
                         Case{"no record (an older project), same size", false, "偏移量"}}) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path target = dir.path() / "A.exe";
        auto v1 = fixture::buildSampleProgram();
        // The first Opened records the working copy for this build and is destroyed at once.
        writeTarget(target, v1);
        { Opened first(target); }
        // Version 2: the same size, a byte changed outside every listed text.
        v1[0x30] ^= 0x5A;
        writeTarget(target, v1);
        // Without the record, the run must notice the foreign build from the bytes alone. Its
        // failure text then contains the other expected fragment.
        if (!c.keepRecord) fs::remove(ProjectPaths(target).workingCopyRecord());
        Opened second(target);
        growAndGiveUp(second);
        const std::string working = test::readFile(second.paths.workingCopy());
        const auto run = second.patch();
        // The refusal comes before anything is written: the working copy is unchanged and neither
        // a patched copy nor a backup exists.
        EXPECT_FALSE(run.done);
        EXPECT_NE(run.failure().find(c.says), std::string::npos) << run.failure();
        EXPECT_EQ(test::readFile(second.paths.workingCopy()), working);
        EXPECT_FALSE(fs::exists(second.paths.patchedCopy()));
        EXPECT_FALSE(fs::exists(second.paths.backupCopy()));
    }
}

TEST(ProjectTrust, ARowRemovedFromTheTableAfterARunDoesNotMakeTheWorkingCopyForeign) {
    test::TempDir dir;
    writeTarget(dir.path() / "A.exe", fixture::buildSampleProgram());
    Opened a(dir.path() / "A.exe");
    // "Shut!" is 5 bytes, like "Close", so no length flag is needed.
    translate(a.ascii("Close"), "Shut!");
    ASSERT_TRUE(a.patch().done);
    // The translator deletes the row from the table; its translation stays in the working copy.
    std::erase_if(a.rows.ascii, [](const AsciiEntry& r) { return r.original == "Close"; });
    // The working copy now differs from the target where no row points. The check must still
    // accept this because the text lies where a scan finds one.
    const auto again = a.patch();
    EXPECT_TRUE(again.done) << again.failure();
}

// The check works from the rows and forms it is given and scans the target only for a
// difference they do not account for; its verdict is the one the scans' rows give.
TEST(ProjectTrust, TheWorkingCopyCheckScansOnlyForPlacesTheRowsDoNotCover) {
    const auto bytes = fixture::buildSampleProgram();
    const Program program = programFromBytes("A.exe", bytes);
    auto unicode = scanUnicodeStrings(bytes);
    const auto removed = std::find_if(unicode.begin(), unicode.end(), [](const UnicodeEntry& r) {
        return r.original == "Untitled";
    });
    ASSERT_NE(removed, unicode.end());
    // Doubling the row's offset gives the byte index that is changed and looked up below.
    const std::size_t removedText = 2 * removed->offset;
    unicode.erase(removed);
    const auto ascii = scanFormStrings(bytes);
    const auto fonts = scanFonts(bytes);
    // Built from the given rows alone, so it lacks the removed row's text. writableRanges below
    // also covers that text.
    const auto model = modelWritableRanges(ascii, unicode, fonts, program);
    // Ranges are half-open: begin is inside, end is not.
    const auto covers = [](std::span<const ByteRange> ranges, std::size_t at) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [&](const ByteRange& r) { return r.begin <= at && at < r.end; });
    };
    EXPECT_FALSE(covers(model, removedText));
    EXPECT_TRUE(covers(writableRanges(ascii, unicode, fonts, program), removedText));

    struct Case {
        const char* what;
        std::size_t at;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"a text of a row of the tables", ascii.front().offset + 2, true},
        {"the text of a row removed from the tables", removedText, true},
        {"a byte no row holds", bytes.size() - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto working = bytes;
        // XOR with 0x20 always changes the byte, so every case presents exactly one differing
        // byte.
        working[c.at] ^= 0x20;
        const auto verdict = checkWorkingCopyOf(program, working, ascii, unicode, fonts);
        EXPECT_EQ(verdict.has_value(), c.accepted);
        if (!c.accepted) {
            ASSERT_FALSE(verdict);
            EXPECT_NE(verdict.error().text.find(std::to_string(c.at)), std::string::npos);
        }
    }
}

TEST(ProjectTrust, TheLanguageDllGoesIntoTheHeaderTheEntryPointPushes) {
    test::TempDir dir;
    auto bytes = fixture::buildSampleProgram();
    // A stray signature in the DOS stub, before the real header.
    std::copy_n("VB5!", 4, bytes.begin() + 4);
    writeTarget(dir.path() / "A.exe", bytes);
    Opened a(dir.path() / "A.exe");
    ASSERT_TRUE(a.program.header());
    const auto real = a.program.header()->offset;
    // The header must be found at the real signature, not at the stray one in the stub.
    ASSERT_NE(real, 4u);
    ASSERT_TRUE(a.patch().done);
    const std::string working = test::readFile(a.paths.workingCopy());
    // The stub, stray signature included, must come through the run unchanged.
    EXPECT_EQ(working.substr(4, 16), asString(bytes).substr(4, 16));
    // Eleven bytes: the ten characters of the name plus the terminating zero, which is why the
    // string is built with an explicit length.
    EXPECT_EQ(working.substr(real + 6, 11), std::string("VB6CHS.DLL\0", 11));
}

// Links need privileges on Windows and there are no FIFOs or device files to point at.
#ifndef _WIN32
TEST(ProjectTrust, ProjectFilesThatAreNotPlainFilesOrAreTheTargetAreRefused) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir, const ProjectPaths&)> arrange;
    };
    // Each case puts something other than a plain file of the project where dir/VB_Project or one
    // of its files is expected.
    const std::vector<Case> cases = {
        {"the project folder is a link to the target's folder",
         [](const fs::path& dir, const ProjectPaths&) {
             fs::create_directory_symlink(dir, dir / "VB_Project");
         }},
        {"the working copy is a link to the target",
         [](const fs::path& dir, const ProjectPaths& p) {
             fs::create_directory(dir / "VB_Project");
             fs::create_symlink(dir / "A.exe", p.workingCopy());
         }},
        {"the patched copy is a FIFO",
         [](const fs::path& dir, const ProjectPaths& p) {
             fs::create_directory(dir / "VB_Project");
             ASSERT_EQ(::mkfifo(p.patchedCopy().c_str(), 0644), 0);
         }},
        {"the working copy is a link to a device",
         [](const fs::path& dir, const ProjectPaths& p) {
             fs::create_directory(dir / "VB_Project");
             fs::create_symlink("/dev/zero", p.workingCopy());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path target = dir.path() / "A.exe";
        writeTarget(target, fixture::buildSampleProgram());
        const std::string original = test::readFile(target);
        const ProjectPaths paths(target);
        c.arrange(dir.path(), paths);
        const auto program = readProgram(target).value();
        // Both preparing the project and restoring the original must refuse; the target stays byte
        // for byte as written.
        EXPECT_FALSE(prepareWorkingCopy(paths, program));
        EXPECT_FALSE(restoreOriginal(paths, program));
        EXPECT_EQ(test::readFile(target), original);
    }
}
#endif

TEST(ProjectTrust, AFailedRunLeavesTheProjectAsItWas) {
    test::TempDir dir;
    writeTarget(dir.path() / "A.exe", fixture::buildSampleProgram());
    Opened a(dir.path() / "A.exe");
    growAndGiveUp(a);
    ASSERT_TRUE(a.patch().done);
    // The outputs of a good run; every failed run below must leave these three exactly as they
    // are.
    const std::string backup = test::readFile(a.paths.backupCopy());
    const std::string working = test::readFile(a.paths.workingCopy());
    const std::string patched = test::readFile(a.paths.patchedCopy());

    struct Case {
        const char* what;
        std::function<void(Opened&)> spoil;
        PatchOptions options;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a translation that is not GBK (from a dictionary)",
         [](Opened& o) { translate(o.ascii("Close"), std::string("\xFF\xFF", 2)); },
         {},
         "不是有效的 GBK"},
        {"a Unicode translation that is not GBK",
         [](Opened& o) { o.rows.unicode.front().translation = std::string("\x81", 1); },
         {},
         "不是有效的 GBK"},
        {"growth paid for in another block",
         [](Opened& o) {
             // "Close!!" grows by 2 and "App" gives up 2, but they are in different blocks, so the
             // run must refuse and name the block.
             translate(o.ascii("Close"), "Close!!");
             o.ascii("Close").flag = LengthFlag::grow(2);
             translate(o.ascii("Apply"), "App");
             o.ascii("Apply").flag = LengthFlag::giveUp(2);
         },
         {},
         "块 "},
        {"a character set out of range", [](Opened&) {}, {.charset = "999"}, "999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Opened per case, so one case's edits never reach the next. Opening an existing
        // project must also leave its files alone.
        Opened again(dir.path() / "A.exe");
        growAndGiveUp(again);
        c.spoil(again);
        const auto run = again.patch(c.options);
        EXPECT_FALSE(run.done);
        EXPECT_NE(run.failure().find(c.says), std::string::npos) << run.failure();
        EXPECT_EQ(test::readFile(a.paths.backupCopy()), backup);
        EXPECT_EQ(test::readFile(a.paths.workingCopy()), working);
        EXPECT_EQ(test::readFile(a.paths.patchedCopy()), patched);
    }
}

// The run's files replace their predecessors at its very end; when one of them cannot (here
// a folder is put in its way while the run works), none does.
TEST(ProjectTrust, AFileThatCannotBeReplacedAtTheEndLeavesEveryProjectFileAsItWas) {
    struct Case {
        const char* what;
        std::function<fs::path(const ProjectPaths&)> blocked;
    };
    const std::vector<Case> cases = {
        {"the backup", [](const ProjectPaths& p) { return p.backupCopy(); }},
        {"the working copy", [](const ProjectPaths& p) { return p.workingCopy(); }},
        {"the patched program", [](const ProjectPaths& p) { return p.patchedCopy(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        writeTarget(dir.path() / "A.exe", fixture::buildSampleProgram());
        Opened a(dir.path() / "A.exe");
        growAndGiveUp(a);
        ASSERT_TRUE(a.patch().done);
        const std::vector<fs::path> files = {a.paths.backupCopy(), a.paths.workingCopy(),
                                             a.paths.patchedCopy()};
        std::vector<std::string> before;
        for (const auto& f : files) before.push_back(test::readFile(f));

        // The extra Close translation makes this run's outputs differ from the first run's, so an
        // accidental replacement would show.
        Opened again(dir.path() / "A.exe");
        growAndGiveUp(again);
        translate(again.ascii("Close"), "Shut!");
        const fs::path blocked = c.blocked(again.paths);
        // On the ASCII status, the run is already under way. The hook then swaps the chosen file
        // for a non-empty folder, which a file cannot be renamed over.
        const auto run = again.patch({}, [&](const PatchEvent& e) {
            if (e.kind != PatchEvent::Kind::Status || e.text != PatchMessages::kStatusAscii) return;
            fs::remove(blocked);
            fs::create_directories(blocked / "in the way");
        });
        EXPECT_FALSE(run.done);
        // The failure must name the file that could not be replaced.
        EXPECT_NE(run.failure().find(blocked.filename().string()), std::string::npos)
            << run.failure();
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The blocked file is skipped because the hook itself removed it.
            if (files[i] == blocked) continue;
            EXPECT_EQ(test::readFile(files[i]), before[i]) << files[i];
        }
        // No temporary file of the run may stay in the project folder.
        for (const auto& entry : fs::directory_iterator(again.paths.projectFolder()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << entry.path();
    }
}

// A patched copy that cannot be made says why, and asks about the disk only when it is full.
TEST(ProjectTrust, AFailureToMakeThePatchedCopyNamesItsCause) {
    // Errors shaped like an I/O failure whose text is the system's own wording for the cause.
    const Error tooLong{Error::Code::Io, std::generic_category().message(ENAMETOOLONG), "x"};
    const Error full{Error::Code::Io, std::generic_category().message(ENOSPC), "x"};
    EXPECT_NE(cannotCreatePatched(tooLong).text.find(tooLong.text), std::string::npos);
    EXPECT_EQ(cannotCreatePatched(tooLong).text.find(PatchMessages::kCheckDiskSpace),
              std::string::npos);
    EXPECT_NE(cannotCreatePatched(full).text.find(PatchMessages::kCheckDiskSpace),
              std::string::npos);

    // The longest program name whose project can still be made: the patched copy's name is
    // the longest of the project's, and its temporary file's name no longer fits.
    test::TempDir dir;
    std::optional<Opened> a;
    // Tries names from 251 characters down to 201, including ".exe", and keeps the first target
    // whose project can be prepared. For example, 251 gives 247 'a's plus ".exe".
    for (std::size_t length = 251; !a && length > 200; --length) {
        const fs::path target = dir.path() / (std::string(length - 4, 'a') + ".exe");
        writeTarget(target, fixture::buildSampleProgram());
        try {
            a.emplace(target);
        } catch (const std::runtime_error&) {
        }
    }
    ASSERT_TRUE(a);
    // The cause is what the system says when asked for that file itself: a name too long on
    // POSIX; Windows and Wine word it their own way.
    const auto asked = platform::open(StagedFile::temporaryPath(a->paths.patchedCopy()),
                                      platform::OpenMode::CreateNew);
    ASSERT_FALSE(asked);
#ifndef _WIN32
    EXPECT_EQ(asked.error().text, tooLong.text);
#endif
    growAndGiveUp(*a);
    const auto run = a->patch();
    EXPECT_FALSE(run.done);
    EXPECT_NE(run.failure().find(asked.error().text), std::string::npos) << run.failure();
    EXPECT_EQ(run.failure().find(PatchMessages::kCheckDiskSpace), std::string::npos)
        << run.failure();
}

TEST(ProjectTrust, ARunWaitsForAnotherHolderOfTheProjectAndThenRefuses) {
    test::TempDir dir;
    writeTarget(dir.path() / "A.exe", fixture::buildSampleProgram());
    Opened a(dir.path() / "A.exe");
    // Another holder: a thread of its own, as a second command would be a process of its own.
    const auto holdFor = [&](std::chrono::milliseconds time, std::atomic<bool>& taken) {
        return std::thread([&a, time, &taken] {
            auto held = ProjectLock::acquire(a.paths);
            EXPECT_TRUE(held);
            taken = true;
            std::this_thread::sleep_for(time);
        });
    };
    {
        std::atomic<bool> taken = false;
        std::thread holder = holdFor(std::chrono::seconds(4), taken);
        while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The run must give up on a 4-second holder but wait out a 300 ms one below, so its wait
        // lies between the two.
        const auto run = a.patch();
        EXPECT_FALSE(run.done);
        EXPECT_NE(run.failure().find(kProjectBusy), std::string::npos) << run.failure();
        EXPECT_FALSE(fs::exists(a.paths.patchedCopy()));
        holder.join();
    }
    // A holder that finishes soon is waited for.
    std::atomic<bool> taken = false;
    std::thread holder = holdFor(std::chrono::milliseconds(300), taken);
    while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(a.patch().done);
    holder.join();
    // The holder of the lock may take it again (a command's steps take it while the command
    // holds it); it is free for others once the last of them goes.
    {
        auto outer = ProjectLock::acquire(a.paths);
        ASSERT_TRUE(outer);
        // Held in an optional so the inner acquisition can be released before the outer one.
        std::optional<Expected<ProjectLock>> inner(ProjectLock::acquire(a.paths));
        ASSERT_TRUE(*inner);
        EXPECT_TRUE(a.patch().done);
        inner.reset();
        bool othersWait = false;
        // Another thread, waiting only 100 ms, must fail while the outer hold remains.
        std::thread([&] {
            othersWait = !ProjectLock::acquire(a.paths, std::chrono::milliseconds(100));
        }).join();
        EXPECT_TRUE(othersWait);
    }
    bool freeAgain = false;
    // Once the outer hold ends with its scope, another thread gets the lock at once.
    std::thread([&] { freeAgain = ProjectLock::acquire(a.paths).has_value(); }).join();
    EXPECT_TRUE(freeAgain);
}

TEST(ProjectTrust, RestoreNamesTheRunItUndoesAndTheOriginalIsAlwaysReachable) {
    test::TempDir dir;
    writeTarget(dir.path() / "A.exe", fixture::buildSampleProgram());
    Opened a(dir.path() / "A.exe");
    growAndGiveUp(a);
    ASSERT_TRUE(a.patch().done);
    translate(a.ascii("Close"), "Shut!");
    ASSERT_TRUE(a.patch().done);
    const std::string afterTwo = test::readFile(a.paths.workingCopy());

    // Puts the target's own bytes into the working copy.
    auto original = restoreOriginal(a.paths, a.program);
    ASSERT_TRUE(original) << original.error().describe();
    EXPECT_EQ(test::readFile(a.paths.workingCopy()), asString(a.program.bytes()));
    // ... and that, too, can be undone.
    auto back = restoreWorkingCopy(a.paths, a.program, a.writable());
    ASSERT_TRUE(back);
    EXPECT_EQ(test::readFile(a.paths.workingCopy()), afterTwo);
}

TEST(ProjectTrust, LeftoversOfKilledRunsGoAndReplacedFilesKeepTheirPermissions) {
    test::TempDir dir;
    writeTarget(dir.path() / "A.exe", fixture::buildSampleProgram());
    Opened a(dir.path() / "A.exe");
    const fs::path folder = a.paths.projectFolder();
    // A process id that no process has (beyond the kernel's maximum).
    test::writeFile(folder / "A.exe_ADD.exe.tmp-99999999-0", "half a file");
    // A temporary file carrying this process's id may still be in use, so the run must keep it.
    const fs::path ours =
        folder / ("A.exe.tmp-" + std::to_string(platform::currentProcessId()) + "-77");
    test::writeFile(ours, "still being written");
    // The name is not derived from the target's files, so it is kept as well.
    test::writeFile(folder / "notes.tmp-12-x", "not ours");
#ifndef _WIN32
    ::chmod(a.paths.workingCopy().c_str(), 0600);
#endif

    growAndGiveUp(a);
    ASSERT_TRUE(a.patch().done);
    EXPECT_FALSE(fs::exists(folder / "A.exe_ADD.exe.tmp-99999999-0"));
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(folder / "notes.tmp-12-x"));
#ifndef _WIN32  // Windows files have no permission bits
    struct stat st {};
    ASSERT_EQ(::stat(a.paths.workingCopy().c_str(), &st), 0);
    // The run replaced the working copy, yet the new file has the 0600 set before the run.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

TEST(ProjectTrust, AFileThatIsNoVbProgramIsListedButNeverGetsTheAddCharacterPass) {
    // An empty file, a single byte, and 4096 zero bytes: each is opened and scanned, but none is a
    // VB program.
    for (const std::string& bytes : {std::string(), std::string("M"), std::string(4096, 0)}) {
        SCOPED_TRACE(bytes.size());
        test::TempDir dir;
        test::writeFile(dir.path() / "A.exe", bytes);
        Opened a(dir.path() / "A.exe");
        EXPECT_FALSE(a.program.isVbProgram());
        const auto run = a.patch();
        EXPECT_FALSE(run.done);
        // The run must refuse with the expected wording and create no patched copy.
        EXPECT_NE(run.failure().find("不是 VB5/6 程序"), std::string::npos) << run.failure();
        EXPECT_FALSE(fs::exists(a.paths.patchedCopy()));
    }
}
