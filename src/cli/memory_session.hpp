#pragma once

// The translation memory for the commands: which file (the user's, or the one --memory
// names), and recording a project's accepted translations into it.

#include <filesystem>
#include <span>
#include <vector>

#include "memory/translation_memory.hpp"
#include "tables/entry_table.hpp"

namespace CLI {
class App;
}

namespace varnelle::cli {

// Adds "--memory FILE" to a command (the application itself, or the memory command): the
// memory to use instead of the user's (memory::defaultMemoryFile). One command runs per
// process, so the choice is kept for openMemory to read.
void addMemoryFileOption(CLI::App& command);

// The memory file the command uses (--memory, else the user's); empty when none is known.
[[nodiscard]] std::filesystem::path memoryInUse();

// Opens the memory (for lookups only, it is never written or made); exits 1 with the reason
// when it cannot.
[[nodiscard]] memory::TranslationMemory openMemory(
    memory::MemoryAccess access = memory::MemoryAccess::ReadWrite);

// The accepted translations of a project as the command opened it, which recordIntoMemory
// then leaves out.
[[nodiscard]] std::vector<memory::MemoryUnit> acceptedAtOpen(const ProjectTables& tables,
                                                             const std::filesystem::path& target);

// Records the translations a command accepted or changed in a saved project (those not in
// `before`) into the memory and says how many on stderr. A memory that cannot be opened or
// written is reported as a warning: the project's work is saved already and the command
// still succeeds.
void recordIntoMemory(const ProjectTables& tables, const std::filesystem::path& target,
                      std::span<const memory::MemoryUnit> before);

}  // namespace varnelle::cli
