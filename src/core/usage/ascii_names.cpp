#include "usage/ascii_names.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace varnelle::usage {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isLetter(char c) {
    return isUpper(c) || isLower(c);
}
bool isAlnum(char c) {
    return isLetter(c) || isDigit(c);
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

// "*.txt", "*.*", "data?.dat", and lists of them with ';', ',' or blanks between
// ("*.bmp;*.jpg", "*.htm, *.html", "*.cpp *.h").
bool isFileMask(std::string_view text) {
    constexpr std::string_view kSeparators = ";, ";
    bool any = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of(kSeparators, at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view mask = text.substr(at, end - at);
        at = end + 1;
        if (mask.empty()) continue;  // a blank after a comma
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

// "2.00.0049", "v1.2", "V6.0.8169": numbers joined by dots, at least two of them after a "v".
bool isVersion(std::string_view text) {
    const bool marked = !text.empty() && (text.front() == 'v' || text.front() == 'V');
    if (marked) text.remove_prefix(1);
    std::size_t parts = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('.', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(at, end - at);
        if (part.empty() || !std::all_of(part.begin(), part.end(), isDigit)) return false;
        ++parts;
        at = end + 1;
    }
    return parts >= (marked ? 2u : 3u);
}

// "AstroGrep.exe", "setup_2.ini": one word, a dot and an extension of one to four letters
// or digits, at least one a letter ("2.5" is a number, "e.g." no name).
bool isFileName(std::string_view text) {
    const auto dot = text.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view stem = text.substr(0, dot), ext = text.substr(dot + 1);
    if (ext.empty() || ext.size() > 4 || !std::all_of(ext.begin(), ext.end(), isAlnum) ||
        std::none_of(ext.begin(), ext.end(), isLetter))
        return false;
    return std::any_of(stem.begin(), stem.end(), isAlnum) &&
           std::all_of(stem.begin(), stem.end(),
                       [](char c) { return isAlnum(c) || c == '_' || c == '-' || c == '.'; });
}

// A word shaped like a program's name for something: letters, digits and '_' only, with a
// digit, an '_', a capital after a small letter ("mnuPopup") or a small first letter. A
// plain word ("Cancel", "Search") may be a control's name and its text at once.
bool isNameShaped(std::string_view text) {
    if (text.empty() || !isLetter(text.front()) ||
        !std::all_of(text.begin(), text.end(), [](char c) { return isAlnum(c) || c == '_'; }))
        return false;
    if (isLower(text.front())) return true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isDigit(text[i]) || text[i] == '_') return true;
        if (i > 0 && isLower(text[i - 1]) && isUpper(text[i])) return true;
    }
    return false;
}

constexpr std::string_view kDefaultName = "控件的默认名称，程序运行时通常会另行设置";
constexpr std::string_view kOwnName = "与所属控件的名称相同";
constexpr std::string_view kControlName = "程序中控件或窗体的名称";
constexpr std::string_view kHiddenName = "运行时不显示的控件，标题是一个名称";
constexpr std::string_view kFileMask = "文件通配符";
constexpr std::string_view kNumber = "数字";
constexpr std::string_view kVersion = "版本号";
constexpr std::string_view kFileName = "文件名";

}  // namespace

std::optional<std::string_view> formStringNameReason(const AsciiEntry& row,
                                                     const FormNames& forms) {
    const std::string_view text = row.original;
    if (text.empty()) return std::nullopt;
    if (isDefaultName(text)) return kDefaultName;
    if (isNameShaped(text)) {
        // The control's own name, without an array index ("Label2(3)" is named "Label2").
        const std::string_view control =
            std::string_view(row.controlName).substr(0, row.controlName.find('('));
        if (text == control) return kOwnName;
        if (forms.names.contains(text)) return kControlName;
        if (forms.hidden.contains({row.form, row.controlName})) return kHiddenName;
    }
    if (isFileMask(text)) return kFileMask;
    if (isVersion(text)) return kVersion;
    if (isNumber(text)) return kNumber;
    if (isFileName(text)) return kFileName;
    return std::nullopt;
}

std::optional<std::string_view> asciiNameReason(const AsciiEntry& row) {
    return formStringNameReason(row, {});
}

void markAsciiNames(std::span<AsciiEntry> rows, const FormNames& forms) {
    for (AsciiEntry& r : rows) {
        if (r.status == RowStatus::Untranslated && r.isUntranslated() &&
            formStringNameReason(r, forms))
            r.status = RowStatus::DoNotTranslate;
    }
}

}  // namespace varnelle::usage
