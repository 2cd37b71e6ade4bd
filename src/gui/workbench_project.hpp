#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "workspace/project.hpp"

namespace varnelle::gui {

// The workbench's one open project: the core project the open step made, or none before the
// first open. The tables are the project's; before the first open they are empty ones of
// the workbench, so the views always have tables to show. Commands that write project files
// build their paths from the project, never from a file chosen in the open dialog
// afterwards and not opened.
class WorkbenchProject {
  public:
    // Takes over an opened project; the one open before goes.
    void adopt(varnelle::Project&& project) { open_.emplace(std::move(project)); }

    [[nodiscard]] bool isOpen() const { return open_.has_value(); }
    [[nodiscard]] varnelle::Project& core() { return *open_; }
    [[nodiscard]] const varnelle::Project& core() const { return *open_; }

    // None before the first open.
    [[nodiscard]] std::optional<ProjectPaths> paths() const {
        return open_ ? std::optional<ProjectPaths>(open_->paths()) : std::nullopt;
    }
    [[nodiscard]] bool deep() const { return open_ && open_->deep(); }
    [[nodiscard]] std::shared_ptr<const Program> program() const {
        return open_ ? open_->sharedProgram() : nullptr;
    }
    // The saved project, open once the scan has finished and the saved work is restored;
    // none before (and for a scan that was stopped, whose tables are incomplete).
    [[nodiscard]] std::optional<ProjectSession>& session() {
        return open_ ? open_->session() : noSession_;
    }
    [[nodiscard]] ProjectTables& tables() { return open_ ? open_->tables() : noTables_; }
    [[nodiscard]] const ProjectTables& tables() const {
        return open_ ? open_->tables() : noTables_;
    }
    [[nodiscard]] const CodePage& codePage() const { return tables().codePage; }

  private:
    std::optional<varnelle::Project> open_;
    ProjectTables noTables_;
    std::optional<ProjectSession> noSession_;
};

}  // namespace varnelle::gui
