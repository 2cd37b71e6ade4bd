// The units a save of one row gives the memory, in a project of 100,000 ASCII rows (deep-scan
// rows, some sharing their place) and 20,000 Unicode rows, all translated: the saved row's
// units against those of every row of its table, and the ids of every row (what each save
// used to work out). Goal: a save costs well under a millisecond.
// Run: build/bin/save_record_bench
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>

#include "memory/project_memory.hpp"

namespace {

using namespace varnelle;

const ProjectTables& project() {
    static const ProjectTables tables = [] {
        ProjectTables t;
        std::vector<AsciiEntry> ascii;
        for (std::size_t i = 0; i < 100'000; ++i) {
            AsciiEntry row;
            row.offset = 16 * i;
            row.original = "Text number " + std::to_string(i);
            row.translation = "Txt " + std::to_string(i);
            row.form = "frmForm" + std::to_string(i / 200);
            // Every tenth control shares its place with the one before (control arrays).
            row.controlName = "ctl" + std::to_string((i % 200) - (i % 10 == 9 ? 1 : 0));
            row.property = "Caption";
            row.status = RowStatus::Translated;
            ascii.push_back(std::move(row));
        }
        t.ascii.append(ascii);
        std::vector<UnicodeEntry> unicode;
        for (std::size_t i = 0; i < 20'000; ++i) {
            UnicodeEntry row;
            row.offset = 8 * i;
            row.original = "Wide " + std::to_string(i);
            row.translation = "W " + std::to_string(i);
            row.status = RowStatus::Translated;
            unicode.push_back(std::move(row));
        }
        t.unicode.append(unicode);
        return t;
    }();
    return tables;
}

void savedRow(benchmark::State& state) {
    const ProjectTables& t = project();
    const std::array<std::size_t, 1> rows{static_cast<std::size_t>(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(memory::acceptedUnits(t, "App.exe", TableKind::Ascii, rows));
}
BENCHMARK(savedRow)->Arg(10)->Arg(99'999)->Unit(benchmark::kMicrosecond);

void everyRowOfTheTable(benchmark::State& state) {
    const ProjectTables& t = project();
    for (auto _ : state)
        benchmark::DoNotOptimize(memory::acceptedUnits(t, "App.exe", TableKind::Ascii, {}));
}
BENCHMARK(everyRowOfTheTable)->Unit(benchmark::kMillisecond);

// What a save of one row cost when it named every row of both tables first.
void idsOfEveryRow(benchmark::State& state) {
    const ProjectTables& t = project();
    for (auto _ : state) benchmark::DoNotOptimize(interchange::exchangeRowIds(t));
}
BENCHMARK(idsOfEveryRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
