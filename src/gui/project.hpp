#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "program/program.hpp"

#include "project/project_paths.hpp"
#include "session/project_session.hpp"
#include "tables/entry_table.hpp"

namespace varnelle::gui {

// The one open project: the three tables and the target they were scanned from. The
// binding is made by the open step, so commands that write project files build their
// paths from the target of the rows they write, never from a file chosen in the open
// dialog afterwards and not opened.
class Project {
public:
    // `deep`: the ASCII and font tables come from the forms' own structure, with a form
    // and a property column, and growth must balance within each form.
    // `program`: the target as the open step read it (none when it could not be read).
    // `codePage`: the project language's, which the tables' texts are held in.
    void bind(const std::filesystem::path& target, bool deep = false,
              std::shared_ptr<const Program> program = nullptr,
              CodePage codePage = CodePage::defaultOne()) {
        deep_ = deep;
        tables_.codePage = codePage;
        program_ = std::move(program);
        session_.reset();
        if (target.empty()) {
            paths_.reset();
        } else {
            paths_.emplace(target);
        }
    }
    // None before the first open, and after an open with no target chosen.
    [[nodiscard]] const std::optional<ProjectPaths>& paths() const { return paths_; }
    [[nodiscard]] bool deep() const { return deep_; }
    [[nodiscard]] const std::shared_ptr<const Program>& program() const { return program_; }
    // The saved project, open once the scan has finished and the saved work is restored;
    // none before (and for a scan that was stopped, whose tables are incomplete).
    [[nodiscard]] std::optional<ProjectSession>& session() { return session_; }
    [[nodiscard]] ProjectTables& tables() { return tables_; }
    [[nodiscard]] const ProjectTables& tables() const { return tables_; }
    [[nodiscard]] const CodePage& codePage() const { return tables_.codePage; }

private:
    std::optional<ProjectPaths> paths_;
    bool deep_ = false;
    std::shared_ptr<const Program> program_;
    ProjectTables tables_;
    std::optional<ProjectSession> session_;
};

}  // namespace varnelle::gui
