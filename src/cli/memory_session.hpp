#pragma once

// The translation memory for the commands: which file (the user's, or the one --memory
// names), and recording a project's accepted translations into it.

#include <filesystem>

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

// Opens the memory; exits 1 with the reason when it cannot.
[[nodiscard]] memory::TranslationMemory openMemory();

// Records the accepted translations of a saved project into the memory and says how many on
// stderr. A memory that cannot be opened or written is reported as a warning: the project's
// work is saved already and the command still succeeds.
void recordIntoMemory(const ProjectTables& tables, const std::filesystem::path& target);

}  // namespace varnelle::cli
