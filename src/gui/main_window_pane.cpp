// The main window and its editor pane: which row the pane shows, where a double-click or Enter
// on a row goes, moving on after the pane stored a row, and the rows an undo or a redo changed.
#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>

#include "editor_pane.hpp"
#include "entry_table_page.hpp"
#include "main_window.hpp"
#include "prompts.hpp"
#include "table_history.hpp"
#include "view_selection.hpp"

namespace varnelle::gui {

namespace {

// After the last row still to translate in the view's order: the rows above it may have some
// left (the user is asked whether to go on from the top), or every row is done (said so).
bool wrapToFirstUntranslated(MainWindow& window, Prompts& prompts, EntryTablePage& page,
                             EditMode mode) {
    const ProjectTables& t = window.project().tables();
    const QAbstractItemView& view = *page.view();
    std::optional<std::size_t> first;
    for (int r = 0; r < view.model()->rowCount() && !first; ++r) {
        const auto row = tableRowAt(view, r);
        const RowStatus status =
            !row ? RowStatus::Translated
                 : (mode == EditMode::Ascii ? t.ascii.at(*row).status : t.unicode.at(*row).status);
        if (status == RowStatus::Untranslated) first = row;
    }
    const QString title = QStringLiteral("下一个未翻译的字串");
    if (!first) {
        prompts.inform(&window, QStringLiteral("全部字串都已处理：没有要翻译的字串了。"), title);
        return false;
    }
    if (!prompts.ask(&window, QStringLiteral("后面没有未翻译的字串了。从头继续吗？"), title))
        return false;
    page.selectRow(*first);
    if (mode == EditMode::Ascii) window.showStringInfo();
    return true;
}

}  // namespace

void MainWindow::connectEditorPane() {
    editorPane_->viewRowOf = [this](EditMode table, std::size_t row) { return viewRowOf(table, row); };
    editorPane_->moveOn = [this](EditMode table, std::size_t row, int fromViewRow,
                                 bool untranslatedOnly) {
        return moveOn(table, row, fromViewRow, untranslatedOnly);
    };
    // The pane follows the current row (the first selected) of the page shown.
    for (EntryTablePage* page : {asciiPage_, unicodePage_}) {
        connect(page->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, page] {
                    if (pageStack_->currentWidget() == page) updateEditorPane();
                });
        connect(page->view()->model(), &QAbstractItemModel::modelReset, this, [this] {
            rowFitCheck_.invalidate();
            updateEditorPane();
        });
        connect(page->view()->model(), &QAbstractItemModel::layoutChanged, this,
                &MainWindow::updateEditorPane);
    }
    connect(pageStack_, &QStackedWidget::currentChanged, this, &MainWindow::updateEditorPane);
    // A change of the row shown (by a command, an undo, a dictionary) shows its new state.
    connect(history_, &TableHistory::tablesChanged, this, [this](const ChangeScope& scope) {
        // The fit check's layouts hold the controls' places and fonts and the rows' numbers.
        const bool layoutChanged =
            scope.controls || scope.font || (scope.ascii && scope.asciiRows.empty());
        if (layoutChanged) rowFitCheck_.invalidate();
        if ((layoutChanged && editorPane_->shownTable() == EditMode::Ascii) ||
            scope.touches(editorPane_->shownTable() == EditMode::Ascii ? TableKind::Ascii
                                                                       : TableKind::Unicode))
            updateEditorPane();
    });
    connect(history_, &TableHistory::stepReplayed, this, &MainWindow::showReplayedRows);
    // A status line said what a step did: once it is undone (or redone), the line is old.
    connect(history_, &TableHistory::stepReplayed, statusBar(), &QStatusBar::clearMessage);
    connect(this, &MainWindow::editingLockChanged, editorPane_,
            [this](bool locked) { editorPane_->setAcceptEnabled(!locked); });

    editsInPaneAction_->setChecked(editsInPane());
    connect(editsInPaneAction_, &QAction::toggled, this, &MainWindow::setEditsInPane);
    connect(editInDialogAction_, &QAction::triggered, this, [this] {
        if (pageStack_->currentWidget() == unicodePage_) {
            editUnicodeRow();
        } else if (pageStack_->currentWidget() == asciiPage_) {
            editAsciiRow();
        }
    });
}

void MainWindow::setEditsInPane(bool on) {
    controller_.setEditsInPane(on);
    if (editsInPaneAction_->isChecked() != on) editsInPaneAction_->setChecked(on);
}

void MainWindow::updateEditorPane() {
    if (pageStack_->currentWidget() == asciiPage_) {
        editorPane_->showRow(EditMode::Ascii, asciiPage_->currentRow());
    } else if (pageStack_->currentWidget() == unicodePage_) {
        editorPane_->showRow(EditMode::Unicode, unicodePage_->currentRow());
    } else {
        editorPane_->showRow(editorPane_->shownTable(), std::nullopt);
    }
}

std::optional<int> MainWindow::viewRowOf(EditMode mode, std::size_t row) const {
    return (mode == EditMode::Ascii ? asciiPage_ : unicodePage_)->viewRowOf(row);
}

bool MainWindow::moveOn(EditMode mode, std::size_t row, int fromViewRow, bool untranslatedOnly) {
    EntryTablePage* page = mode == EditMode::Ascii ? asciiPage_ : unicodePage_;
    const auto next = untranslatedOnly
                          ? nextUntranslatedRow(mode, row, fromViewRow)
                          : page->nextRowAfter(row, fromViewRow, [this, mode](std::size_t r) {
                                // Rows not to translate are passed over, as Ctrl+Enter does.
                                const ProjectTables& t = project_.tables();
                                const RowStatus status = mode == EditMode::Ascii
                                                             ? t.ascii.at(r).status
                                                             : t.unicode.at(r).status;
                                return status != RowStatus::DoNotTranslate;
                            });
    if (!next) return untranslatedOnly && wrapToFirstUntranslated(*this, prompts_, *page, mode);
    page->selectRow(*next);
    if (mode == EditMode::Ascii) showStringInfo();
    return true;
}

void MainWindow::editCurrentRow(EditMode mode) {
    if (!editsInPane()) {
        editRows(mode);
        return;
    }
    updateEditorPane();
    editorPane_->focusTarget();
}

void MainWindow::showReplayedRows(const ChangeScope& scope) {
    const auto show = [this](EntryTablePage* page, const std::vector<std::size_t>& rows) {
        if (rows.empty()) return false;
        if (pageStack_->currentWidget() != page && commandColumn_->isEnabled()) {
            if (page == asciiPage_) showAsciiPage();
            if (page == unicodePage_) showUnicodePage();
            if (page == fontPage_) showFontPage();
        }
        page->selectRow(rows.front());
        if (page == asciiPage_) showStringInfo();
        return true;
    };
    if (!show(asciiPage_, scope.asciiRows) && !show(unicodePage_, scope.unicodeRows))
        show(fontPage_, scope.fontRows);
}

}  // namespace varnelle::gui
