#pragma once

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace varnelle::gui {

// A table view shows its table through a filtering and sorting proxy: view row numbers
// are not table row numbers. These helpers are the one place that maps between them.

// The table row shown at row `viewRow` of `view`; none when it shows no such row.
[[nodiscard]] inline std::optional<std::size_t> tableRowAt(const QAbstractItemView& view,
                                                           int viewRow) {
    const QAbstractItemModel* model = view.model();
    if (!model || viewRow < 0 || viewRow >= model->rowCount()) return std::nullopt;
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        const QModelIndex source = proxy->mapToSource(proxy->index(viewRow, 0));
        if (!source.isValid()) return std::nullopt;
        return static_cast<std::size_t>(source.row());
    }
    return static_cast<std::size_t>(viewRow);
}

// The view row that shows table row `row`; none when it is filtered out.
[[nodiscard]] inline std::optional<int> viewRowOf(const QAbstractItemView& view, std::size_t row) {
    const QAbstractItemModel* model = view.model();
    if (!model) return std::nullopt;
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        const QAbstractItemModel* source = proxy->sourceModel();
        if (!source || row >= static_cast<std::size_t>(source->rowCount())) return std::nullopt;
        const QModelIndex shown = proxy->mapFromSource(source->index(static_cast<int>(row), 0));
        if (!shown.isValid()) return std::nullopt;
        return shown.row();
    }
    if (row >= static_cast<std::size_t>(model->rowCount())) return std::nullopt;
    return static_cast<int>(row);
}

// The view rows with a selected cell, top to bottom.
[[nodiscard]] inline std::vector<int> selectedViewRows(const QAbstractItemView& view) {
    std::vector<int> rows;
    const QItemSelectionModel* selection = view.selectionModel();
    if (!selection || !view.model()) return rows;
    const int count = view.model()->rowCount();
    for (const QItemSelectionRange& r : selection->selection()) {
        for (int i = std::max(r.top(), 0); i <= r.bottom() && i < count; ++i) rows.push_back(i);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The table rows selected in `view`, in table order: what commands on "the selected rows"
// act on, whatever the view's filter and sort order.
[[nodiscard]] inline std::vector<std::size_t> selectedRows(const QAbstractItemView& view) {
    std::vector<std::size_t> rows;
    for (const int viewRow : selectedViewRows(view)) {
        if (auto row = tableRowAt(view, viewRow)) rows.push_back(*row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The current row: the table row of the topmost selected view row, or none.
[[nodiscard]] inline std::optional<std::size_t> currentRow(const QAbstractItemView& view) {
    const auto rows = selectedViewRows(view);
    if (rows.empty()) return std::nullopt;
    return tableRowAt(view, rows.front());
}

// Selects table row `row` alone in `view`, makes it current and scrolls to it; false when
// the view does not show it.
inline bool selectTableRow(QAbstractItemView& view, std::size_t row) {
    const auto shown = viewRowOf(view, row);
    if (!shown || !view.selectionModel()) return false;
    const QModelIndex index = view.model()->index(*shown, 0);
    view.selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(index);
    return true;
}

}  // namespace varnelle::gui
