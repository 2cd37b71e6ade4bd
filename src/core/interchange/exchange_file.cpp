/*
 * Connects the project tables to exchange files. Export builds a document and saves it, reading
 * loads a file and records its detected format, and import applies the document either by id or as
 * a memory fill, depending on that format. FileImport then answers each question from whichever of
 * its two reports is set. TMX always goes through memoryOf and fillFromMemory; the other formats
 * go through exportProject and importExchange.
 */
#include "interchange/exchange_file.hpp"

namespace varnelle::interchange {

Expected<FileExport> exportExchangeFile(const ProjectTables& tables,
                                        const std::filesystem::path& file, ExchangeFormat format,
                                        const ExportOptions& options) {
    FileExport result;
    const ExchangeDocument doc = format == ExchangeFormat::Tmx
                                     ? memoryOf(tables, options)
                                     : exportProject(tables, options, &result.leftOut);
    if (auto saved = saveExchange(file, doc, format); !saved) return std::unexpected(saved.error());
    // Set only after a successful save, so a failed export returns no counts.
    result.units = doc.units.size();
    return result;
}

Expected<ExchangeFile> readExchangeFile(const std::filesystem::path& file,
                                        const std::optional<TargetLanguage>& language) {
    ExchangeFile read;
    auto doc = loadExchange(file, &read.format, language);
    if (!doc) return std::unexpected(doc.error());
    read.document = std::move(*doc);
    return read;
}

FileImport importExchangeFile(ProjectTables& tables, const ExchangeFile& file,
                              const ImportOptions& options) {
    FileImport result;
    if (file.format == ExchangeFormat::Tmx)
        result.fromMemory = fillFromMemory(tables, file.document);
    else
        result.byId = importExchange(tables, file.document, options);
    return result;
}

std::string FileImport::summaryText() const {
    // Relies on exactly one of byId and fromMemory being set, which importExchangeFile ensures.
    return byId ? byId->summaryText() : fromMemory->summaryText();
}

std::vector<std::string> FileImport::detailLines() const {
    return byId ? byId->detailLines() : std::vector<std::string>{};
}

std::span<const BalanceLine> FileImport::unbalanced() const {
    return byId ? std::span<const BalanceLine>(byId->unbalanced) : std::span<const BalanceLine>();
}

bool FileImport::nothingTaken() const {
    // For a memory fill, nothing taken means that no ASCII row and no Unicode row was filled.
    return byId ? byId->nothingApplied() : fromMemory->asciiFilled + fromMemory->unicodeFilled == 0;
}

std::string_view FileImport::nothingTakenText() const {
    // The two messages differ by import kind: one for translations applied by id, one for strings
    // filled from a memory.
    return byId ? "导入未采用任何译文：" : "导入未填入任何字串：";
}

}  // namespace varnelle::interchange
