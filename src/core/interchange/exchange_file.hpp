#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "interchange/exchange_document.hpp"
#include "interchange/project_exchange.hpp"

namespace varnelle::interchange {

// A translator's file of any format, written from the project's rows and read back onto them:
// XLIFF 1.2, XLIFF 2.0 and PO carry every chosen row by its id; TMX is a memory of the
// translated rows, which fills the rows still to translate whose original it holds.

struct FileExport {
    std::size_t units = 0;    // the rows written
    std::size_t leftOut = 0;  // rows whose texts the file cannot carry (see exportProject)
};

// Writes the rows `options` chooses as a file of `format` (staged: a failure leaves the file
// that was there).
[[nodiscard]] Expected<FileExport> exportExchangeFile(const ProjectTables& tables,
                                                      const std::filesystem::path& file,
                                                      ExchangeFormat format,
                                                      const ExportOptions& options);

// A translator's file read, its format told by its content. Read before anything changes, so
// that a file that cannot be used changes nothing. Read for a project's language, a TMX file
// gives the targets in that language and a file into another language is refused.
struct ExchangeFile {
    ExchangeFormat format = ExchangeFormat::Xliff12;
    ExchangeDocument document;
};
[[nodiscard]] Expected<ExchangeFile> readExchangeFile(
    const std::filesystem::path& file,
    const std::optional<TargetLanguage>& language = std::nullopt);

// What an import did: by id (XLIFF, PO) or as a memory fill (TMX); exactly one is set.
struct FileImport {
    std::optional<ImportReport> byId;
    std::optional<MemoryFillReport> fromMemory;

    // One paragraph for the front ends (UTF-8).
    [[nodiscard]] std::string summaryText() const;
    // What was not taken, grouped by reason (ImportReport::detailLines); none for a memory.
    [[nodiscard]] std::vector<std::string> detailLines() const;
    // Blocks (forms) out of balance after the import.
    [[nodiscard]] std::span<const BalanceLine> unbalanced() const;
    // Whether no row took anything from the file: the import then fails.
    [[nodiscard]] bool nothingTaken() const;
    // Why it failed then, before the file's name (UTF-8).
    [[nodiscard]] std::string_view nothingTakenText() const;
};

// Takes the file's translations onto the tables as its format asks.
[[nodiscard]] FileImport importExchangeFile(ProjectTables& tables, const ExchangeFile& file,
                                            const ImportOptions& options = {});

}  // namespace varnelle::interchange
