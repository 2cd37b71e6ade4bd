#pragma once

#include <cstdint>
#include <string>

#include "common/error.hpp"

namespace varnelle {

// The replace options as the user set them. The two texts are what the user typed (UTF-8).
struct PatchOptions {
    bool ascii = true;    // CheckBox3 "ASCII字串"
    bool unicode = true;  // CheckBox4 "Unicode字串"
    bool normal = true;   // CheckBox6 "普通替换": needed by both string passes
    bool addChar = true;  // CheckBox7 "加字调整"
    bool fonts = true;    // CheckBox5 "字体调整"
    std::string languageDll = "VB6CHS.DLL";  // ComboBox1
    std::string charset = "134";             // ComboBox2
    bool fallback = true;  // CheckBox9 "字库缺失时仍可运行": backup language DLL field := "*"
};

// The language DLL names offered in ComboBox1; "*" stands for the runtime's own resources.
inline constexpr const char* kLanguageDllChoices[] = {"VB6CHS.DLL", "VB5CHS.DLL", "*"};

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
};

// Refuses a character set that is not a whole number from 0 to 255 and a language DLL name that does not
// fit its header field (or that the code page cannot hold), with a message naming the option.
[[nodiscard]] Expected<CheckedPatchOptions> checkPatchOptions(const PatchOptions& options);

}  // namespace varnelle
