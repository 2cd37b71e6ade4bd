// Saving and restoring a translator's session of 200,000 rows: the whole save, the save of
// one edited row, and reopening (load and carry onto a fresh scan).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "session/project_session.hpp"
#include "session/session_merge.hpp"
#include "session/session_store.hpp"

namespace {

using namespace varnelle;
namespace fs = std::filesystem;

// Split into 150,000 ASCII rows and 50,000 Unicode rows.
constexpr std::size_t kRows = 200'000;

// With translated false, every translation equals its original, like a fresh scan. With true, odd
// ASCII rows get a translation and Translated status, and every third Unicode row gets a
// translation.
ProjectTables makeTables(bool translated) {
    ProjectTables t;
    for (std::size_t i = 0; i < kRows * 3 / 4; ++i) {
        AsciiEntry r;
        r.offset = 0x1000 + i * 24;
        r.original = "Caption number " + std::to_string(i);
        r.translation = translated && i % 2 ? "\xB1\xEA\xCC\xE2 " + std::to_string(i) : r.original;
        r.originalLength = static_cast<std::uint32_t>(r.original.size());
        r.currentLength = static_cast<std::uint32_t>(r.translation.size());
        r.controlName = "Command" + std::to_string(i % 40);
        r.form = "frmForm" + std::to_string(i / 200);
        r.property = "Caption";
        // Blocks are numbered from 1, with 200 rows per block and per form.
        r.block = static_cast<std::uint32_t>(i / 200 + 1);
        if (translated && i % 2) r.status = RowStatus::Translated;
        t.ascii.append(std::move(r));
    }
    for (std::size_t i = 0; i < kRows / 4; ++i) {
        UnicodeEntry r;
        r.offset = 0x900000 + i * 40;
        r.original = "Message text " + std::to_string(i);
        r.translation = translated && i % 3 == 0 ? "\xCF\xFB\xCF\xA2" : r.original;
        r.prefixLength = static_cast<std::uint32_t>(r.original.size() * 2);
        t.unicode.append(std::move(r));
    }
    return t;
}

// Clears leftovers first so each benchmark starts empty. The VB_Project subfolder is made because
// the stores below are opened inside it.
fs::path benchFolder() {
    const fs::path dir = fs::temp_directory_path() / ("varnelle-session-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "VB_Project");
    return dir;
}

// The same digest is used for every save and reopen, so the stored session matches the target.
const FileDigest kTarget{123456, 7, 8};

void SaveWholeSession(benchmark::State& state) {
    const fs::path dir = benchFolder();
    const ProjectTables tables = makeTables(true);
    auto store = SessionStore::open(dir / "VB_Project" / "a.vnproj").value();
    for (auto _ : state) {
        if (!store.save(kTarget, true, tables, {}, {})) state.SkipWithError("save failed");
    }
    fs::remove_all(dir);
}
BENCHMARK(SaveWholeSession)->Unit(benchmark::kMillisecond)->Iterations(5);

void SaveOneEditedRow(benchmark::State& state) {
    const fs::path dir = benchFolder();
    ProjectTables tables = makeTables(true);
    auto store = SessionStore::open(dir / "VB_Project" / "a.vnproj").value();
    // The first full save returns the change count that incremental writes build on; 0 if it
    // fails.
    std::uint64_t seen = store.save(kTarget, true, tables, {}, {}).value_or(0);
    AsciiEntry& row = tables.ascii.at(4242);
    SessionChanges changes;
    for (auto _ : state) {
        // Growing the note each iteration makes every write carry a real change.
        row.note += "x";
        changes.ascii.assign(1, row);
        auto written = store.write(changes, seen);
        if (!written) {
            state.SkipWithError("failed");
            break;
        }
        // The next write must use the count this write returned.
        seen = written->changes;
    }
    fs::remove_all(dir);
}
BENCHMARK(SaveOneEditedRow)->Unit(benchmark::kMicrosecond);

void ReopenSession(benchmark::State& state) {
    const fs::path dir = benchFolder();
    const ProjectPaths paths(dir / "Demo.exe");
    {
        // The translated session is saved and closed inside this block before timing begins.
        ProjectTables fresh = makeTables(false);
        auto session = ProjectSession::open(paths, kTarget, true, fresh).value();
        (void)session.saveAll(makeTables(true));
    }
    const ProjectTables fresh = makeTables(false);
    for (auto _ : state) {
        // The table copy is kept out of the timing, so only open and carrying the saved rows onto
        // the fresh tables are measured.
        state.PauseTiming();
        ProjectTables tables = fresh;
        state.ResumeTiming();
        auto session = ProjectSession::open(paths, kTarget, true, tables);
        if (!session) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(tables);
    }
    fs::remove_all(dir);
}
BENCHMARK(ReopenSession)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
