#pragma once

#include <functional>
#include <string>
#include <vector>

#include "edit/balance.hpp"
#include "patch/patch_options.hpp"
#include "program/program.hpp"
#include "project/project_paths.hpp"
#include "tables/entry_table.hpp"

namespace varnelle {

// The rows a run works on, copied when it starts so the tables may not change under it.
struct PatchSnapshot {
    std::vector<AsciiEntry> ascii;
    std::vector<UnicodeEntry> unicode;
    std::vector<FontEntry> font;
    std::vector<ControlEdit> controls;
    CodePage codePage = CodePage::defaultOne();  // the texts' code page
};
[[nodiscard]] PatchSnapshot snapshotOf(const ProjectTables& tables);

// What a run tells its front end, in order. Status: the progress text of the pass under
// way. Message: a message to show (the GUI waits until it is dismissed), e.g. which grown
// forms moved where and how much the file grew. Done: the run ended, "替换完成！". Failed: the
// run stopped before it replaced any file (refused options, unbalanced pattern blocks or,
// without moving, forms, texts that cannot be written, a working copy that is not the
// target's, a form with no room to grow into, an I/O failure with the system's text);
// nothing after it follows. Incomplete: the run replaced the files but left out translations
// it could not write (a plain text longer than its place), listed in the text; the front ends
// report it as a failure, the run ends there.
struct PatchEvent {
    enum class Kind { Status, Message, Done, Failed, Incomplete };
    Kind kind;
    std::string text;                     // UTF-8
    std::vector<BalanceLine> unbalanced;  // Failed: the blocks and forms that do not balance
    // Done and Incomplete: the forms whose data moved or grew into the bytes after it.
    std::vector<std::string> movedForms;
};
using PatchEventSink = std::function<void(const PatchEvent&)>;

// One patch run, under the project lock. Everything is checked before anything is written:
// the options, the balance of every block, the texts (each must convert to the program's
// code page), the target (unchanged since it was read), the project files (regular files,
// none of them the target) and the working copy (read once; it must be the target plus
// earlier in-place edits; judged by the rows and the program's forms, the target is scanned
// only when it differs elsewhere). Then, in memory, the in-place passes on the working copy
// and the patched copy built from it (the add-character pass, or the working copy as it is),
// checked where it lies before it is written; the backup (the working copy as it was), the
// new working copy and the patched copy are each written once to a temporary file, flushed
// together, and only then renamed into place.
// A failure after the backup was renamed puts the working copy back from it, so a failed run
// leaves the project as it was. Returns true when the run reached Done (false also after
// Incomplete).
bool runPatch(const Program& target, const ProjectPaths& paths, const PatchSnapshot& snapshot,
              const PatchOptions& options, const PatchEventSink& events);

}  // namespace varnelle
