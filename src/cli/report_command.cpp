/*
 * Implements the "report" subcommand. It opens the project, builds the glossary's term index, runs
 * the checks over the whole project, and renders the tables and findings as one HTML page. The
 * page is written atomically to --output.
 */
#include <CLI/CLI.hpp>
#include <cstdint>
#include <iostream>
#include <span>

#include "check/project_report.hpp"
#include "cli_session.hpp"
#include "commands.hpp"
#include "io/file_ops.hpp"
#include "workspace/project_checks.hpp"

namespace varnelle::cli {

void addReportCommand(CLI::App& app) {
    struct Options {
        PathArgument target;
        PathArgument output;
        bool deep = true;
        bool renew = false;
        PathArgument glossary;
    };
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "report",
        "Write the project's quality report as one HTML page: rows, bytes and words per status "
        "and form, rows to translate or review, and the findings of the checks");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    cmd->add_option("-o,--output", opts->output, "The HTML file to write")->required();
    addGlossaryFlag(*cmd, opts->glossary);
    addScanModeFlags(*cmd, opts->deep);
    addProjectFlags(*cmd, opts->renew);
    cmd->callback([opts] {
        // Runs before the project is opened, so a refused output path ends the command before
        // anything is scanned.
        refuseGuardedOutput(opts->output, "写入报告", opts->target);
        auto project = openForCommand(opts->target, {.deep = opts->deep, .renew = opts->renew});
        const TermIndex terms = glossaryOf(project, opts->glossary);
        // The file name is taken as UTF-8. Its char8_t characters are copied byte for byte into a
        // std::string for the report.
        const auto name = opts->target.path().filename().u8string();
        const std::string html =
            projectReportHtml(project.tables(), std::string(name.begin(), name.end()),
                              checkWholeProject(project, &terms, true));
        // The HTML's bytes, viewed without copying, for the atomic write.
        const auto bytes =
            std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size());
        // A failed write prints its error and exits 1, and the success line is not printed.
        if (auto written = writeFileAtomic(opts->output.path(), bytes); !written) {
            printError(written.error());
            throw CLI::RuntimeError(1);
        }
        std::cout << "报告已写入：" << opts->output.text() << '\n';
    });
}

}  // namespace varnelle::cli
