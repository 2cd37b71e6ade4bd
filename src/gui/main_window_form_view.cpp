/*
 * Opens the form view window on demand and keeps it in step with the ASCII table. A control chosen
 * in the view selects its row, and moving the current table row shows that row's control, but only
 * while the view is visible. The window is created once and reused, and its edit gate refuses
 * edits while editing is locked or a scan runs.
 */
#include <QItemSelectionModel>
#include <QTableView>

#include "entry_table_page.hpp"
#include "form_view_window.hpp"
#include "main_window.hpp"
#include "table_history.hpp"

namespace varnelle::gui {

void MainWindow::showFormView() {
    if (!formView_) {
        formView_ = new FormViewWindow(
            project_, *history_, prompts_, [this] { return !controller_.editingLocked() && !controller_.scanRunning(); },
            this);
        // A control chosen in the view shows its row; a row chosen in the table, its control.
        connect(formView_, &FormViewWindow::asciiRowChosen, this, [this](std::size_t row) {
            // Nothing to do when the chosen row is already the current one.
            if (asciiPage_->currentRow() == row) return;
            showAsciiPage();
            asciiPage_->selectRow(row);
            showStringInfo();
        });
        connect(asciiPage_->view()->selectionModel(), &QItemSelectionModel::currentRowChanged,
                formView_, [this] {
                    if (!formView_->isVisible()) return;
                    if (auto row = asciiPage_->currentRow()) formView_->showAsciiRow(*row);
                });
        connect(this, &MainWindow::editingLockChanged, formView_, [this] { refreshFormView(); });
    }
    formView_->show();
    formView_->refresh();
    if (auto row = asciiPage_->currentRow()) formView_->showAsciiRow(*row);
    formView_->raise();
    formView_->activateWindow();
}

void MainWindow::refreshFormView() {
    if (formView_ && formView_->isVisible()) formView_->refresh();
}

}  // namespace varnelle::gui
