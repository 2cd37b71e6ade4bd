#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace varnelle {

// The system code page of the texts the workbench handles: GBK (code page 936).
// Entry texts are held as GBK bytes everywhere in the engine; conversions happen
// only at the edges (display, terminal, interchange files, the Unicode writer).
// Text the code page cannot hold is refused, never replaced by "?".
namespace CodePage {

// Number of bytes of an 8-bit text: a GBK double-byte character counts 2.
[[nodiscard]] inline std::size_t byteLength(std::string_view gbk) { return gbk.size(); }

// GBK -> UTF-16. Fails on byte sequences that are not GBK.
[[nodiscard]] Expected<std::u16string> toUtf16(std::string_view gbk);
// UTF-16 -> GBK. Fails, naming the character, on anything GBK lacks.
[[nodiscard]] Expected<std::string> fromUtf16(std::u16string_view utf16);

// GBK <-> UTF-8, for terminals, JSON and TSV files.
[[nodiscard]] Expected<std::string> toUtf8(std::string_view gbk);
[[nodiscard]] Expected<std::string> fromUtf8(std::string_view utf8);

// For display only: undecodable bytes become U+FFFD instead of failing.
[[nodiscard]] std::u16string toUtf16Lossy(std::string_view gbk);
[[nodiscard]] std::string toUtf8Lossy(std::string_view gbk);

// Number of UTF-16 code units of a GBK text (one per Chinese character).
// Undecodable bytes count one unit each, as the lossy display shows them.
[[nodiscard]] std::size_t utf16Units(std::string_view gbk);

}  // namespace CodePage

// Describes a character for messages: the character itself and its code point, e.g. "😀" (U+1F600).
[[nodiscard]] std::string describeCodePoint(char32_t cp);

}  // namespace varnelle
