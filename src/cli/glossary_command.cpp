/*
 * Implements the "glossary" subcommand, which imports a TSV or TBX file into a glossary, exports
 * one or lists it. The glossary is either the program's own, in its project folder, or the user's,
 * chosen by the project's target language. The callback first checks that the target is a file and
 * that import and export have a FILE, then resolves where the glossary is stored. The project lock
 * is taken only for an import into the program's glossary. Every failure prints a message and ends
 * with exit code 1.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <system_error>

#include "cli_session.hpp"
#include "commands.hpp"
#include "project/project_lock.hpp"
#include "project/project_paths.hpp"
#include "terminology/glossary_store.hpp"
#include "text/control_characters.hpp"

namespace varnelle::cli {

namespace {

// Copies the path's UTF-8 code units into a std::string so it can be joined with the other message
// strings.
std::string pathText(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return {u8.begin(), u8.end()};
}

}  // namespace

void addGlossaryCommand(CLI::App& app) {
    struct Options {
        PathArgument target;
        std::string action;
        PathArgument file;
        bool user = false;
    };
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "glossary",
        "The terms and their translations that check and report hold the translations to: "
        "import a TSV (term, translation, note) or TBX file into the program's glossary or, "
        "with --user, into the user's glossary shared by all programs; export or list one");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    cmd->add_option("ACTION", opts->action, "import FILE, export FILE or list")
        ->required()
        ->check(CLI::IsMember({"import", "export", "list"}));
    cmd->add_option("FILE", opts->file,
                    "The glossary file: .tbx or .xml is TBX-Basic, anything else TSV");
    cmd->add_flag("--user", opts->user,
                  "The user's glossary (shared by all programs of the project's language) "
                  "instead of the program's own");
    cmd->callback([opts] {
        std::error_code ec;
        // The error-code overload does not throw, so a path that cannot be checked is reported the
        // same way as a missing one.
        if (!std::filesystem::is_regular_file(opts->target.path(), ec)) {
            printError("找不到程序：" + opts->target.text());
            throw CLI::RuntimeError(1);
        }
        // Only "list" may omit FILE.
        if (opts->action != "list" && opts->file.empty()) {
            printError("glossary " + opts->action + " 需要一个术语表文件（FILE）");
            throw CLI::RuntimeError(1);
        }
        const ProjectPaths paths(resolvedTargetPath(opts->target.path()));
        const TargetLanguage language = projectLanguageOf(opts->target.path());
        // An empty path means no user data folder could be found; this applies only with --user.
        const auto stored = opts->user ? userGlossaryPath(language) : paths.glossaryFile();
        if (stored.empty()) {
            printError("系统没有给出用户数据文件夹（HOME 未设置），无法使用用户术语表");
            throw CLI::RuntimeError(1);
        }
        // The program's glossary is a project file: written under the project's lock, taken
        // before it is read so that nobody's terms are lost in between.
        std::optional<ProjectLock> lock;
        // Export and list only read the glossary, so they run without the lock. The folder's
        // creation error is not checked here, so any failure surfaces through acquire.
        if (opts->action == "import" && !opts->user) {
            std::error_code made;
            std::filesystem::create_directories(paths.projectFolder(), made);
            auto taken = ProjectLock::acquire(paths);
            if (!taken) {
                printError(taken.error());
                throw CLI::RuntimeError(1);
            }
            // The lock is held until the callback returns and the optional is destroyed, which
            // covers the whole read-merge-write.
            lock.emplace(std::move(*taken));
        }
        const auto place = (opts->user ? "用户术语表 " : "程序的术语表 ") + pathText(stored);
        if (opts->action == "import") {
            auto imported = readGlossaryFile(opts->file.path(), language);
            if (!imported) {
                printError(imported.error());
                throw CLI::RuntimeError(1);
            }
            // The user's glossary is locked by the step itself: it is nobody's project file.
            const auto done = importIntoGlossaryFile(stored, *imported, language, opts->user);
            if (!done) {
                printError(done.error());
                throw CLI::RuntimeError(1);
            }
            // Prints the rows added, how many existing terms were replaced when there were any,
            // and the glossary's total term count.
            std::cout << "已导入 " << done->merge.added << " 行术语";
            if (done->merge.replacedTerms)
                std::cout << "（替换了 " << done->merge.replacedTerms << " 个已有术语）";
            std::cout << "；" << place << " 共 " << termCount(done->glossary) << " 个术语\n";
            return;
        }
        auto glossary = loadGlossaryFile(stored, language);
        if (!glossary) {
            printError(glossary.error());
            throw CLI::RuntimeError(1);
        }
        if (opts->action == "export") {
            // An empty glossary writes no file and fails, rather than producing an empty export.
            if (glossary->entries.empty()) {
                printError(place + " 中没有术语，未写入任何文件");
                throw CLI::RuntimeError(1);
            }
            // The output path is checked against the target before anything is written.
            refuseGuardedOutput(opts->file, "导出", opts->target);
            if (auto saved = saveGlossaryFile(opts->file.path(), *glossary, language); !saved) {
                printError(saved.error());
                throw CLI::RuntimeError(1);
            }
            std::cout << "已导出 " << termCount(*glossary) << " 个术语（"
                      << glossary->entries.size() << " 行）：" << opts->file.text() << '\n';
        } else {
            // Drops the first line of the TSV. If the text had no newline, find returns npos, npos
            // + 1 wraps to 0, and the whole text is kept.
            const std::string text = writeTsvGlossary(*glossary);
            // Tabs and line ends lay the list out; any other control character is escaped.
            std::cout << terminalText(text.substr(text.find('\n') + 1), false);
            // The count goes to stderr, so stdout carries only the list.
            std::cerr << place << "：" << termCount(*glossary) << " 个术语\n";
        }
    });
}

}  // namespace varnelle::cli
