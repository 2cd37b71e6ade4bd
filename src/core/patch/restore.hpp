#pragma once

#include <span>
#include <string>

#include "common/error.hpp"
#include "patch/working_copy_check.hpp"
#include "program/program.hpp"
#include "project/project_paths.hpp"

namespace varnelle {

// What a restore did; `message` is the one to show (UTF-8).
struct RestoreResult {
    bool restored = false;
    std::string message;
};

// The working copy back from this target's backup, under the project lock: the state before
// the last patch run, named in the message by the time of that run. The backup must belong
// to this target (its head names the target build it was taken from) and be intact; a
// backup of an older version ("Temp.VBT", shared by every program of the folder) is used
// only when it provably belongs to this target: its size is the target's and it differs
// from the target only inside `writable` (see writableRanges). "找不到要还原的文件!" when
// there is no backup; a failed copy is an error with the system's text, never success.
[[nodiscard]] Expected<RestoreResult> restoreWorkingCopy(const ProjectPaths& paths,
                                                         const Program& target,
                                                         std::span<const ByteRange> writable);

// The way back to the untouched program: the working copy becomes a copy of the target
// again. The working copy as it was goes into the backup first, so this too can be undone.
[[nodiscard]] Expected<RestoreResult> restoreOriginal(const ProjectPaths& paths,
                                                      const Program& target);

}  // namespace varnelle
