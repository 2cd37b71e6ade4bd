#pragma once

#include <QSortFilterProxyModel>
#include <functional>

namespace varnelle::gui {

// The role a table model answers with the value a column sorts by: numbers for the number
// columns (so offset 99 comes before 100), the shown text for the others.
inline constexpr int kSortRole = Qt::UserRole + 1;

// What a table's view shows of its model: the rows a test accepts, in the order of the
// column clicked last (table order, that is offset order, until one is). It never changes
// the table; commands map the rows they are given back with mapToSource.
class EntryFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit EntryFilterModel(QObject* parent = nullptr);

    // The test a table row must pass to be shown; none shows every row.
    void setRowTest(std::function<bool(int sourceRow)> test);
    // Runs the test again over every row (the criteria or what they depend on changed).
    void refilter();

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    std::function<bool(int)> test_;
};

}  // namespace varnelle::gui
