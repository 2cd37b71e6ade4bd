// The checks and the balancing help of the main window: the check list over the whole
// project and the balance list's "自动配平".

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>

#include "balance_list_dialog.hpp"
#include "check/project_report.hpp"
#include "check_list_dialog.hpp"
#include "dict/pseudo_translation.hpp"
#include "dictionary_dialog.hpp"
#include "edit/auto_balance.hpp"
#include "entry_table_page.hpp"
#include "io/file_ops.hpp"
#include "main_window.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"
#include "view_selection.hpp"
#include "workspace/output_guard.hpp"
#include "workspace/project_checks.hpp"

namespace varnelle::gui {

// Adds the check, report, form-preview and pseudo-translation commands to the edit menu, with the
// glossary commands placed between them by addGlossaryActions. The object names make the actions
// findable by name, and F7 and F8 give the check list and form preview shortcuts.
void MainWindow::addCheckActions(QMenu* edit) {
    edit->addSeparator();
    QAction* check = edit->addAction(QStringLiteral("检查…"));
    check->setObjectName(QStringLiteral("CheckProject"));
    check->setShortcut(QKeySequence(Qt::Key_F7));
    connect(check, &QAction::triggered, this, &MainWindow::showCheckList);
    QAction* report = edit->addAction(QStringLiteral("保存检查报告…"));
    report->setObjectName(QStringLiteral("SaveReport"));
    connect(report, &QAction::triggered, this, &MainWindow::saveReport);
    QAction* forms = edit->addAction(QStringLiteral("窗体预览…"));
    forms->setObjectName(QStringLiteral("ShowFormView"));
    forms->setShortcut(QKeySequence(Qt::Key_F8));
    forms->setToolTip(
        QStringLiteral("看每个窗体替换后的样子：放不下的文字标红，可以移动、调整控件"));
    connect(forms, &QAction::triggered, this, &MainWindow::showFormView);
    addGlossaryActions(edit);

    edit->addSeparator();
    QAction* pseudo = edit->addAction(QStringLiteral("伪翻译"));
    pseudo->setObjectName(QStringLiteral("PseudoTranslate"));
    pseudo->setToolTip(
        QStringLiteral("给每个未翻译的字串填上加长 30% 的标记文字，替换后运行程序，"
                       "看哪些文字被截断、哪些从未被翻译"));
    // Filling and clearing share pseudoTranslateRows; the flag alone picks which one runs.
    connect(pseudo, &QAction::triggered, this, [this] { pseudoTranslateRows(false); });
    QAction* unpseudo = edit->addAction(QStringLiteral("清除伪翻译"));
    unpseudo->setObjectName(QStringLiteral("RemovePseudo"));
    connect(unpseudo, &QAction::triggered, this, [this] { pseudoTranslateRows(true); });
}

// One step of the history either way, so one undo takes it back.
void MainWindow::pseudoTranslateRows(bool remove) {
    // Does nothing while editing is locked or a scan runs, so the tables stay unchanged while
    // other work reads them.
    if (controller_.editingLocked() || controller_.scanRunning()) return;
    std::size_t rows = 0;
    // Controls fitted to the stand-ins would keep that size once they are gone: asked.
    const std::size_t fitted = remove ? standInFitEdits(project_.tables()) : 0;
    // True only if some fitted control edits exist and the user agrees. It also adds controls to
    // the change scope, so the one undo step restores them too.
    const bool dropFits =
        fitted > 0 &&
        prompts_.ask(this,
                     QStringLiteral("有 %1 处控件的位置或大小是为伪翻译适应文字时改的。"
                                    "一并去掉这些修改，让这些控件恢复原来的位置和大小吗？")
                         .arg(fitted),
                     QStringLiteral("清除伪翻译"));
    // The lambda runs inside applyTables and writes rows by reference, so the count is ready for
    // the status message once the call returns.
    history_->applyTables(remove ? QStringLiteral("清除伪翻译") : QStringLiteral("伪翻译"),
                          {.ascii = true, .unicode = true, .controls = dropFits},
                          [&](ProjectTables& t) {
                              if (remove) {
                                  rows = removePseudoTranslation(t);
                                  if (dropFits) (void)dropStandInFitEdits(t);
                              } else {
                                  const auto filled = pseudoTranslate(t);
                                  // Both tables are filled in one step; for example, 3 ASCII rows
                                  // and 2 Unicode rows give a count of 5.
                                  rows = filled.ascii + filled.unicode;
                              }
                          });
    statusBar()->showMessage(
        (remove ? QStringLiteral("已清除 %1 行伪翻译") : QStringLiteral("已给 %1 行填上伪翻译"))
            .arg(rows),
        8000);
}

// Needs an open project. The chosen file then passes the output guard before anything is built or
// written.
void MainWindow::saveReport() {
    if (!project_.isOpen()) {
        prompts_.inform(this, QStringLiteral("还没有打开要汉化的程序。"));
        return;
    }
    const auto paths = project_.paths();
    const auto chosen =
        prompts_.chooseSaveFile(this, QStringLiteral("保存检查报告"),
                                QStringLiteral("HTML 文件 (*.html *.htm);;所有文件 (*)"));
    if (!chosen) return;
    // The guard is given the target program's path so it can judge the chosen file against it. A
    // refusal is shown and nothing is written.
    if (auto allowed =
            checkOutputFile(toPath(*chosen), "写入报告", {.target = paths->targetPath()});
        !allowed) {
        prompts_.error(this, fromUtf8(allowed.error().describe()));
        return;
    }
    // The report combines the tables, the target's file name and a whole-project check that uses
    // the glossary and whether forms may move.
    const std::string html = projectReportHtml(
        project_.tables(), toUtf8(fromPath(paths->targetFileName())),
        checkWholeProject(project_.core(), &glossary(), controller_.formsMayMove()));
    // writeFileAtomic takes bytes, so the UTF-8 string is viewed as a byte span without copying.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(html.data());
    if (auto w = writeFileAtomic(toPath(*chosen), std::span(bytes, html.size())); !w) {
        prompts_.error(this, fromUtf8(w.error().describe()));
        return;
    }
    statusBar()->showMessage(QStringLiteral("检查报告已保存：%1").arg(*chosen), 8000);
}

// Switches to the row's page before selecting it, so the selection happens in the visible view.
void MainWindow::showTableRow(TableKind table, std::size_t row) {
    EntryTablePage* page = table == TableKind::Unicode ? unicodePage_ : asciiPage_;
    if (table == TableKind::Unicode)
        showUnicodePage();
    else
        showAsciiPage();
    // selectRow fails when a filter hides the row; the page then stays switched but nothing is
    // selected.
    if (!page->selectRow(row)) {
        prompts_.inform(this, QStringLiteral("这一行被筛选隐藏了：清除筛选后再试。"));
        return;
    }
    showStringInfo();
    page->view()->setFocus();
}

void MainWindow::showCheckList() {
    // Reuses the one check-list dialog that is a direct child. rowChosen is connected only when
    // the dialog is created, so repeated calls never connect it twice.
    auto* dialog = findChild<CheckListDialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new CheckListDialog(this);
        connect(dialog, &CheckListDialog::rowChosen, this, &MainWindow::showTableRow);
    }
    // Whether each translation fits its control: from the forms' own records, so only where
    // the deep scan read them.
    const auto program = project_.program();
    // An empty span is passed when no program is loaded or the scan was not deep, which leaves the
    // fit checks without form data.
    dialog->fill(project_.tables(), controller_.formsMayMove(),
                 program && project_.deep() ? program->bytes() : std::span<const std::uint8_t>(),
                 &glossary());
    // Show, raise and activate together bring an already open list to the front.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindow::autoBalance() {
    // Prompts go over the balance list while it is visible, so they appear above the window the
    // user is working in.
    QWidget* parent =
        balanceList_ && balanceList_->isVisible() ? static_cast<QWidget*>(balanceList_) : this;
    if (editingLocked()) return;
    const auto rows = project_.tables().ascii.rows();
    const AutoBalancePlan plan = planAutoBalance(rows);
    const QString text = fromUtf8(plan.text(rows));
    // An empty plan may still carry text explaining why; only when there is none is the
    // all-balanced message shown.
    if (plan.empty()) {
        prompts_.inform(parent, text.isEmpty() ? QStringLiteral("每个块（窗体）都已配平。") : text,
                        QStringLiteral("自动配平"));
        return;
    }
    if (!prompts_.ask(parent, text + QStringLiteral("\n\n按此配平吗？（可以撤销）"),
                      QStringLiteral("自动配平")))
        return;
    // Only the planned rows are recorded, so the undo step covers just those rows.
    std::vector<std::size_t> changed;
    for (const auto& c : plan.changes) changed.push_back(c.row);
    history_->applyRows(QStringLiteral("自动配平"), changed,
                        [&plan](AsciiTable& t) { applyAutoBalance(t, plan); });
    showStringInfo();
    // Refills the balance list from the changed table so it does not show the old balance.
    if (balanceList_)
        balanceList_->fill(project_.tables().ascii.rows(), project_.codePage(),
                           controller_.formsMayMove());
}

}  // namespace varnelle::gui
