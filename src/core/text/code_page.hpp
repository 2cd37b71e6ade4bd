#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "text/target_language.hpp"

namespace varnelle {

// The code page of the texts the workbench handles: the code page of the project's target
// language, GBK (code page 936) unless another language is selected. Entry texts are held as
// bytes in that code page everywhere in the engine (the names below say "gbk" for them);
// conversions happen only at the edges (display, terminal, interchange files, the Unicode
// writer). Text the code page cannot hold is refused, never replaced by "?".
namespace CodePage {

// The language whose code page is active, for every thread of the process.
[[nodiscard]] const TargetLanguage& selected();
// Makes the language's code page the active one for every thread; each thread re-opens its
// converters at its next conversion. Texts already held stay as they are: select before the
// project's texts are read.
void select(const TargetLanguage& language);

// Selects a language for the life of the guard and then restores the one active before.
class Selection {
public:
    explicit Selection(const TargetLanguage& language);
    ~Selection();
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    TargetLanguageId previous_;
};

// Whether `byte` starts a double-byte character in the active code page.
[[nodiscard]] bool isLeadByte(unsigned char byte);

// Number of bytes of an 8-bit text: a double-byte character counts 2.
[[nodiscard]] inline std::size_t byteLength(std::string_view gbk) { return gbk.size(); }

// Active code page -> UTF-16. Fails on byte sequences that are not text of the code page.
[[nodiscard]] Expected<std::u16string> toUtf16(std::string_view gbk);
// UTF-16 -> active code page. Fails, naming the character and the code page, on anything
// the code page lacks.
[[nodiscard]] Expected<std::string> fromUtf16(std::u16string_view utf16);

// Active code page <-> UTF-8, for terminals, JSON and TSV files.
[[nodiscard]] Expected<std::string> toUtf8(std::string_view gbk);
[[nodiscard]] Expected<std::string> fromUtf8(std::string_view utf8);

// UTF-8 -> the given language's code page, whatever code page is active: for texts the
// workbench keeps ready for every language.
[[nodiscard]] Expected<std::string> fromUtf8(std::string_view utf8, const TargetLanguage& language);

// For display only: undecodable bytes become U+FFFD instead of failing.
[[nodiscard]] std::u16string toUtf16Lossy(std::string_view gbk);
[[nodiscard]] std::string toUtf8Lossy(std::string_view gbk);

// Number of UTF-16 code units of a text (one per Chinese character).
// Undecodable bytes count one unit each, as the lossy display shows them.
[[nodiscard]] std::size_t utf16Units(std::string_view gbk);

}  // namespace CodePage

// Describes a character for messages: the character itself and its code point, e.g. “😀” (U+1F600).
[[nodiscard]] std::string describeCodePoint(char32_t cp);

}  // namespace varnelle
