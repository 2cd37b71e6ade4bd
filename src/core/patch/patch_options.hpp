#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "program/program.hpp"
#include "text/code_page.hpp"
#include "text/target_language.hpp"

namespace varnelle {

// The replace options as the user set them. The two texts are what the user typed (UTF-8).
struct PatchOptions {
    bool ascii = true;    // "ASCII字串"
    bool unicode = true;  // "Unicode字串"
    bool normal = true;   // "普通替换": needed by both string passes
    bool addChar = true;  // "加字调整"
    bool fonts = true;    // "字体调整"
    std::string languageDll = "VB6CHS.DLL";
    std::string charset = "134";
    bool fallback = true;  // "字库缺失时仍可运行": backup language DLL field := "*"
    // A form of the deep scan whose texts grow more than they give up is rebuilt and moved
    // where there is room; off: its texts must balance within it.
    bool allowMove = true;
    // "换用中文字体名": fonts in a Western dialog face get "宋体" where the name has room.
    bool chineseFaceNames = true;
};

// The language DLL names offered for Simplified Chinese; "*" stands for the runtime's own
// resources.
inline constexpr const char* kLanguageDllChoices[] = {"VB6CHS.DLL", "VB5CHS.DLL", "*"};

// The names offered for a language: its VB6 and VB5 DLLs, then "*", each once.
[[nodiscard]] std::vector<std::string_view> languageDllChoices(const TargetLanguage& language);

// The Simplified Chinese language DLL of the runtime a program was built for: a VB5 program
// loads VB5CHS.DLL, a VB6 program (or one whose runtime is not known) VB6CHS.DLL.
[[nodiscard]] constexpr std::string_view defaultLanguageDll(VbRuntime runtime) {
    const auto& chinese = targetLanguage(kDefaultTargetLanguage);
    return runtime == VbRuntime::Vb5 ? chinese.vb5LanguageDll : chinese.vb6LanguageDll;
}

// The language DLL a program of this runtime loads for the language: the VB5 name for a VB5
// program, the VB6 name for a VB6 program or one whose runtime is not known.
[[nodiscard]] constexpr std::string_view defaultLanguageDll(const TargetLanguage& language,
                                                            VbRuntime runtime) {
    return runtime == VbRuntime::Vb5 ? language.vb5LanguageDll : language.vb6LanguageDll;
}

// The header field holds the name and its terminating zero in 14 bytes.
inline constexpr std::size_t kMaxLanguageDllBytes = 13;

// Options checked before a run writes anything.
struct CheckedPatchOptions {
    bool asciiPass = false;
    bool unicodePass = false;
    bool fontPass = false;
    bool addCharPass = false;
    std::uint8_t charsetByte = 0x86;  // low 8 bits of the character set number
    std::string languageDll;          // system code page bytes, at most 13
    bool fallback = true;
    bool allowMove = true;
    bool chineseFaceNames = true;
    // The language of the texts: the active code page's when the options were checked. Its
    // suggested face is the one fonts in a Western dialog face get.
    TargetLanguageId language = kDefaultTargetLanguage;
};

// Refuses a character set that is not a whole number from 0 to 255 and a language DLL name that
// does not fit its header field (or that the code page cannot hold), with a message naming the
// option.
[[nodiscard]] Expected<CheckedPatchOptions> checkPatchOptions(const PatchOptions& options,
                                                            const CodePage& codePage);

}  // namespace varnelle
