#include "interchange/exchange_document.hpp"

#include <fstream>
#include <iterator>

#include "interchange/xml_support.hpp"
#include "project/staged_file.hpp"

namespace varnelle::interchange {

namespace detail {
Expected<void> looksLikePo(std::string_view content);
}  // namespace detail

std::string writeExchange(const ExchangeDocument& doc, ExchangeFormat format) {
    switch (format) {
        case ExchangeFormat::Xliff12:
            return writeXliff12(doc);
        case ExchangeFormat::Xliff20:
            return writeXliff20(doc);
        case ExchangeFormat::Po:
            return writePo(doc);
        case ExchangeFormat::Tmx:
            return writeTmx(doc);
    }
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
            return readTmx(content);
    }
    return fail(Error::Code::InvalidValue, "unknown exchange format");
}

Expected<ExchangeFormat> detectExchangeFormat(std::string_view content) {
    std::string_view rest = content;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    const std::size_t first = rest.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && rest[first] == '<') {
        pugi::xml_document xml;
        if (auto parsed = detail::parseXml(xml, content); !parsed) {
            return std::unexpected(parsed.error());
        }
        const pugi::xml_node root = xml.document_element();
        const std::string_view name = root.name();
        if (name == "xliff") {
            const std::string_view version = root.attribute("version").value();
            if (version == "1.2" || version == "1.1") return ExchangeFormat::Xliff12;
            if (std::string_view(root.attribute("xmlns").value()) ==
                "urn:oasis:names:tc:xliff:document:2.0") {
                return ExchangeFormat::Xliff20;
            }
            return detail::failAt(root, content,
                                  "XLIFF version " + std::string(version) + " is not supported");
        }
        if (name == "tmx") return ExchangeFormat::Tmx;
        return detail::failAt(root, content,
                              "not a translation exchange file: <" + std::string(name) + ">");
    }
    if (auto po = detail::looksLikePo(content); !po) {
        Error error = po.error();
        error.text = "not a translation exchange file (as PO: " + error.text + ")";
        return std::unexpected(std::move(error));
    }
    return ExchangeFormat::Po;
}

Expected<ExchangeDocument> readAnyExchange(std::string_view content) {
    const auto format = detectExchangeFormat(content);
    if (!format) return std::unexpected(format.error());
    return readExchange(content, *format);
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
    const std::string where(name.begin(), name.end());
    const std::string text = writeExchange(doc, format);
    // Written beside and renamed into place: a failed write keeps the file that was there.
    auto staged = StagedFile::create(path);
    if (!staged) {
        Error error = staged.error();
        if (error.where.empty()) error.where = where;
        return std::unexpected(std::move(error));
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (auto written = staged->append({bytes, text.size()}); !written) return written;
    return staged->commit();
}

Expected<ExchangeDocument> loadExchange(const std::filesystem::path& path,
                                        ExchangeFormat* detected) {
    const std::u8string name = path.u8string();
    const std::string where(name.begin(), name.end());
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return fail(Error::Code::NotFound, "no such file", where);
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(Error::Code::Io, "cannot open the file", where);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad()) return fail(Error::Code::Io, "cannot read the file", where);
    const auto format = detectExchangeFormat(content);
    auto doc = format ? readExchange(content, *format)
                      : Expected<ExchangeDocument>(std::unexpected(format.error()));
    if (doc && detected) *detected = *format;
    if (!doc) {
        Error error = doc.error();
        error.where = error.where.empty() ? where : where + ", " + error.where;
        return std::unexpected(std::move(error));
    }
    return doc;
}

}  // namespace varnelle::interchange
