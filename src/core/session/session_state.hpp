#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "io/file_digest.hpp"
#include "tables/entry_table.hpp"
#include "tables/table_kind.hpp"

namespace varnelle {

// A row the translator removed from its table. It stays recorded so that reopening the
// project (or opening a new build of the program) does not bring it back.
struct RemovedRow {
    TableKind table = TableKind::Ascii;
    std::uint64_t offset = 0;
    std::string original;
    // Deep rows: where the row was found; empty for pattern rows.
    std::string form;
    std::string control;
    std::string property;
    friend bool operator==(const RemovedRow&, const RemovedRow&) = default;
};

// Everything the translator's work consists of: the rows with their translations and
// choices, the removed rows, and the replace options (name → value, as the front ends
// store them). `target` names the build of the program the rows were scanned from.
struct SessionState {
    FileDigest target;
    bool deep = false;
    ProjectTables tables;
    std::vector<RemovedRow> removed;
    std::map<std::string, std::string> settings;
    // How many saves the project file had seen when this state was read.
    std::uint64_t changes = 0;
};

[[nodiscard]] RemovedRow removedRowOf(const AsciiEntry& row);
[[nodiscard]] RemovedRow removedRowOf(const UnicodeEntry& row);

}  // namespace varnelle
