// A fuzzy lookup in a translation memory of 100,000 units: a 40-character source close to a
// stored one, and one like none, at the default lowest similarity (70 %). Goal: under 50 ms.
// Also: a query of 100,000 characters against a near copy of it (the work grows with the
// length, not its square), and what opening costs a command that only records (no index).
// Run: build/bin/memory_lookup_bench (the memory is made in the temporary folder first).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "memory/translation_memory.hpp"

namespace {

using namespace varnelle;
namespace fs = std::filesystem;

constexpr std::size_t kUnits = 100'000;

// A vocabulary of 3,000 made-up words of 2 to 10 letters, drawn with the skewed frequencies
// of natural text (Zipf): sources share their frequent words and trigrams as UI texts do.
std::string word(std::mt19937& random) {
    static const std::vector<std::string> vocabulary = [] {
        std::mt19937 letters(3);
        std::vector<std::string> words;
        for (int i = 0; i < 3000; ++i) {
            std::string w(2 + letters() % 9, 'a');
            for (char& c : w) c = static_cast<char>('a' + letters() % 26);
            words.push_back(std::move(w));
        }
        return words;
    }();
    static const std::vector<double> weights = [] {
        std::vector<double> w;
        for (std::size_t i = 0; i < vocabulary.size(); ++i)
            w.push_back(1.0 / static_cast<double>(i + 1));
        return w;
    }();
    static std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    return vocabulary[pick(random)];
}

std::string sentence(std::mt19937& random, std::size_t length) {
    std::string s;
    while (s.size() < length) {
        if (!s.empty()) s += ' ';
        s += word(random);
    }
    s.resize(length);
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

struct Fixture {
    fs::path dir;
    std::optional<memory::TranslationMemory> tm;
    std::string stored;  // a 40-character source in the memory
    std::string longStored;  // and one of 100,000 characters

    Fixture() {
        dir = fs::temp_directory_path() / ("varnelle-memory-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::mt19937 random(7);
        std::vector<memory::MemoryUnit> units;
        units.reserve(kUnits);
        for (std::size_t i = 0; i < kUnits; ++i) {
            memory::MemoryUnit u;
            u.source = sentence(random, 8 + random() % 60);
            u.target = "译文 " + std::to_string(i);
            u.language = "zh-CN";
            u.program = "App.exe";
            units.push_back(std::move(u));
        }
        units[kUnits / 2].source = stored = sentence(random, 40);
        units[kUnits / 3].source = longStored = sentence(random, 100'000);
        auto opened = memory::TranslationMemory::open(dir / "memory.db");
        if (!opened || !opened->add(units)) std::abort();
        tm = std::move(*opened);
    }
    ~Fixture() {
        tm.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FuzzyLookupNearAStoredSource(benchmark::State& state) {
    Fixture& f = fixture();
    std::string query = f.stored;
    query[10] = 'x';
    query.insert(25, "s");
    query.pop_back();
    for (auto _ : state) {
        auto found = f.tm->fuzzy(query, "zh-CN", 70, 3);
        if (!found || found->empty()) state.SkipWithError("no match");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FuzzyLookupNearAStoredSource)->Unit(benchmark::kMillisecond);

void BM_FuzzyLookupOfANewSource(benchmark::State& state) {
    Fixture& f = fixture();
    std::mt19937 random(99);
    const std::string query = sentence(random, 40);
    for (auto _ : state) {
        auto found = f.tm->fuzzy(query, "zh-CN", 70, 3);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FuzzyLookupOfANewSource)->Unit(benchmark::kMillisecond);

void BM_FuzzyLookupOfALongQuery(benchmark::State& state) {
    Fixture& f = fixture();
    std::string query = f.longStored;
    for (std::size_t i = 0; i < 50; ++i) query[i * 1999] = '#';
    for (auto _ : state) {
        auto found = f.tm->fuzzy(query, "zh-CN", 70, 3);
        if (!found || found->empty()) state.SkipWithError("no match");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FuzzyLookupOfALongQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the memory and recording a few units: no index is built.
void BM_OpenAndRecord(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<memory::MemoryUnit> units(5);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i].source = "Recorded " + std::to_string(i);
        units[i].target = "记录 " + std::to_string(i);
        units[i].language = "zh-CN";
    }
    for (auto _ : state) {
        auto opened = memory::TranslationMemory::open(f.dir / "memory.db");
        if (!opened || !opened->add(units)) state.SkipWithError("not recorded");
        benchmark::DoNotOptimize(opened);
    }
}
BENCHMARK(BM_OpenAndRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the memory and building its index, as the first lookup does.
void BM_OpenAndIndex(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto opened = memory::TranslationMemory::open(f.dir / "memory.db");
        if (!opened || !opened->prepareLookups()) state.SkipWithError("not indexed");
        benchmark::DoNotOptimize(opened);
    }
}
BENCHMARK(BM_OpenAndIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
