/*
 * Implements the "forms" subcommand: it opens the target with a deep scan, reads its form data and
 * builds one layout report per form with a system-font text extent model, then prints either a
 * short text listing or one JSON object. In JSON, textJson classifies each text row against the
 * program's form names, and controlJson gives each control's place in twips and pixels, its
 * original bounds when fields were edited, its font and how its translation fits. Menus go to
 * their own "menus" array with a subset of the control keys, and layout problems become overlap or
 * outside-container entries. Form names are computed only on the JSON path, since only textJson
 * needs them.
 */
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli_session.hpp"
#include "commands.hpp"
#include "formdata/form_data.hpp"
#include "formlayout/control_bounds.hpp"
#include "formlayout/fit_checks.hpp"
#include "formlayout/pixels.hpp"
#include "scan/form_names.hpp"
#include "usage/row_usage.hpp"

namespace varnelle::cli {

namespace {

using formlayout::GeometryState;
using nlohmann::ordered_json;

// A row of a control's texts: where it lies, its texts and what the scan took it for.
ordered_json textJson(const AsciiEntry& row, std::string_view property, const CodePage& codePage,
                      const usage::FormNames& names) {
    // One usage verdict feeds both the "Usage" name and its "UsageReason", so the two keys always
    // describe the same classification.
    const usage::RowUsage verdict = usage::asciiRowUsage(row, names);
    return {{"row", row.offset},
            {"property", property},
            {"original", codePage.toUtf8Lossy(row.original)},
            {"translation", codePage.toUtf8Lossy(row.translation)},
            {"Usage", usage::textUseName(verdict.use)},
            {"UsageReason", verdict.reason}};
}

// Gives the label used in both outputs; the return after the switch covers a value outside the
// listed enumerators, which is reported as "unknown".
std::string_view geometryName(GeometryState g) {
    switch (g) {
        case GeometryState::Bounds:
            return "bounds";
        case GeometryState::DefaultBounds:
            return "default";
        case GeometryState::PositionOnly:
            return "position-only";
        case GeometryState::Line:
            return "line";
        case GeometryState::Menu:
            return "menu";
        case GeometryState::Unknown:
            return "unknown";
    }
    return "unknown";
}

// Names the edge of an outside-container problem; a value outside the four enumerators falls back
// to "right".
std::string_view edgeName(formlayout::LayoutProblem::Edge e) {
    switch (e) {
        case formlayout::LayoutProblem::Edge::Right:
            return "right";
        case formlayout::LayoutProblem::Edge::Bottom:
            return "bottom";
        case formlayout::LayoutProblem::Edge::Left:
            return "left";
        case formlayout::LayoutProblem::Edge::Top:
            return "top";
    }
    return "right";
}

// Only Bounds and DefaultBounds carry a width and height. PositionOnly has just left and top, and
// Line, Menu and Unknown have neither, so callers use this to tell real numbers from unset ones.
bool hasSize(GeometryState g) {
    return g == GeometryState::Bounds || g == GeometryState::DefaultBounds;
}

// The original bounds of a control some of whose fields were edited; none when none was.
std::optional<formlayout::Bounds> originalBounds(const formlayout::Control& c,
                                                 const ProjectTables& tables) {
    // Only controls whose bounds were read from fields can have edits recorded against field
    // offsets; any other geometry returns none at once.
    if (c.geometry != GeometryState::Bounds) return std::nullopt;
    std::optional<formlayout::Bounds> original;
    // The field's position f is cast to BoundsField, so c.bounds.fields must be in the same order
    // as the BoundsField enumerators.
    for (std::size_t f = 0; f < c.bounds.fields.size(); ++f) {
        const auto rows = tables.controls.rows();
        // An edit belongs to a field when its offset equals that field's offset; the first
        // matching edit is used.
        const auto e =
            std::ranges::find(rows, std::uint64_t{c.bounds.fields[f].offset}, &ControlEdit::offset);
        if (e == rows.end()) continue;
        // Current bounds are copied only on the first edited field, so unedited fields keep their
        // current values. For example, if only the width was edited from 1200 to 1800, the result
        // is the current bounds with width 1200; with no edit the result stays none.
        if (!original) original = c.bounds;
        formlayout::boundsValue(*original, static_cast<BoundsField>(f)) = e->original;
    }
    return original;
}

// The size is held in ten-thousandths, so a stored 82500 is printed as 8.25.
ordered_json fontJson(const formlayout::TextFont& f, const formlayout::TextExtentModel& model) {
    return {{"face", f.face},
            {"size", f.size / 10000.0},
            {"bold", f.bold},
            {"charset", f.charset},
            {"model", model.modelName(f)}};
}

// Builds one control's JSON object from its layout entry (cr.control indexes form.layout.controls)
// and its report: identity, geometry, place in twips and pixels, texts, font and fit.
ordered_json controlJson(const formlayout::FormReport& form, const formlayout::ControlReport& cr,
                         const ProjectTables& tables, const formlayout::TextExtentModel& model,
                         const usage::FormNames& names) {
    using formlayout::twipsToPixels;
    const auto& c = form.layout.controls[cr.control];
    ordered_json j;
    j["name"] = c.name;
    // Null marks a control that has no index.
    j["index"] = c.index ? ordered_json(*c.index) : ordered_json(nullptr);
    j["type"] = c.typeName;
    // A negative parent means the control sits directly on the form, so the form's name is used.
    j["parent"] = c.parent < 0
                      ? form.layout.name
                      : form.layout.controls[static_cast<std::size_t>(c.parent)].displayName();
    j["geometry"] = geometryName(c.geometry);
    // A control is placed when its left and top are known, and sized when its width and height are
    // known too.
    const bool placed = hasSize(c.geometry) || c.geometry == GeometryState::PositionOnly;
    // Unknown values become JSON null rather than zero, so a control at 0,0 can be told from one
    // without a position.
    const auto value = [](bool known, std::int32_t v) {
        return known ? ordered_json(v) : ordered_json(nullptr);
    };
    const bool sized = hasSize(c.geometry);
    j["left"] = value(placed, c.bounds.left);
    j["top"] = value(placed, c.bounds.top);
    j["width"] = value(sized, c.bounds.width);
    j["height"] = value(sized, c.bounds.height);
    // Pixel values are converted from the same twips and follow the same null rules.
    j["leftPx"] = value(placed, twipsToPixels(c.bounds.left));
    j["topPx"] = value(placed, twipsToPixels(c.bounds.top));
    j["widthPx"] = value(sized, twipsToPixels(c.bounds.width));
    j["heightPx"] = value(sized, twipsToPixels(c.bounds.height));
    // "original" appears only when at least one bounds field has a recorded edit; it holds twips.
    if (const auto original = originalBounds(c, tables)) {
        j["original"] = {{"left", original->left},
                         {"top", original->top},
                         {"width", original->width},
                         {"height", original->height}};
    }
    // Only field-backed bounds have field offsets to list.
    if (c.geometry == GeometryState::Bounds) {
        ordered_json fields = ordered_json::array();
        for (const auto& f : c.bounds.fields)
            fields.push_back({{"offset", f.offset}, {"size", f.size}});
        j["fields"] = fields;
    }
    j["visible"] = c.visible;
    j["windowed"] = c.windowed;
    // grownWidth is written only when the report set one.
    if (cr.grownWidth) j["grownWidth"] = *cr.grownWidth;
    ordered_json texts = ordered_json::array();
    for (const auto& t : cr.texts) {
        texts.push_back(textJson(tables.ascii.at(t.row), t.property, tables.codePage, names));
    }
    j["texts"] = texts;
    j["font"] = fontJson(cr.font, model);
    // A fit report requires fitRow to be set as well, since it is dereferenced here. "lines"
    // selects height as the measured dimension instead of width.
    if (cr.fit) {
        j["fit"] = {{"row", tables.ascii.at(*cr.fitRow).offset},
                    {"needPx", cr.fit->needPx},
                    {"havePx", cr.fit->havePx},
                    {"measure", cr.fit->lines ? "height" : "width"},
                    {"fits", cr.fit->fits()}};
    } else {
        j["fit"] = nullptr;
    }
    return j;
}

// Prints one header line per form (with its client size in twips and pixels when known), then one
// line per non-menu control.
void printText(const std::vector<formlayout::FormReport>& reports, const ProjectTables& tables) {
    using formlayout::twipsToPixels;
    for (const auto& form : reports) {
        std::cout << "窗体 " << form.layout.name;
        if (form.layout.client)
            std::cout << "  客户区 " << form.layout.client->width << "x"
                      << form.layout.client->height << " ("
                      << twipsToPixels(form.layout.client->width) << "x"
                      << twipsToPixels(form.layout.client->height) << " px)";
        std::cout << '\n';
        for (const auto& cr : form.controls) {
            const auto& c = form.layout.controls[cr.control];
            // Menus have no on-form place, so the text listing skips them.
            if (c.geometry == GeometryState::Menu) continue;
            std::cout << "  " << c.displayName() << "  " << c.typeName;
            // Sized controls print twips and pixels; every other geometry prints only its label in
            // brackets, so PositionOnly controls show no numbers here.
            if (hasSize(c.geometry)) {
                std::cout << "  " << c.bounds.left << "," << c.bounds.top << " " << c.bounds.width
                          << "x" << c.bounds.height << "  (" << twipsToPixels(c.bounds.left) << ","
                          << twipsToPixels(c.bounds.top) << " " << twipsToPixels(c.bounds.width)
                          << "x" << twipsToPixels(c.bounds.height) << " px)";
                // Edited controls also show their original bounds after the current ones.
                if (const auto o = originalBounds(c, tables)) {
                    std::cout << "  已修改，原为 " << o->left << "," << o->top << " " << o->width
                              << "x" << o->height;
                }
            } else {
                std::cout << "  [" << geometryName(c.geometry) << "]";
            }
            if (!c.visible) std::cout << "  隐藏";
            // The fit verdict comes with needed and available pixels and the translation being
            // measured.
            if (cr.fit) {
                std::cout << "  " << (cr.fit->fits() ? "容得下" : "放不下") << " " << cr.fit->needPx
                          << "/" << cr.fit->havePx << " px";
                std::cout << "  「"
                          << tables.codePage.toUtf8Lossy(tables.ascii.at(*cr.fitRow).translation)
                          << "」";
            }
            std::cout << '\n';
        }
    }
}

}  // namespace

// Registers "forms" on the app; all work happens in the callback after parsing.
void addFormsCommand(CLI::App& app) {
    struct Options {
        PathArgument target;
        bool json = false;
        bool renew = false;
    };
    // Options live in a shared_ptr so the callback lambda keeps them alive after this function
    // returns; CLI11 fills the fields before the callback runs.
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "forms",
        "List every form with its controls: position and size, texts, font and whether "
        "each translation fits its control");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    cmd->add_flag("--json", opts->json, "Print one JSON object instead of text");
    addProjectFlags(*cmd, opts->renew);
    cmd->callback([opts] {
        auto project =
            openForCommand(opts->target, OpenOptions{.deep = true, .renew = opts->renew});
        auto forms = formdata::readFormData(project.program().bytes());
        // Form data that cannot be read ends the command with exit code 1 through
        // CLI::RuntimeError.
        if (!forms) {
            printError(forms.error());
            throw CLI::RuntimeError(1);
        }
        // The same extent model is used both to build the reports and to name each font's model in
        // JSON.
        const formlayout::SystemFontExtents model;
        const auto& tables = project.tables();
        const auto reports =
            formlayout::formReports(*forms, project.program().bytes(), tables, model);
        // The text path returns before form names are computed, since only JSON needs them.
        if (!opts->json) {
            printText(reports, tables);
            return;
        }
        const usage::FormNames names = formNamesOf(*forms, project.program().bytes());
        ordered_json out;
        ordered_json list = ordered_json::array();
        for (const auto& form : reports) {
            ordered_json f;
            f["name"] = form.layout.name;
            f["number"] = form.layout.number;
            f["clientWidth"] = form.layout.client ? ordered_json(form.layout.client->width)
                                                  : ordered_json(nullptr);
            f["clientHeight"] = form.layout.client ? ordered_json(form.layout.client->height)
                                                   : ordered_json(nullptr);
            // The scale mode is written as its integer value.
            f["scaleMode"] = static_cast<int>(form.layout.scale.mode);
            ordered_json formTexts = ordered_json::array();
            for (const auto& t : form.formTexts) {
                formTexts.push_back(
                    textJson(tables.ascii.at(t.row), t.property, tables.codePage, names));
            }
            f["texts"] = formTexts;
            // The form's font face goes through the code page, unlike control fonts, whose face is
            // written as it stands.
            f["font"] = {{"face", tables.codePage.toUtf8Lossy(form.layout.font.face)},
                         {"size", form.layout.font.size / 10000.0},
                         {"bold", form.layout.font.bold()},
                         {"charset", form.layout.font.charset}};
            ordered_json controls = ordered_json::array();
            ordered_json menus = ordered_json::array();
            for (const auto& cr : form.controls) {
                auto j = controlJson(form, cr, tables, model, names);
                // "items" is added only for controls that have items; each item carries its own
                // pixel span and fit.
                if (!cr.items.empty()) {
                    ordered_json items = ordered_json::array();
                    for (const auto& item : cr.items) {
                        items.push_back(
                            {{"row", tables.ascii.at(item.row).offset},
                             {"property", item.property},
                             {"translation",
                              tables.codePage.toUtf8Lossy(tables.ascii.at(item.row).translation)},
                             {"leftPx", item.leftPx},
                             {"widthPx", item.widthPx},
                             {"needPx", item.fit.needPx},
                             {"havePx", item.fit.havePx},
                             {"fits", item.fit.fits()}});
                    }
                    j["items"] = std::move(items);
                }
                // The full object is always built, but a menu keeps only five keys of it in the
                // "menus" array.
                if (form.layout.controls[cr.control].geometry != GeometryState::Menu) {
                    controls.push_back(std::move(j));
                    continue;
                }
                ordered_json m;
                for (const char* key : {"name", "index", "parent", "visible", "texts"})
                    m[key] = j[key];
                menus.push_back(std::move(m));
            }
            f["controls"] = controls;
            f["menus"] = menus;
            ordered_json problems = ordered_json::array();
            for (const auto& p : form.problems) {
                // Turns a control index from a problem into that control's display name.
                const auto nameOf = [&](std::size_t i) {
                    return form.layout.controls[i].displayName();
                };
                // Any kind other than Overlap is written as outside-container. Only overlaps
                // dereference sibling, so an overlap must have one, while an outside-container
                // problem reports an edge instead.
                const bool overlap = p.kind == formlayout::LayoutProblem::Kind::Overlap;
                problems.push_back(
                    {{"kind", overlap ? "overlap" : "outside-container"},
                     {"control", nameOf(p.control)},
                     {"sibling",
                      overlap ? ordered_json(nameOf(*p.sibling)) : ordered_json(nullptr)},
                     {"needPx", p.needPx},
                     {"havePx", p.havePx},
                     {"edge", overlap ? ordered_json(nullptr) : ordered_json(edgeName(p.edge))}});
            }
            f["problems"] = problems;
            list.push_back(f);
        }
        out["forms"] = list;
        // The whole document is printed at once, indented by two spaces.
        std::cout << out.dump(2) << '\n';
    });
}

}  // namespace varnelle::cli
