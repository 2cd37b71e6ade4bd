// The add-character pass on a 64 MiB target with marked fields spread over the file,
// against `cp` of the same file, measured in one run. Prints the ratio at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tools/fixture/target_builder.hpp"
#include "io/file_ops.hpp"
#include "patch/add_char_pass.hpp"

namespace {

namespace fs = std::filesystem;
using varnelle::AsciiEntry;
using varnelle::LengthFlag;

// Built bytes are resized to exactly this, and each benchmark iteration reports this many bytes
// processed.
constexpr std::size_t kTargetSize = std::size_t{64} << 20;
// Each of the 512 records gets a stride of 64 MiB / 512 = 131,072 bytes, of which the gap computed
// below fills 131,008 with noise.
constexpr std::size_t kFields = 512;

// Built once and shared by every timed run. Both the pass and cp read working. The pass writes
// patched, and cp writes copied.
struct Setup {
    fs::path dir;
    fs::path working;
    fs::path patched;
    fs::path copied;
    std::vector<AsciiEntry> rows;
};

// The translation differs from the original by exactly 3 bytes. Growing appends "+++" and is
// flagged grow(3); otherwise the last 3 characters are dropped and it is flagged giveUp(3). For
// "Caption number 5" (16 bytes) that gives 19 or 13. Needs text of at least 3 characters.
AsciiEntry marked(std::size_t offset, const std::string& text, bool grow) {
    AsciiEntry r;
    r.offset = offset;
    r.original = text;
    r.translation = grow ? text + "+++" : text.substr(0, text.size() - 3);
    r.originalLength = static_cast<std::uint32_t>(r.original.size());
    r.currentLength = static_cast<std::uint32_t>(r.translation.size());
    r.flag = grow ? LengthFlag::grow(3) : LengthFlag::giveUp(3);
    return r;
}

// The static is built on the first call only, so the 64 MiB fixture is generated and written once
// even though both benchmarks and main call setup again and again.
const Setup& setup() {
    static Setup s = [] {
        Setup s;
        // The process id in the folder name keeps simultaneous runs from sharing files.
        s.dir = fs::temp_directory_path() / ("varnelle-bench-addchar-" + std::to_string(::getpid()));
        fs::create_directories(s.dir);
        s.working = s.dir / "Big.exe";
        s.patched = s.dir / "Big.exe_ADD.exe";
        s.copied = s.dir / "Big.copy";
        varnelle::fixture::TargetBuilder b;
        b.vbHeader();
        const std::size_t gap = kTargetSize / kFields - 64;
        for (std::size_t i = 0; i < kFields; ++i) {
            b.noise(gap, i + 1);
            const std::string text = "Caption number " + std::to_string(i);
            // The offset returned by controlRecord becomes the row's offset. Even-numbered fields
            // grow and odd ones shrink, so there are 256 of each.
            s.rows.push_back(marked(b.controlRecord({.name = "Command", .text = text}), text, i % 2 == 0));
        }
        auto bytes = b.take();
        // Pads or cuts the image to exactly kTargetSize, so the throughput and the cp comparison
        // refer to the same 64 MiB.
        bytes.resize(kTargetSize);
        std::ofstream(s.working, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
        return s;
    }();
    return s;
}

// The timed span covers reading the file and the whole pass, but not the error check that follows
// t1.
double addCharOnce() {
    const auto& s = setup();
    const auto t0 = std::chrono::steady_clock::now();
    // The pass works on the working copy as the patch run holds it: read once, in memory.
    auto working = varnelle::readFileImage(s.working);
    if (!working) std::exit(1);
    auto r = varnelle::addCharPass(s.rows, working->bytes(), nullptr, s.patched);
    const auto t1 = std::chrono::steady_clock::now();
    if (!r) {
        std::fprintf(stderr, "addCharPass failed: %s\n", r.error().describe().c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(t1 - t0).count();
}

double cpOnce() {
    const auto& s = setup();
    const std::string cmd = "cp '" + s.working.string() + "' '" + s.copied.string() + "'";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) std::exit(1);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_AddCharPass(benchmark::State& state) {
    // With manual time, only the span measured inside addCharOnce counts, so the first call's
    // fixture build is excluded.
    for (auto _ : state) state.SetIterationTime(addCharOnce());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTargetSize));
}
BENCHMARK(BM_AddCharPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Cp(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(cpOnce());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTargetSize));
}
BENCHMARK(BM_Cp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Takes the vector by value so sorting leaves the caller's samples alone. With 9 samples it
// returns index 4; the vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Interleaved runs, so that both see the same cache and disk state.
    std::vector<double> pass, copy;
    // Each of the 9 rounds runs one pass and then one copy.
    for (int i = 0; i < 9; ++i) {
        pass.push_back(addCharOnce());
        copy.push_back(cpOnce());
    }
    const double p = median(pass), c = median(copy);
    std::printf("addCharPass %.1f ms, cp %.1f ms, ratio %.2f (target: at most 1.50)\n", p * 1e3, c * 1e3, p / c);
    benchmark::Shutdown();
    std::error_code ec;
    // Passing the error_code keeps a failed removal from throwing before the exit status is
    // returned.
    fs::remove_all(setup().dir, ec);
    // Exit status 2 marks a missed target. For example, 300 ms against 250 ms gives 1.20 and exits
    // 0.
    return p / c <= 1.5 ? 0 : 2;
}
