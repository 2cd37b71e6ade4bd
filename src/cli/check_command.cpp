/*
 * Registers the check subcommand. Its callback opens and scans the target and prints on stderr
 * what opening reported, then loads the glossary and runs the project checks. It prints each
 * finding and each unbalanced line, then the ASCII and Unicode translation statistics, the
 * glossary size and the totals. Failing to open ends the command at once with exit status 1; an
 * error count above zero also ends it with status 1, but only after the whole report has been
 * printed.
 */
#include <CLI/CLI.hpp>
#include <iostream>

#include "check/project_report.hpp"
#include "cli_session.hpp"
#include "commands.hpp"
#include "edit/balance.hpp"
#include "edit/translation_stats.hpp"
#include "text/code_page.hpp"
#include "workspace/project_checks.hpp"

namespace varnelle::cli {

void addCheckCommand(CLI::App& app) {
    struct Options {
        PathArgument target;
        bool deep = true;
        bool renew = false;
        bool noMove = false;
        PathArgument glossary;
    };
    // Held by a shared pointer because the callback runs after this function returns; the options
    // and flags registered below write into this same object.
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "check",
        "Check the project's translations (limits of each row, access "
        "keys, placeholders, spaces, line breaks, Unicode lengths, "
        "balance, texts that do not fit their controls, inconsistent translations, "
        "punctuation width, glossary terms); exit 1 when "
        "an error is found");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    cmd->add_flag("--no-move", opts->noMove,
                  "Deep-scan forms keep their place: their growth must balance within each form");
    addGlossaryFlag(*cmd, opts->glossary);
    addScanModeFlags(*cmd, opts->deep);
    addProjectFlags(*cmd, opts->renew);
    cmd->callback([opts] {
        auto project =
            openAndScan(opts->target, OpenOptions{.deep = opts->deep, .renew = opts->renew});
        if (!project) {
            printError(project.error());
            throw CLI::RuntimeError(1);
        }
        for (const auto& m : project->messages()) std::cerr << m << '\n';
        const TermIndex terms = glossaryOf(*project, opts->glossary);
        // Growth is allowed unless --no-move is given; with --no-move, deep-scan forms must
        // balance within each form, and the lines that do not balance come back in `unbalanced`.
        const auto checked = checkWholeProject(*project, &terms, !opts->noMove);
        for (const auto& f : checked.findings) {
            const bool error = f.severity == CheckFinding::Severity::Error;
            // Severity decides only the label; findings of every severity are printed.
            std::cout << (error ? "错误" : "警告") << "  "
                      << rowPlace(project->tables(), f.table, f.row) << "  " << f.message << '\n';
        }
        // Unbalanced lines are always labelled as errors and get a trailing mark after the line's
        // text.
        for (const auto& line : checked.unbalanced)
            std::cout << "错误  " << balanceLineText(line) << "（未配平）\n";
        const std::size_t errors = checked.errors();
        std::cout << "ASCII：" << translationStatsOf(project->tables().ascii.rows()).text(true)
                  << '\n'
                  << "Unicode：" << translationStatsOf(project->tables().unicode.rows()).text(false)
                  << '\n'
                  << (terms.empty() ? std::string()
                                    : "术语表：" + std::to_string(terms.termCount()) + " 个术语\n")
                  << "检查完毕：" << errors << " 个错误，" << checked.warnings() << " 个警告\n";
        // Thrown last so that the statistics and totals are printed even when errors were found;
        // warnings alone leave exit status 0.
        if (errors) throw CLI::RuntimeError(1);
    });
}

}  // namespace varnelle::cli
