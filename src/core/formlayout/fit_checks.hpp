#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formlayout/form_layout.hpp"
#include "formlayout/text_extent.hpp"
#include "tables/entry_table.hpp"

namespace varnelle::formlayout {

// Whether a text fits its control. Single-line controls compare widths; word-wrapping labels
// and multi-line text boxes compare the height of the wrapped lines with the control's.
struct TextFit {
    std::int32_t needPx = 0;
    std::int32_t havePx = 0;
    bool lines = false;  // needPx / havePx are heights
    [[nodiscard]] bool fits() const { return needPx <= havePx; }
};

// The fit of `text` (bytes of the code page; a caption's "&" access-key marks are not drawn) in
// the control; none for controls whose text is not laid out in their own area (lists, combo
// boxes, single-line text boxes, which scroll) and for auto-sized labels, which grow.
[[nodiscard]] std::optional<TextFit> fitOf(const Control& control, std::string_view text,
                                           const CodePage& codePage, const TextFont& font,
                                           const TextExtentModel& model);

// A control that now overlaps a sibling or leaves its container, where the original layout had
// it clear: pixels needed (its right or bottom edge) and available (the sibling's edge or the
// container's inner size). A control past its container's left or top edge has that edge of
// its own in needPx (below 0) and 0, where the container starts, in havePx.
struct LayoutProblem {
    enum class Kind : std::uint8_t { Overlap, OutsideContainer };
    // The container's edge an OutsideContainer control passes.
    enum class Edge : std::uint8_t { Right, Bottom, Left, Top };
    Kind kind = Kind::Overlap;
    std::size_t control = 0;             // index in FormLayout::controls
    std::optional<std::size_t> sibling;  // Overlap
    std::int32_t needPx = 0;
    std::int32_t havePx = 0;
    Edge edge = Edge::Right;  // OutsideContainer
};

// `original` and `current` are the same form before and after its controls were moved or
// resized, or grew with their text (the same controls in the same order).
[[nodiscard]] std::vector<LayoutProblem> layoutProblems(const FormLayout& original,
                                                        const FormLayout& current);

// A text a hosted control draws in a part of its own: a ListView's column header, in its
// column's width.
struct ItemFit {
    std::size_t row = 0;  // index in the ASCII table
    std::string property;  // "ColumnHeader(2).Text"
    std::int32_t leftPx = 0;  // from the control's left edge
    std::int32_t widthPx = 0;
    TextFit fit;
};

// A column header's text and the column's width (twips) as the control's stream stores them;
// the header leaves a margin of three edges (6 px) on either side of its text.
[[nodiscard]] TextFit columnHeaderFit(std::string_view text, std::int32_t widthTwips,
                                      const CodePage& codePage, const TextFont& font,
                                      const TextExtentModel& model);

// One control of a form with its texts and what the patched program will show.
struct ControlReport {
    std::size_t control = 0;  // index in FormLayout::controls
    struct Text {
        std::size_t row = 0;  // index in the ASCII table
        std::string property;
    };
    std::vector<Text> texts;
    TextFont font;  // the font after the font pass, as drawn
    std::optional<TextFit> fit;
    std::optional<std::size_t> fitRow;  // the row of the text laid out in the control
    // An auto-sized label's width (twips) once its translation is shown, when it grows.
    std::optional<std::int32_t> grownWidth;
    std::vector<ItemFit> items;  // column headers, left to right
};

struct FormReport {
    FormLayout layout;
    std::vector<ControlReport::Text> formTexts;  // the form's own: its caption
    std::vector<ControlReport> controls;  // one per control, in FormLayout order
    std::vector<LayoutProblem> problems;
};

// Every form of the program with its controls, their rows of the ASCII table (matched by the
// text's length field), the target font and the fit of each laid-out text's translation.
[[nodiscard]] std::vector<FormReport> formReports(const formdata::FormData& forms,
                                                  std::span<const std::uint8_t> image,
                                                  const ProjectTables& tables,
                                                  const TextExtentModel& model);

// The font a control's text is drawn in once the font pass ran (`row` is the font table's row
// of the stored font, none when the control has no font of its own).
[[nodiscard]] TextFont targetFont(const Font& stored, const FontEntry* row,
                                  const CodePage& codePage);

// The width of the widest line of `text`.
[[nodiscard]] std::int32_t widestLine(std::string_view text, const CodePage& codePage,
                                      const TextFont& font, const TextExtentModel& model);

// The text as drawn: "&" marks an access key, "&&" shows one "&".
[[nodiscard]] std::string withoutAccessMarks(std::string_view text, const CodePage& codePage);

}  // namespace varnelle::formlayout
