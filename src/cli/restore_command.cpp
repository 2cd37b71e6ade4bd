#include <CLI/CLI.hpp>

#include "commands.hpp"

namespace varnelle::cli {

// Not available yet: registers nothing.
void addRestoreCommand(CLI::App&) {}

}  // namespace varnelle::cli
