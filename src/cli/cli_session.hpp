#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "project/project_paths.hpp"
#include "scan/scan_run.hpp"
#include "tables/entry_table.hpp"

namespace varnelle::cli {

// A target opened and scanned the way the workbench does it: project folder and working
// copy prepared, the three scans run, their messages collected.
struct ScannedProject {
    ProjectPaths paths;
    ProjectTables tables;
    std::vector<std::string> messages;  // UTF-8, in the order the scans raised them
    bool deep = false;                  // the deep scan was asked for (tables gain its columns)
};

// Fails with a clear error for a target that is missing or not a readable file.
// Shows progress on stderr for large targets when stderr is a terminal.
// With options.deep the ASCII and font tables come from the deep scan (--deep).
[[nodiscard]] Expected<ScannedProject> openAndScan(const std::filesystem::path& target, ScanOptions options = {});

// Prints the three tables: aligned text with the column headers, or one JSON object
// {"ascii": [...], "unicode": [...], "font": [...]} keyed by field names. With `deep` the
// ASCII rows gain "窗体"/"属性" (Form, Property) and the font rows "窗体"/"控件" (Form, Control).
void printTables(const ProjectTables& tables, bool json, bool deep = false);

// Writes an error to stderr as "varnelle-cli: <text>".
void printError(const Error& e);
void printError(const std::string& text);

// The folder of the running executable (where QX_Basic.QXD and the skins lie).
[[nodiscard]] std::filesystem::path programFolder();

}  // namespace varnelle::cli
