#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace varnelle::gui {

// The rows of `view` with a selected cell, first to last. The tables are never sorted,
// so view order is table order.
[[nodiscard]] inline std::vector<std::size_t> selectedRows(const QAbstractItemView& view) {
    std::vector<std::size_t> rows;
    const QItemSelectionModel* selection = view.selectionModel();
    if (!selection || !view.model()) return rows;
    const int count = view.model()->rowCount();
    for (const QItemSelectionRange& r : selection->selection()) {
        for (int i = std::max(r.top(), 0); i <= r.bottom() && i < count; ++i)
            rows.push_back(static_cast<std::size_t>(i));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The current row: the first selected one, or none.
[[nodiscard]] inline std::optional<std::size_t> currentRow(const QAbstractItemView& view) {
    const auto rows = selectedRows(view);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

}  // namespace varnelle::gui
