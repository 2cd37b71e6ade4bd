#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace varnelle::interchange::detail {

// "line L, column C" of a byte offset, both counted from 1.
[[nodiscard]] std::string positionOf(std::string_view content, std::size_t offset);

// Parses without line-end normalisation so CR LF inside a text comes back as written.
[[nodiscard]] Expected<void> parseXml(pugi::xml_document& xml, std::string_view content);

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
