#pragma once

#include <QObject>

#include "edit_mode.hpp"

class QAction;
class QMenu;
class QTableView;
class QWidget;

namespace varnelle::gui {

class ProjectController;

// The popup menus of the three tables (object names PopupMenu1 for ASCII, PopupMenu3
// for Unicode, PopupMenu2 for fonts). Every command runs the engine's rule on the rows
// selected in the table's view and then tells the view what changed.
class PopupMenus : public QObject {
    Q_OBJECT
  public:
    // The menus belong to `owner` (the window that shows the tables), which finds them by name.
    PopupMenus(ProjectController& controller, QWidget& owner, QTableView& asciiView,
               QTableView& unicodeView, QTableView& fontView);

    // Right before a menu opens: shows the items that make sense for the selection.
    // Returns false when no item is left to show, so the menu is not opened at all.
    bool prepareAsciiMenu();
    bool prepareUnicodeMenu();
    bool prepareFontMenu();

    // Commands are disabled while a patch run reads the tables.
    void setCommandsEnabled(bool on);

  signals:
    // "删除": the rows selected in the view of the ASCII or the Unicode table are to go.
    void deleteRowsRequested(varnelle::gui::EditMode table);

  private:
    void buildAsciiMenu();
    void buildUnicodeMenu();
    void buildFontMenu();
    // "标记为" (translated, needs review, do not translate) and "备注…" for a text table.
    template <typename Table>
    void addStatusItems(QMenu* menu, QTableView& view, const char* prefix);
    // Opens `menu` at `pos` of the table's viewport when `prepare` leaves an item to show.
    void connectContextMenu(QTableView& view, QMenu* menu, bool (PopupMenus::*prepare)());

    ProjectController& controller_;
    QWidget& owner_;
    QTableView& asciiView_;
    QTableView& unicodeView_;
    QTableView& fontView_;
    QMenu* asciiMenu_;
    QMenu* unicodeMenu_;
    QMenu* fontMenu_;
    // The Unicode menu's items that need a selected row.
    QAction* deleteUnicodeRows_ = nullptr;
    QAction* revertUnicodeRows_ = nullptr;
};

}  // namespace varnelle::gui
