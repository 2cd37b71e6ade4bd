// usage_check PROGRAM.exe EXPECTED.tsv [--list]
//
// Runs the Unicode scan and the constant classifier on a program and compares the
// "do not translate" marks with a labelled list (tab-separated, a header line, columns
// file_offset, constant, label = identifier / text / unclear). Identifier means the row
// must be marked, text that it must not be; unclear rows are not counted. A row left
// undecided is neither: dictionary translation leaves it alone unless the user asks, so
// it counts as kept for an identifier and is shown apart for a text.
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
#include "scan/unicode_strings_scan.hpp"
#include "usage/constant_classifier.hpp"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: usage_check PROGRAM.exe EXPECTED.tsv [--list]\n";
        return 2;
    }
    const bool list = argc > 3 && std::string(argv[3]) == "--list";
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
    return 0;
}
