/*
 * Keeps a table view's column order and its user-hidden columns in the product settings, under
 * keys built from the view's object name. The header's context menu has one checkable action per
 * column from 1 up, each named with its column number. Toggling an action goes through
 * setHiddenByUser, which applies and saves the choice. A column is hidden while it is in hidden_
 * or in unavailable_, so setAvailable never alters or saves what the user chose.
 */
#include "column_choice.hpp"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include "appearance/skin_settings.hpp"

namespace varnelle::gui {

ColumnChoice::ColumnChoice(QTableView& view)
    : QObject(&view), view_(view), menu_(new QMenu(view.horizontalHeader())) {
    menu_->setObjectName(view.objectName() + QStringLiteral("Columns"));
    QHeaderView* header = view.horizontalHeader();
    header->setSectionsMovable(true);
    // The first column holds the row's picture: it stays first and shown.
    header->setFirstSectionMovable(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The model must already be set on the view. Its column count at construction fixes the menu's
    // actions, and column 0 gets none.
    const QAbstractItemModel* model = view.model();
    for (int c = 1; c < model->columnCount(); ++c) {
        QAction* a = menu_->addAction(model->headerData(c, Qt::Horizontal).toString());
        a->setObjectName(view.objectName() + QStringLiteral("Column") + QString::number(c));
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::toggled, this, [this, c](bool shown) { setHiddenByUser(c, !shown); });
    }
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        // A column the project lacks is not offered.
        for (QAction* a : menu_->actions()) {
            // The column number is read back from the action's object name, as the text after its
            // last "Column".
            const int c = a->objectName().section(QStringLiteral("Column"), -1).toInt();
            a->setVisible(!unavailable_.contains(c));
        }
        menu_->popup(header->mapToGlobal(pos));
    });
    // Every drag of a section saves the whole order at once.
    connect(header, &QHeaderView::sectionMoved, this, [this] { save(); });
}

QString ColumnChoice::key(const char* what) const {
    // Example: with what "HiddenColumns" and a view named table, the key is
    // MainWindow/HiddenColumns/table.
    return QStringLiteral("MainWindow/%1/%2").arg(QString::fromLatin1(what), view_.objectName());
}

void ColumnChoice::setAvailable(int column, bool available) {
    if (available) {
        unavailable_.remove(column);
    } else {
        unavailable_.insert(column);
    }
    apply(column);
}

void ColumnChoice::setHiddenByUser(int column, bool hidden) {
    if (column <= 0 || column >= view_.model()->columnCount()) return;
    // A repeat of the current state returns before touching the menu or writing the settings
    // again.
    if (hidden == hidden_.contains(column)) return;
    if (hidden) {
        hidden_.insert(column);
    } else {
        hidden_.remove(column);
    }
    if (QAction* a = menu_->findChild<QAction*>(view_.objectName() + QStringLiteral("Column") +
                                                QString::number(column))) {
        // Blocked so that syncing the check mark does not emit toggled and call back into this
        // method.
        const QSignalBlocker quiet(a);
        a->setChecked(!hidden);
    }
    apply(column);
    save();
}

void ColumnChoice::apply(int column) {
    view_.setColumnHidden(column, hidden_.contains(column) || unavailable_.contains(column));
}

void ColumnChoice::save() const {
    const auto settings = openProductSettings();
    QVariantList hidden;
    for (const int c : hidden_) hidden << c;
    settings->setValue(key("HiddenColumns"), hidden);
    QVariantList order;
    const QHeaderView* header = view_.horizontalHeader();
    // The order is stored as the logical column at each visual place, from left to right.
    for (int v = 0; v < header->count(); ++v) order << header->logicalIndex(v);
    settings->setValue(key("ColumnOrder"), order);
}

void ColumnChoice::restore() {
    const int count = view_.model()->columnCount();
    QVariantList hidden;
    QVariantList order;
    {
        const auto settings = openProductSettings();
        hidden = settings->value(key("HiddenColumns")).toList();
        order = settings->value(key("ColumnOrder")).toList();
    }
    // The order kept, for the columns this build still has; newer columns keep their place.
    QHeaderView* header = view_.horizontalHeader();
    // Blocked so that moveSection does not emit sectionMoved, which would save a half-restored
    // order.
    const QSignalBlocker quiet(header);
    int place = 0;
    for (const QVariant& v : order) {
        const int logical = v.toInt();
        if (logical < 0 || logical >= count) continue;
        // Example: a stored order of 0, 3, 1 puts logical 3 at place 1 and logical 1 at place 2,
        // and columns that were not stored keep their relative order after them. Out-of-range
        // entries are skipped and take no place.
        header->moveSection(header->visualIndex(logical), place++);
    }
    for (const QVariant& v : hidden) {
        const int c = v.toInt();
        // Column 0 and out-of-range numbers are ignored. Each hidden column passes through
        // setHiddenByUser, which also sets its menu check mark and saves.
        if (c > 0 && c < count) setHiddenByUser(c, true);
    }
}

}  // namespace varnelle::gui
