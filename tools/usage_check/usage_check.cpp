// usage_check PROGRAM.exe EXPECTED.tsv [--list]
//
// Runs the Unicode scan and the constant classifier on a program and compares the
// "do not translate" marks with a labelled list (tab-separated, a header line, columns
// file_offset, constant, label = identifier / text / unclear). Identifier means the row
// must be marked, text that it must not be; unclear rows are not counted.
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
    // confusion[label][marked]
    std::map<std::string, std::array<std::size_t, 2>> confusion;
    std::map<std::string, std::size_t> byBasis;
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
        ++confusion[it->second][verdict.doNotTranslate ? 1 : 0];
        ++byBasis[basisName(verdict.basis)];
        const bool wrong = (it->second == "identifier" && !verdict.doNotTranslate) ||
                           (it->second == "text" && verdict.doNotTranslate);
        if (list || wrong) {
            std::printf("%s %8llu %-10s %-6s %-6s %-40s %s\n", wrong ? "WRONG" : "     ",
                        static_cast<unsigned long long>(byteOffset), it->second.c_str(),
                        verdict.doNotTranslate ? "keep" : "transl",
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
    std::printf("decided by: code %zu, region %zu, shape %zu\n", byBasis["code"], byBasis["region"],
                byBasis["shape"]);
    std::printf("%-12s %14s %10s %10s\n", "label", "do-not-transl", "translate", "agreement");
    for (const auto& [label, c] : confusion) {
        const std::size_t total = c[0] + c[1];
        const std::size_t right = label == "identifier" ? c[1] : label == "text" ? c[0] : 0;
        if (label == "identifier" || label == "text") {
            std::printf(
                "%-12s %14zu %10zu %6zu/%zu (%.0f%%)\n", label.c_str(), c[1], c[0], right, total,
                total ? 100.0 * static_cast<double>(right) / static_cast<double>(total) : 0.0);
        } else {
            std::printf("%-12s %14zu %10zu %10s\n", label.c_str(), c[1], c[0], "-");
        }
    }
    return 0;
}
