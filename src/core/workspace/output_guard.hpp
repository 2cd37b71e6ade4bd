#pragma once

// The files a command must never write over when the user names its output (a report, an
// export, a glossary or memory export) or its memory: the programs being translated and their
// project files, the translation memory, the user's glossaries and the workbench's settings.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace varnelle {

// What a named file is held against besides the files every user has.
struct OutputGuard {
    // The program the command works on: its project files are guarded by their own names
    // too, even before they exist. Empty: none.
    std::filesystem::path target;
    // The translation memory in use when it is not the user's own (a --memory file); the
    // user's own is always guarded.
    std::filesystem::path memory;
};

// What `candidate` is among the guarded files, worded for a message ("目标程序本身",
// "项目文件 …", "记忆库 …", "用户术语表 …", "设置文件 …", "Windows 程序 …"); none when it is
// none of them. Files are compared by what they are, so another name, a hard link or a
// symbolic link to one counts as that file. Guarded are: the target and its project files;
// any file of a project folder that belongs to the program beside it (a project's lock among
// them); the memory in use and the user's with their SQLite side files; the user's glossary
// of every language; the settings file; and any existing Windows program or SQLite database
// (a saved project or a memory under another name), which no command writes.
[[nodiscard]] std::optional<std::string> guardedFileAt(const std::filesystem::path& candidate,
                                                       const OutputGuard& guard = {});

// Refuses an output file that is a guarded file, before anything is written: "<file> 是…，
// 不能用于<use>；未写入任何文件".
[[nodiscard]] Expected<void> checkOutputFile(const std::filesystem::path& output,
                                             std::string_view use, const OutputGuard& guard = {});

// Refuses a file chosen to serve as the translation memory when it is a program, a project
// file (a project's lock among them), a user glossary or the settings: opening it as a
// database would change it. Any memory, the user's own among them, is allowed.
[[nodiscard]] Expected<void> checkMemoryFile(const std::filesystem::path& memory,
                                             const std::filesystem::path& target = {});

}  // namespace varnelle
