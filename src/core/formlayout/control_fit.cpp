#include "formlayout/control_fit.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "formlayout/pixels.hpp"

namespace varnelle::formlayout {

namespace {

constexpr std::uint8_t kLabel = 1;
// The gap between a row and the row put below it when nothing below shows one.
constexpr std::int32_t kRowGap = 4 * kTwipsPerPixel;

std::int32_t wholePixelsUp(std::int32_t twips) {
    return (twips + kTwipsPerPixel - 1) / kTwipsPerPixel * kTwipsPerPixel;
}

bool sharesRows(const Bounds& a, const Bounds& b) {
    return a.top < b.bottom() && b.top < a.bottom();
}

bool overlaps(const Bounds& a, const Bounds& b) {
    return a.left < b.right() && b.left < a.right() && sharesRows(a, b);
}

// Whether two controls stand in one row: the middle of either lies within the other's height
// (rows of a hand-made form are rarely aligned to the twip).
bool sameRow(const Bounds& a, const Bounds& b) {
    const auto within = [](const Bounds& x, const Bounds& y) {
        const std::int32_t middle = x.top + x.height / 2;
        return middle >= y.top && middle < y.bottom();
    };
    return within(a, b) || within(b, a);
}

bool sameBounds(const Bounds& a, const Bounds& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Moves, widens and heightens the controls of one form in twips.
class FormFitter {
  public:
    // `origin` is the form before the fit, `needed` the width each control's text needs (0:
    // none known).
    FormFitter(FormLayout& form, const FormLayout& origin, std::vector<std::int32_t> needed,
               Extent largest)
        : form_(form), origin_(origin), needed_(std::move(needed)), largest_(largest) {}

    // Makes control `i` up to `want` twips wider; returns how much it grew.
    std::int32_t widen(std::size_t i, std::int32_t want, bool leftward) {
        std::int32_t grown = widenInPlace(i, want, leftward);
        if (grown >= want || leftward) return grown;
        const int parent = form_.controls[i].parent;
        const auto inner = innerExtent(form_, parent);
        if (!inner) return grown;
        std::int32_t rowRight = form_.controls[i].bounds.right();
        for (const std::size_t j : rowToTheRight(i))
            rowRight = std::max(rowRight, form_.controls[j].bounds.right());
        const std::int32_t short_ = wholePixelsUp(rowRight + (want - grown) - inner->width);
        if (short_ <= 0) return grown;
        const FormLayout before = form_;
        if (growWidth(parent, short_) <= 0) return grown;
        const std::int32_t more = widenInPlace(i, want - grown, false);
        // A wider container that did not help the control is not kept.
        if (more <= 0) {
            form_ = before;
            return grown;
        }
        return grown + more;
    }

    // Lays the row of control `i` out again in as many rows as its container's width needs,
    // each control as wide as its text needs, keeping the row's order and gaps, and moves what
    // lies below down; returns how many controls went into a new row (none when the row fits
    // in one).
    std::size_t wrapRow(std::size_t i) {
        const Control& c = form_.controls[i];
        const auto inner = innerExtent(form_, c.parent);
        if (!inner) return 0;
        std::vector<std::size_t> band{i};
        for (std::size_t j = 0; j < form_.controls.size(); ++j)
            if (sibling(i, j) && sameRow(c.bounds, form_.controls[j].bounds)) band.push_back(j);
        if (band.size() < 2) return 0;
        std::ranges::sort(band, {}, [&](std::size_t j) { return form_.controls[j].bounds.left; });
        const std::int32_t rowStart = form_.controls[band.front()].bounds.left;
        std::int32_t bandTop = std::numeric_limits<std::int32_t>::max(), bandBottom = 0;
        for (const std::size_t j : band) {
            bandTop = std::min(bandTop, form_.controls[j].bounds.top);
            bandBottom = std::max(bandBottom, form_.controls[j].bounds.bottom());
        }
        // Each control's place in the rows: its row, left and width.
        struct Place {
            int row;
            std::int32_t left, width;
        };
        std::vector<Place> places;
        int row = 0;
        std::int32_t x = rowStart;
        for (std::size_t k = 0; k < band.size(); ++k) {
            const std::size_t j = band[k];
            std::int32_t width = std::max(form_.controls[j].bounds.width, needed_[j]);
            if (k > 0) {
                const Bounds& a = origin_.controls[band[k - 1]].bounds;
                const Bounds& b = origin_.controls[j].bounds;
                x += std::max(0, b.left - a.right());
                if (x + width > inner->width && x > rowStart) {
                    ++row;
                    x = rowStart;
                }
            }
            if (x + width > inner->width)
                width = std::max(form_.controls[j].bounds.width, inner->width - x);
            places.push_back({row, x, width});
            x += width;
        }
        if (row == 0) return 0;
        const std::int32_t middle = bandTop + (bandBottom - bandTop) / 2;
        std::vector<std::size_t> below;
        std::int32_t belowTop = std::numeric_limits<std::int32_t>::max();
        for (std::size_t j = 0; j < form_.controls.size(); ++j) {
            if (!sibling(i, j) || std::ranges::find(band, j) != band.end()) continue;
            const Bounds& b = form_.controls[j].bounds;
            if (b.top + b.height / 2 <= middle) continue;
            below.push_back(j);
            belowTop = std::min(belowTop, b.top);
        }
        std::int32_t gap = below.empty() ? kRowGap : belowTop - bandBottom;
        if (gap < 0 || gap > 20 * kTwipsPerPixel) gap = kRowGap;
        const std::int32_t step = bandBottom - bandTop + gap;
        std::size_t wrapped = 0;
        for (std::size_t k = 0; k < band.size(); ++k) {
            Bounds& b = form_.controls[band[k]].bounds;
            b.left = places[k].left;
            b.width = places[k].width;
            b.top += places[k].row * step;
            wrapped += places[k].row > 0;
        }
        for (const std::size_t j : below) form_.controls[j].bounds.top += row * step;
        growHeight(c.parent);
        return wrapped;
    }

  private:
    [[nodiscard]] bool sibling(std::size_t i, std::size_t j) const {
        const Control& s = form_.controls[j];
        return j != i && s.parent == form_.controls[i].parent &&
               s.geometry == GeometryState::Bounds;
    }

    // The siblings that stand to the right of control `i` in its row, and those right of them
    // in theirs: what moves when `i` pushes its neighbours aside.
    [[nodiscard]] std::vector<std::size_t> rowToTheRight(std::size_t i) const {
        std::vector<std::size_t> row;
        std::vector<bool> taken(form_.controls.size(), false);
        std::vector<std::size_t> pending{i};
        while (!pending.empty()) {
            const Bounds from = form_.controls[pending.back()].bounds;
            pending.pop_back();
            for (std::size_t j = 0; j < form_.controls.size(); ++j) {
                if (taken[j] || !sibling(i, j)) continue;
                const Bounds& s = form_.controls[j].bounds;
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
    std::int32_t pushRight(std::size_t i, const std::vector<std::size_t>& row,
                           std::int32_t wanted) {
        if (row.empty()) return 0;
        // Whole pixels, at least what is wanted: a widening that starts in a gap of a few
        // twips would otherwise fall short by less than a pixel.
        std::int32_t push = wholePixelsUp(wanted);
        if (const auto inner = innerExtent(form_, form_.controls[i].parent)) {
            for (const std::size_t j : row)
                push = std::min(push, inner->width - form_.controls[j].bounds.right());
        }
        push = std::max(push, 0) / kTwipsPerPixel * kTwipsPerPixel;
        const auto clear = [&](std::int32_t by) {
            for (const std::size_t j : row) {
                Bounds moved = form_.controls[j].bounds;
                moved.left += by;
                for (std::size_t k = 0; k < form_.controls.size(); ++k) {
                    if (!sibling(i, k) || k == j || std::ranges::find(row, k) != row.end())
                        continue;
                    const Bounds& s = form_.controls[k].bounds;
                    if (overlaps(moved, s) && !overlaps(form_.controls[j].bounds, s)) return false;
                }
            }
            return true;
        };
        while (push > 0 && !clear(push)) push -= kTwipsPerPixel;
        if (push <= 0) return 0;
        for (const std::size_t j : row) form_.controls[j].bounds.left += push;
        return push;
    }

    // Widens `i` within its container: into the free room beside it, then by moving the
    // siblings to its right aside, only as far as the widening uses their room.
    std::int32_t widenInPlace(std::size_t i, std::int32_t want, bool leftward) {
        Control& c = form_.controls[i];
        std::int32_t room = std::numeric_limits<std::int32_t>::max();
        if (const auto inner = innerExtent(form_, c.parent))
            room = leftward ? c.bounds.left : inner->width - c.bounds.right();
        for (std::size_t j = 0; j < form_.controls.size(); ++j) {
            if (!sibling(i, j)) continue;
            const Bounds& s = form_.controls[j].bounds;
            if (!sharesRows(c.bounds, s)) continue;
            if (leftward && s.right() <= c.bounds.left)
                room = std::min(room, c.bounds.left - s.right());
            if (!leftward && s.left >= c.bounds.right())
                room = std::min(room, s.left - c.bounds.right());
        }
        room = std::max(room, 0);
        if (!leftward && want > room) {
            const auto row = rowToTheRight(i);
            std::vector<std::int32_t> lefts;
            for (const std::size_t j : row) lefts.push_back(form_.controls[j].bounds.left);
            if (const std::int32_t push = pushRight(i, row, want - room)) {
                room += push;
                const std::int32_t unused = std::max(0, room - want);
                for (std::size_t k = 0; k < row.size(); ++k) {
                    Bounds& b = form_.controls[row[k]].bounds;
                    b.left -= std::min(unused, b.left - lefts[k]);
                }
            }
        }
        const std::int32_t grow = std::min(want, room);
        c.bounds.width += grow;
        if (leftward) c.bounds.left -= grow;
        return grow;
    }

    // Makes container `container` (-1: the form) `amount` twips wider, as far as it can.
    std::int32_t growWidth(int container, std::int32_t amount) {
        if (container < 0) {
            if (!form_.client) return 0;
            const std::int32_t grow =
                std::clamp(amount, 0, std::max(0, largest_.width - form_.client->width));
            form_.client->width += grow;
            return grow;
        }
        const auto at = static_cast<std::size_t>(container);
        if (form_.controls[at].geometry != GeometryState::Bounds) return 0;
        return widen(at, amount, false);
    }

    // Makes container `container` tall enough for its controls, moving its siblings below it
    // down and its own container taller in turn.
    void growHeight(int container) {
        std::int32_t bottom = 0;
        for (const Control& s : form_.controls)
            if (s.parent == container && s.geometry == GeometryState::Bounds)
                bottom = std::max(bottom, s.bounds.bottom());
        const auto inner = innerExtent(form_, container);
        if (!inner || bottom <= inner->height) return;
        const std::int32_t need = wholePixelsUp(bottom - inner->height);
        if (container < 0) {
            form_.client->height +=
                std::clamp(need, 0, std::max(0, largest_.height - form_.client->height));
            return;
        }
        const auto at = static_cast<std::size_t>(container);
        const std::int32_t oldBottom = form_.controls[at].bounds.bottom();
        form_.controls[at].bounds.height += need;
        for (std::size_t j = 0; j < form_.controls.size(); ++j) {
            if (sibling(at, j) && form_.controls[j].bounds.top >= oldBottom)
                form_.controls[j].bounds.top += need;
        }
        growHeight(form_.controls[at].parent);
    }

    FormLayout& form_;
    const FormLayout& origin_;
    std::vector<std::int32_t> needed_;
    Extent largest_;
};

bool hasMenuBar(const FormLayout& form) {
    return std::ranges::any_of(form.controls, [](const Control& c) {
        return c.geometry == GeometryState::Menu && c.parent < 0 && c.visible;
    });
}

// Writes every bounds field of `fitted` that differs from `before` (the form as edited so far)
// into `edits`, against `original` (the form as read). False, with `edits` as they were, when
// a field cannot hold its value.
bool writeFitted(ControlEditTable& edits, const FormLayout& original, const FormLayout& before,
                 const FormLayout& fitted, bool forStandIns, FitOutcome& out) {
    // Edits fitted to pseudo stand-ins only are marked, so that they can go with the stand-ins.
    const auto mark = [&](ControlEditTable& table, std::uint64_t offset) {
        if (!forStandIns) return;
        for (std::size_t k = 0; k < table.count(); ++k)
            if (table.at(k).offset == offset) table.at(k).forStandIn = true;
    };
    ControlEditTable changed = edits;
    std::size_t widened = 0, moved = 0;
    for (std::size_t i = 0; i < fitted.controls.size(); ++i) {
        const Bounds& a = before.controls[i].bounds;
        const Bounds& b = fitted.controls[i].bounds;
        if (fitted.controls[i].geometry != GeometryState::Bounds || sameBounds(a, b)) continue;
        widened += b.width > a.width || b.height > a.height;
        moved += b.left != a.left || b.top != a.top;
        for (const auto f :
             {BoundsField::Left, BoundsField::Top, BoundsField::Width, BoundsField::Height}) {
            if (boundsValue(a, f) == boundsValue(b, f)) continue;
            if (!setControlBound(changed, original, i, f, boundsValue(b, f))) return false;
            mark(changed, original.controls[i].bounds.fields[static_cast<std::size_t>(f)].offset);
        }
    }
    if (fitted.client && before.client &&
        (fitted.client->width != before.client->width ||
         fitted.client->height != before.client->height)) {
        if (!setFormBound(changed, original, BoundsField::Width, fitted.client->width) ||
            !setFormBound(changed, original, BoundsField::Height, fitted.client->height))
            return false;
        mark(changed, original.client->field(static_cast<std::size_t>(BoundsField::Width)).offset);
        mark(changed, original.client->field(static_cast<std::size_t>(BoundsField::Height)).offset);
        out.grownForms.push_back(fitted.name + " " +
                                 std::to_string(twipsToPixels(fitted.client->width)) + "x" +
                                 std::to_string(twipsToPixels(fitted.client->height)));
    }
    edits = std::move(changed);
    out.widened += widened;
    out.moved += moved;
    return true;
}

}  // namespace

Extent largestClient(const FormLayout& form, const FitOptions& options) {
    // The system's metrics of the classic look: a sizable frame 4 px, a fixed one 3 px, a title
    // bar of 19 px (16 for a tool window), a menu bar of 19 px.
    std::int32_t border = 0, title = 0;
    switch (form.borderStyle) {
        case 0:
            break;
        case 2:
            border = 4;
            title = 19;
            break;
        case 4:
            border = 3;
            title = 16;
            break;
        case 5:
            border = 4;
            title = 16;
            break;
        default:
            border = 3;
            title = 19;
            break;
    }
    const std::int32_t menu = hasMenuBar(form) ? 19 : 0;
    return Extent{
        std::max(0, options.maxFormWidthPx - 2 * border) * kTwipsPerPixel,
        std::max(0, options.maxFormHeightPx - 2 * border - title - menu) * kTwipsPerPixel};
}

FitOutcome fitControls(const std::vector<FormReport>& reports, const formdata::FormData& forms,
                       std::span<const std::uint8_t> image, ProjectTables& tables,
                       const TextExtentModel& model, const FitChoice& only,
                       const FitOptions& options) {
    FitOutcome out;
    const auto& ascii = tables.ascii.rows();
    for (std::size_t f = 0; f < reports.size() && f < forms.forms.size(); ++f) {
        const FormReport& report = reports[f];
        const FormLayout original = layoutOf(forms.forms[f], image);
        FormLayout current = report.layout;
        Extent largest = largestClient(current, options);
        // A form already larger than the largest window keeps its size.
        if (current.client) {
            largest.width = std::max(largest.width, current.client->width);
            largest.height = std::max(largest.height, current.client->height);
        }
        // The width each text needs, for laying rows out again.
        const auto textOf = [&](const ControlReport& cr) -> const std::string& {
            return ascii[*cr.fitRow].translation;
        };
        const auto wantOf = [&](const Control& c, const ControlReport& cr) {
            Control wider = c;
            std::int32_t want = 0;
            for (auto fit = fitOf(wider, textOf(cr), tables.codePage, cr.font, model);
                 fit && !fit->fits() && !fit->lines;
                 fit = fitOf(wider, textOf(cr), tables.codePage, cr.font, model)) {
                want += (fit->needPx - fit->havePx) * kTwipsPerPixel;
                wider.bounds.width = c.bounds.width + want;
            }
            return want;
        };
        std::vector<std::int32_t> needed(current.controls.size(), 0);
        for (const ControlReport& cr : report.controls) {
            const Control& c = current.controls[cr.control];
            if (c.geometry != GeometryState::Bounds) continue;
            if (cr.grownWidth)
                needed[cr.control] = *cr.grownWidth;
            else if (cr.fit && !cr.fit->fits())
                needed[cr.control] = c.bounds.width + wantOf(c, cr);
        }
        FormFitter fitter(current, report.layout, needed, largest);
        std::vector<FitShortfall> unfitted;
        // Controls fitted earlier take their room before the later ones look for theirs.
        for (const ControlReport& cr : report.controls) {
            if (only && !only(f, cr.control)) continue;
            const std::size_t i = cr.control;
            const auto control = [&]() -> Control& { return current.controls[i]; };
            // An auto-sized label takes the width its text needs: its neighbours step aside.
            if (cr.grownWidth && control().geometry == GeometryState::Bounds) {
                const std::int32_t want = *cr.grownWidth - control().bounds.width;
                if (want > 0) fitter.widen(i, want, false);
                continue;
            }
            if (!cr.fit || cr.fit->fits()) continue;
            if (cr.fit->lines || control().geometry != GeometryState::Bounds) {
                unfitted.push_back({report.layout.name, control().displayName(), cr.fit->needPx,
                                    cr.fit->havePx, cr.fit->lines});
                continue;
            }
            // Measured again: making room for an earlier control may have made this one wider.
            const std::int32_t want = wantOf(control(), cr);
            const bool leftward = control().alignment == 1;
            const std::int32_t grown = want > 0 ? fitter.widen(i, want, leftward) : 0;
            if (grown < want && !leftward) {
                if (const std::size_t wrapped = fitter.wrapRow(i)) {
                    out.wrapped += wrapped;
                    if (const std::int32_t more = wantOf(control(), cr); more > 0)
                        fitter.widen(i, more, false);
                }
            }
            const auto fit = fitOf(control(), textOf(cr), tables.codePage, cr.font, model);
            if (fit && !fit->fits())
                unfitted.push_back(
                    {report.layout.name, control().displayName(), fit->needPx, fit->havePx});
        }
        // Whether every text this fit made room for is a stand-in.
        bool forStandIns = false;
        for (const ControlReport& cr : report.controls) {
            if (only && !only(f, cr.control)) continue;
            if (!cr.grownWidth && (!cr.fit || cr.fit->fits())) continue;
            if (!cr.fitRow || ascii[*cr.fitRow].status != RowStatus::Pseudo) {
                forStandIns = false;
                break;
            }
            forStandIns = true;
        }
        if (!writeFitted(tables.controls, original, report.layout, current, forStandIns, out)) {
            // A field cannot hold a fitted value: the form stays as it was.
            current = report.layout;
            unfitted.clear();
            for (const ControlReport& cr : report.controls) {
                if ((!only || only(f, cr.control)) && cr.fit && !cr.fit->fits())
                    unfitted.push_back({report.layout.name,
                                        current.controls[cr.control].displayName(), cr.fit->needPx,
                                        cr.fit->havePx, cr.fit->lines});
            }
        }
        // Column headers keep the widths their control's stream gives them.
        for (const ControlReport& cr : report.controls) {
            if (only && !only(f, cr.control)) continue;
            for (const ItemFit& item : cr.items) {
                if (!item.fit.fits())
                    unfitted.push_back(
                        {report.layout.name,
                         current.controls[cr.control].displayName() + "." + item.property,
                         item.fit.needPx, item.fit.havePx});
            }
        }
        out.unfitted.insert(out.unfitted.end(), unfitted.begin(), unfitted.end());
        // What the program will show: auto-sized labels as wide as their texts.
        for (const ControlReport& cr : report.controls) {
            Bounds& b = current.controls[cr.control].bounds;
            if (cr.grownWidth) b.width = std::max(b.width, *cr.grownWidth);
        }
        for (const LayoutProblem& p : layoutProblems(original, current)) {
            out.overlaps.push_back(
                {report.layout.name, current.controls[p.control].displayName(),
                 p.sibling ? current.controls[*p.sibling].displayName() : std::string(), p.needPx,
                 p.havePx});
        }
    }
    return out;
}

std::optional<FitOptions> parseLargestForm(std::string_view text) {
    std::size_t by = text.find('x');
    std::size_t after = by + 1;
    if (by == std::string_view::npos) {
        by = text.find("×");
        after = by + std::string_view("×").size();
    }
    if (by == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view t) -> std::optional<std::int32_t> {
        std::int32_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || end != t.data() + t.size() || v <= 0 || v > 100000)
            return std::nullopt;
        return v;
    };
    const auto width = number(text.substr(0, by));
    const auto height = number(text.substr(after));
    if (!width || !height) return std::nullopt;
    return FitOptions{*width, *height};
}

std::vector<std::string> describeFit(const FitOutcome& o) {
    std::vector<std::string> lines;
    std::string done = "适应文字：加宽了 " + std::to_string(o.widened) + " 个控件，移动了 " +
                       std::to_string(o.moved) + " 个";
    if (o.wrapped > 0) done += "，" + std::to_string(o.wrapped) + " 个换到下一行";
    lines.push_back(done);
    for (const auto& g : o.grownForms) lines.push_back("  窗体放大：" + g + " 像素（客户区）");
    if (!o.unfitted.empty()) {
        lines.push_back("以下文字仍放不下（需要/可用像素）：");
        for (const auto& u : o.unfitted) {
            lines.push_back("  " + u.form + "/" + u.control + "  " + std::to_string(u.needPx) +
                            "/" + std::to_string(u.havePx) + " px，" +
                            (u.lines ? "高度差 " : "宽度差 ") +
                            std::to_string(u.needPx - u.havePx) + " 像素");
        }
    }
    if (!o.overlaps.empty()) {
        lines.push_back("以下控件仍重叠或超出容器：");
        for (const auto& v : o.overlaps) {
            lines.push_back("  " + v.form + "/" + v.control + "  " +
                            (v.other.empty() ? "超出容器" : "压住 " + v.other) + " " +
                            std::to_string(v.needPx - v.havePx) + " 像素（" +
                            std::to_string(v.needPx) + "/" + std::to_string(v.havePx) + " px）");
        }
    }
    return lines;
}

}  // namespace varnelle::formlayout
