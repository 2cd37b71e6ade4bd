#include "usage/ascii_names.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace varnelle::usage {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The names Visual Basic gives new controls: the control's type and a number.
constexpr std::array<std::string_view, 24> kDefaultNames = {
    "Form",  "MDIForm", "Command", "Label", "Frame", "Check",   "Option",    "Text",
    "Combo", "List",    "Picture", "Image", "Timer", "HScroll", "VScroll",   "Drive",
    "Dir",   "File",    "Shape",   "Line",  "Data",  "Toolbar", "StatusBar", "Menu"};

// "Label3": a type name and a number, nothing else.
bool isDefaultName(std::string_view text) {
    const auto digits = std::find_if(text.begin(), text.end(), isDigit);
    if (digits == text.begin() || digits == text.end()) return false;
    if (!std::all_of(digits, text.end(), isDigit)) return false;
    const std::string_view type(text.begin(), digits);
    return std::find(kDefaultNames.begin(), kDefaultNames.end(), type) != kDefaultNames.end();
}

// "*.txt", "*.*", "data?.dat", several of them with ';' (and spaces) between.
bool isFileMask(std::string_view text) {
    bool any = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view mask = text.substr(at, end - at);
        while (!mask.empty() && mask.front() == ' ') mask.remove_prefix(1);
        while (!mask.empty() && mask.back() == ' ') mask.remove_suffix(1);
        const bool wild = mask.find_first_of("*?") != std::string_view::npos;
        const auto dot = mask.rfind('.');
        const bool shaped = !mask.empty() && dot != std::string_view::npos &&
                            dot + 1 < mask.size() &&
                            std::all_of(mask.begin(), mask.end(), [](char c) {
                                return isLetter(c) || isDigit(c) || c == '*' || c == '?' ||
                                       c == '.' || c == '_' || c == '-';
                            });
        if (!wild || !shaped) return false;
        any = true;
        at = end + 1;
    }
    return any;
}

// "0", "-1", "2.5", "1,000".
bool isNumber(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty() || !isDigit(text.front()) || !isDigit(text.back())) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isDigit(c) || c == '.' || c == ','; });
}

}  // namespace

std::optional<std::string_view> asciiNameReason(const AsciiEntry& row) {
    const std::string_view text = row.original;
    if (text.empty()) return std::nullopt;
    if ((!row.controlName.empty() && text == row.controlName &&
         std::any_of(text.begin(), text.end(), isDigit) &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return isLetter(c) || isDigit(c) || c == '_'; })) ||
        isDefaultName(text))
        return "控件的默认名称，程序运行时通常会另行设置";
    if (isFileMask(text)) return "文件通配符";
    if (isNumber(text)) return "数字";
    return std::nullopt;
}

void markAsciiNames(std::span<AsciiEntry> rows) {
    for (AsciiEntry& r : rows) {
        if (r.status == RowStatus::Untranslated && r.isUntranslated() && asciiNameReason(r))
            r.status = RowStatus::DoNotTranslate;
    }
}

}  // namespace varnelle::usage
