#pragma once

#include <filesystem>

namespace varnelle::memory {

// The translation memory the workbench and the command line share: "memory.db" in the
// folder Qt's QStandardPaths::AppDataLocation names for the application "Varnelle" (the
// workbench sets no organisation name), computed here without Qt:
//   Linux and other Unix: $XDG_DATA_HOME/Varnelle when that is an absolute path, else
//                         $HOME/.local/share/Varnelle
//   Windows:              %APPDATA%\Varnelle
//   macOS:                $HOME/Library/Application Support/Varnelle
// Empty when the environment names no such folder.
[[nodiscard]] std::filesystem::path defaultMemoryFile();

}  // namespace varnelle::memory
