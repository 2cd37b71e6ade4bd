/*
 * Runs checkWholeProject over the tables and lists its findings, errors first, with the unbalanced
 * blocks inserted at the end of the error run. findings_ keeps the sorted findings, so the index
 * stored in a line's user data maps back to that finding's table and row when the line is
 * activated. Block lines carry an index equal to findings_.size(), which leads to no row. The
 * summary label and the returned count take both sources into account.
 */
#include "check_list_dialog.hpp"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "edit/balance.hpp"
#include "qt_text.hpp"
#include "workspace/project_checks.hpp"

namespace varnelle::gui {

CheckListDialog::CheckListDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("CheckList"));
    setWindowTitle(QStringLiteral("检查"));
    resize(720, 380);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("CheckListView"));
    list_->setRootIsDecorated(false);
    // Long findings wrap within their column rather than end in "…".
    list_->setUniformRowHeights(false);
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setHeaderLabels({QStringLiteral("级别"), QStringLiteral("表"),
                            QStringLiteral("偏移量"), QStringLiteral("位置"),
                            QStringLiteral("问题")});
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(0, 56);
    list_->setColumnWidth(1, 64);
    list_->setColumnWidth(2, 72);
    list_->setColumnWidth(3, 200);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("CheckSummary"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("CheckClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(summary_, 1);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // itemActivated fires on double-click or Enter as the platform sets. An index at or past
    // findings_.size(), which only block lines carry, emits nothing.
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const auto i = static_cast<std::size_t>(item->data(0, Qt::UserRole).toULongLong());
        if (i < findings_.size()) emit rowChosen(findings_[i].table, findings_[i].row);
    });
}

std::size_t CheckListDialog::fill(const ProjectTables& tables, bool formsMayMove,
                                  std::span<const std::uint8_t> image, const TermIndex* terms) {
    auto checked = checkWholeProject(
        tables, {.terms = terms, .formsImage = image, .formsMayMove = formsMayMove});
    findings_ = std::move(checked.findings);
    // Errors first, each kind in table order.
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const CheckFinding& a, const CheckFinding& b) {
                         return a.severity == CheckFinding::Severity::Error &&
                                b.severity != CheckFinding::Severity::Error;
                     });
    list_->clear();
    const QIcon errorIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warningIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    std::size_t errors = 0;
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        const CheckFinding& f = findings_[i];
        const bool error = f.severity == CheckFinding::Severity::Error;
        // The bool adds 0 or 1. After the loop errors is the number of error findings, which is
        // also the position where the error run ends in items.
        errors += error;
        QString table, offset, place;
        // Unicode rows have no place. ASCII rows read from form data show form.control.property,
        // and other ASCII rows show only their control name.
        if (f.table == TableKind::Unicode) {
            table = QStringLiteral("Unicode");
            offset = QString::number(tables.unicode.at(f.row).offset);
        } else {
            const AsciiEntry& r = tables.ascii.at(f.row);
            table = QStringLiteral("ASCII");
            offset = QString::number(r.offset);
            place = r.fromFormData()
                        ? fromCodePage(r.form + "." + r.controlName + "." + r.property,
                                       tables.codePage)
                        : fromCodePage(r.controlName, tables.codePage);
        }
        auto* item = new QTreeWidgetItem(
            {error ? QStringLiteral("错误") : QStringLiteral("警告"), table, offset, place,
             fromUtf8(f.message)});
        item->setIcon(0, error ? errorIcon : warningIcon);
        item->setToolTip(3, place);
        item->setToolTip(4, fromUtf8(f.message));
        // The index is taken after sorting, so activation finds this same finding in findings_.
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(i));
        items << item;
    }
    // Unbalanced blocks have no row of their own: a line each, errors a run would refuse.
    const auto& unbalanced = checked.unbalanced;
    for (const BalanceLine& line : unbalanced) {
        auto* item = new QTreeWidgetItem({QStringLiteral("错误"), QStringLiteral("ASCII"), QString(),
                                          QString(),
                                          fromUtf8(balanceLineText(line)) +
                                              QStringLiteral("（未配平：可用“自动配平”）")});
        item->setIcon(0, errorIcon);
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(findings_.size()));
        // Each block line goes after the error findings and after any block line inserted before
        // it, because errors grows by one each time. This keeps the blocks in their own order.
        items.insert(static_cast<qsizetype>(errors), item);
        ++errors;
    }
    list_->addTopLevelItems(items);
    // Example: 5 findings of which 2 are errors, plus 3 blocks, makes errors 5 and warnings 5 + 3
    // - 5 = 3.
    const std::size_t warnings = findings_.size() + unbalanced.size() - errors;
    summary_->setText(findings_.empty() && unbalanced.empty()
                          ? QStringLiteral("没有发现问题")
                          : QStringLiteral("%1 个错误，%2 个警告（双击一行转到该字串）")
                                .arg(errors)
                                .arg(warnings));
    // The returned count includes the unbalanced blocks, since each was counted as an error above.
    return errors;
}

}  // namespace varnelle::gui
