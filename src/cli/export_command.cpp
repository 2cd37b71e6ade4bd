/*
 * Registers the export subcommand, which takes one of two paths. Without --format it requires
 * --dict, refuses a dictionary that is the target or one of its project files, translates the
 * opened target from that dictionary and writes the project's two dictionaries, replacing existing
 * ones. With --format, exportExchangeFile checks the output and the dictionary, turns --tables and
 * --status into export options, translates only when --dict is given and writes one XLIFF, PO or
 * TMX file. The option lists and files are checked before the project is opened.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <map>

#include "cli_session.hpp"
#include "commands.hpp"
#include "dict/dictionary_export.hpp"
#include "dictionary_session.hpp"
#include "interchange/exchange_file.hpp"

namespace varnelle::cli {

namespace {

// The keys match the IsMember check on --format, so kFormats.at never misses for a parsed value.
const std::map<std::string, interchange::ExchangeFormat> kFormats = {
    {"xliff12", interchange::ExchangeFormat::Xliff12},
    {"xliff20", interchange::ExchangeFormat::Xliff20},
    {"po", interchange::ExchangeFormat::Po},
    {"tmx", interchange::ExchangeFormat::Tmx},
};

struct ExportCommandOptions {
    PathArgument target;
    PathArgument dict;
    bool untranslated = false;
    bool deep = true;
    bool renew = false;
    std::string format;
    PathArgument output;
    std::string tables = "ascii,unicode";
    // Empty means no --status was given, and the export options' own default is kept.
    std::string statuses;
    bool noMove = false;
};

// Calls `take` with each name of a comma-separated list.
template <typename Take>
void forEachListed(std::string_view list, Take take) {
    // Example: "ascii,unicode" gives "ascii" and then "unicode". An empty list gives one empty
    // name, and a trailing comma gives an empty last name, so callers see and reject it.
    while (true) {
        // find returns npos when no comma is left; the min clamps it to the size, so the final
        // piece is the rest of the list.
        const std::size_t comma = std::min(list.find(','), list.size());
        take(list.substr(0, comma));
        if (comma == list.size()) break;
        list.remove_prefix(comma + 1);
    }
}

// "ascii", "unicode" or both, comma-separated.
void chooseTables(const std::string& list, interchange::ExportOptions& options) {
    // Both tables are cleared first so that only the listed ones are exported; naming a table
    // twice sets the same flag again.
    options.ascii = options.unicode = false;
    forEachListed(list, [&](std::string_view name) {
        if (name == "ascii") {
            options.ascii = true;
        } else if (name == "unicode") {
            options.unicode = true;
        } else {
            printError("--tables: unknown table \"" + std::string(name) +
                       "\" (ascii, unicode or both: ascii,unicode)");
            throw CLI::RuntimeError(1);
        }
    });
}

// Status keywords, comma-separated; empty: every status.
void chooseStatuses(const std::string& list, interchange::ExportOptions& options) {
    if (list.empty()) return;
    // Cleared before adding, so the listed statuses replace the default set instead of joining it.
    options.statuses = {};
    forEachListed(list, [&](std::string_view name) {
        for (const RowStatus s : kAllRowStatuses) {
            if (statusKeyword(s) == name) {
                options.statuses.add(s);
                // Returns from the lambda for this name only, skipping the error below; the next
                // name is then checked.
                return;
            }
        }
        // Joins every known keyword with ", " so that the error message shows the accepted
        // spellings.
        std::string known;
        for (const RowStatus s : kAllRowStatuses)
            known += (known.empty() ? "" : ", ") + std::string(statusKeyword(s));
        printError("--status: unknown status \"" + std::string(name) + "\" (" + known + ")");
        throw CLI::RuntimeError(1);
    });
}

// Ends the command before anything is opened or written when `file` is the target or one of
// its project files: writing there would destroy the program or the saved work.
void refuseProjectFile(const PathArgument& target, const PathArgument& file,
                       std::string_view what) {
    std::error_code ec;
    // The project paths come from the absolute target path; projectFileAt yields the first of them
    // that `file` names.
    const ProjectPaths paths(std::filesystem::absolute(target.path(), ec));
    if (const auto clash = projectFileAt(paths, file.path())) {
        const std::string which =
            *clash == paths.targetPath() ? "目标程序本身" : "项目文件 " + pathText(*clash);
        printError(std::string(what) + " " + file.text() + " 是" + which +
                   "，不能用于导出；未写入任何文件");
        throw CLI::RuntimeError(1);
    }
}

// Writes the tables as a translator's file.
void exportExchangeFile(const ExportCommandOptions& o) {
    // Runs before the dictionary check and before any opening, so a guarded output file stops the
    // command with nothing read or written.
    refuseGuardedOutput(o.output, "导出", o.target);
    if (!o.dict.empty()) refuseProjectFile(o.target, o.dict, "字典文件");
    interchange::ExportOptions options;
    chooseTables(o.tables, options);
    chooseStatuses(o.statuses, options);
    // The opposite of --no-move: with it, deep-scan forms keep their place and their rows carry a
    // byte limit.
    options.allowGrowth = !o.noMove;
    std::optional<DictionarySource> source;
    // A named file is used as a basic-choice dictionary with `named` set, so this file serves both
    // tables instead of the language's basic dictionary.
    if (!o.dict.empty()) source = DictionarySource{DictionaryChoice::Basic, o.dict, true};
    // Without --dict the source stays empty and no `first` is given, so the project is opened and
    // scanned but neither translated nor saved.
    auto project = openScanAndTranslate(o.target, source, {.deep = o.deep, .renew = o.renew});
    options.original = interchange::exchangeOriginalName(o.target, project.tables().codePage);

    const auto written =
        interchange::exportExchangeFile(project.tables(), o.output, kFormats.at(o.format), options);
    if (!written) {
        printError(written.error());
        throw CLI::RuntimeError(1);
    }
    std::cout << "已导出 " << written->units << " 条字串到 " << o.output << '\n';
    // Rows with characters the file cannot hold are counted and reported on stderr; the command
    // still ends with status 0.
    if (written->leftOut) {
        std::cerr << "varnelle-cli: " << written->leftOut
                  << " 条字串含有无法写入翻译文件的字符（非 GBK 或控制字符），未导出\n";
    }
}

}  // namespace

void addExportCommand(CLI::App& app) {
    auto opts = std::make_shared<ExportCommandOptions>();
    auto* cmd = app.add_subcommand(
        "export",
        "Open and scan a target, translate it from a dictionary, and write the project's two "
        "dictionaries (<target>_A.QXD, <target>_D.QXD in VB_Project) from the translated tables; "
        "with --format, write the tables as a translator's file instead");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    cmd->add_option("--dict", opts->dict,
                    "Dictionary to translate from first (serves both tables; required without "
                    "--format)");
    auto* untranslated = cmd->add_flag("--untranslated", opts->untranslated,
                                       "Also write entries that stay untranslated (dictionaries)");
    auto* format = cmd->add_option("--format", opts->format,
                                   "Write a translator's file: xliff12, xliff20, po or tmx (tmx: "
                                   "the translated rows as a translation memory)")
                       ->check(CLI::IsMember({"xliff12", "xliff20", "po", "tmx"}));
    auto* output =
        cmd->add_option("-o,--output", opts->output, "The file to write (with --format)");
    // Together with the line below, --format and --output each require the other.
    format->needs(output);
    // A translator's file always holds every row: the untranslated ones are its work.
    format->excludes(untranslated);
    output->needs(format);
    // --tables and --status apply only to a translator's file, so CLI11 rejects them without
    // --format.
    cmd->add_option("--tables", opts->tables,
                    "Tables to write with --format: ascii, unicode or ascii,unicode (default)")
        ->needs(format);
    cmd->add_option("--status", opts->statuses,
                    "Rows to write with --format, by status, comma-separated: untranslated, "
                    "dictionary, memory, translated, review, do-not-translate, pseudo (default: "
                    "all)")
        ->needs(format);
    cmd->add_flag("--no-move", opts->noMove,
                  "With --format: deep-scan forms keep their place, so their rows carry a byte "
                  "limit too");
    addScanModeFlags(*cmd, opts->deep);
    addProjectFlags(*cmd, opts->renew);
    cmd->callback([opts] {
        // The translator's-file path returns here, before the --dict check, so --dict stays
        // optional with --format.
        if (!opts->format.empty()) {
            exportExchangeFile(*opts);
            return;
        }
        if (opts->dict.empty()) {
            printError("export: --dict is required (or write a translator's file with --format)");
            throw CLI::RuntimeError(1);
        }
        // Checked before opening, so a dictionary that is the target or a project file stops the
        // command before anything is read or written.
        refuseProjectFile(opts->target, opts->dict, "字典文件");
        const DictionarySource source{DictionaryChoice::Basic, opts->dict, true};
        auto project =
            openScanAndTranslate(opts->target, source, {.deep = opts->deep, .renew = opts->renew});

        // Existing project dictionaries are replaced: asking for the export on the command
        // line is the answer to the overwrite question.
        TerminalPrompts prompts;
        // A default scope is passed; --untranslated alone decides whether entries that stay
        // untranslated are also written.
        const auto written = exportProjectDictionaries(
            project.tables(), project.paths(), DictionaryScope{}, opts->untranslated, prompts);
        if (!written) {
            printError(written.error());
            throw CLI::RuntimeError(1);
        }
    });
}

}  // namespace varnelle::cli
