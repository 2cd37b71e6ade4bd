#include "formlayout/control_bounds.hpp"

#include <algorithm>
#include <limits>

#include "formlayout/pixels.hpp"

namespace varnelle::formlayout {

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

std::int32_t boundsValue(const Bounds& bounds, BoundsField field) {
    return boundsValue(const_cast<Bounds&>(bounds), field);
}

Expected<void> setControlBound(ControlEditTable& edits, const FormLayout& form, std::size_t control,
                               BoundsField field, std::int64_t value) {
    const Control& c = form.controls.at(control);
    const std::string name = c.displayName();
    if (c.geometry != GeometryState::Bounds) {
        return fail(Error::Code::InvalidValue,
                    form.name + "/" + name + " 没有存储的位置和大小，无法修改");
    }
    const Field& stored = c.bounds.fields[static_cast<std::size_t>(field)];
    if (!boundsValueFits(field, value, stored.size)) {
        const bool size = field == BoundsField::Width || field == BoundsField::Height;
        std::string range = stored.size == 2 ? "-32768..32767" : "-2147483648..2147483647";
        if (size) range = stored.size == 2 ? "0..32767" : "0..2147483647";
        return fail(Error::Code::InvalidValue,
                    form.name + "/" + name + " 的 " + std::string(boundsFieldName(field)) +
                        " 不能是 " + std::to_string(value) + "：这个字段（" +
                        std::to_string(stored.size) + " 字节）只能存 " + range);
    }
    const std::int32_t original = boundsValue(c.bounds, field);
    const auto rows = edits.rows();
    const auto at = std::ranges::find(rows, std::uint64_t{stored.offset}, &ControlEdit::offset);
    const std::size_t index = static_cast<std::size_t>(at - rows.begin());
    if (value == original) {
        if (at != rows.end()) edits.removeRows(std::span<const std::size_t>(&index, 1));
        return {};
    }
    if (at != rows.end()) {
        edits.at(index).value = static_cast<std::int32_t>(value);
        return {};
    }
    std::vector<ControlEdit> all(rows.begin(), rows.end());
    all.push_back({stored.offset, stored.size, form.name, name, field, original,
                   static_cast<std::int32_t>(value)});
    std::ranges::sort(all, {}, &ControlEdit::offset);
    edits.clear();
    edits.append(std::span<const ControlEdit>(all));
    return {};
}

Expected<void> setControlBound(ControlEditTable& edits, std::span<const FormLayout> layouts,
                               const ControlBoundsRequest& r) {
    const auto form = std::ranges::find(layouts, r.form, &FormLayout::name);
    if (form == layouts.end()) return fail(Error::Code::NotFound, "没有名为 " + r.form + " 的窗体");
    for (std::size_t i = 0; i < form->controls.size(); ++i) {
        const Control& c = form->controls[i];
        if (c.name == r.control && c.index == r.index)
            return setControlBound(edits, *form, i, r.field, r.value);
    }
    std::string name = r.control;
    if (r.index) name += "(" + std::to_string(*r.index) + ")";
    return fail(Error::Code::NotFound, "窗体 " + r.form + " 没有控件 " + name);
}

void applyControlEdits(FormLayout& form, std::span<const ControlEdit> edits) {
    if (edits.empty()) return;
    for (Control& c : form.controls) {
        if (c.geometry != GeometryState::Bounds) continue;
        for (std::size_t f = 0; f < c.bounds.fields.size(); ++f) {
            const auto e = std::ranges::find(edits, std::uint64_t{c.bounds.fields[f].offset},
                                             &ControlEdit::offset);
            if (e != edits.end()) boundsValue(c.bounds, static_cast<BoundsField>(f)) = e->value;
        }
    }
}

std::vector<Field> boundsFields(const formdata::FormData& forms,
                                std::span<const std::uint8_t> image) {
    std::vector<Field> out;
    for (const auto& form : forms.forms) {
        for (const Control& c : layoutOf(form, image).controls) {
            if (c.geometry != GeometryState::Bounds) continue;
            out.insert(out.end(), c.bounds.fields.begin(), c.bounds.fields.end());
        }
    }
    return out;
}

namespace {

bool sharesRows(const Bounds& a, const Bounds& b) {
    return a.top < b.bottom() && b.top < a.bottom();
}

}  // namespace

FitOutcome fitControls(const std::vector<FormReport>& reports, const formdata::FormData& forms,
                       std::span<const std::uint8_t> image, ProjectTables& tables,
                       const TextExtentModel& model, const FitChoice& only) {
    FitOutcome out;
    const auto& ascii = tables.ascii.rows();
    for (std::size_t f = 0; f < reports.size() && f < forms.forms.size(); ++f) {
        const FormReport& report = reports[f];
        const FormLayout original = layoutOf(forms.forms[f], image);
        // Widened controls take their room before the later ones look for theirs.
        FormLayout current = report.layout;
        for (const ControlReport& cr : report.controls) {
            if (!cr.fit || cr.fit->fits()) continue;
            if (only && !only(f, cr.control)) continue;
            Control& c = current.controls[cr.control];
            const std::string text = ascii[*cr.fitRow].translation;
            if (cr.fit->lines || c.geometry != GeometryState::Bounds) {
                out.unfitted.push_back(
                    {report.layout.name, c.displayName(), cr.fit->needPx, cr.fit->havePx});
                continue;
            }
            const bool leftward = c.alignment == 1;
            std::int32_t room = std::numeric_limits<std::int32_t>::max();
            if (const auto inner = innerExtent(current, c.parent))
                room = leftward ? c.bounds.left : inner->width - c.bounds.right();
            for (std::size_t j = 0; j < current.controls.size(); ++j) {
                const Control& s = current.controls[j];
                if (j == cr.control || s.parent != c.parent) continue;
                if (s.geometry != GeometryState::Bounds || !sharesRows(c.bounds, s.bounds))
                    continue;
                if (leftward && s.bounds.right() <= c.bounds.left)
                    room = std::min(room, c.bounds.left - s.bounds.right());
                if (!leftward && s.bounds.left >= c.bounds.right())
                    room = std::min(room, s.bounds.left - c.bounds.right());
            }
            room = std::max(room, 0);
            // The smallest whole number of pixels more that makes the text fit, within the room.
            std::int32_t grow = 0;
            std::optional<TextFit> fit = cr.fit;
            const Bounds before = c.bounds;
            while (fit && !fit->fits()) {
                const std::int32_t step = (fit->needPx - fit->havePx) * kTwipsPerPixel;
                if (grow + step > room) {
                    grow = room;
                } else {
                    grow += step;
                }
                c.bounds.width = before.width + grow;
                if (leftward) c.bounds.left = before.left - grow;
                fit = fitOf(c, text, tables.codePage, cr.font, model);
                if (grow == room) break;
            }
            if (grow > 0) {
                ++out.widened;
                auto w = setControlBound(tables.controls, original, cr.control, BoundsField::Width,
                                         c.bounds.width);
                if (w && leftward)
                    w = setControlBound(tables.controls, original, cr.control, BoundsField::Left,
                                        c.bounds.left);
                if (!w) {
                    // The field cannot hold the wider value: the control keeps its size.
                    c.bounds = before;
                    --out.widened;
                    fit = cr.fit;
                }
            }
            if (fit && !fit->fits())
                out.unfitted.push_back(
                    {report.layout.name, c.displayName(), fit->needPx, fit->havePx});
        }
    }
    return out;
}

}  // namespace varnelle::formlayout
