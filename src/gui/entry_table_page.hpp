#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QTableView;

namespace varnelle::gui {

class EntryFilterModel;

// One table's page: its view, showing the table through a filter (and sort) model, and what
// the view's rows mean in table rows: the current row, the selection, the next row wanted
// after one. Enter and Delete on an editable page ask for the editor and for deleting the
// selected rows; the window decides what those do.
class EntryTablePage : public QWidget {
    Q_OBJECT
  public:
    // `pageName`, `viewName`: the objectNames of the page and its view. `source`: the
    // table's model.
    EntryTablePage(const char* pageName, const char* viewName, QAbstractItemModel* source,
                   bool editable, QWidget* parent = nullptr);

    [[nodiscard]] QTableView* view() const { return view_; }
    [[nodiscard]] EntryFilterModel* filter() const { return filter_; }

    // The table row of the topmost selected view row, or none.
    [[nodiscard]] std::optional<std::size_t> currentRow() const;
    // The table rows selected, in table order.
    [[nodiscard]] std::vector<std::size_t> selectedRows() const;
    // Selects table row `row` alone and scrolls to it; false when the view does not show it.
    bool selectRow(std::size_t row);
    // The view row that shows table row `row`; none when it is filtered out.
    [[nodiscard]] std::optional<int> viewRowOf(std::size_t row) const;
    // The first table row below `row` in the view's order that `wanted` accepts. `fromViewRow`
    // is the view row `row` had before (it may have left the view since: the rows below
    // moved up).
    [[nodiscard]] std::optional<std::size_t> nextRowAfter(
        std::size_t row, int fromViewRow, const std::function<bool(std::size_t)>& wanted) const;
    // The view fills the page but for its margins.
    void setViewSize(int width, int height);

  signals:
    // Enter (no modifier but the keypad's).
    void editRequested();
    // Delete (no modifier).
    void deleteRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QTableView* view_;
    EntryFilterModel* filter_;
};

}  // namespace varnelle::gui
