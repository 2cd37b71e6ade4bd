#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "platform/platform.hpp"
#include "program/program.hpp"
#include "project/project_lock.hpp"
#include "project/project_paths.hpp"
#include "scan/scan_run.hpp"
#include "session/project_session.hpp"
#include "tables/entry_table.hpp"
#include "terminology/term_index.hpp"
#include "text/code_page.hpp"
#include "text/target_language.hpp"
#include "workspace/project.hpp"

namespace CLI {
class App;
}

namespace varnelle::cli {

// A file named on the command line. Arguments reach the commands as UTF-8 on every system
// (the Windows entry point converts its UTF-16 arguments), so the path is made from UTF-8.
class PathArgument {
  public:
    PathArgument() = default;
    PathArgument(const std::string& utf8) : text_(utf8), path_(platform::pathFromUtf8(utf8)) {}
    operator const std::filesystem::path&() const { return path_; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] bool empty() const { return text_.empty(); }
    friend std::ostream& operator<<(std::ostream& out, const PathArgument& a) {
        return out << a.text_;
    }

  private:
    std::string text_;
    std::filesystem::path path_;
};

struct OpenOptions {
    bool deep = true;    // the ASCII and font tables come from the deep scan (--pattern: not)
    bool renew = false;  // --renew: replace a working copy made from another build of the target
};

// Opens the target's project for a command (the language of --lang, the project lock held
// until the command ends), scans it and restores the saved work. A working copy made from
// another build of the target is refused unless options.renew. Shows progress on stderr for
// large targets when stderr is a terminal.
[[nodiscard]] Expected<Project> openAndScan(const std::filesystem::path& target,
                                            OpenOptions options = {});

// openAndScan for a command: exits 1 with the reason when the project cannot be opened, and
// prints what opening reported (a renewed working copy, the scans' messages, the restored
// work's summary) on stderr.
[[nodiscard]] Project openForCommand(const std::filesystem::path& target, OpenOptions options);

// Saves the tables into the project (a command's changes are kept for the workbench and
// the next command): only what the command changed is written, and rows the workbench saved
// meanwhile are kept and taken onto the tables. Exits 1 with the reason when the project
// cannot be written.
void saveProject(Project& project);

// Adds --glossary FILE to a command that checks.
void addGlossaryFlag(CLI::App& command, PathArgument& file);
// The project's glossary: the user's, the program's own over it, and the --glossary file
// (when given) over both. Exits 1 with the reason when one of them cannot be read.
[[nodiscard]] TermIndex glossaryOf(const Project& project, const PathArgument& file);

// Adds --renew and --lang to a command that opens a target. --lang names the target language
// (zh-CN, zh-TW, ja, ko, de, fr, it, es); without it the project keeps the language it was
// saved with (Simplified Chinese for a new project). One command runs per process, so the
// choice is kept for openAndScan to read.
void addProjectFlags(CLI::App& command, bool& renew);

// The target's project language (see addProjectFlags); exits 1 with the reason when the
// language is unknown or cannot change.
[[nodiscard]] TargetLanguage projectLanguageOf(const std::filesystem::path& target);
// Adds --pattern (and --deep, the default, kept for scripts) to a command that scans.
void addScanModeFlags(CLI::App& command, bool& deep);

// Writes an error to stderr as "varnelle-cli: <text>".
void printError(const Error& e);
void printError(const std::string& text);

// Ends the command with the reason, before anything is written, when `output` is a file the
// user's work lives in (see checkOutputFile): the program of `target` or any project file,
// the memory in use, the user's glossary or settings. `use` says what the file was for.
void refuseGuardedOutput(const PathArgument& output, std::string_view use,
                         const PathArgument& target = {});

// The folder of the running executable (where QX_Basic.QXD and the skins lie).
[[nodiscard]] std::filesystem::path programFolder();

}  // namespace varnelle::cli
