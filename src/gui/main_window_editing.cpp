// The main window's editing commands: the string information page with its
// lending control, opening the entry editor, the popup menus of the tables, and
// the lock that keeps the tables unchanged while a patch run reads them.
#include <QAction>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QUndoStack>
#include <functional>

#include "edit/table_commands.hpp"
#include "entry_editor_dialog.hpp"
#include "entry_table_page.hpp"
#include "info_panel.hpp"
#include "main_window.hpp"
#include "popup_menus.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"
#include "up_down.hpp"
#include "view_selection.hpp"

namespace varnelle::gui {

namespace {

// Calls `onClick` after a left click on a table, once the view has updated its
// selection, like a list view's click event.
class ClickFilter : public QObject {
  public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            QMetaObject::invokeMethod(
                this, [this] { onClick_(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    std::function<void()> onClick_;
};

}  // namespace

void MainWindow::connectEditing() {
    popupMenus_ =
        new PopupMenus(controller_, *this, *asciiPage_->view(), *unicodePage_->view(),
                       *fontPage_->view());
    connect(popupMenus_, &PopupMenus::deleteRowsRequested, this, &MainWindow::deleteSelectedRows);
    asciiPage_->view()->viewport()->installEventFilter(
        new ClickFilter(asciiPage_->view(), [this] { showStringInfo(); }));
    connect(asciiPage_->view(), &QAbstractItemView::doubleClicked, this,
            [this] { editCurrentRow(EditMode::Ascii); });
    connect(unicodePage_->view(), &QAbstractItemView::doubleClicked, this,
            [this] { editCurrentRow(EditMode::Unicode); });
    connect(infoPanel_, &InfoPanel::lendRequested, this, &MainWindow::lendBytes);
}

void MainWindow::showStringInfo() {
    const auto current = currentAsciiRow();
    infoPanel_->showStringInfo(stringInfo(current ? &asciiModel_->table().at(*current) : nullptr),
                               controller_.editingLocked());
}

void MainWindow::lendBytes() {
    if (controller_.editingLocked()) return;
    const auto current = currentAsciiRow();
    if (!current) return;
    const auto amount = infoPanel_->lendAmount();
    Expected<void> done;
    history_->applyRows(infoPanel_->lendCaption(), {*current},
                        [&](AsciiTable& t) { done = applyBorrowedBytes(t.at(*current), amount); });
    // The page may show another row than the one now selected.
    if (!done) prompts_.error(this, fromUtf8(done.error().text));
}

void MainWindow::editAsciiRow() {
    editRows(EditMode::Ascii);
}

void MainWindow::editUnicodeRow() {
    editRows(EditMode::Unicode);
}

// Opens the editor on the current row; after an accept with Ctrl+Enter, on the next
// untranslated row below it in the view, until there is none or the user stops.
void MainWindow::editRows(EditMode mode) {
    EntryTablePage* page = mode == EditMode::Ascii ? asciiPage_ : unicodePage_;
    auto current = page->currentRow();
    while (current && entryEditor_) {
        const int viewRow = page->viewRowOf(*current).value_or(0);
        const int result = mode == EditMode::Ascii ? entryEditor_->editAscii(*current)
                                                   : entryEditor_->editUnicode(*current);
        if (result != EntryEditorDialog::AcceptedMoveOn) return;
        current = nextUntranslatedRow(mode, *current, viewRow);
        if (!current) return;
        page->selectRow(*current);
        if (mode == EditMode::Ascii) showStringInfo();
    }
}

std::optional<std::size_t> MainWindow::nextUntranslatedRow(EditMode mode, std::size_t row,
                                                           int fromViewRow) const {
    const ProjectTables& t = project_.tables();
    if (mode == EditMode::Ascii) {
        return asciiPage_->nextRowAfter(row, fromViewRow, [&t](std::size_t r) {
            return t.ascii.at(r).status == RowStatus::Untranslated;
        });
    }
    return unicodePage_->nextRowAfter(row, fromViewRow, [&t](std::size_t r) {
        return t.unicode.at(r).status == RowStatus::Untranslated;
    });
}

void MainWindow::deleteSelectedRows(EditMode table) {
    if (controller_.editingLocked()) return;
    // The information page keeps the numbers of the row last shown.
    if (table == EditMode::Ascii) {
        const auto rows = asciiPage_->selectedRows();
        if (rows.empty()) return;
        history_->applyTables(QStringLiteral("删除字串"),
                              {.ascii = true, .rowsAddedOrRemoved = true},
                              [&rows](ProjectTables& t) { deleteRows(t.ascii, rows); });
    } else {
        const auto rows = unicodePage_->selectedRows();
        if (rows.empty()) return;
        history_->applyTables(QStringLiteral("删除字串"),
                              {.unicode = true, .rowsAddedOrRemoved = true},
                              [&rows](ProjectTables& t) { deleteRows(t.unicode, rows); });
    }
}

void MainWindow::confirmDeleteSelectedRows(EditMode table) {
    if (controller_.editingLocked()) return;
    const auto rows = (table == EditMode::Ascii ? asciiPage_ : unicodePage_)->selectedRows();
    if (rows.empty()) return;
    const QString question = QStringLiteral("确定删除选中的 %1 行吗？").arg(rows.size());
    if (!prompts_.ask(this, question, QStringLiteral("删除字串"))) return;
    deleteSelectedRows(table);
}

void MainWindow::connectKeys() {
    // Enter edits the current row; Delete removes the selected rows after asking.
    connect(asciiPage_, &EntryTablePage::editRequested, this,
            [this] { editCurrentRow(EditMode::Ascii); });
    connect(unicodePage_, &EntryTablePage::editRequested, this,
            [this] { editCurrentRow(EditMode::Unicode); });
    connect(asciiPage_, &EntryTablePage::deleteRequested, this,
            [this] { confirmDeleteSelectedRows(EditMode::Ascii); });
    connect(unicodePage_, &EntryTablePage::deleteRequested, this,
            [this] { confirmDeleteSelectedRows(EditMode::Unicode); });
    // Moving with the keys shows the row's information as a click does.
    connect(asciiPage_->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] {
                if (pageStack_->currentWidget() == asciiPage_) showStringInfo();
            });
    QUndoStack& stack = history_->stack();
    connect(undoAction_, &QAction::triggered, this, [this, &stack] {
        if (!controller_.editingLocked() && !controller_.scanRunning()) stack.undo();
    });
    connect(redoAction_, &QAction::triggered, this, [this, &stack] {
        if (!controller_.editingLocked() && !controller_.scanRunning()) stack.redo();
    });
    const auto updateActions = [this, &stack] {
        const bool free = !controller_.editingLocked() && !controller_.scanRunning();
        undoAction_->setEnabled(free && stack.canUndo());
        redoAction_->setEnabled(free && stack.canRedo());
        undoAction_->setText(stack.canUndo() ? QStringLiteral("撤销：%1").arg(stack.undoText())
                                             : QStringLiteral("撤销"));
        redoAction_->setText(stack.canRedo() ? QStringLiteral("重做：%1").arg(stack.redoText())
                                             : QStringLiteral("重做"));
    };
    connect(&stack, &QUndoStack::indexChanged, this, updateActions);
    connect(&stack, &QUndoStack::cleanChanged, this, updateActions);
    connect(this, &MainWindow::editingLockChanged, this, updateActions);
    updateActions();
    // The page shows the lengths of the row after an undo or a redo too.
    connect(history_, &TableHistory::tablesChanged, this, [this](const ChangeScope& scope) {
        if (scope.ascii && infoPanel_->showsStringInfo()) showStringInfo();
    });
}

void MainWindow::setScanRunning(bool running) {
    controller_.setScanRunning(running);
}

void MainWindow::setEditingLocked(bool locked) {
    controller_.setEditingLocked(locked);
}

// The lock is the controller's; the window's commands follow it.
void MainWindow::showEditingLock(bool locked) {
    popupMenus_->setCommandsEnabled(!locked);
    infoPanel_->setLendLocked(locked);
    if (entryEditor_) entryEditor_->setAcceptEnabled(!locked);
    emit editingLockChanged(locked);
}

}  // namespace varnelle::gui
