#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "entry_filter_model.hpp"
#include "icons.hpp"
#include "qt_text.hpp"
#include "tables/cells.hpp"
#include "tables/entry_table.hpp"
#include "usage/constant_verdict.hpp"

namespace varnelle::gui {

// The columns a view shows after the engine's own: the row's status as a word (sortable and
// filterable, beside the picture), a constant's use in the program, the translator's note.
enum class ExtraColumn { Status, Usage, Note };

template <typename Row>
struct ExtraColumnsOf {
    static constexpr std::array<ExtraColumn, 0> value{};
};
template <>
struct ExtraColumnsOf<AsciiEntry> {
    static constexpr std::array value = {ExtraColumn::Status, ExtraColumn::Note};
};
template <>
struct ExtraColumnsOf<UnicodeEntry> {
    static constexpr std::array value = {ExtraColumn::Status, ExtraColumn::Usage,
                                         ExtraColumn::Note};
};

[[nodiscard]] inline QString extraHeader(ExtraColumn c) {
    switch (c) {
        case ExtraColumn::Status:
            return QStringLiteral("状态");
        case ExtraColumn::Usage:
            return QStringLiteral("用途");
        case ExtraColumn::Note:
            return QStringLiteral("备注");
    }
    return {};
}

// What the fill and the flag columns mean, for their headers' and cells' tooltips.
[[nodiscard]] inline QString fillColumnTip() {
    return QStringLiteral(
        "替换：译文比原文短时，余下的字节怎样填充\n"
        "00 = 填空字节（空串）　32 = 填空格");
}
[[nodiscard]] inline QString flagColumnTip() {
    return QStringLiteral(
        "标志：译文与原文长度的关系\n"
        "* = 译文不比原文长，原地替换\n"
        "+N = 比原文长 N 字节，需要同一块中其他字串让出字节（加字调整）\n"
        "-N = 比原文短，让出 N 字节给同一块中较长的译文\n"
        "空 = 尚未翻译");
}
[[nodiscard]] inline QString prefixColumnTip() {
    return QStringLiteral(
        "修改长度：字串前的长度值怎样改写\n"
        "* = 不改写（保持原值）　数字 = 写入的长度值");
}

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
        return parent.isValid() ? 0 : static_cast<int>(N + kExtra.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index,
                        CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
            return {};
        }
        const Row& row = table_->at(static_cast<std::size_t>(index.row()));
        if (static_cast<std::size_t>(index.column()) >= N)
            return extraData(row, kExtra[static_cast<std::size_t>(index.column()) - N], role);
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
        if (role == Qt::ToolTipRole) {
            const QString tip = columnTip(static_cast<Column>(index.column()));
            return tip.isEmpty() ? rowToolTip(row) : tip + QStringLiteral("\n\n") + rowToolTip(row);
        }
        // An untranslated row's translation is its original: grey and slanted, so that it
        // does not look translated.
        if constexpr (requires { Column::Translation; }) {
            if (static_cast<Column>(index.column()) == Column::Translation && stillOriginal(row)) {
                if (role == Qt::ForegroundRole) return QColor(0x80, 0x80, 0x80);
                if (role == Qt::FontRole) {
                    QFont f;
                    f.setItalic(true);
                    return f;
                }
            }
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
        if (role == Qt::ToolTipRole && section < static_cast<int>(N))
            return columnTip(static_cast<Column>(section));
        if (role != Qt::DisplayRole) return {};
        if (section >= static_cast<int>(N))
            return extraHeader(kExtra[static_cast<std::size_t>(section) - N]);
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
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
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
    static constexpr auto kExtra = ExtraColumnsOf<Row>::value;

    [[nodiscard]] static bool stillOriginal(const Row& row) {
        if constexpr (requires { row.status; }) {
            return row.status == RowStatus::Untranslated || row.status == RowStatus::Pseudo;
        } else {
            return false;
        }
    }

    [[nodiscard]] static QString columnTip(Column column) {
        if constexpr (std::is_same_v<Column, AsciiColumn>) {
            if (column == AsciiColumn::Fill) return fillColumnTip();
            if (column == AsciiColumn::Flag) return flagColumnTip();
        } else if constexpr (std::is_same_v<Column, UnicodeColumn>) {
            if (column == UnicodeColumn::Fill) return fillColumnTip();
            if (column == UnicodeColumn::PrefixLength) return prefixColumnTip();
        }
        return {};
    }

    [[nodiscard]] QVariant extraData(const Row& row, ExtraColumn column, int role) const {
        if (role != Qt::DisplayRole && role != kSortRole && role != Qt::ToolTipRole) return {};
        if constexpr (requires { row.status; }) {
            switch (column) {
                case ExtraColumn::Status:
                    // Sorted in the order the statuses are listed in, not by their names.
                    if (role == kSortRole) {
                        int place = 0;
                        for (const RowStatus s : kAllRowStatuses) {
                            if (s == row.status) break;
                            ++place;
                        }
                        return place;
                    }
                    return fromUtf8(statusName(row.status));
                case ExtraColumn::Usage:
                    if constexpr (requires { row.usage; }) return fromUtf8(row.usage);
                    return {};
                case ExtraColumn::Note:
                    return fromUtf8(row.note);
            }
        }
        return {};
    }

    EntryTable<Row>* table_;
    const CodePage* codePage_;
    const std::array<std::string_view, N>& headers_;
};

}  // namespace varnelle::gui
