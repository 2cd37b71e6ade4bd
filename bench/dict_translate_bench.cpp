// Times dictionary translation: the one-pass translation of 200,000 dictionary lines
// against 100,000 ASCII rows (target: under half a second), the whole "汉化" command
// from a file over both tables, and the line-by-line reference on a size where it
// finishes, with the one-pass translation on the same size for the ratio. Both give
// the same tables; the program checks that before it reports.
//
//   dict_translate_bench [LINES=200000] [ROWS=100000] [REFERENCE_LINES=10000] [REFERENCE_ROWS=5000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dict/dictionary_format.hpp"
#include "dict/dictionary_match.hpp"
#include "dict/dictionary_pass.hpp"
#include "dict/dictionary_translation.hpp"

namespace {

using namespace varnelle;
using Clock = std::chrono::steady_clock;

std::string randomCase(std::string s, std::mt19937_64& rng) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z' && rng() % 4 == 0) c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Rows with captions as a scan would find them; about one in ten already translated.
AsciiTable makeTable(std::size_t rows, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    AsciiTable table;
    for (std::size_t i = 0; i < rows; ++i) {
        AsciiEntry row;
        row.original = randomCase("caption text " + std::to_string(rng() % (rows / 2 + 1)), rng);
        row.translation = rng() % 10 == 0 ? std::string("\xD2\xD1\xB7\xAD\xD2\xEB") : row.original;
        row.originalLength = row.currentLength = static_cast<std::uint32_t>(row.original.size());
        table.append(row);
    }
    return table;
}

// Lines whose sources hit about half of the rows, in other letter cases, with
// duplicates, translations equal to the source and empty translations among them.
std::string makeDictionary(std::size_t lines, std::size_t rows, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::string out;
    out.reserve(lines * 40);
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string source =
            randomCase("Caption Text " + std::to_string(rng() % (rows + 1)), rng);
        switch (rng() % 10) {
            case 0:
                appendDictionaryLine(out, source, source);
                break;
            case 1:
                appendDictionaryLine(out, source, "");
                break;
            default:
                appendDictionaryLine(out, source,
                                     "\xB1\xEA\xCC\xE2\xCE\xC4\xD7\xD6 " + std::to_string(i));
                break;
        }
    }
    return out;
}

void naiveTranslate(AsciiTable& table, std::string_view bytes) {
    DictionaryLineReader reader(bytes, CodePage::defaultOne());
    std::string line;
    while (reader.next(line)) {
        const auto parts = splitDictionaryLine(line);
        if (!parts) return;
        for (std::size_t i = 0; i < table.count(); ++i) {
            AsciiEntry& row = table.at(i);
            if (!sameDictionaryText(row.original, parts->source, CodePage::defaultOne()) || row.translation != row.original)
                continue;
            row.translation = std::string(parts->translation);
            row.currentLength = static_cast<std::uint32_t>(parts->translation.size());
            if (parts->translation.size() > parts->source.size()) {
                row.flag = LengthFlag::grow(
                    static_cast<std::uint32_t>(parts->translation.size() - parts->source.size()));
            }
        }
    }
}

template <typename F>
double bestOf(int repeats, F&& run) {
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) best = std::min(best, run());
    return best;
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

class QuietPrompts final : public DictionaryPrompts {
  public:
    bool confirm(std::string_view) override { return true; }
    void show(const DictionaryMessage&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    const auto arg = [&](int i, std::size_t fallback) {
        return argc > i ? static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)) : fallback;
    };
    const std::size_t lines = arg(1, 200'000), rows = arg(2, 100'000);
    const std::size_t refLines = arg(3, 10'000), refRows = arg(4, 5'000);

    // One pass over the big case.
    const AsciiTable big = makeTable(rows, 1);
    const std::string dictionary = makeDictionary(lines, rows, 2);
    std::size_t translated = 0;
    const double pass = bestOf(5, [&] {
        AsciiTable table = big;
        const auto t0 = Clock::now();
        translated = translateAsciiTable(table, dictionary, CodePage::defaultOne()).rowsTranslated;
        return seconds(t0, Clock::now());
    });

    // The whole command from a file over both tables (reading included).
    const auto folder = std::filesystem::temp_directory_path() / "varnelle-dict-bench";
    std::filesystem::create_directories(folder);
    const auto file = folder / "QX_Basic.QXD";
    std::ofstream(file, std::ios::binary)
        .write(dictionary.data(), static_cast<std::streamsize>(dictionary.size()));
    ProjectTables project;
    project.ascii = big;
    for (const auto& row : big.rows())
        project.unicode.append(UnicodeEntry{0, row.original, row.translation});
    const double command = bestOf(3, [&] {
        ProjectTables tables = project;
        DictionaryScope scope;
        QuietPrompts prompts;
        const auto t0 = Clock::now();
        const auto done = runDictionaryTranslation(tables, {file, {}, {}}, DictionaryChoice::Basic,
                                                   scope, prompts);
        const auto t1 = Clock::now();
        if (!done || !done->finished) std::exit(2);
        return seconds(t0, t1);
    });
    std::filesystem::remove_all(folder);

    // The line-by-line reference and the one-pass translation on a size the reference finishes.
    const AsciiTable small = makeTable(refRows, 3);
    const std::string smallDictionary = makeDictionary(refLines, refRows, 4);
    AsciiTable reference = small;
    AsciiTable fast = small;
    auto t0 = Clock::now();
    naiveTranslate(reference, smallDictionary);
    const double naive = seconds(t0, Clock::now());
    t0 = Clock::now();
    translateAsciiTable(fast, smallDictionary, CodePage::defaultOne());
    const double fastSmall = seconds(t0, Clock::now());
    for (std::size_t i = 0; i < small.count(); ++i) {
        if (!(reference.at(i) == fast.at(i))) {
            std::fprintf(stderr, "row %zu differs from the line-by-line reference\n", i);
            return 1;
        }
    }

    std::printf("one pass, %zu lines x %zu rows: %.3f s (%zu rows translated)\n", lines, rows, pass,
                translated);
    std::printf("command from a file, both tables (%zu rows each): %.3f s\n", rows, command);
    std::printf("line-by-line reference, %zu lines x %zu rows: %.3f s\n", refLines, refRows, naive);
    std::printf("one pass on the same size: %.4f s (%.0fx faster), same tables\n", fastSmall,
                naive / fastSmall);
    const bool met = pass < 0.5;
    std::printf("target under 0.5 s: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
