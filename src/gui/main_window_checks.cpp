// The checks and the balancing help of the main window: the check list over the whole
// project and the balance list's "自动配平".

#include <QAction>
#include <QMenu>
#include <QTableView>

#include "balance_list_dialog.hpp"
#include "check_list_dialog.hpp"
#include "dictionary_dialog.hpp"
#include "edit/auto_balance.hpp"
#include "entry_table_page.hpp"
#include "main_window.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"
#include "view_selection.hpp"

namespace varnelle::gui {

void MainWindow::addCheckActions(QMenu* edit) {
    edit->addSeparator();
    QAction* check = edit->addAction(QStringLiteral("检查…"));
    check->setObjectName(QStringLiteral("CheckProject"));
    check->setShortcut(QKeySequence(Qt::Key_F7));
    connect(check, &QAction::triggered, this, &MainWindow::showCheckList);
}

void MainWindow::showCheckList() {
    auto* dialog = findChild<CheckListDialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new CheckListDialog(this);
        connect(
            dialog, &CheckListDialog::rowChosen, this, [this](TableKind table, std::size_t row) {
                EntryTablePage* page = table == TableKind::Unicode ? unicodePage_ : asciiPage_;
                if (table == TableKind::Unicode)
                    showUnicodePage();
                else
                    showAsciiPage();
                if (!page->selectRow(row)) {
                    prompts_.inform(this, QStringLiteral("这一行被筛选隐藏了：清除筛选后再试。"));
                    return;
                }
                showStringInfo();
                page->view()->setFocus();
            });
    }
    // Whether each translation fits its control: from the forms' own records, so only where
    // the deep scan read them.
    const auto program = project_.program();
    dialog->fill(project_.tables(), windows_.dictionary && windows_.dictionary->formsMayMove(),
                 program && project_.deep() ? program->bytes() : std::span<const std::uint8_t>());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindow::autoBalance() {
    QWidget* parent = windows_.balanceList && windows_.balanceList->isVisible()
                          ? static_cast<QWidget*>(windows_.balanceList)
                          : this;
    if (editingLocked()) return;
    const auto rows = project_.tables().ascii.rows();
    const AutoBalancePlan plan = planAutoBalance(rows);
    const QString text = fromUtf8(plan.text(rows));
    if (plan.empty()) {
        prompts_.inform(parent, text.isEmpty() ? QStringLiteral("每个块（窗体）都已配平。") : text,
                        QStringLiteral("自动配平"));
        return;
    }
    if (!prompts_.ask(parent, text + QStringLiteral("\n\n按此配平吗？（可以撤销）"),
                      QStringLiteral("自动配平")))
        return;
    std::vector<std::size_t> changed;
    for (const auto& c : plan.changes) changed.push_back(c.row);
    history_->applyRows(QStringLiteral("自动配平"), changed,
                        [&plan](AsciiTable& t) { applyAutoBalance(t, plan); });
    showStringInfo();
    const bool formsMayMove = windows_.dictionary && windows_.dictionary->formsMayMove();
    if (windows_.balanceList) windows_.balanceList->fill(project_.tables().ascii.rows(), project_.codePage(), formsMayMove);
}

}  // namespace varnelle::gui
