// usage_check PROGRAM.exe EXPECTED.tsv [--list] [--captions CAPTIONS.tsv]
//
// Runs the Unicode scan and the constant classifier on a program and compares the
// "do not translate" marks with a labelled list (tab-separated, a header line, columns
// file_offset, constant, label = identifier / text / unclear). Identifier means the row
// must be marked, text that it must not be; unclear rows are not counted. A row left
// undecided is neither: dictionary translation leaves it alone unless the user asks, so
// it counts as kept for an identifier and is shown apart for a text.
//
// With --captions, the form strings of the deep scan too: every row the scan takes for a
// name with its reason, and each text property of the labelled list (columns form_file,
// control, property, value) found among the rows, marked or left open.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "formdata/pe_image.hpp"
#include "scan/form_names.hpp"
#include "scan/scan_run.hpp"
#include "scan/unicode_strings_scan.hpp"
#include "usage/constant_classifier.hpp"
#include "usage/row_usage.hpp"

namespace {

std::string basisName(varnelle::usage::ConstantVerdict::Basis b) {
    using B = varnelle::usage::ConstantVerdict::Basis;
    switch (b) {
        case B::CodeReference:
            return "code";
        case B::Region:
            return "region";
        case B::NameShape:
            return "shape";
    }
    return "?";
}

// Collects the rows of a scan run.
class Rows final : public varnelle::ScanObserver {
  public:
    std::vector<varnelle::AsciiEntry> ascii;
    void status(std::string_view) override {}
    void message(std::string_view text) override {
        std::printf("scan: %.*s\n", int(text.size()), text.data());
    }
    void asciiRows(std::vector<varnelle::AsciiEntry>&& rows) override {
        for (auto& r : rows) ascii.push_back(std::move(r));
    }
    void clearUnicode() override {}
    void unicodeRows(std::vector<varnelle::UnicodeEntry>&&) override {}
    void fontRows(std::vector<varnelle::FontEntry>&&) override {}
};

// The form strings: what the deep scan marks, and the labelled text properties it leaves open.
void checkCaptions(const char* program, const char* captionsPath) {
    std::ifstream tsv(captionsPath);
    if (!tsv) {
        std::cerr << "cannot read " << captionsPath << "\n";
        return;
    }
    Rows rows;
    varnelle::runScan(program, rows, nullptr, {.deep = true});
    const auto opened = varnelle::readProgram(program);
    const auto names = opened ? varnelle::formNamesOf(*opened) : varnelle::usage::FormNames{};
    const auto isName = [&](const varnelle::AsciiEntry& r) {
        return varnelle::usage::asciiRowUsage(r, names).use == varnelle::usage::TextUse::Identifier;
    };
    std::size_t marked = 0;
    std::printf("\nform strings taken for names:\n");
    for (const auto& r : rows.ascii) {
        if (!isName(r)) continue;
        ++marked;
        std::printf("  %-14s %-20s %-14s %-24s %s\n", r.form.c_str(), r.controlName.c_str(),
                    r.property.c_str(), r.original.c_str(),
                    varnelle::usage::asciiRowUsage(r, names).reason.c_str());
    }
    std::string line;
    std::getline(tsv, line);  // header
    std::size_t labelled = 0, found = 0, open = 0;
    while (std::getline(tsv, line)) {
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
        if (cells.size() < 4) continue;
        ++labelled;
        const auto row = std::find_if(rows.ascii.begin(), rows.ascii.end(), [&](const auto& r) {
            return r.controlName == cells[1] && r.original == cells[3];
        });
        if (row == rows.ascii.end()) continue;
        ++found;
        if (!isName(*row)) ++open;
    }
    std::printf(
        "%s: %zu form rows, %zu taken for names; labelled text properties %zu, found "
        "%zu, left open %zu, marked %zu\n",
        program, rows.ascii.size(), marked, labelled, found, open, found - open);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: usage_check PROGRAM.exe EXPECTED.tsv [--list]\n";
        return 2;
    }
    bool list = false;
    const char* captions = nullptr;
    for (int a = 3; a < argc; ++a) {
        if (std::string(argv[a]) == "--list") list = true;
        if (std::string(argv[a]) == "--captions" && a + 1 < argc) captions = argv[++a];
    }
    std::ifstream exe(argv[1], std::ios::binary);
    if (!exe) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(exe)), {});
    std::ifstream tsv(argv[2]);
    if (!tsv) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 1;
    }
    std::map<std::uint64_t, std::string> labels;
    std::string line;
    std::getline(tsv, line);  // header
    while (std::getline(tsv, line)) {
        std::istringstream cells(line);
        std::string offset, constant, label;
        if (!std::getline(cells, offset, '\t') || !std::getline(cells, constant, '\t') ||
            !std::getline(cells, label, '\t'))
            continue;
        labels[std::stoull(offset)] = label;
    }

    auto pe = varnelle::formdata::readPeImage(image);
    const auto classifier = varnelle::usage::ConstantClassifier::build(
        image, pe ? std::optional(std::move(*pe)) : std::nullopt);
    const auto rows = varnelle::scanUnicodeStrings(image);
    // confusion[label][translate, do not translate, undecided]
    std::map<std::string, std::array<std::size_t, 3>> confusion;
    std::map<std::string, std::size_t> byBasis;
    std::map<std::string, std::map<std::string, std::size_t>> labelBasis;
    std::size_t unmatched = 0;
    varnelle::usage::ClassificationCounts counts;
    for (const auto& row : rows) {
        const std::uint64_t byteOffset = row.offset * 2;
        const auto verdict = classifier.classify(byteOffset, row.original);
        counts.add(verdict.use);
        const auto it = labels.find(byteOffset);
        if (it == labels.end()) {
            ++unmatched;
            continue;
        }
        const int mark = verdict.undecided ? 2 : verdict.doNotTranslate ? 1 : 0;
        ++confusion[it->second][mark];
        ++byBasis[basisName(verdict.basis)];
        ++labelBasis[it->second][verdict.undecided ? "undecided" : basisName(verdict.basis)];
        const bool wrong =
            (it->second == "identifier" && mark == 0) || (it->second == "text" && mark == 1);
        if (list || wrong || (verdict.undecided && it->second != "unclear")) {
            std::printf("%s %8llu %-10s %-6s %-6s %-40s %s\n",
                        wrong               ? "WRONG"
                        : verdict.undecided ? "UNDEC"
                                            : "     ",
                        static_cast<unsigned long long>(byteOffset), it->second.c_str(),
                        mark == 2   ? "undec"
                        : mark == 1 ? "keep"
                                    : "transl",
                        basisName(verdict.basis).c_str(), verdict.evidence.c_str(),
                        row.original.c_str());
        }
    }
    std::printf("\n%s: %zu rows (%zu labelled, %zu not in the list), %s\n", argv[1], rows.size(),
                rows.size() - unmatched, unmatched,
                classifier.isPcode()    ? "p-code"
                : classifier.isNative() ? "native VB code"
                : classifier.hasImage() ? "no VB runtime imports"
                                        : "no PE image");
    std::printf("verdicts: text %zu, identifier %zu, unknown (shape only) %zu\n", counts.text,
                counts.identifier, counts.unknown);
    std::printf("decided by: code %zu, region %zu, shape %zu (of them undecided %zu)\n",
                byBasis["code"], byBasis["region"], byBasis["shape"],
                confusion["identifier"][2] + confusion["text"][2] + confusion["unclear"][2]);
    for (const auto& [label, bases] : labelBasis) {
        std::printf("  %-10s", label.c_str());
        for (const char* b : {"code", "region", "shape", "undecided"}) {
            const auto found = bases.find(b);
            std::printf(" %s %zu", b, found == bases.end() ? 0 : found->second);
        }
        std::printf("\n");
    }
    // An identifier is right when dictionary translation leaves it alone (marked or
    // undecided), a text when it is not marked; "open" counts the texts a dictionary
    // translates without being asked.
    std::printf("%-12s %14s %10s %10s %10s\n", "label", "do-not-transl", "undecided", "translate",
                "agreement");
    const auto percent = [](std::size_t part, std::size_t total) {
        return total ? 100.0 * static_cast<double>(part) / static_cast<double>(total) : 0.0;
    };
    for (const auto& [label, c] : confusion) {
        const std::size_t total = c[0] + c[1] + c[2];
        std::printf("%-12s %14zu %10zu %10zu", label.c_str(), c[1], c[2], c[0]);
        if (label == "identifier") {
            std::printf(" %6zu/%zu (%.1f%%) kept\n", c[1] + c[2], total,
                        percent(c[1] + c[2], total));
        } else if (label == "text") {
            std::printf(" %6zu/%zu (%.1f%%) not marked, %zu/%zu (%.1f%%) open\n", c[0] + c[2],
                        total, percent(c[0] + c[2], total), c[0], total, percent(c[0], total));
        } else {
            std::printf(" %10s\n", "-");
        }
    }
    if (captions != nullptr) checkCaptions(argv[1], captions);
    return 0;
}
