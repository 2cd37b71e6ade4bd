/*
 * Turns table rows into RowUsage verdicts and names the verdicts. Form strings go by
 * formStringNameReason. Constants go by their usage text and status, with the undecided test
 * first, so it outranks a do-not-translate mark.
 */
#include "usage/row_usage.hpp"

#include "usage/constant_verdict.hpp"

namespace varnelle::usage {

std::string_view textUseName(TextUse use) {
    switch (use) {
        case TextUse::Identifier:
            return "identifier";
        case TextUse::Undecided:
            return "undecided";
        case TextUse::Text:
            break;
    }
    // Text and any value outside the enum end here, so every path returns a name.
    return "text";
}

RowUsage asciiRowUsage(const AsciiEntry& row, const FormNames& forms) {
    if (const auto reason = formStringNameReason(row, forms))
        return {TextUse::Identifier, std::string(*reason)};
    return {TextUse::Text, "窗体或控件显示的文字"};
}

RowUsage unicodeRowUsage(const UnicodeEntry& row) {
    if (isUndecidedUsage(row.usage)) return {TextUse::Undecided, row.usage};
    if (row.status == RowStatus::DoNotTranslate) return {TextUse::Identifier, row.usage};
    return {TextUse::Text, row.usage};
}

}  // namespace varnelle::usage
