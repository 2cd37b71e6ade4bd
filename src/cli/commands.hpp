#pragma once

namespace CLI {
class App;
}

namespace varnelle::cli {

// Each subcommand lives in its own file and registers itself on the application.
void addScanCommand(CLI::App& app);

}  // namespace varnelle::cli
