/*
 * Lists, in a non-modal dialog, every unit an import did not take. fill maps each exchange id of
 * the project's tables to its table and row, then adds one line per refused unit, per source
 * mismatch and per unknown id, in that order. A line whose id has a row stores the table kind and
 * row index on column 0. The activation handler reads them back to emit rowChosen. Lines without a
 * row carry no data and do nothing when activated.
 */
#include "import_refusals_dialog.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <unordered_map>

#include "qt_text.hpp"

namespace varnelle::gui {

namespace {

// Item data roles on column 0: the table kind as an int, and the row index as a qulonglong.
constexpr int kTableRole = Qt::UserRole;
constexpr int kRowRole = Qt::UserRole + 1;

}  // namespace

ImportRefusalsDialog::ImportRefusalsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("importRefusalsDialog"));
    setWindowTitle(QStringLiteral("导入时未采用的译文"));
    setModal(false);
    resize(760, 360);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("importRefusals"));
    list_->setHeaderLabels(
        {QStringLiteral("标识"), QStringLiteral("原文"), QStringLiteral("原因")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setWordWrap(true);
    list_->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // Only lines whose id was found in the tables carry kRowRole, so activating any other line
        // is ignored.
        if (!item || !item->data(0, kRowRole).isValid()) return;
        emit rowChosen(static_cast<TableKind>(item->data(0, kTableRole).toInt()),
                       item->data(0, kRowRole).toULongLong());
    });
}

std::size_t ImportRefusalsDialog::fill(const interchange::ImportReport& report,
                                       const ProjectTables& tables) {
    // Keyed by exchange id. If an id appears twice, emplace keeps its first row.
    std::unordered_map<std::string, interchange::ExchangeRowId> rows;
    for (auto& ref : interchange::exchangeRowIds(tables)) rows.emplace(ref.id, ref);
    list_->clear();
    QList<QTreeWidgetItem*> items;
    const auto add = [&](const std::string& id, const QString& reason) {
        // The original column starts empty and is only filled when the id maps to a row.
        auto* item = new QTreeWidgetItem({fromUtf8(id), QString(), reason});
        item->setToolTip(2, reason);
        if (const auto found = rows.find(id); found != rows.end()) {
            const auto& ref = found->second;
            // The exchange table picks which project table the index belongs to; at() throws if
            // that index lies beyond the table.
            const bool ascii = ref.table == interchange::ExchangeTable::Ascii;
            item->setText(1, fromCodePage(ascii ? tables.ascii.at(ref.index).original
                                                : tables.unicode.at(ref.index).original,
                                          tables.codePage));
            item->setData(0, kTableRole,
                          static_cast<int>(ascii ? TableKind::Ascii : TableKind::Unicode));
            item->setData(0, kRowRole, qulonglong(ref.index));
        }
        items.push_back(item);
    };
    for (const auto& r : report.refused) add(r.id, fromUtf8(r.reason));
    for (const auto& id : report.sourceMismatches)
        add(id, QStringLiteral("程序里这一行的原文已经变了，译文未采用"));
    for (const auto& id : report.unknownIds) add(id, QStringLiteral("工程中没有这个标识的字串"));
    // All lines are added in one call once they are built, after clear() has removed the lines of
    // any earlier fill.
    list_->addTopLevelItems(items);
    list_->resizeColumnToContents(0);
    summary_->setText(fromUtf8(report.summaryText()) + QStringLiteral("\n双击一行转到它的字串。"));
    // The count includes lines whose id has no row in the project.
    return static_cast<std::size_t>(items.size());
}

}  // namespace varnelle::gui
