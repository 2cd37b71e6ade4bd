#include <CLI/CLI.hpp>
#include <iostream>

#include "cli_session.hpp"
#include "commands.hpp"
#include "dict/pseudo_translation.hpp"
#include "edit/translation_stats.hpp"

namespace varnelle::cli {

void addPseudoCommand(CLI::App& app) {
    struct Options {
        PathArgument target;
        // Percent added to the original's length; CLI11 checks it lies between 0 and 500.
        unsigned expand = 30;
        bool remove = false;
        bool dropFitEdits = false;
        bool undecided = false;
        bool deep = true;
        bool renew = false;
    };
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "pseudo",
        "Fill every row still to translate with a marked stand-in text, longer than the "
        "original, to see in the patched program what is cut or never translated; --remove "
        "takes the stand-ins away");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    auto* expand = cmd->add_option("--expand", opts->expand,
                                   "How much longer than the original, in percent (default 30)")
                       ->check(CLI::Range(0u, 500u));
    auto* remove =
        cmd->add_flag("--remove", opts->remove,
                      "Take every stand-in text away: those rows are untranslated again");
    auto* undecided = cmd->add_flag(
        "--undecided", opts->undecided,
        "Also fill string constants the scan left undecided (single words the code neither "
        "shows nor compares)");
    // Needs --remove: without it, CLI11 rejects the command line.
    cmd->add_flag("--drop-fit-edits", opts->dropFitEdits,
                  "With --remove: also drop the control edits made by fitting controls to the "
                  "stand-ins (patch --fit-controls), so those controls keep their stored place "
                  "and size")
        ->needs(remove);
    // --expand and --undecided only shape filling, so CLI11 refuses them together with --remove.
    remove->excludes(expand)->excludes(undecided);
    addScanModeFlags(*cmd, opts->deep);
    addProjectFlags(*cmd, opts->renew);
    cmd->callback([opts] {
        auto project = openForCommand(opts->target, {.deep = opts->deep, .renew = opts->renew});
        auto& tables = project.tables();
        if (opts->remove) {
            const auto removed = removePseudoTranslation(tables);
            // Counts only when --drop-fit-edits is given; otherwise the edits stay and 0 is
            // reported nowhere.
            const std::size_t dropped = opts->dropFitEdits ? dropStandInFitEdits(tables) : 0;
            saveProject(project);
            std::cout << "已去除伪翻译：" << removed << " 行\n";
            if (dropped)
                std::cout << "已去掉为伪翻译适应文字所做的控件修改：" << dropped << " 处\n";
            if (const std::size_t kept = standInFitEdits(tables)) {
                std::cerr << "varnelle-cli: 注意：" << kept
                          << " 处控件的位置或大小是为伪翻译适应文字时改的，仍会在替换时写入；"
                             "用 pseudo --remove --drop-fit-edits 去掉它们\n";
            }
        } else {
            const auto filled = pseudoTranslate(
                tables, {.expandPercent = opts->expand, .undecided = opts->undecided});
            saveProject(project);
            std::cout << "伪翻译：ASCII " << filled.ascii << " 行，Unicode " << filled.unicode
                      << " 行\n";
        }
        // Printed after both branches, so the counts reflect the tables as just saved.
        std::cout << "ASCII：" << translationStatsOf(tables.ascii.rows()).text(true) << '\n'
                  << "Unicode：" << translationStatsOf(tables.unicode.rows()).text(false) << '\n';
    });
}

}  // namespace varnelle::cli
