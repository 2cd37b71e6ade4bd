#pragma once

#include <functional>
#include <string>
#include <vector>

#include "patch/patch_options.hpp"
#include "project/project_paths.hpp"
#include "tables/entry_table.hpp"

namespace varnelle {

// The rows a run works on, copied when it starts so the tables may not change under it.
struct PatchSnapshot {
    std::vector<AsciiEntry> ascii;
    std::vector<UnicodeEntry> unicode;
    std::vector<FontEntry> font;
};
[[nodiscard]] PatchSnapshot snapshotOf(const ProjectTables& tables);

// What a run tells its front end, in order. Status: the progress text of the pass under
// way. Message: a message to show (the GUI waits until it is dismissed). Done: the run
// ended, "替换完成！". Failed: the run stopped (refused options, unbalanced flags, an I/O
// failure with the system's text); nothing after it follows.
struct PatchEvent {
    enum class Kind { Status, Message, Done, Failed };
    Kind kind;
    std::string text;  // UTF-8
};
using PatchEventSink = std::function<void(const PatchEvent&)>;

// One patch run: options and flags checked, BackupCopy from WorkingCopy, the selected
// in-place passes on WorkingCopy (written back once, whole, after them), then PatchedCopy
// built by the add-character pass or copied from WorkingCopy. Files are replaced through a
// temporary file, never left half-written. Returns true when the run reached Done.
bool runPatch(const ProjectPaths& paths, const PatchSnapshot& snapshot, const PatchOptions& options,
              const PatchEventSink& events);

}  // namespace varnelle
