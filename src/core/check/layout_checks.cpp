/*
 * Turns form layout reports into warnings on ASCII rows. For each form, checkFormLayouts walks the
 * measured item texts of its controls, then each control's own measured text, then the placement
 * problems, skipping rows that are still untranslated. It finally sorts all warnings by row while
 * keeping that order among warnings on the same row. checkRowFit measures one candidate text in
 * the first control whose fitRow matches, for feedback as it is typed. The image overload reads
 * the forms from the program bytes, builds the reports with the system font model, and delegates.
 */
#include "check/layout_checks.hpp"

#include <algorithm>

namespace varnelle {

namespace {

// f.size divided by 100 with rounding gives hundredths of a point. E.g. 105000 gives 1050, printed
// as "10.5"; 82500 gives 825, printed as "8.25"; 90000 prints "9".
std::string fontText(const formlayout::TextFont& f, const formlayout::TextExtentModel& model) {
    // Points with up to two decimals: 9, 10.5, 8.25.
    const std::uint32_t hundredths = (f.size + 50) / 100;
    std::string size = std::to_string(hundredths / 100);
    // A zero remainder means a whole point size with no decimals.
    if (const std::uint32_t rest = hundredths % 100) {
        size += "." + std::to_string(rest / 10);
        // A trailing zero is dropped, so 10.50 prints as 10.5.
        if (rest % 10) size += std::to_string(rest % 10);
    }
    return f.face + " " + size + " 磅" + (f.bold ? " 粗体" : "") + "，" + model.modelName(f);
}

std::string notFitting(const std::string& control, const formlayout::TextFit& fit,
                       const formlayout::TextFont& font, const formlayout::TextExtentModel& model) {
    // A nonzero fit.lines means the text was wrapped and needPx is a height; otherwise it is a
    // width.
    const std::string what = fit.lines ? "译文折行后高 " : "译文宽 ";
    return "控件 " + control + " 放不下译文：" + what + std::to_string(fit.needPx) +
           " 像素，控件只有 " + std::to_string(fit.havePx) + " 像素（" + fontText(font, model) +
           "）";
}

}  // namespace

std::optional<CheckFinding> checkRowFit(std::span<const formlayout::FormReport> forms,
                                        std::size_t row, std::string_view translation,
                                        const CodePage& codePage,
                                        const formlayout::TextExtentModel& model) {
    for (const auto& form : forms) {
        for (const auto& cr : form.controls) {
            // Only the control whose measured text is this row is relevant.
            if (cr.fitRow != row) continue;
            const auto& control = form.layout.controls[cr.control];
            const auto fit = formlayout::fitOf(control, translation, codePage, cr.font, model);
            // Stops at the first matching control. A fitOf result of nullopt (nothing measurable)
            // gives no warning, just as a fitting text does.
            if (!fit || fit->fits()) return std::nullopt;
            // Form texts are ASCII rows, so the table is always Ascii.
            return CheckFinding{
                CheckFinding::Severity::Warning, CheckFinding::Kind::TextDoesNotFit,
                TableKind::Ascii, row,
                notFitting(form.layout.name + "." + control.displayName(), *fit, cr.font, model)};
        }
    }
    return std::nullopt;
}

std::vector<CheckFinding> checkFormLayouts(std::span<const formlayout::FormReport> forms,
                                           const ProjectTables& tables,
                                           const formlayout::TextExtentModel& model) {
    using Kind = CheckFinding::Kind;
    std::vector<CheckFinding> out;
    // Every warning here has Warning severity and sits in the ASCII table.
    const auto add = [&](Kind kind, std::size_t row, std::string message) {
        out.push_back(
            {CheckFinding::Severity::Warning, kind, TableKind::Ascii, row, std::move(message)});
    };
    for (const auto& form : forms) {
        const auto nameOf = [&](std::size_t i) {
            return form.layout.name + "." + form.layout.controls[i].displayName();
        };
        for (const auto& cr : form.controls) {
            for (const auto& item : cr.items) {
                // Item texts are measured per item row; fitting items and untranslated rows give
                // no warning.
                if (item.fit.fits() || tables.ascii.at(item.row).isUntranslated()) continue;
                add(Kind::TextDoesNotFit, item.row,
                    "控件 " + nameOf(cr.control) + " 的 " + item.property + " 放不下译文：译文宽 " +
                        std::to_string(item.fit.needPx) + " 像素，列里只有 " +
                        std::to_string(item.fit.havePx) + " 像素");
            }
        }
        for (const auto& cr : form.controls) {
            // No fit means the control's text was not measured.
            if (!cr.fit || cr.fit->fits()) continue;
            // Untranslated rows are not checked, as with the other checks.
            if (tables.ascii.at(*cr.fitRow).isUntranslated()) continue;
            add(Kind::TextDoesNotFit, *cr.fitRow,
                notFitting(nameOf(cr.control), *cr.fit, cr.font, model));
        }
        for (const auto& p : form.problems) {
            // The control's report supplies the row to attach the warning to.
            const auto& texts = form.controls.at(p.control).texts;
            // A control without text has no row to carry the warning, so it is not listed.
            if (texts.empty()) continue;
            // For an overlap, needPx is where the control reaches and havePx is where the sibling
            // begins.
            if (p.kind == formlayout::LayoutProblem::Kind::Overlap) {
                add(Kind::ControlOverlaps, texts.front().row,
                    "控件 " + nameOf(p.control) + " 与 " + nameOf(*p.sibling) + " 重叠：伸到 " +
                        std::to_string(p.needPx) + " 像素，旁边的控件从 " +
                        std::to_string(p.havePx) + " 像素起");
            } else if (p.edge == formlayout::LayoutProblem::Edge::Left ||
                       p.edge == formlayout::LayoutProblem::Edge::Top) {
                // For the left or top edge, needPx is the control's position, which lies before
                // the container's 0.
                add(Kind::ControlLeavesContainer, texts.front().row,
                    "控件 " + nameOf(p.control) + " 超出所在容器：" +
                        (p.edge == formlayout::LayoutProblem::Edge::Left ? "左边" : "上边") +
                        "在 " + std::to_string(p.needPx) + " 像素，容器从 0 像素起");
            } else {
                // For the right or bottom edge, the control reaches needPx and the container has
                // havePx.
                add(Kind::ControlLeavesContainer, texts.front().row,
                    "控件 " + nameOf(p.control) + " 超出所在容器：伸到 " +
                        std::to_string(p.needPx) + " 像素，容器只有 " + std::to_string(p.havePx) +
                        " 像素");
            }
        }
    }
    // A stable sort keeps, within each row, the order forms and sections were walked: item fit,
    // control fit, then placement.
    std::stable_sort(out.begin(), out.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.row < b.row; });
    return out;
}

std::vector<CheckFinding> checkFormLayouts(std::span<const std::uint8_t> image,
                                           const ProjectTables& tables) {
    auto forms = formdata::readFormData(image);
    // Unreadable forms give no findings rather than an error.
    if (!forms) return {};
    // One model both measures the reports and names the fonts in the messages.
    const formlayout::SystemFontExtents model;
    const auto reports = formlayout::formReports(*forms, image, tables, model);
    return checkFormLayouts(reports, tables, model);
}

}  // namespace varnelle
