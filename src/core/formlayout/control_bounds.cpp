/*
 * Records edits to the stored position and size fields of form controls, and of a form's client
 * area, in a ControlEditTable whose rows are keyed by file offset, and applies such edits back to
 * a layout. Both bound setters check the request, then pass the stored field and its original
 * value to setField. setField keeps one row per offset, in offset order, and drops a row once its
 * value is back to the original. applyControlEdits matches rows to fields by offset, and
 * boundsFields lists every stored field of the program's forms.
 */
#include "formlayout/control_bounds.hpp"

#include <algorithm>

namespace varnelle::formlayout {

// Returns a reference into `bounds` so a field chosen by enum can be assigned; the trailing return
// only covers a value outside the four enumerators.
std::int32_t& boundsValue(Bounds& bounds, BoundsField field) {
    switch (field) {
        case BoundsField::Left:
            return bounds.left;
        case BoundsField::Top:
            return bounds.top;
        case BoundsField::Width:
            return bounds.width;
        case BoundsField::Height:
            return bounds.height;
    }
    return bounds.left;
}

// Reuses the mutable overload through const_cast; the reference is only read, so the const object
// is never written.
std::int32_t boundsValue(const Bounds& bounds, BoundsField field) {
    return boundsValue(const_cast<Bounds&>(bounds), field);
}

namespace {

// Sets the stored field of `name`'s `field` to `value` (the original value is `original`).
Expected<void> setField(ControlEditTable& edits, const std::string& form, const std::string& name,
                        const Field& stored, BoundsField field, std::int32_t original,
                        std::int64_t value) {
    // The range check runs before the table is touched, so a refused value leaves `edits`
    // unchanged; Width and Height ranges start at 0, the others are signed, by field size 2 or 4.
    if (!boundsValueFits(field, value, stored.size)) {
        const bool size = field == BoundsField::Width || field == BoundsField::Height;
        std::string range = stored.size == 2 ? "-32768..32767" : "-2147483648..2147483647";
        if (size) range = stored.size == 2 ? "0..32767" : "0..2147483647";
        return fail(Error::Code::InvalidValue,
                    form + "/" + name + " 的 " + std::string(boundsFieldName(field)) + " 不能是 " +
                        std::to_string(value) + "：这个字段（" + std::to_string(stored.size) +
                        " 字节）只能存 " + range);
    }
    // Rows are looked up by the stored field's offset; `index` means something only when a row was
    // found.
    const auto rows = edits.rows();
    const auto at = std::ranges::find(rows, std::uint64_t{stored.offset}, &ControlEdit::offset);
    const std::size_t index = static_cast<std::size_t>(at - rows.begin());
    // A value back to the original removes its row, so an undone edit leaves nothing behind; with
    // no row there is nothing to do.
    if (value == original) {
        if (at != rows.end()) edits.removeRows(std::span<const std::size_t>(&index, 1));
        return {};
    }
    if (at != rows.end()) {
        edits.at(index).value = static_cast<std::int32_t>(value);
        edits.at(index).forStandIn = false;
        return {};
    }
    // A new row is added by rebuilding the whole table sorted by offset: rows at 0x100 and 0x200
    // plus a new one at 0x180 become 0x100, 0x180, 0x200.
    std::vector<ControlEdit> all(rows.begin(), rows.end());
    all.push_back({stored.offset, stored.size, form, name, field, original,
                   static_cast<std::int32_t>(value)});
    std::ranges::sort(all, {}, &ControlEdit::offset);
    edits.clear();
    edits.append(std::span<const ControlEdit>(all));
    return {};
}

std::int32_t clientValue(const ClientRect& r, BoundsField field) {
    switch (field) {
        case BoundsField::Left:
            return r.left;
        case BoundsField::Top:
            return r.top;
        case BoundsField::Width:
            return r.width;
        case BoundsField::Height:
            return r.height;
    }
    return r.left;
}

}  // namespace

Expected<void> setControlBound(ControlEditTable& edits, const FormLayout& form, std::size_t control,
                               BoundsField field, std::int64_t value) {
    const Control& c = form.controls.at(control);
    const std::string name = c.displayName();
    // Only controls with GeometryState::Bounds have stored fields to edit.
    if (c.geometry != GeometryState::Bounds) {
        return fail(Error::Code::InvalidValue,
                    form.name + "/" + name + " 没有存储的位置和大小，无法修改");
    }
    // The original value is taken from the layout's bounds, so the layout must be the one as read,
    // not one with edits applied.
    return setField(edits, form.name, name, c.bounds.fields[static_cast<std::size_t>(field)], field,
                    boundsValue(c.bounds, field), value);
}

Expected<void> setFormBound(ControlEditTable& edits, const FormLayout& form, BoundsField field,
                            std::int64_t value) {
    if (!form.client)
        return fail(Error::Code::InvalidValue, form.name + " 没有存储的客户区大小，无法修改");
    if (field != BoundsField::Width && field != BoundsField::Height)
        return fail(Error::Code::InvalidValue,
                    form.name + " 的位置由系统决定，只能修改窗体的 Width 和 Height");
    return setField(edits, form.name, form.name,
                    form.client->field(static_cast<std::size_t>(field)), field,
                    clientValue(*form.client, field), value);
}

Expected<void> setControlBound(ControlEditTable& edits, std::span<const FormLayout> layouts,
                               const ControlBoundsRequest& r) {
    const auto form = std::ranges::find(layouts, r.form, &FormLayout::name);
    if (form == layouts.end()) return fail(Error::Code::NotFound, "没有名为 " + r.form + " 的窗体");
    // A control name equal to the form's own name with no index addresses the form itself.
    if (r.control == form->name && !r.index) return setFormBound(edits, *form, r.field, r.value);
    for (std::size_t i = 0; i < form->controls.size(); ++i) {
        const Control& c = form->controls[i];
        // Name and index must both match, so a control array element is found only with its index.
        if (c.name == r.control && c.index == r.index)
            return setControlBound(edits, *form, i, r.field, r.value);
    }
    std::string name = r.control;
    if (r.index) name += "(" + std::to_string(*r.index) + ")";
    return fail(Error::Code::NotFound, "窗体 " + r.form + " 没有控件 " + name);
}

void applyControlEdits(FormLayout& form, std::span<const ControlEdit> edits) {
    if (edits.empty()) return;
    if (form.client) {
        // Field indices 2 and 3 are Width and Height, the only client fields setFormBound writes.
        for (const std::size_t f : {2u, 3u}) {
            const auto e = std::ranges::find(edits, std::uint64_t{form.client->field(f).offset},
                                             &ControlEdit::offset);
            if (e == edits.end()) continue;
            (f == 2 ? form.client->width : form.client->height) = e->value;
        }
    }
    for (Control& c : form.controls) {
        if (c.geometry != GeometryState::Bounds) continue;
        // The position of a field in `fields` is its BoundsField value.
        for (std::size_t f = 0; f < c.bounds.fields.size(); ++f) {
            const auto e = std::ranges::find(edits, std::uint64_t{c.bounds.fields[f].offset},
                                             &ControlEdit::offset);
            if (e != edits.end()) boundsValue(c.bounds, static_cast<BoundsField>(f)) = e->value;
        }
    }
}

// Each form is laid out afresh from the image, so the offsets are those of the stored fields as
// read.
std::vector<Field> boundsFields(const formdata::FormData& forms,
                                std::span<const std::uint8_t> image) {
    std::vector<Field> out;
    for (const auto& form : forms.forms) {
        const FormLayout layout = layoutOf(form, image);
        if (layout.client) {
            out.push_back(layout.client->field(2));
            out.push_back(layout.client->field(3));
        }
        for (const Control& c : layout.controls) {
            if (c.geometry != GeometryState::Bounds) continue;
            out.insert(out.end(), c.bounds.fields.begin(), c.bounds.fields.end());
        }
    }
    return out;
}

}  // namespace varnelle::formlayout
