#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "interchange/exchange_document.hpp"

namespace varnelle::interchange::detail {

// A unit the translator should look at first: the scan could not tell a name from a text.
// XLIFF 1.2 qualifies the target's state; both XLIFF versions add a note of high priority.
inline constexpr const char* kUndecidedQualifier = "x-undecided-usage";
inline constexpr const char* kVerdictNote = "usage-verdict";
inline constexpr const char* kUndecidedVerdict = "undecided";

// "line L, column C" of a byte offset, both counted from 1.
[[nodiscard]] std::string positionOf(std::string_view content, std::size_t offset);

// Whether a file's bytes start as an XML document: "<" after white space, in UTF-8 (with or
// without its byte-order mark) or in UTF-16 or UTF-32.
[[nodiscard]] bool looksLikeXml(std::string_view bytes);

// The document's text in UTF-8, read in the encoding its byte-order mark or its declaration
// names: UTF-8 (also when it names none), UTF-16 and UTF-32, ISO-8859-1 and windows-1252.
// Any other encoding, and bytes that are not text of the encoding, are refused with the
// reason. `converted` holds the text when it had to be converted; the result views it or
// `bytes`.
[[nodiscard]] Expected<std::string_view> xmlTextUtf8(std::string_view bytes,
                                                     std::string& converted);

// Parses a file's bytes, read as xmlTextUtf8 reads them, without line-end normalisation so
// CR LF inside a text comes back as written. A document that declares entities, or refers to
// entities other than the five XML predefines, is refused: the parser would keep such a
// reference as literal text. Returns the UTF-8 text the document was parsed from (positions
// of its nodes count in it), held by `converted` or `bytes`.
[[nodiscard]] Expected<std::string_view> parseXml(pugi::xml_document& xml, std::string_view bytes,
                                                  std::string& converted);

// The readers of the XML formats over a document parsed by parseXml, so a file is parsed
// once to tell its format and to read it.
[[nodiscard]] Expected<ExchangeDocument> readXliff12(const pugi::xml_document& xml,
                                                     std::string_view content);
[[nodiscard]] Expected<ExchangeDocument> readXliff20(const pugi::xml_document& xml,
                                                     std::string_view content);
[[nodiscard]] Expected<ExchangeDocument> readTmx(const pugi::xml_document& xml,
                                                 std::string_view content,
                                                 const std::optional<TargetLanguage>& language);
// The format of a parsed document, told by its root element.
[[nodiscard]] Expected<ExchangeFormat> xmlFormat(const pugi::xml_document& xml,
                                                 std::string_view content);
// Reads PO text and counts its entries, the header included.
[[nodiscard]] Expected<ExchangeDocument> readPo(std::string_view content, std::size_t& entries);

// Text fit for an XML attribute or element whatever its bytes: well-formed UTF-8 without
// control characters stays as it is, any other byte is written as "%XX".
[[nodiscard]] std::string xmlSafeText(std::string_view text);

// The document as UTF-8 text with an XML declaration, indented.
[[nodiscard]] std::string serialise(const pugi::xml_document& xml);

// The text of an element whose content is plain text; an error for markup inside. A
// reference to character 0 comes back as a NUL (the text after it is not kept), never as
// a text silently cut short.
[[nodiscard]] Expected<std::string> plainText(const pugi::xml_node& node, std::string_view content,
                                              std::string_view what);

// False for text holding C0 control characters other than tab, line feed and carriage
// return: XML 1.0 has no way to write them.
[[nodiscard]] bool xmlCanCarry(std::string_view text);

[[nodiscard]] std::optional<std::uint32_t> parseCount(std::string_view text);

// An error located at the node's position in the content.
[[nodiscard]] std::unexpected<Error> failAt(const pugi::xml_node& node, std::string_view content,
                                            std::string text);

}  // namespace varnelle::interchange::detail
