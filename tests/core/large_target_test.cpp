#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "io/file_ops.hpp"
#include "scan/scan_run.hpp"
#include "temp_dir.hpp"

using namespace varnelle;

namespace {

class CountingObserver final : public ScanObserver {
public:
    std::size_t rows = 0;
    std::vector<std::string> messages;
    void status(std::string_view) override {}
    void message(std::string_view m) override { messages.emplace_back(m); }
    void asciiRows(std::vector<AsciiEntry>&& r) override { rows += r.size(); }
    void clearUnicode() override {}
    void unicodeRows(std::vector<UnicodeEntry>&& r) override { rows += r.size(); }
    void fontRows(std::vector<FontEntry>&& r) override { rows += r.size(); }
};

bool makeSparse(const std::filesystem::path& p, std::uint64_t size) {
    test::writeFile(p, "");
#ifdef _WIN32
    std::error_code ec;
    std::filesystem::resize_file(p, size, ec);
    return !ec;
#else
    return ::truncate(p.c_str(), static_cast<off_t>(size)) == 0;
#endif
}

// The most memory the process has held so far, in MiB.
long peakMemoryMiB() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long>(counters.PeakWorkingSetSize >> 20);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
#endif
}

}  // namespace

TEST(LargeTarget, OneGibibyteSparseFileIsScannedWithinItsOwnSize) {
    test::TempDir dir;
    const auto target = dir.path() / "big.exe";
    ASSERT_TRUE(makeSparse(target, std::uint64_t{1} << 30));
    CountingObserver observer;
    runScan(target, observer);
    // Zeros are no VB program: said once, and the scans still run over the whole file.
    ASSERT_EQ(observer.messages.size(), 1u);
    EXPECT_NE(observer.messages[0].find("不是 VB5/6 程序"), std::string::npos);
    EXPECT_EQ(observer.rows, 0u);
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kOverheadMiB = 768;  // AddressSanitizer's shadow memory comes on top
#else
    constexpr long kOverheadMiB = 256;
#endif
    EXPECT_LT(peakMemoryMiB(), 1024 + kOverheadMiB);  // MiB: the image plus a little
}

TEST(LargeTarget, FilesBeyondTheLimitAreRefusedWithAClearMessage) {
    test::TempDir dir;
    const auto target = dir.path() / "huge.exe";
    ASSERT_TRUE(makeSparse(target, kMaxImageSize + 1));
    CountingObserver observer;
    runScan(target, observer);
    ASSERT_EQ(observer.messages.size(), 1u);
    EXPECT_NE(observer.messages[0].find("文件太大"), std::string::npos) << observer.messages[0];
    EXPECT_EQ(observer.rows, 0u);
}
