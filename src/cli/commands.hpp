#pragma once

namespace CLI {
class App;
}

namespace varnelle::cli {

// Each subcommand lives in its own file and registers itself on the application.
void addScanCommand(CLI::App& app);       // scan_command.cpp
void addTranslateCommand(CLI::App& app);  // translate_command.cpp
void addExportCommand(CLI::App& app);     // export_command.cpp
void addImportCommand(CLI::App& app);     // import_command.cpp
void addPatchCommand(CLI::App& app);      // patch_command.cpp
void addRestoreCommand(CLI::App& app);    // restore_command.cpp
void addCheckCommand(CLI::App& app);      // check_command.cpp
void addFormsCommand(CLI::App& app);      // forms_command.cpp
void addPseudoCommand(CLI::App& app);     // pseudo_command.cpp
void addReportCommand(CLI::App& app);     // report_command.cpp
void addGlossaryCommand(CLI::App& app);   // glossary_command.cpp
void addMemoryCommand(CLI::App& app);     // memory_command.cpp

}  // namespace varnelle::cli
