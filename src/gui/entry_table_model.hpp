#pragma once

#include <QAbstractTableModel>
#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "entry_filter_model.hpp"
#include "icons.hpp"
#include "qt_text.hpp"
#include "tables/cells.hpp"
#include "tables/entry_table.hpp"

namespace varnelle::gui {

// A read-only Qt view of one engine table. Cells are rendered by the engine's cell
// renderer and converted from the code page only for display; rows arrive in batches,
// each announced as one insertion at the end, so large scans never reset the view.
template <typename Row, typename Column, std::size_t N>
class EntryTableModel : public QAbstractTableModel {
  public:
    // `codePage`: the code page of the table's texts, the project's.
    EntryTableModel(EntryTable<Row>& table, const CodePage& codePage,
                    const std::array<std::string_view, N>& headers, QObject* parent = nullptr)
        : QAbstractTableModel(parent), table_(&table), codePage_(&codePage), headers_(headers) {}

    [[nodiscard]] EntryTable<Row>& table() { return *table_; }
    [[nodiscard]] const CodePage& codePage() const { return *codePage_; }

    // Shows another project's table from now on. Only inside a reset of this model
    // (resetAround), as the table shown before may be gone.
    void showTable(EntryTable<Row>& table, const CodePage& codePage) {
        table_ = &table;
        codePage_ = &codePage;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(table_->count());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(N);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index,
                        CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
            return {};
        }
        const Row& row = table_->at(static_cast<std::size_t>(index.row()));
        if (role == Qt::DisplayRole) {
            const std::string text = cellText(row, static_cast<Column>(index.column()), *codePage_);
            return fromCodePage(text, *codePage_);
        }
        if (role == kSortRole) {
            const auto column = static_cast<Column>(index.column());
            const std::string text = cellText(row, column, *codePage_);
            if (isNumberColumn(column)) {
                qulonglong value = 0;
                const auto [end, ec] =
                    std::from_chars(text.data(), text.data() + text.size(), value);
                if (ec == std::errc() && end == text.data() + text.size()) return value;
            }
            return fromCodePage(text, *codePage_);
        }
        if (role == Qt::DecorationRole && index.column() == 0) return rowImage(row);
        if (role == Qt::ToolTipRole) return rowToolTip(row);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(N)) {
            return {};
        }
        return fromUtf8(headers_[static_cast<std::size_t>(section)]);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    // Appends one batch of rows at the end.
    void appendRows(std::vector<Row>&& rows) {
        if (rows.empty()) return;
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
        for (Row& row : rows) table_->append(std::move(row));
        endInsertRows();
    }

    void clear() {
        beginResetModel();
        table_->clear();
        endResetModel();
    }

    // Tells the views that rows first..last changed (cells or image).
    void rowsChanged(int first, int last) {
        if (first > last || last >= rowCount()) return;
        emit dataChanged(index(first, 0), index(last, static_cast<int>(N) - 1));
    }

    // Runs an engine change that may add or remove rows, as one reset of the views.
    template <typename F>
    void resetAround(F&& change) {
        beginResetModel();
        change(*table_);
        endResetModel();
    }

    // Tells the views that any row may have changed.
    void allRowsChanged() { rowsChanged(0, rowCount() - 1); }

  private:
    EntryTable<Row>* table_;
    const CodePage* codePage_;
    const std::array<std::string_view, N>& headers_;
};

}  // namespace varnelle::gui
