#include "formdata/deep_scan.hpp"

#include <algorithm>
#include <array>

#include "formdata/form_data.hpp"
#include "tables/font_size_table.hpp"
#include "tables/font_style.hpp"

namespace varnelle {

namespace {

// Names, keys, paths and data bindings stored as ANSI strings. Translating them would
// break DDE links, data binding, access keys or property pages, so they are never listed.
constexpr std::array<std::string_view, 17> kNameProperties = {
    "LinkTopic",  "LinkItem",   "PropertyPages", "AccessKeys",   "PasswordChar", "DataField",
    "DataMember", "DataSource", "RecordSource",  "DatabaseName", "Connect",      "FontName",
    "Bindings",   "Class",      "SourceDoc",     "SourceItem",   "Pattern"};

std::string formLabel(const formdata::Form& form) {
    return form.name.empty() ? "#" + std::to_string(form.number) : form.name;
}

bool listedText(const formdata::Form& form, const formdata::FormText& text) {
    if (text.kind == formdata::TextKind::Utf16 || text.bytes.empty()) return false;
    if (isNameProperty(text.property)) return false;
    const auto& record = form.records[text.record];
    return !text.menuSeparator && !(record.type == formdata::kTypeMenu && text.bytes == "-");
}

AsciiEntry asciiRow(const formdata::Form& form, const formdata::FormText& text) {
    AsciiEntry row;
    row.offset = text.lengthOffset;
    row.original = text.bytes;
    row.translation = text.bytes;
    row.controlName = text.control;
    row.block = static_cast<std::uint32_t>(form.number);
    row.originalLength = static_cast<std::uint32_t>(text.bytes.size());
    row.currentLength = row.originalLength;
    row.form = formLabel(form);
    row.property = text.property;
    // Captions carry access keys: a menu item's key is unique among its siblings, a
    // control's or a top-level menu's among the form's controls and menu bar.
    const auto& record = form.records[text.record];
    if (text.property == "Caption" && text.record != 0) {
        row.accessKeyGroup = row.form;
        if (record.menu && record.depth > 1 && record.parent >= 0)
            row.accessKeyGroup += "/" + form.records[static_cast<std::size_t>(record.parent)].displayName();
    }
    return row;
}

FontEntry fontRow(const formdata::Form& form, const formdata::FormFont& font) {
    FontEntry row;
    row.offset = font.versionOffset + 1;
    row.originalStyle = fontStyleFromByte(font.flags);
    row.newStyle = row.originalStyle;
    const auto number =
        fontSizeNumber(font.size & 0xFF, (font.size >> 8) & 0xFF, (font.size >> 16) & 0xFF);
    // The writers rewrite only the three low size bytes, so a size whose high byte is set
    // is shown by its points even when its low bytes happen to match a slot.
    if (number && font.size <= 0xFFFFFF) {
        row.originalSize = *number;
    } else {
        row.rawSize = font.size;
    }
    row.changeSize = row.hasDialogSize();
    row.form = formLabel(form);
    row.control = font.control;
    row.face = font.faceName;
    return row;
}

}  // namespace

bool isNameProperty(std::string_view property) {
    if (const auto paren = property.find('('); paren != std::string_view::npos)
        property = property.substr(0, paren);
    return std::find(kNameProperties.begin(), kNameProperties.end(), property) !=
           kNameProperties.end();
}

Expected<DeepScanResult> deepScan(std::span<const std::uint8_t> image) {
    auto data = formdata::readFormData(image);
    if (!data) return std::unexpected(data.error());
    return deepScan(*data);
}

DeepScanResult deepScan(const formdata::FormData& forms) {
    const formdata::FormData* data = &forms;
    DeepScanResult result;
    for (const auto& problem : data->problems) {
        std::string line =
            "窗体 " +
            (problem.formName.empty() ? "#" + std::to_string(problem.number) : problem.formName);
        line += "（第 " + std::to_string(problem.number) + " 个，偏移量 " +
                std::to_string(problem.offset) + "）：" + problem.why;
        result.skippedForms.push_back(std::move(line));
    }
    for (const auto& form : data->forms) {
        for (const auto& text : form.texts) {
            if (listedText(form, text)) result.ascii.push_back(asciiRow(form, text));
        }
        for (const auto& font : form.fonts) result.fonts.push_back(fontRow(form, font));
        for (const auto& skipped : form.skippedControls) {
            result.skippedControls.push_back("窗体 " + formLabel(form) + " 的控件 " +
                                             skipped.control + "（" + skipped.progId + "，偏移量 " +
                                             std::to_string(skipped.offset) + "）：" + skipped.why);
        }
    }
    // The writers rely on ascending offsets; forms need not lie in GUI-table order.
    const auto byOffset = [](const auto& a, const auto& b) { return a.offset < b.offset; };
    std::stable_sort(result.ascii.begin(), result.ascii.end(), byOffset);
    std::stable_sort(result.fonts.begin(), result.fonts.end(), byOffset);
    return result;
}

std::string deepScanFallbackMessage(const Error& why) {
    return "未能读取窗体数据（" + why.describe() + "），已改用普通扫描。";
}

std::string skippedFormsMessage(std::span<const std::string> skipped) {
    if (skipped.empty()) return {};
    std::string text = "以下窗体的数据无法读取，其中的字串和字体没有列出：";
    for (const auto& line : skipped) text += "\n" + line;
    return text;
}

std::string skippedControlsMessage(std::span<const std::string> skipped) {
    if (skipped.empty()) return {};
    std::string text = "以下控件自带的数据格式未能识别，其中的字串和字体没有列出：";
    for (const auto& line : skipped) text += "\n" + line;
    return text;
}

}  // namespace varnelle
