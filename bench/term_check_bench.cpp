// Times the term check: a glossary of TERMS terms (one to three words) over ROWS translated
// rows of captions, index built once. For the ratio, a plain scan of every term in every
// original on a smaller size; both must give the same number of rows with terms.
//
//   term_check_bench [TERMS=5000] [ROWS=20000] [PLAIN_TERMS=1000] [PLAIN_ROWS=2000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "terminology/term_check.hpp"
#include "terminology/term_text.hpp"

namespace {

using namespace varnelle;
using Clock = std::chrono::steady_clock;

// Writes n in base 26, least significant digit first, then appends "x". 0 gives "ax", 27 gives
// "bbx", and different numbers always give different words.
std::string word(std::size_t n) {
    std::string w;
    do {
        w += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n);
    return w + "x";
}

// Each term has one to three words, and each translation carries its term index.
Glossary makeGlossary(std::size_t terms, std::size_t vocabulary, std::mt19937_64& rng) {
    Glossary g;
    for (std::size_t i = 0; i < terms; ++i) {
        std::string term = word(rng() % vocabulary);
        for (std::size_t k = rng() % 3; k > 0; --k) term += " " + word(rng() % vocabulary);
        g.entries.push_back({term, "\xe6\x9c\xaf\xe8\xaf\xad" + std::to_string(i), ""});
    }
    return g;
}

// One to six words per row, the first prefixed with "&" and the text ending in "...". All rows
// share one translation and are marked Translated.
ProjectTables makeTables(std::size_t rows, std::size_t vocabulary, std::mt19937_64& rng) {
    ProjectTables t;
    for (std::size_t i = 0; i < rows; ++i) {
        AsciiEntry r;
        for (std::size_t k = 1 + rng() % 6; k > 0; --k)
            r.original += (r.original.empty() ? "&" : " ") + word(rng() % vocabulary);
        r.original += "...";
        r.translation = "\xD2\xD1\xB7\xAD\xD2\xEB";
        r.status = RowStatus::Translated;
        t.ascii.append(r);
    }
    return t;
}

// Every term looked for in every original, whole words, as the index would.
std::size_t plainRowsWithTerms(const ProjectTables& t, const Glossary& g) {
    std::vector<std::u16string> keys;
    for (const auto& e : g.entries) {
        std::u16string u;
        (void)decodeUtf8(e.term, u);
        keys.push_back(comparableKey(u));
    }
    std::size_t rows = 0;
    for (const auto& r : t.ascii.rows()) {
        // The original is decoded through the table's code page and normalised the same way the
        // keys are, so matches ignore the same differences the index ignores.
        const std::u16string text = comparableText(t.codePage.toUtf16Lossy(r.original)).text;
        bool any = false;
        for (const auto& key : keys) {
            // Walks every occurrence of the key until one sits on word boundaries on both sides. A
            // string start or end counts as a boundary.
            for (auto at = text.find(key); !any && at != std::u16string::npos;
                 at = text.find(key, at + 1)) {
                const std::size_t end = at + key.size();
                any = (at == 0 || !isSpacedWordChar(text[at - 1])) &&
                      (end == text.size() || !isSpacedWordChar(text[end]));
            }
            // Rows are counted, not findings, so the first matching term is enough.
            if (any) break;
        }
        // rows grows by one for each row that has a match.
        rows += any;
    }
    return rows;
}

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    const auto arg = [&](int i, std::size_t fallback) {
        return argc > i ? static_cast<std::size_t>(std::atol(argv[i])) : fallback;
    };
    const std::size_t terms = arg(1, 5000), rows = arg(2, 20000);
    const std::size_t plainTerms = arg(3, 1000), plainRows = arg(4, 2000);
    // One generator with a fixed seed makes the data repeatable. The small glossary and tables are
    // drawn after the big ones from the same stream.
    std::mt19937_64 rng(25);
    const std::size_t vocabulary = 20000;

    const Glossary glossary = makeGlossary(terms, vocabulary, rng);
    const ProjectTables tables = makeTables(rows, vocabulary, rng);
    auto start = Clock::now();
    // Building the index is timed apart from the check.
    const TermIndex index(glossary);
    const double build = seconds(start);
    start = Clock::now();
    const auto check = checkTerminology(tables, index);
    const double run = seconds(start);
    std::printf(
        "index of %zu terms: %.1f ms; check of %zu rows: %.1f ms (%zu rows with terms, "
        "%zu findings)\n",
        terms, build * 1e3, rows, run * 1e3, check.rowsWithTerms, check.findings.size());

    const Glossary small = makeGlossary(plainTerms, vocabulary, rng);
    const ProjectTables few = makeTables(plainRows, vocabulary, rng);
    start = Clock::now();
    // Here the timing includes building the index, unlike the large case above.
    const auto indexed = checkTerminology(few, TermIndex(small));
    const double withIndex = seconds(start);
    start = Clock::now();
    const std::size_t plain = plainRowsWithTerms(few, small);
    const double plainTime = seconds(start);
    std::printf("%zu terms x %zu rows: index %.1f ms, plain scan %.1f ms (%.0fx)\n", plainTerms,
                plainRows, withIndex * 1e3, plainTime * 1e3, plainTime / withIndex);
    // Both methods must count the same rows; a difference ends the program with status 1.
    if (plain != indexed.rowsWithTerms) {
        std::printf("MISMATCH: plain scan found %zu rows with terms, the index %zu\n", plain,
                    indexed.rowsWithTerms);
        return 1;
    }
    return 0;
}
