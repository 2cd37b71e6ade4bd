/*
 * Runs the whole scan on a built sample program and on two targets that cannot be read. A
 * recording observer captures which status texts and messages come out and in what order, and how
 * many rows and faces each scan delivers.
 */
#include <gtest/gtest.h>

#include "scan/scan_run.hpp"
#include "target_builder.hpp"
#include "temp_dir.hpp"

using namespace varnelle;

namespace {

// Records every effect of a scan run as one line, in order.
class Recorder final : public ScanObserver {
public:
    // Only status, message and clear calls become events, while row batches are just counted, so
    // events checks the order of phases and not of rows.
    std::vector<std::string> events;
    std::size_t ascii = 0, unicode = 0, font = 0;
    std::vector<std::string> faces;
    void status(std::string_view t) override { events.push_back("status " + std::string(t)); }
    void message(std::string_view t) override { events.push_back("message " + std::string(t)); }
    void asciiRows(std::vector<AsciiEntry>&& r) override { ascii += r.size(); }
    void clearUnicode() override { events.emplace_back("clear unicode"); }
    void unicodeRows(std::vector<UnicodeEntry>&& r) override { unicode += r.size(); }
    void fontRows(std::vector<FontEntry>&& r) override {
        font += r.size();
        for (const FontEntry& f : r) faces.push_back(f.face);
    }
};

}  // namespace

TEST(ScanRun, RunsTheThreeScansInOrderOnTheSample) {
    test::TempDir dir;
    const auto target = dir.path() / "Demo.exe";
    test::writeBytes(target, fixture::buildSampleProgram());
    Recorder rec;
    runScan(target, rec);
    // The Unicode table is cleared after the Unicode status and before the font status.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"status 搜索ASCII字串信息......", "status 搜索Unicode字串信息......",
                                                    "clear unicode", "status 搜索字体标识信息......"}));
    EXPECT_EQ(rec.ascii, 15u);
    EXPECT_EQ(rec.unicode, 6u);
    EXPECT_EQ(rec.font, 4u);  // the 10.5-point font is in no size slot
    EXPECT_EQ(rec.faces, (std::vector<std::string>{"MS Sans Serif", "SimSun", "Arial", "Tahoma"}));
}

TEST(ScanRun, MissingTargetIsReportedOnceAndTheRunEnds) {
    test::TempDir dir;
    Recorder rec;
    runScan(dir.path() / "gone.exe", rec);
    // The run stops after the first phase's status: no later status or clear follows the message.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"status 搜索ASCII字串信息......", "message 找不到要提取的文件!"}));
    EXPECT_EQ(rec.ascii + rec.unicode + rec.font, 0u);
}

TEST(ScanRun, UnreadableTargetIsReportedOnceAndLeavesTheFileAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no read permission to take away";
#else
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
#endif
    test::TempDir dir;
    const auto target = dir.path() / "locked.exe";
    test::writeFile(target, "MZ");
    // The file exists but cannot be opened; the last check shows that runScan leaves the
    // permissions as set here.
    std::filesystem::permissions(target, std::filesystem::perms::none);
    Recorder rec;
    runScan(target, rec);
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "message 您要提取的文件可能正在使用,请检查！"), 1);
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms::none);
}
