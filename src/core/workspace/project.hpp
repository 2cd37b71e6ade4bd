#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "patch/restore.hpp"
#include "program/program.hpp"
#include "project/project_lock.hpp"
#include "project/project_paths.hpp"
#include "scan/scan_run.hpp"
#include "session/project_session.hpp"
#include "tables/entry_table.hpp"
#include "text/code_page.hpp"
#include "text/target_language.hpp"

namespace varnelle {

// What the translator asked for when opening a program.
struct OpenRequest {
    std::filesystem::path target;
    // The target language by tag ("zh-TW"); none: the project keeps the language it was saved
    // with (Simplified Chinese for a new one). A project holding translations keeps its language.
    std::optional<std::string> language;
    bool deep = true;    // the ASCII and font tables from the forms' own structure, where readable
    bool renew = false;  // replace a working copy made from another build of the target
    // Keep the project lock until the project is closed, so that no other process reads or
    // writes the project in between (a command); otherwise it is held while the project's
    // files are prepared and the saved work is read (the workbench, which saves row by row and
    // takes over what others saved meanwhile).
    bool holdLock = true;
};

// Why Project::open opened nothing: an error, or a working copy made from another build of
// the target (`error.text` says how, `error.where` names the working copy), which a request
// that renews it gets past.
struct OpenFailure {
    Error error;
    bool staleWorkingCopy = false;
};

// An opened target and everything that belongs to it: the program as it was read, its project
// files, the language with its code page, the three tables and the saved work. Opening runs in
// three steps, which a command takes at once (open) and the workbench one by one, the scan on a
// worker thread with its rows shown as they come:
//   prepare  read the target, settle the language, make or check the working copy
//   scan     the three scans, rows into the tables (or to an observer that files them)
//   restore  the saved work onto the tables, and the language recorded in the project
class Project {
  public:
    [[nodiscard]] static Expected<Project> prepare(const OpenRequest& request);
    // The same, for a target the front end has read already (to word its own refusals).
    [[nodiscard]] static Expected<Project> prepare(const OpenRequest& request, Program program);
    // Rows go to `observer` when one is given (it files them into tables()), else straight
    // into the tables; messages and the closing summary are kept in messages() either way.
    void scan(ScanObserver* observer = nullptr, const std::atomic<bool>* stop = nullptr);
    [[nodiscard]] Expected<void> restore();
    // The three steps at once: prepare, scan, restore. A working copy made from another build
    // of the target is refused unless the request renews it. The rows go into the tables;
    // `listener`, when given, hears the scan's status, messages and progress (its row calls
    // are not made).
    [[nodiscard]] static std::expected<Project, OpenFailure> open(const OpenRequest& request,
                                                                  ScanObserver* listener = nullptr);

    Project(Project&&) noexcept;
    Project& operator=(Project&&) noexcept;
    ~Project();

    [[nodiscard]] const ProjectPaths& paths() const { return paths_; }
    [[nodiscard]] const Program& program() const { return *program_; }
    [[nodiscard]] const std::shared_ptr<const Program>& sharedProgram() const { return program_; }
    [[nodiscard]] const TargetLanguage& language() const { return tables_.codePage.language(); }
    [[nodiscard]] const CodePage& codePage() const { return tables_.codePage; }
    [[nodiscard]] bool deep() const { return deep_; }
    [[nodiscard]] ProjectTables& tables() { return tables_; }
    [[nodiscard]] const ProjectTables& tables() const { return tables_; }
    // The saved project, once restored.
    [[nodiscard]] std::optional<ProjectSession>& session() { return session_; }
    // Whether the saved project's settings (the replace options) were kept for this
    // project's language; those of another language would name the wrong DLL and charset.
    [[nodiscard]] bool settingsOfThisLanguage() const { return settingsOfThisLanguage_; }
    // What opening reported, in order (UTF-8): a renewed working copy, the scans' messages,
    // the restored work's summary.
    [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }

    // Why the working copy cannot be written to (made from another build of the target);
    // none when it can.
    [[nodiscard]] const std::optional<std::string>& staleWorkingCopy() const { return stale_; }
    // Keeps the stale working copy as a dated file and makes a new one from the target.
    [[nodiscard]] Expected<void> renewWorkingCopy();

    // Saves the tables (only what changed) and takes over rows another process saved
    // meanwhile; how many rows were taken.
    [[nodiscard]] Expected<std::size_t> save();

    // The defaults of the patch options that follow from the project: the font character set
    // and the runtime's language DLL of its language.
    [[nodiscard]] std::uint8_t defaultCharset() const { return language().charset; }
    [[nodiscard]] std::string_view defaultLanguageDll() const;

    // Where the rows' texts lie: the only bytes an earlier patch run may have changed.
    [[nodiscard]] std::vector<ByteRange> writableRanges() const;
    // The working copy back to its state before the last patch run ("还原"), or back to a
    // copy of the untouched program.
    [[nodiscard]] Expected<RestoreResult> restoreWorkingCopy() const;
    [[nodiscard]] Expected<RestoreResult> restoreOriginal() const;

  private:
    Project(ProjectPaths paths, std::shared_ptr<const Program> program, CodePage codePage,
            bool deep);

    ProjectPaths paths_;
    std::shared_ptr<const Program> program_;
    bool deep_ = false;
    // The deep scan as asked for: where the forms cannot be read, the scan says why it
    // falls back to the pattern scans.
    bool deepAsked_ = false;
    ProjectTables tables_;
    std::optional<ProjectLock> lock_;
    std::optional<ProjectSession> session_;
    std::optional<std::string> stale_;
    bool settingsOfThisLanguage_ = false;
    std::vector<std::string> messages_;
};

}  // namespace varnelle
