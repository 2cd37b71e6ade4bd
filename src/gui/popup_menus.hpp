#pragma once

#include <QObject>

class QAction;
class QMenu;
class QTableView;

namespace varnelle::gui {

class MainWindow;

// The popup menus of the three tables (object names PopupMenu1 for ASCII, PopupMenu3
// for Unicode, PopupMenu2 for fonts). Every command runs the engine's rule on the rows
// selected in the table's view and then tells the view what changed.
class PopupMenus : public QObject {
    Q_OBJECT
  public:
    PopupMenus(MainWindow& window, QTableView& asciiView, QTableView& unicodeView,
               QTableView& fontView);

    // Right before a menu opens: shows the items that make sense for the selection.
    // Returns false when no item is left to show, so the menu is not opened at all.
    bool prepareAsciiMenu();
    bool prepareUnicodeMenu();
    bool prepareFontMenu();

    // Commands are disabled while a patch run reads the tables.
    void setCommandsEnabled(bool on);

  private:
    void buildAsciiMenu();
    void buildUnicodeMenu();
    void buildFontMenu();
    // "标记为" (translated, needs review, do not translate) and "备注…" for a text table.
    template <typename Table>
    void addStatusItems(QMenu* menu, QTableView& view, const char* prefix);
    // Opens `menu` at `pos` of the table's viewport when `prepare` leaves an item to show.
    void connectContextMenu(QTableView& view, QMenu* menu, bool (PopupMenus::*prepare)());

    MainWindow& window_;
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
