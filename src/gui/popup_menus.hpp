#pragma once

#include <QObject>

class QAction;
class QMenu;
class QTableView;

namespace varnelle::gui {

class TQX;

// The popup menus of the three tables: PopupMenu1 (ASCII), PopupMenu3 (Unicode) and
// PopupMenu2 (fonts). Every command runs the engine's rule on the selected rows of the
// table that owns the menu and then tells the table's view what changed.
class PopupMenus : public QObject {
    Q_OBJECT
  public:
    explicit PopupMenus(TQX& qx);

    // Right before a menu opens: shows the items that make sense for the selection.
    // Returns false when no item is left to show, so the menu is not opened at all.
    bool PopupMenu1Popup();
    bool PopupMenu3Popup();
    bool PopupMenu2Popup();

    // Commands are disabled while a patch run reads the tables.
    void setCommandsEnabled(bool on);

    // PopupMenu1.
    QAction* N13;  // 从列表删除该字串
    QAction* N16;  // 取消对字串的汉化
    QAction* N14;  // 去除加减字标志
    // PopupMenu3.
    QAction* MenuItem1;  // 从列表删除该字串
    QAction* MenuItem2;  // 取消对字串的汉化
    QAction* N34;        // 还原字串长度标志
    QAction* N33;        // 修改长度标识（单字节计数）
    QAction* N35;        // 修改长度标识（双字节计数）
    // PopupMenu2: the eight styles, the three sizes, the two switches.
    QAction* N17;
    QAction* N18;
    QAction* N26;
    QAction* N27;
    QAction* N28;
    QAction* N29;
    QAction* N30;
    QAction* N31;
    QAction* N23;
    QAction* N24;
    QAction* N25;
    QAction* N21;  // 是否修改字型
    QAction* N22;  // 是否修改字号

  private:
    void buildAsciiMenu();
    void buildUnicodeMenu();
    void buildFontMenu();
    // Opens `menu` at `pos` of the table's viewport when `prepare` leaves an item to show.
    void connectContextMenu(QTableView* view, QMenu* menu, bool (PopupMenus::*prepare)());

    TQX& qx_;
};

}  // namespace varnelle::gui
