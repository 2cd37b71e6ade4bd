#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "text/target_language.hpp"

namespace varnelle {

// The code page a project's texts are held in: the code page of its target language. Entry
// texts are bytes in that code page everywhere in the engine (the names below say "gbk" for
// them, the code page of the default language); conversions happen only at the edges
// (display, terminal, interchange files, the Unicode writer). Text the code page cannot hold
// is refused, never replaced by "?".
//
// A value: each project holds its own, and whatever converts, measures or checks a project's
// texts is given it, so projects of different languages live side by side in one process and
// no thread depends on another's choice. Copying is free.
class CodePage {
public:
    constexpr explicit CodePage(const TargetLanguage& language)
        : language_(&targetLanguage(language.id)) {}
    constexpr explicit CodePage(TargetLanguageId language) : language_(&targetLanguage(language)) {}
    // The default language's code page (GBK).
    [[nodiscard]] static constexpr CodePage defaultOne() { return CodePage(kDefaultTargetLanguage); }

    [[nodiscard]] constexpr const TargetLanguage& language() const { return *language_; }
    // How messages name it: "GBK", "代码页 950" (UTF-8).
    [[nodiscard]] std::string label() const { return codePageLabel(*language_); }

    // Whether `byte` starts a double-byte character.
    [[nodiscard]] constexpr bool isLeadByte(unsigned char byte) const {
        return varnelle::isLeadByte(language_->leadBytes, byte);
    }
    [[nodiscard]] constexpr bool isSingleByte() const {
        return language_->leadBytes == LeadByteRule::None;
    }

    // Number of bytes of an 8-bit text: a double-byte character counts 2.
    [[nodiscard]] static constexpr std::size_t byteLength(std::string_view gbk) { return gbk.size(); }

    // Code page -> UTF-16. Fails on byte sequences that are not text of the code page.
    [[nodiscard]] Expected<std::u16string> toUtf16(std::string_view gbk) const;
    // UTF-16 -> code page. Fails, naming the character and the code page, on anything the
    // code page lacks.
    [[nodiscard]] Expected<std::string> fromUtf16(std::u16string_view utf16) const;

    // Code page <-> UTF-8, for terminals, JSON and TSV files.
    [[nodiscard]] Expected<std::string> toUtf8(std::string_view gbk) const;
    [[nodiscard]] Expected<std::string> fromUtf8(std::string_view utf8) const;

    // For display only: undecodable bytes become U+FFFD instead of failing.
    [[nodiscard]] std::u16string toUtf16Lossy(std::string_view gbk) const;
    [[nodiscard]] std::string toUtf8Lossy(std::string_view gbk) const;

    // Number of UTF-16 code units of a text (one per Chinese character).
    // Undecodable bytes count one unit each, as the lossy display shows them.
    [[nodiscard]] std::size_t utf16Units(std::string_view gbk) const;

    friend constexpr bool operator==(const CodePage& a, const CodePage& b) {
        return a.language_->id == b.language_->id;
    }

private:
    const TargetLanguage* language_;
};

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view s);

// Describes a character for messages: the character itself and its code point, e.g. “😀” (U+1F600).
[[nodiscard]] std::string describeCodePoint(char32_t cp);

}  // namespace varnelle
