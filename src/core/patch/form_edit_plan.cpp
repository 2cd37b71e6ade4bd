/*
 * Checks deep-scan changes against the program's forms and groups them by form for in-place text
 * edits. Each change must name the length field of an ANSI text in its row's block, with a
 * matching old length and an agreeing stream-text layout. Every failure is collected into one
 * error. Unless formsMayResize is set, each form's changes must sum to zero. Accepted changes are
 * sorted per form and passed to formdata::planFormSizeFields, whose updates are kept beside the
 * form and its changes; untouched forms and the VB header are copied too.
 */
#include "patch/form_edit_plan.hpp"

#include <algorithm>
#include <map>
#include <string>

namespace varnelle {

namespace {

using formdata::FieldChange;
using formdata::Form;
using formdata::FormText;
using formdata::kStreamTextField;
using formdata::TextKind;

std::string rowName(const AsciiEntry& row) {
    return "偏移量 " + std::to_string(row.offset) + "（" + row.flag.text() + "）";
}

struct TextRef {
    std::size_t form;
    std::size_t text;
};

}  // namespace

Expected<FormEditPlan> planFormEdits(const formdata::FormData* data,
                                     std::span<const FieldChange> changes, bool formsMayResize) {
    FormEditPlan plan;
    if (std::none_of(changes.begin(), changes.end(),
                     [](const FieldChange& c) { return c.row->fromFormData(); })) {
        return plan;
    }
    if (data == nullptr) {
        return fail(Error::Code::Format, "程序的窗体数据无法读取，未写入任何文件");
    }

    // Texts keyed by the offset of their length field; a duplicate offset keeps the first text.
    std::map<std::uint64_t, TextRef> textAt;
    for (std::size_t f = 0; f < data->forms.size(); ++f) {
        const auto& texts = data->forms[f].texts;
        for (std::size_t t = 0; t < texts.size(); ++t)
            textAt.emplace(texts[t].lengthOffset, TextRef{f, t});
    }

    std::vector<std::string> problems;
    std::map<std::size_t, std::int64_t> formDelta;                  // by form index
    std::map<std::size_t, std::vector<FieldChange>> changesOfForm;  // by form index
    for (const auto& c : changes) {
        if (!c.row->fromFormData()) continue;
        const AsciiEntry& row = *c.row;
        const auto found = textAt.find(c.offset);
        if (found == textAt.end()) {
            problems.push_back(rowName(row) + "：工作副本的窗体数据中此处没有字串");
            continue;
        }
        const Form& form = data->forms[found->second.form];
        const FormText& text = form.texts[found->second.text];
        if (static_cast<std::uint32_t>(form.number) != row.block) {
            problems.push_back(rowName(row) + "：此字串属于" + form.label() + "，不是块 " +
                               std::to_string(row.block));
            continue;
        }
        if (text.kind == TextKind::Utf16 || text.bytes.size() != c.oldLength) {
            problems.push_back(rowName(row) + "：工作副本中此处的字串与原文长度不符");
            continue;
        }
        if ((text.kind == TextKind::StreamText) != (c.field == kStreamTextField)) {
            problems.push_back(rowName(row) + "：属性 " + row.property +
                               " 与工作副本中此处字串的存放方式不符");
            continue;
        }
        formDelta[found->second.form] += c.delta();
        changesOfForm[found->second.form].push_back(c);
    }
    // With formsMayResize set, any net change is accepted and left to
    // formdata::planFormSizeFields.
    for (const auto& [f, delta] : formDelta) {
        if (delta != 0 && !formsMayResize) {
            problems.push_back(data->forms[f].label() + "：加字与减字相差 " +
                               std::to_string(delta) + " 字节，窗体数据只能在窗体内部配平");
        }
    }
    if (!problems.empty()) {
        std::string text = "加字调整条件不满足，未写入任何文件：";
        for (const auto& p : problems) text += "\n" + p;
        return fail(Error::Code::InvalidValue, text);
    }

    // changesOfForm iterates in ascending form index, so forms, formChanges and formUpdates stay
    // parallel; one failing form aborts the whole plan.
    for (auto& [f, formChanges] : changesOfForm) {
        std::sort(formChanges.begin(), formChanges.end(),
                  [](const FieldChange& a, const FieldChange& b) { return a.offset < b.offset; });
        auto updates = formdata::planFormSizeFields(data->forms[f], formChanges);
        if (!updates) return std::unexpected(updates.error());
        plan.forms.push_back(data->forms[f]);
        plan.formChanges.push_back(std::move(formChanges));
        plan.formUpdates.push_back(std::move(*updates));
    }
    // Every form without an accepted change is listed in unchanged.
    for (std::size_t f = 0; f < data->forms.size(); ++f) {
        if (!changesOfForm.contains(f)) plan.unchanged.push_back(data->forms[f]);
    }
    plan.header = data->header;
    return plan;
}

}  // namespace varnelle
