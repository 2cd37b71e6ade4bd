#include <CLI/CLI.hpp>
#include <iostream>

#include "cli_session.hpp"
#include "commands.hpp"
#include "interchange/project_exchange.hpp"
#include "memory_session.hpp"

namespace varnelle::cli {

namespace {

struct ImportCommandOptions {
    PathArgument target;
    PathArgument file;
    bool deep = true;
    bool renew = false;
    bool noMove = false;
    bool noMemory = false;
};

void runImport(const ImportCommandOptions& o) {
    // The file is read before the target is opened: a file that cannot be used changes nothing.
    // It is read for the project's language: a file into another language is refused.
    auto format = interchange::ExchangeFormat::Po;
    const auto loaded =
        interchange::loadExchange(o.file, &format, projectLanguageOf(o.target.path()));
    if (!loaded) {
        printError(loaded.error());
        throw CLI::RuntimeError(1);
    }
    auto project = openForCommand(o.target, {.deep = o.deep, .renew = o.renew});

    if (format == interchange::ExchangeFormat::Tmx) {
        const auto filled = interchange::fillFromMemory(project.tables(), *loaded);
        saveProject(project);
        std::cout << filled.summaryText() << '\n';
        if (filled.asciiFilled + filled.unicodeFilled == 0) {
            printError("导入未填入任何字串：" + o.file.text());
            throw CLI::RuntimeError(1);
        }
        return;
    }
    const auto report =
        interchange::importExchange(project.tables(), *loaded, {.allowGrowth = !o.noMove});
    saveProject(project);
    if (!o.noMemory) recordIntoMemory(project.tables(), o.target);
    std::cout << report.summaryText() << '\n';
    // Grouped by reason: a file of a million refused units gives a few lines, not a million.
    for (const auto& line : report.detailLines()) std::cerr << "varnelle-cli: " << line << '\n';
    for (const auto& line : report.unbalanced)
        std::cerr << "varnelle-cli: " << balanceLineText(line) << '\n';
    if (report.nothingApplied()) {
        printError("导入未采用任何译文：" + o.file.text());
        throw CLI::RuntimeError(1);
    }
}

}  // namespace

void addImportCommand(CLI::App& app) {
    auto opts = std::make_shared<ImportCommandOptions>();
    auto* cmd = app.add_subcommand(
        "import",
        "Open and scan a target and take the translations of a translator's file (XLIFF 1.2 or "
        "2.0, PO: by unit id; TMX: fills untranslated rows whose original matches) into its "
        "project. The program files are not touched");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    cmd->add_option("FILE", opts->file, "The translator's file; its format is told by its content")
        ->required();
    cmd->add_flag("--no-move", opts->noMove,
                  "Deep-scan forms keep their place: a longer text needs bytes given up within "
                  "its form");
    cmd->add_flag("--no-memory", opts->noMemory,
                  "Do not record the project's accepted translations into the translation memory");
    addScanModeFlags(*cmd, opts->deep);
    addProjectFlags(*cmd, opts->renew);
    cmd->callback([opts] { runImport(*opts); });
}

}  // namespace varnelle::cli
