/*
 * Sends exchange documents to their per-format readers and writers, recognises a file's format
 * from its bytes, and loads and saves files with errors that name the path. XML content is parsed
 * once with pugixml. The root element then chooses among XLIFF 1.2, XLIFF 2.0 and TMX, and the
 * same parsed tree goes to that format's reader. Content that is not XML is tried as PO and must
 * yield at least one entry. loadExchange reads, detects and parses, then refuses a document into
 * another language; saveExchange writes through a staged file that is committed only after the
 * whole text is appended.
 */
#include "interchange/exchange_document.hpp"

#include "interchange/po_format.hpp"
#include "interchange/tmx_format.hpp"
#include "interchange/xliff12_format.hpp"
#include "interchange/xliff20_format.hpp"
#include "interchange/xml_support.hpp"
#include "io/file_ops.hpp"
#include "io/staged_file.hpp"
#include "text/control_characters.hpp"
#include "text/language_tag.hpp"

namespace varnelle::interchange {

std::string writeExchange(const ExchangeDocument& doc, ExchangeFormat format) {
    switch (format) {
        case ExchangeFormat::Xliff12:
            return writeXliff12(doc);
        case ExchangeFormat::Xliff20:
            return writeXliff20(doc);
        case ExchangeFormat::Po:
            return writePo(doc);
        case ExchangeFormat::Tmx:
            return writeExchangeTmx(doc);
    }
    // Reached only for a value outside the enum, and returns an empty text.
    return {};
}

Expected<ExchangeDocument> readExchange(std::string_view content, ExchangeFormat format) {
    switch (format) {
        case ExchangeFormat::Xliff12:
            return readXliff12(content);
        case ExchangeFormat::Xliff20:
            return readXliff20(content);
        case ExchangeFormat::Po:
            return readPo(content);
        case ExchangeFormat::Tmx:
            // Read this way, TMX is given no language to choose targets by; readDetected passes on
            // the caller's language.
            return readExchangeTmx(content, std::nullopt);
    }
    return fail(Error::Code::InvalidValue, "unknown exchange format");
}

namespace {

// Keeps the PO error's code and location but wraps its text, so a file that is neither XML nor PO
// reports why the PO reading failed.
std::unexpected<Error> notExchange(const Error& po) {
    Error error = po;
    error.text = "not a translation exchange file (as PO: " + error.text + ")";
    return std::unexpected(std::move(error));
}

// PO only when at least one entry parses; anything else is not a PO file.
Expected<ExchangeDocument> readAsPo(std::string_view content) {
    std::size_t entries = 0;
    auto doc = detail::readPo(content, entries);
    if (!doc) return notExchange(doc.error());
    // A text that parses but holds no entry, such as an empty or comment-only file, is refused
    // too. The PO header counts as an entry.
    if (entries == 0) return notExchange(Error{Error::Code::Format, "no PO entries", {}});
    return doc;
}

}  // namespace

Expected<ExchangeFormat> detail::xmlFormat(const pugi::xml_document& xml,
                                           std::string_view content) {
    const pugi::xml_node root = xml.document_element();
    const std::string_view name = root.name();
    if (name == "xliff") {
        const std::string_view version = root.attribute("version").value();
        // Version 1.1 is read by the 1.2 reader. XLIFF 2.0 is recognised by its namespace, not by
        // its version attribute.
        if (version == "1.2" || version == "1.1") return ExchangeFormat::Xliff12;
        if (std::string_view(root.attribute("xmlns").value()) ==
            "urn:oasis:names:tc:xliff:document:2.0") {
            return ExchangeFormat::Xliff20;
        }
        // Any other XLIFF version is refused rather than read by the nearest reader.
        return failAt(root, content, "XLIFF version " + std::string(version) + " is not supported");
    }
    if (name == "tmx") return ExchangeFormat::Tmx;
    return failAt(root, content, "not a translation exchange file: <" + std::string(name) + ">");
}

Expected<ExchangeFormat> detectExchangeFormat(std::string_view content) {
    if (detail::looksLikeXml(content)) {
        pugi::xml_document xml;
        std::string converted;
        // Detection works on the text that parseXml returns, which readDetected also hands to the
        // format readers in place of the raw bytes.
        const auto text = detail::parseXml(xml, content, converted);
        if (!text) return std::unexpected(text.error());
        return detail::xmlFormat(xml, *text);
    }
    // Non-XML content counts as PO only after a full parse, whose document is then thrown away;
    // readDetected keeps it instead.
    if (auto po = readAsPo(content); !po) return std::unexpected(po.error());
    return ExchangeFormat::Po;
}

namespace {

// Tells the format and reads the file from one parse of its text.
Expected<ExchangeDocument> readDetected(std::string_view bytes, ExchangeFormat* detected,
                                        const std::optional<TargetLanguage>& language) {
    // The path detectExchangeFormat takes, except that the XML tree and the PO document are kept
    // and read from, so the content is parsed only once.
    if (!detail::looksLikeXml(bytes)) {
        auto doc = readAsPo(bytes);
        // `detected` is written only on success, so a failed read leaves the caller's value as it
        // was.
        if (doc && detected) *detected = ExchangeFormat::Po;
        return doc;
    }
    pugi::xml_document xml;
    std::string converted;
    const auto parsed = detail::parseXml(xml, bytes, converted);
    if (!parsed) return std::unexpected(parsed.error());
    const std::string_view content = *parsed;
    const auto format = detail::xmlFormat(xml, content);
    if (!format) return std::unexpected(format.error());
    Expected<ExchangeDocument> doc =
        *format == ExchangeFormat::Xliff12   ? detail::readXliff12(xml, content)
        : *format == ExchangeFormat::Xliff20 ? detail::readXliff20(xml, content)
                                             : detail::readTmx(xml, content, language);
    if (doc && detected) *detected = *format;
    return doc;
}

}  // namespace

Expected<ExchangeDocument> readAnyExchange(std::string_view content) {
    // With no language, TMX targets are not chosen for a project and no language check runs.
    return readDetected(content, nullptr, std::nullopt);
}

std::string_view exchangeExtension(ExchangeFormat format) {
    switch (format) {
        case ExchangeFormat::Xliff12:
        case ExchangeFormat::Xliff20:
            return ".xlf";
        case ExchangeFormat::Po:
            return ".po";
        case ExchangeFormat::Tmx:
            return ".tmx";
    }
    return {};
}

Expected<void> saveExchange(const std::filesystem::path& path, const ExchangeDocument& doc,
                            ExchangeFormat format) {
    const std::u8string name = path.u8string();
    // The path's UTF-8 bytes, copied into a std::string for the error's location.
    const std::string where(name.begin(), name.end());
    // The whole text is built before anything touches the disk.
    const std::string text = writeExchange(doc, format);
    // Written beside and renamed into place: a failed write keeps the file that was there.
    auto staged = StagedFile::create(path);
    if (!staged) {
        Error error = staged.error();
        // Keeps a location that StagedFile already gave; otherwise it names the path.
        if (error.where.empty()) error.where = where;
        return std::unexpected(std::move(error));
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // An append error is returned without adding the path, and commit is skipped, so per the
    // staging rule the earlier file stays.
    if (auto written = staged->append({bytes, text.size()}); !written) return written;
    return staged->commit();
}

Expected<void> checkExchangeLanguage(const ExchangeDocument& doc, const TargetLanguage& language) {
    // The refusal message passes the file's tag through terminalText; the project's tag and
    // display name go in as they are.
    if (doc.targetLanguage.empty() || tagServesLanguage(doc.targetLanguage, language)) return {};
    return fail(Error::Code::InvalidValue, "文件译成的语言是 " + terminalText(doc.targetLanguage) +
                                               "，不是项目的语言 " + std::string(language.tag) +
                                               "（" + std::string(language.displayName) +
                                               "）：未导入");
}

Expected<ExchangeDocument> loadExchange(const std::filesystem::path& path, ExchangeFormat* detected,
                                        const std::optional<TargetLanguage>& language) {
    const std::u8string name = path.u8string();
    const std::string where(name.begin(), name.end());
    const auto content = readInputFile(path);
    if (!content) {
        Error error = content.error();
        // NotFound gets a plain text. For every read failure the path replaces any location the
        // error had.
        if (error.code == Error::Code::NotFound) error.text = "no such file";
        error.where = where;
        return std::unexpected(std::move(error));
    }
    auto doc = readDetected(*content, detected, language);
    if (doc && language) {
        // The language check runs only after a successful read. Its error replaces the document,
        // so it is reported with the path like a parse error.
        if (auto same = checkExchangeLanguage(*doc, *language); !same)
            doc = std::unexpected(same.error());
    }
    if (!doc) {
        Error error = doc.error();
        error.where = error.where.empty() ? where : where + ", " + error.where;
        return std::unexpected(std::move(error));
    }
    return doc;
}

}  // namespace varnelle::interchange
