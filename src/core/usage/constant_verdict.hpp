#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnelle::usage {

// What a string constant of the program is used for.
enum class ConstantUse {
    Text,        // shown to the user: translate
    Identifier,  // a name the program depends on: translating it breaks the program
    Unknown,     // no decision
};

// The verdict on one Unicode-table row, with the reason shown on the row's information page.
struct ConstantVerdict {
    // Where the decision came from, strongest first.
    enum class Basis {
        CodeReference,  // what the code does with the constant
        Region,         // where the row lies (version resource, not a length-prefixed string)
        NameShape,      // only the text itself: a suggestion, never a certainty
    };

    ConstantUse use = ConstantUse::Unknown;
    bool doNotTranslate = false;  // dictionary translation must leave the row alone
    // Neither the code nor the shape tells (a single plain word the code never shows or
    // compares): dictionary translation leaves the row alone unless the user asks for
    // undecided rows too. The evidence then starts with kUndecidedUsage.
    bool undecided = false;
    Basis basis = Basis::NameShape;
    std::string evidence;  // UTF-8, e.g. "compared in code (__vbaStrCmp)" or "shape: file name"
};

// How the usage text of an undecided row starts; the row keeps the text in saved projects,
// so the dictionary pass knows the row again from it.
inline constexpr std::string_view kUndecidedUsage = "未定：";

[[nodiscard]] inline bool isUndecidedUsage(std::string_view usage) {
    return usage.starts_with(kUndecidedUsage);
}

struct ClassificationCounts {
    std::size_t text = 0;
    std::size_t identifier = 0;
    std::size_t unknown = 0;

    void add(ConstantUse use) {
        switch (use) {
            case ConstantUse::Text:
                ++text;
                break;
            case ConstantUse::Identifier:
                ++identifier;
                break;
            case ConstantUse::Unknown:
                ++unknown;
                break;
        }
    }
};

}  // namespace varnelle::usage
