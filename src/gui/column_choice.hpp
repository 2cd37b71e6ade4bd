#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QMenu;
class QTableView;

namespace varnelle::gui {

// The user's choice of a table view's columns: their order (dragged in the header) and which are
// hidden (the header's context menu, object name "<view>Columns", one checkable item per column
// named "<view>Column<n>"). The choice is kept in the user's settings and comes back at the next
// start. A column the open project does not have (a deep scan's columns for a pattern scan) is
// hidden whatever the choice.
class ColumnChoice : public QObject {
    Q_OBJECT
  public:
    explicit ColumnChoice(QTableView& view);

    // Whether the open project has column `column`.
    void setAvailable(int column, bool available);
    // Hides or shows column `column` as the user asked; kept at once.
    void setHiddenByUser(int column, bool hidden);
    [[nodiscard]] bool hiddenByUser(int column) const { return hidden_.contains(column); }
    [[nodiscard]] QMenu* menu() const { return menu_; }

    // Reads the kept choice and applies it (at start).
    void restore();

  private:
    void apply(int column);
    void save() const;
    [[nodiscard]] QString key(const char* what) const;

    QTableView& view_;
    QMenu* menu_;
    QSet<int> hidden_;
    QSet<int> unavailable_;
};

}  // namespace varnelle::gui
