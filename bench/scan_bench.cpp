// Times the three scans (reading the target included) on a generated 64 MiB target
// against GNU `strings -el -n 4` on the same file, in one run, and reports the ratio and
// the peak memory of each side. Each side runs in its own child process so that its peak
// resident size is its own.
//
//   scan_bench [SIZE_MIB=64] [REPEATS=5]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scan/scan_run.hpp"
#include "target_builder.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Counts every row delivered through the ASCII, Unicode and font callbacks. Messages go to stderr,
// and status and clearUnicode are ignored. The count is the only sign that a scan found anything.
class CountingObserver final : public varnelle::ScanObserver {
public:
    std::size_t rows = 0;
    void status(std::string_view) override {}
    void message(std::string_view m) override { std::fprintf(stderr, "message: %.*s\n", int(m.size()), m.data()); }
    void asciiRows(std::vector<varnelle::AsciiEntry>&& r) override { rows += r.size(); }
    void clearUnicode() override {}
    void unicodeRows(std::vector<varnelle::UnicodeEntry>&& r) override { rows += r.size(); }
    void fontRows(std::vector<varnelle::FontEntry>&& r) override { rows += r.size(); }
};

struct Sample {
    double seconds;
    // Peak resident size as rusage reports it, in kilobytes on Linux.
    long peakKiB;
};

// Runs `body` in a child process; returns its wall time and peak resident size.
template <typename Body>
Sample inChild(Body body) {
    // The clock starts before fork, so the wall time includes creating and reaping the child.
    const auto start = Clock::now();
    const pid_t pid = fork();
    // _exit ends the child with body's result without running exit handlers or flushing the
    // parent's inherited stdio buffers.
    if (pid == 0) _exit(body());
    int status = 0;
    rusage usage{};
    // wait4 returns usage for this child alone, so ru_maxrss is that side's own peak.
    wait4(pid, &status, 0, &usage);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child failed\n");
        std::exit(1);
    }
    return {s, usage.ru_maxrss};
}

// Takes the fastest time and the highest peak, which may come from different runs. Needs at least
// one sample, so REPEATS must be 1 or more.
Sample best(const std::vector<Sample>& v) {
    Sample b = v.front();
    for (const auto& s : v) {
        b.seconds = std::min(b.seconds, s.seconds);
        b.peakKiB = std::max(b.peakKiB, s.peakKiB);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    const auto file = std::filesystem::temp_directory_path() / ("varnelle-scan-bench-" + std::to_string(getpid()) + ".exe");
    {
        const auto bytes = varnelle::fixture::buildBenchTarget(mib << 20);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    std::size_t rows = 0;
    std::vector<Sample> scans, strings;
    for (int i = 0; i < repeats; ++i) {
        scans.push_back(inChild([&] {
            CountingObserver observer;
            varnelle::runScan(file, observer);
            return observer.rows > 0 ? 0 : 1;
        }));
        strings.push_back(inChild([&] {
            // Sends the output to /dev/null so terminal writing is not timed. On success exec
            // replaces the child, and 127 is returned only if strings cannot be started.
            if (!std::freopen("/dev/null", "w", stdout)) return 1;
            execlp("strings", "strings", "-el", "-n", "4", file.c_str(), static_cast<char*>(nullptr));
            return 127;
        }));
    }
    {
        // The children's counts die with them, so one untimed scan in this process supplies the
        // row count that is printed.
        CountingObserver observer;
        varnelle::runScan(file, observer);
        rows = observer.rows;
    }
    std::filesystem::remove(file);

    const Sample s = best(scans), g = best(strings);
    const double fileMiB = static_cast<double>(mib);
    std::printf("target: %zu MiB generated, %zu rows found\n", mib, rows);
    // Multiplying MiB by 1.048576 gives decimal megabytes. For example, 64 MiB in 0.5 s prints 134
    // MB/s.
    std::printf("three scans (read + ASCII + Unicode + font): %.1f ms  (%.0f MB/s)  peak RSS %.1f MiB\n",
                s.seconds * 1e3, fileMiB * 1.048576 / s.seconds, s.peakKiB / 1024.0);
    std::printf("strings -el -n 4:                          %.1f ms  (%.0f MB/s)  peak RSS %.1f MiB\n",
                g.seconds * 1e3, fileMiB * 1.048576 / g.seconds, g.peakKiB / 1024.0);
    std::printf("speed-up over strings -el: %.1fx (target >= 5x)\n", g.seconds / s.seconds);
    // Subtracts the file size from the scan's peak, so the figure is memory used beyond holding
    // the file.
    std::printf("scan peak RSS minus file size: %.1f MiB (target < 64 MiB)\n", s.peakKiB / 1024.0 - fileMiB);
    return 0;
}
