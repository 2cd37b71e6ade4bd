#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnelle {


// The languages a program can be translated into. Everything that depends on the choice
// (the code page texts are held in, the font character set, the runtime's language DLL,
// the face fonts get) is read from the one table below.
enum class TargetLanguageId : std::uint8_t {
    SimplifiedChinese,
    TraditionalChinese,
    Japanese,
    Korean,
    German,
    French,
    Italian,
    Spanish,
};

// Which bytes of a code page start a double-byte character.
enum class LeadByteRule : std::uint8_t {
    None,      // single-byte code page (1252)
    Ranged,    // 0x81..0xFE: GBK, Big5, Unified Hangul Code
    ShiftJis,  // 0x81..0x9F and 0xE0..0xFC; 0xA1..0xDF are single half-width katakana
};

struct TargetLanguage {
    TargetLanguageId id;
    std::string_view tag;          // "zh-CN", "ja", ...
    std::uint16_t codePage;        // the Windows code page number
    std::string_view iconvName;    // the same code page as iconv names it
    std::uint8_t charset;          // font character set number written into font records
    std::string_view charsetName;  // its Windows name
    std::string_view vb6LanguageDll;
    std::string_view vb5LanguageDll;  // "*": the runtime's own resources
    std::string_view displayName;     // UTF-8, as the workbench lists it
    // A face with the language's glyphs for fonts in a Western dialog face, as bytes in the
    // language's own code page; empty: the fonts keep their faces.
    std::string_view suggestedFace;
    std::string_view suggestedFaceUtf8;
    LeadByteRule leadBytes;
};

// In the order the workbench offers them; the first is the default, and each row stands at its
// id's place. Language DLLs: the VB6 runtime's names for each language. For VB5 the Asian
// language DLLs follow the VB5CHS.DLL pattern; for the Western languages no VB5 name is known
// for certain, so a VB5 program gets "*": the runtime's own resources, which always load.
// Faces: the dialog face of each Asian Windows (宋体, 新細明體, ＭＳ Ｐゴシック, 굴림); Western
// programs keep their faces.
inline constexpr std::array<TargetLanguage, 8> kTargetLanguages = {{
    {TargetLanguageId::SimplifiedChinese, "zh-CN", 936, "CP936", 134, "GB2312_CHARSET",
     "VB6CHS.DLL", "VB5CHS.DLL", "简体中文", "\xCB\xCE\xCC\xE5", "宋体", LeadByteRule::Ranged},
    {TargetLanguageId::TraditionalChinese, "zh-TW", 950, "CP950", 136, "CHINESEBIG5_CHARSET",
     "VB6CHT.DLL", "VB5CHT.DLL", "繁体中文", "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", "新細明體",
     LeadByteRule::Ranged},
    {TargetLanguageId::Japanese, "ja", 932, "CP932", 128, "SHIFTJIS_CHARSET", "VB6JP.DLL",
     "VB5JP.DLL", "日语", "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E",
     "ＭＳ Ｐゴシック", LeadByteRule::ShiftJis},
    {TargetLanguageId::Korean, "ko", 949, "CP949", 129, "HANGUL_CHARSET", "VB6KO.DLL", "VB5KO.DLL",
     "韩语", "\xB1\xBC\xB8\xB2", "굴림", LeadByteRule::Ranged},
    {TargetLanguageId::German, "de", 1252, "CP1252", 0, "ANSI_CHARSET", "VB6DE.DLL", "*", "德语",
     "", "", LeadByteRule::None},
    {TargetLanguageId::French, "fr", 1252, "CP1252", 0, "ANSI_CHARSET", "VB6FR.DLL", "*", "法语",
     "", "", LeadByteRule::None},
    {TargetLanguageId::Italian, "it", 1252, "CP1252", 0, "ANSI_CHARSET", "VB6IT.DLL", "*",
     "意大利语", "", "", LeadByteRule::None},
    {TargetLanguageId::Spanish, "es", 1252, "CP1252", 0, "ANSI_CHARSET", "VB6ES.DLL", "*",
     "西班牙语", "", "", LeadByteRule::None},
}};

static_assert([] {
    for (std::size_t i = 0; i < kTargetLanguages.size(); ++i)
        if (static_cast<std::size_t>(kTargetLanguages[i].id) != i) return false;
    return true;
}());

inline constexpr TargetLanguageId kDefaultTargetLanguage = TargetLanguageId::SimplifiedChinese;

[[nodiscard]] constexpr const TargetLanguage& targetLanguage(TargetLanguageId id) {
    return kTargetLanguages[static_cast<std::size_t>(id)];
}

// Every language, in the order the workbench offers them.
[[nodiscard]] constexpr std::span<const TargetLanguage> targetLanguages() {
    return kTargetLanguages;
}

// The language of a tag such as "zh-TW" (letters in either case); none for an unknown tag.
[[nodiscard]] std::optional<TargetLanguage> languageFromTag(std::string_view tag);

// The name the workbench shows for the language (UTF-8, in Chinese: "繁体中文").
[[nodiscard]] constexpr std::string_view languageDisplayName(const TargetLanguage& language) {
    return language.displayName;
}

// How messages name the language's code page: "GBK" for Simplified Chinese, "代码页 950"
// for the others. UTF-8.
[[nodiscard]] std::string codePageLabel(const TargetLanguage& language);

// The face suggested for fonts in a Western dialog face, as bytes in the language's code page.
[[nodiscard]] constexpr std::optional<std::string_view> suggestedFaceName(
    const TargetLanguage& language) {
    if (language.suggestedFace.empty()) return std::nullopt;
    return language.suggestedFace;
}

// Whether `byte` starts a double-byte character in the language's code page.
[[nodiscard]] constexpr bool isLeadByte(LeadByteRule rule, unsigned char byte) {
    switch (rule) {
        case LeadByteRule::Ranged:
            return byte >= 0x81 && byte <= 0xFE;
        case LeadByteRule::ShiftJis:
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case LeadByteRule::None:
            break;
    }
    return false;
}
[[nodiscard]] constexpr bool isLeadByte(const TargetLanguage& language, unsigned char byte) {
    return isLeadByte(language.leadBytes, byte);
}

// The face a font of this face should get to show the language's text: its suggested face
// ("宋体" for Simplified Chinese, as bytes in its code page) for the Western faces of Windows
// dialogs ("MS Sans Serif", "Tahoma", ...); none for any other face, or for a language without
// a suggested face: those fonts keep their names and rely on the character set (Windows
// substitutes a face then).
[[nodiscard]] std::optional<std::string_view> suggestedFaceFor(std::string_view face, const TargetLanguage& language);
// The same for Simplified Chinese.
[[nodiscard]] std::optional<std::string_view> chineseFaceFor(std::string_view face);

}  // namespace varnelle
