/*
 * Measures how translated texts fit the controls of each form and finds where changed bounds make
 * controls overlap or leave their container. formReports drives the rest: for each form it reads
 * the stored layout from the image, applies the control edits from the tables, works out each
 * control's target font with targetFont, and ties each form and control text to its row in the
 * ascii table. The first text a control lays out in its own area gets a TextFit from fitOf, and
 * each stream text with a stored width becomes a column header item. Auto-sized labels are then
 * widened in a copy, and layoutProblems compares that copy with the stored layout.
 */
#include "formlayout/fit_checks.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "formlayout/control_bounds.hpp"
#include "formlayout/pixels.hpp"
#include "tables/font_size_table.hpp"
#include "text/target_language.hpp"

namespace varnelle::formlayout {

namespace {

// Values of Control::type that this file tells apart; fitOf returns no fit for any other type.
constexpr std::uint8_t kLabel = 1, kTextBox = 2, kFrame = 3, kButton = 4, kCheckBox = 5,
                       kOption = 6;

// Room the system's drawing takes from a control's text, in pixels.
constexpr std::int32_t kButtonMargins = 2 * 3;  // 3D edge and focus rectangle, each side
constexpr std::int32_t kCheckGlyph = 13 + 4;    // the box or circle and the gap after it
constexpr std::int32_t kFocusMargin = 1;        // the focus rectangle around a caption
constexpr std::int32_t kFrameCaptionMargins = 2 * 8;
constexpr std::int32_t kTextBoxMargins = 2 * (2 + 1);  // 3D border and inner margin, each side
constexpr std::int32_t kScrollBarWidth = 17;
constexpr std::int32_t kHeaderMargins = 2 * 3 * 2;  // three edges of 2 px, each side

// Breaks the text into the lines a word-wrapping control shows: at line breaks, at spaces,
// and between double-byte characters.
std::int32_t wrappedLines(std::string_view text, std::int32_t width, const CodePage& codePage,
                          const TextFont& font, const TextExtentModel& model) {
    // An empty text still counts as one line.
    std::int32_t lines = 1;
    std::int32_t x = 0;          // width of the current line
    std::int32_t wordWidth = 0;  // width of the unbroken run at its end
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\r' || b == '\n') {
            // A CR LF pair counts as one break, and a lone CR or LF counts as one break each.
            i += b == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            ++lines;
            x = wordWidth = 0;
            continue;
        }
        // A lead byte with a byte after it is measured as one double-byte character; a lead byte
        // at the very end is measured alone.
        const std::size_t n = codePage.isLeadByte(b) && i + 1 < text.size() ? 2 : 1;
        const std::int32_t w = model.characterWidth(text.substr(i, n), font);
        i += n;
        if (n == 2 || b == ' ') {
            // A break may come before this character.
            if (x + w > width && x > 0) {
                ++lines;
                x = b == ' ' ? 0 : w;
            } else {
                x += w;
            }
            wordWidth = 0;
            continue;
        }
        // For example, at width 40 with every character 10 px wide, "ab cd" reaches x = 40 after
        // "c". "d" would make 50 > 40, and x (40) is more than the word (10), so the line breaks
        // and x becomes 10 + 10. A word wider than the whole line has x == wordWidth, so it
        // overflows without breaking.
        if (x + w > width && x > wordWidth) {
            // The word moves to the next line whole.
            ++lines;
            x = wordWidth;
        }
        x += w;
        wordWidth += w;
    }
    return lines;
}

// Pixel values in this file come from twips through twipsToPixels.
std::int32_t px(std::int32_t twips) {
    return twipsToPixels(twips);
}

// A strict test: rectangles whose edges only meet, as when a.right() equals b.left, do not
// intersect.
bool intersects(const Bounds& a, const Bounds& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// Only controls that are visible and have bounds are checked for overlaps and for leaving their
// container.
bool placedControl(const Control& c) {
    return c.geometry == GeometryState::Bounds && c.visible;
}

// The property whose text a control lays out in its own area.
bool laidOutProperty(const Control& c, std::string_view property) {
    if (c.type == kTextBox) return property == "Text";
    return property == "Caption";
}

}  // namespace

// Every CR and every LF ends a piece, so a CR LF pair leaves an empty piece between them, and that
// piece is measured too. Because the loop runs while start <= size, the last piece is measured
// even when it is empty, and an empty text gives one lineWidth call. The result is the largest
// lineWidth.
std::int32_t widestLine(std::string_view text, const CodePage& codePage, const TextFont& font,
                        const TextExtentModel& model) {
    std::int32_t widest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        widest = std::max(widest, model.lineWidth(text.substr(start, end - start), codePage, font));
        start = end + 1;
    }
    return widest;
}

// Drops each single '&' and turns "&&" into "&": "&Save && Exit" becomes "Save & Exit". A lead
// byte and the byte after it are copied together, so a trail byte equal to '&' is kept. A '&' at
// the very end is dropped.
std::string withoutAccessMarks(std::string_view text, const CodePage& codePage) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (codePage.isLeadByte(b) && i + 1 < text.size()) {
            out += text.substr(i, 2);
            ++i;
        } else if (b == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// Gives, in pixels, what the text needs and what the control offers. Wrapped fits compare heights
// and set the third value. There is no fit for a control without bounds, an auto-sized label, a
// single-line text box, a text box with a vertical scroll bar, or a type not listed.
std::optional<TextFit> fitOf(const Control& c, std::string_view text, const CodePage& codePage,
                             const TextFont& font, const TextExtentModel& model) {
    if (c.geometry != GeometryState::Bounds) return std::nullopt;
    const std::int32_t width = px(c.bounds.width);
    const std::int32_t height = px(c.bounds.height);
    const auto lineWidth = [&](std::string_view t) { return widestLine(t, codePage, font, model); };
    const auto wrapFit = [&](std::string_view t, std::int32_t textWidth, std::int32_t textHeight) {
        // The width is kept at 1 px or more, so a control narrower than its margins still gets a
        // line count.
        const std::int32_t lines = wrappedLines(t, std::max(1, textWidth), codePage, font, model);
        return TextFit{lines * model.lineHeight(font), textHeight, true};
    };
    // Style 1 draws a check box or option button like a button, so it loses the button margins
    // instead of the glyph.
    const bool graphical = c.style == 1;
    switch (c.type) {
        case kButton:
            return TextFit{lineWidth(withoutAccessMarks(text, codePage)), width - kButtonMargins};
        case kCheckBox:
        case kOption: {
            const std::int32_t room = graphical ? kButtonMargins : kCheckGlyph + kFocusMargin;
            return TextFit{lineWidth(withoutAccessMarks(text, codePage)), width - room};
        }
        case kFrame:
            return TextFit{lineWidth(withoutAccessMarks(text, codePage)),
                           width - kFrameCaptionMargins};
        case kLabel: {
            if (c.autoSize) return std::nullopt;
            const std::string shown = withoutAccessMarks(text, codePage);
            // A border takes 2 px from each side of the label.
            const std::int32_t border = c.borderStyle ? 2 * 2 : 0;
            // A label one line high cuts its text; a taller one wraps it.
            if (height - border < 2 * model.lineHeight(font))
                return TextFit{lineWidth(shown), width - border};
            return wrapFit(shown, width - border, height - border);
        }
        case kTextBox: {
            if (!c.multiLine) return std::nullopt;
            // The border takes kTextBoxMargins on a bordered box and 2 px otherwise.
            const std::int32_t border = c.borderStyle ? kTextBoxMargins : 2;
            const std::int32_t bar = c.verticalScrollBar ? kScrollBarWidth : 0;
            // A text box with a vertical scroll bar scrolls its lines: nothing is cut.
            if (c.verticalScrollBar) return std::nullopt;
            return wrapFit(text, width - border - bar, height - border);
        }
        default:
            return std::nullopt;
    }
}

TextFit columnHeaderFit(std::string_view text, std::int32_t widthTwips, const CodePage& codePage,
                        const TextFont& font, const TextExtentModel& model) {
    // The header's width is stored in twips and converted here; the header margins leave it 12 px
    // less room.
    return TextFit{widestLine(text, codePage, font, model), px(widthTwips) - kHeaderMargins};
}

// Only indices that exist in both layouts are compared. A problem is reported only when it is new:
// a control that was already outside its container, or already overlapping, in `original` is
// skipped.
std::vector<LayoutProblem> layoutProblems(const FormLayout& original, const FormLayout& current) {
    std::vector<LayoutProblem> out;
    const std::size_t n = std::min(original.controls.size(), current.controls.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Control& c = current.controls[i];
        if (!placedControl(c)) continue;
        const Control& before = original.controls[i];
        // With no inner extent for the parent, the container check is skipped and only the overlap
        // check runs.
        if (const auto inner = innerExtent(current, c.parent)) {
            // The first edge the control passes: left and top (the container starts at 0),
            // then right and bottom (its inner size).
            using Edge = LayoutProblem::Edge;
            const auto passed = [](const Bounds& b, const Extent& e) -> std::optional<Edge> {
                if (b.left < 0) return Edge::Left;
                if (b.top < 0) return Edge::Top;
                if (b.right() > e.width) return Edge::Right;
                if (b.bottom() > e.height) return Edge::Bottom;
                return std::nullopt;
            };
            const auto innerBefore = innerExtent(original, before.parent);
            const auto edge = passed(c.bounds, *inner);
            // Reported when the current bounds pass an edge and the original either did not pass
            // one or had no inner extent to check. Only the first edge passed is reported.
            if (edge && !(innerBefore && passed(before.bounds, *innerBefore))) {
                const auto [need, have] = [&]() -> std::pair<std::int32_t, std::int32_t> {
                    switch (*edge) {
                        case Edge::Left:
                            // For left and top, the value needed is the negative position,
                            // compared with 0.
                            return {c.bounds.left, 0};
                        case Edge::Top:
                            return {c.bounds.top, 0};
                        case Edge::Right:
                            return {c.bounds.right(), inner->width};
                        case Edge::Bottom:
                            break;
                    }
                    return {c.bounds.bottom(), inner->height};
                }();
                out.push_back({LayoutProblem::Kind::OutsideContainer, i, std::nullopt, px(need),
                               px(have), *edge});
            }
        }
        // Only placed siblings under the same parent are compared.
        for (std::size_t j = 0; j < n; ++j) {
            const Control& s = current.controls[j];
            if (j == i || s.parent != c.parent || !placedControl(s)) continue;
            if (!intersects(c.bounds, s.bounds)) continue;
            if (intersects(before.bounds, original.controls[j].bounds)) continue;
            // Reported once per pair: on the control that moved into the other, or on the first
            // when both moved.
            const auto moved = [&](std::size_t k) {
                const Bounds& a = current.controls[k].bounds;
                const Bounds& b = original.controls[k].bounds;
                return a.left != b.left || a.top != b.top || a.width != b.width ||
                       a.height != b.height;
            };
            // When both moved or neither moved, the pair is reported on the lower index; otherwise
            // it is reported only on the control that moved.
            if (moved(i) == moved(j) ? j < i : !moved(i)) continue;
            // If c starts left of s, the pair reports c's right edge against s's left edge;
            // otherwise it reports c's bottom against s's top.
            const bool sideBySide = c.bounds.left < s.bounds.left;
            out.push_back({LayoutProblem::Kind::Overlap, i, j,
                           px(sideBySide ? c.bounds.right() : c.bounds.bottom()),
                           px(sideBySide ? s.bounds.left : s.bounds.top)});
        }
    }
    return out;
}

// Builds the font the translated control is drawn with. Without a font table row, a stored font
// keeps its own face, size and charset, and only drawnFont is applied.
TextFont targetFont(const Font& stored, const FontEntry* row, const CodePage& codePage) {
    TextFont f;
    f.face = codePage.toUtf8Lossy(stored.face);
    f.size = stored.size;
    f.bold = stored.bold();
    f.charset = stored.charset;
    if (!stored.stored) {
        // No font of its own: the runtime gives the control the system's dialog font, which
        // on an East Asian Windows is its own face at 9 points (宋体 9 on a Chinese one), not
        // MS Sans Serif.
        const auto& language = codePage.language();
        if (!language.suggestedFaceUtf8.empty()) {
            f.face = std::string(language.suggestedFaceUtf8);
            f.size = 90000;
            f.charset = language.charset;
        }
        return drawnFont(f);
    }
    if (row) {
        const auto& language = codePage.language();
        // A font table row always switches the charset to the target language's. The face changes
        // only when suggestedFaceFor offers a face, and the size changes only when the row asks
        // for it.
        f.charset = language.charset;
        if (auto face = suggestedFaceFor(stored.face, language))
            f.face = codePage.toUtf8Lossy(*face);
        if (row->changeSize) {
            if (row->newRawSize) {
                // newRawSize wins; otherwise the three bytes from fontSizeBytes are put together
                // little-endian into the size.
                f.size = *row->newRawSize;
            } else if (auto bytes = fontSizeBytes(row->newSize)) {
                f.size = (*bytes)[0] | (*bytes)[1] << 8 | (*bytes)[2] << 16;
            }
        }
    }
    return drawnFont(f);
}

std::vector<FormReport> formReports(const formdata::FormData& forms,
                                    std::span<const std::uint8_t> image,
                                    const ProjectTables& tables, const TextExtentModel& model) {
    // Lookups by offset; if two rows share an offset, emplace keeps the first.
    std::map<std::uint64_t, std::size_t> asciiByOffset;
    const auto& ascii = tables.ascii.rows();
    for (std::size_t i = 0; i < ascii.size(); ++i) asciiByOffset.emplace(ascii[i].offset, i);
    std::map<std::uint64_t, const FontEntry*> fontByOffset;
    for (const auto& f : tables.font.rows()) fontByOffset.emplace(f.offset, &f);

    std::vector<FormReport> out;
    for (const auto& form : forms.forms) {
        FormReport report;
        // `original` is the layout as the image stores it; report.layout also carries the edits
        // from tables.controls.
        const FormLayout original = layoutOf(form, image);
        report.layout = original;
        applyControlEdits(report.layout, tables.controls.rows());
        for (const auto& t : form.texts) {
            // Texts of record 0 belong to the form itself.
            if (t.record != 0) continue;
            if (auto it = asciiByOffset.find(t.lengthOffset); it != asciiByOffset.end())
                report.formTexts.push_back({it->second, t.property});
        }
        for (std::size_t i = 0; i < report.layout.controls.size(); ++i) {
            const Control& c = report.layout.controls[i];
            ControlReport cr;
            cr.control = i;
            const FontEntry* fontRow = nullptr;
            if (c.font.versionOffset) {
                // Font table rows are keyed one byte past the font's version offset.
                auto it = fontByOffset.find(*c.font.versionOffset + 1);
                if (it != fontByOffset.end()) fontRow = it->second;
            }
            cr.font = targetFont(c.font, fontRow, tables.codePage);
            // A hosted control draws its own parts in the font of its own stream, when it has one.
            TextFont itemFont = cr.font;
            // The first stream font of the control's record is used; any later one is ignored.
            for (const auto& sf : form.fonts) {
                if (sf.record != c.record || !sf.stream) continue;
                const auto row = fontByOffset.find(sf.versionOffset + 1);
                itemFont =
                    targetFont(Font{sf.faceName, sf.size, sf.weight, sf.flags, sf.charset, true,
                                    sf.versionOffset},
                               row == fontByOffset.end() ? nullptr : row->second, tables.codePage);
                break;
            }
            for (const auto& t : form.texts) {
                if (t.record != c.record) continue;
                auto it = asciiByOffset.find(t.lengthOffset);
                if (it == asciiByOffset.end()) continue;
                cr.texts.push_back({it->second, t.property});
                // A column header's width lies in the u32 before the header's buffer length.
                if (t.kind == formdata::TextKind::StreamText && t.bufferLengthOffset &&
                    *t.bufferLengthOffset >= 4 && *t.bufferLengthOffset <= image.size()) {
                    const std::size_t at = *t.bufferLengthOffset - 4;
                    const auto width = static_cast<std::int32_t>(
                        image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                        static_cast<std::uint32_t>(image[at + 3]) << 24);
                    // Headers are laid side by side: each starts where the previous item ends, and
                    // the first starts at 0.
                    const std::int32_t left =
                        cr.items.empty() ? 0 : cr.items.back().leftPx + cr.items.back().widthPx;
                    cr.items.push_back({it->second, t.property, left, px(width),
                                        columnHeaderFit(ascii[it->second].translation, width,
                                                        tables.codePage, itemFont, model)});
                    // Column header texts never become the control's own fit.
                    continue;
                }
                // Only the first laid-out text decides the control's fit; later ones are listed
                // but not measured.
                if (!cr.fitRow && laidOutProperty(c, t.property)) {
                    cr.fit =
                        fitOf(c, ascii[it->second].translation, tables.codePage, cr.font, model);
                    cr.fitRow = it->second;
                }
            }
            report.controls.push_back(std::move(cr));
        }
        // An auto-sized label grows with its translation; moved and resized controls are
        // compared with the layout as the program stores it.
        FormLayout current = report.layout;
        for (auto& cr : report.controls) {
            Control& c = current.controls[cr.control];
            // Only auto-sized labels without word wrap that have a fit row are grown.
            if (c.type != kLabel || !c.autoSize || c.wordWrap || !cr.fitRow) continue;
            const auto& row = ascii[*cr.fitRow];
            if (row.isUntranslated() || c.geometry != GeometryState::Bounds) continue;
            const std::int32_t border = c.borderStyle ? 2 * 2 : 0;
            const std::int32_t need =
                widestLine(withoutAccessMarks(row.translation, tables.codePage), tables.codePage,
                           cr.font, model) +
                border;
            // The label only grows, to the widest translated line plus its border, in twips. A
            // translation that needs less leaves the width as it is.
            if (need * kTwipsPerPixel > c.bounds.width) {
                c.bounds.width = need * kTwipsPerPixel;
                cr.grownWidth = c.bounds.width;
            }
        }
        // Comparing with `original` rather than report.layout means that problems caused by
        // control edits or label growth are reported, while those already in the stored layout are
        // not.
        report.problems = layoutProblems(original, current);
        out.push_back(std::move(report));
    }
    return out;
}

}  // namespace varnelle::formlayout
