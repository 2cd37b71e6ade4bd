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
        edits.at(index).forStandIn = false;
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

bool overlaps(const Bounds& a, const Bounds& b) {
    return a.left < b.right() && b.left < a.right() && sharesRows(a, b);
}

// The siblings that stand to the right of control `i` in its row, and those right of them in
// theirs: what moves when `i` pushes its neighbours aside.
std::vector<std::size_t> rowToTheRight(const FormLayout& form, std::size_t i) {
    const Control& c = form.controls[i];
    const auto sibling = [&](std::size_t j) {
        const Control& s = form.controls[j];
        return j != i && s.parent == c.parent && s.geometry == GeometryState::Bounds;
    };
    std::vector<std::size_t> row;
    std::vector<bool> taken(form.controls.size(), false);
    std::vector<std::size_t> pending{i};
    while (!pending.empty()) {
        const Bounds from = form.controls[pending.back()].bounds;
        pending.pop_back();
        for (std::size_t j = 0; j < form.controls.size(); ++j) {
            if (taken[j] || !sibling(j)) continue;
            const Bounds& s = form.controls[j].bounds;
            if (s.left >= from.right() && sharesRows(from, s)) {
                taken[j] = true;
                row.push_back(j);
                pending.push_back(j);
            }
        }
    }
    return row;
}

// Moves `row` (siblings of `i`) right by as much of `wanted` twips as the container's inner
// width allows without one of them running into a sibling that stays; returns how far.
std::int32_t pushRight(FormLayout& form, std::size_t i, const std::vector<std::size_t>& row,
                       std::int32_t wanted) {
    if (row.empty()) return 0;
    const Control& c = form.controls[i];
    std::int32_t push = wanted;
    if (const auto inner = innerExtent(form, c.parent)) {
        for (const std::size_t j : row)
            push = std::min(push, inner->width - form.controls[j].bounds.right());
    }
    push = std::max(push, 0) / kTwipsPerPixel * kTwipsPerPixel;
    const auto clear = [&](std::int32_t by) {
        for (const std::size_t j : row) {
            Bounds moved = form.controls[j].bounds;
            moved.left += by;
            for (std::size_t k = 0; k < form.controls.size(); ++k) {
                const Control& s = form.controls[k];
                if (k == i || k == j || s.parent != c.parent ||
                    s.geometry != GeometryState::Bounds || std::ranges::find(row, k) != row.end())
                    continue;
                if (overlaps(moved, s.bounds) && !overlaps(form.controls[j].bounds, s.bounds))
                    return false;
            }
        }
        return true;
    };
    while (push > 0 && !clear(push)) push -= kTwipsPerPixel;
    if (push <= 0) return 0;
    for (const std::size_t j : row) form.controls[j].bounds.left += push;
    return push;
}

// Marks the edit of a control's field, when it has one, as made for a pseudo stand-in.
void markForStandIn(ControlEditTable& edits, const Control& c, BoundsField field) {
    const std::uint64_t offset = c.bounds.fields[static_cast<std::size_t>(field)].offset;
    for (std::size_t i = 0; i < edits.count(); ++i)
        if (edits.at(i).offset == offset) edits.at(i).forStandIn = true;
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
            const Bounds before = c.bounds;
            // Not room enough beside it: the neighbours to its right step aside as far as they
            // can (a right-aligned control keeps its neighbours).
            std::vector<std::pair<std::size_t, std::int32_t>> pushed;
            if (!leftward) {
                std::int32_t want = 0;
                for (auto f = cr.fit; f && !f->fits();) {
                    want += (f->needPx - f->havePx) * kTwipsPerPixel;
                    c.bounds.width = before.width + want;
                    f = fitOf(c, text, tables.codePage, cr.font, model);
                }
                c.bounds = before;
                if (want > room) {
                    const auto row = rowToTheRight(current, cr.control);
                    std::vector<std::int32_t> lefts;
                    for (const std::size_t j : row)
                        lefts.push_back(current.controls[j].bounds.left);
                    if (const std::int32_t push =
                            pushRight(current, cr.control, row, want - room)) {
                        room += push;
                        for (std::size_t k = 0; k < row.size(); ++k)
                            pushed.emplace_back(row[k], lefts[k]);
                    }
                }
            }
            // The smallest whole number of pixels more that makes the text fit, within the room.
            std::int32_t grow = 0;
            std::optional<TextFit> fit = cr.fit;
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
            // The neighbours step aside only as far as the widening used their room.
            const std::int32_t unused = std::max(0, room - grow);
            for (const auto& [j, left] : pushed) {
                current.controls[j].bounds.left -=
                    std::min(unused, current.controls[j].bounds.left - left);
            }
            if (grow > 0) {
                ++out.widened;
                const auto saved = tables.controls;
                auto w = setControlBound(tables.controls, original, cr.control, BoundsField::Width,
                                         c.bounds.width);
                if (w && leftward)
                    w = setControlBound(tables.controls, original, cr.control, BoundsField::Left,
                                        c.bounds.left);
                for (const auto& [j, left] : pushed) {
                    if (w && current.controls[j].bounds.left != left)
                        w = setControlBound(tables.controls, original, j, BoundsField::Left,
                                            current.controls[j].bounds.left);
                }
                if (w && ascii[*cr.fitRow].status == RowStatus::Pseudo) {
                    // Fitted to a stand-in: these edits go when the stand-ins go.
                    markForStandIn(tables.controls, original.controls[cr.control],
                                   BoundsField::Width);
                    if (leftward)
                        markForStandIn(tables.controls, original.controls[cr.control],
                                       BoundsField::Left);
                    for (const auto& [j, left] : pushed)
                        markForStandIn(tables.controls, original.controls[j], BoundsField::Left);
                }
                if (!w) {
                    // A field cannot hold the new value: the control and its neighbours stay.
                    tables.controls = saved;
                    c.bounds = before;
                    for (const auto& [j, left] : pushed) current.controls[j].bounds.left = left;
                    --out.widened;
                    fit = cr.fit;
                }
            } else {
                for (const auto& [j, left] : pushed) current.controls[j].bounds.left = left;
            }
            if (fit && !fit->fits())
                out.unfitted.push_back(
                    {report.layout.name, c.displayName(), fit->needPx, fit->havePx});
        }
    }
    return out;
}

}  // namespace varnelle::formlayout
