#pragma once

#include <string_view>

#include "usage/constant_verdict.hpp"

namespace varnelle::usage {

// The verdict of the name-shape rules: Identifier or Text, or Unknown for empty text.
// `rule` names the rule that decided ("file name", "several words", ...), a static string.
struct ShapeVerdict {
    ConstantUse use = ConstantUse::Unknown;
    std::string_view rule;
};

// Judges a constant by its text alone, the fallback when neither the code nor the row's
// place in the file says what the constant is for. The first matching rule decides.
[[nodiscard]] ShapeVerdict classifyNameShape(std::string_view text);

}  // namespace varnelle::usage
