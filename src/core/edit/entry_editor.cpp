/*
 * Turns what the user typed into the project's code page and stores accepted translations on ASCII
 * and Unicode rows. Both text conversions go through refuseUnrepresentable, so any conversion
 * failure reaches the caller as an Unrepresentable error. acceptAsciiTranslation reuses
 * checkAsciiTranslation to derive the length flag before it sets the length, text, status and
 * fill. The Unicode version sets only the text, status and fill.
 */
#include "edit/entry_editor.hpp"

#include <utility>

#include "text/code_page.hpp"

namespace varnelle {

namespace {
// A successful conversion passes through unchanged; a failure keeps only its message text, wrapped
// in a prompt for the user.
Expected<std::string> refuseUnrepresentable(Expected<std::string> gbk) {
    if (gbk) return gbk;
    return fail(Error::Code::Unrepresentable, "译文无法保存：" + gbk.error().text + "，请改用其他文字");
}
}  // namespace

Expected<std::string> editorText(std::u16string_view typed, const CodePage& codePage) {
    return refuseUnrepresentable(codePage.fromUtf16(typed));
}

Expected<std::string> editorTextFromUtf8(std::string_view typed, const CodePage& codePage) {
    return refuseUnrepresentable(codePage.fromUtf8(typed));
}

std::uint32_t asciiEditLength(std::string_view gbk) { return static_cast<std::uint32_t>(gbk.size()); }

std::uint32_t unicodeEditLength(std::string_view gbk, const CodePage& codePage) {
    // For example, three characters that each take one UTF-16 unit give 6.
    return static_cast<std::uint32_t>(2 * codePage.utf16Units(gbk));
}

AsciiAcceptCheck checkAsciiTranslation(const AsciiEntry& row, std::string_view translation) {
    const auto original = asciiEditLength(row.original);
    const auto current = asciiEditLength(translation);
    // An equal or shorter translation needs no confirmation; an original of 5 bytes and a
    // translation of 8 give {true, 3}.
    if (current <= original) return {};
    return {true, current - original};
}

void acceptAsciiTranslation(AsciiEntry& row, std::string translation, FillCode fill) {
    const auto check = checkAsciiTranslation(row, translation);
    row.flag = LengthFlag::grow(check.growth);  // growth 0 gives "*"
    row.currentLength = asciiEditLength(translation);
    // The moves come after every read of translation, since the check and the length above must
    // measure the text before it is moved out.
    row.translation = std::move(translation);
    row.status = RowStatus::Translated;
    row.fill = fill;
}

void acceptUnicodeTranslation(UnicodeEntry& row, std::string translation, FillCode fill) {
    row.translation = std::move(translation);
    row.status = RowStatus::Translated;
    row.fill = fill;
}

}  // namespace varnelle
