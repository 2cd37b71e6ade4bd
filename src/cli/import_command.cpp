#include <CLI/CLI.hpp>
#include <iostream>

#include "cli_session.hpp"
#include "commands.hpp"
#include "interchange/exchange_file.hpp"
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
    const auto file = interchange::readExchangeFile(o.file, projectLanguageOf(o.target.path()));
    if (!file) {
        printError(file.error());
        throw CLI::RuntimeError(1);
    }
    auto project = openForCommand(o.target, {.deep = o.deep, .renew = o.renew});
    // What the project held accepted before this import is not recorded again.
    const auto before =
        o.noMemory ? std::vector<memory::MemoryUnit>() : acceptedAtOpen(project.tables(), o.target);
    const auto imported =
        interchange::importExchangeFile(project.tables(), *file, {.allowGrowth = !o.noMove});
    saveProject(project);
    // A memory's fills are not the translator's own: only translations taken by id are.
    if (imported.byId && !o.noMemory) recordIntoMemory(project.tables(), o.target, before);
    std::cout << imported.summaryText() << '\n';
    // Grouped by reason: a file of a million refused units gives a few lines, not a million.
    for (const auto& line : imported.detailLines()) std::cerr << "varnelle-cli: " << line << '\n';
    for (const auto& line : imported.unbalanced())
        std::cerr << "varnelle-cli: " << balanceLineText(line) << '\n';
    if (imported.nothingTaken()) {
        printError(std::string(imported.nothingTakenText()) + o.file.text());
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
