#pragma once

#include <cstddef>
#include <functional>

#include "tables/row_status.hpp"

namespace varnelle::gui {

// What a translator's file is to hold: which tables, and the rows of which statuses.
struct ExportContent {
    bool ascii = true;
    bool unicode = true;
    RowStatusSet statuses = RowStatusSet::all();
    friend bool operator==(const ExportContent&, const ExportContent&) = default;
};

// How many rows a choice would write.
using ExportCounter = std::function<std::size_t(const ExportContent&)>;

}  // namespace varnelle::gui
