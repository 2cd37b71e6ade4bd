#include <CLI/CLI.hpp>

#include "commands.hpp"

namespace varnelle::cli {

// Not available yet: registers nothing.
void addPatchCommand(CLI::App&) {}

}  // namespace varnelle::cli
