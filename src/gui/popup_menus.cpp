#include "popup_menus.hpp"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <array>
#include <optional>

#include "edit/table_commands.hpp"
#include "icons.hpp"
#include "tqx.hpp"

namespace varnelle::gui {

namespace {

QAction* item(QMenu* menu, const char* name, const QString& caption,
              std::optional<IconRole> role = {}) {
    QAction* a = role ? menu->addAction(icon(*role), caption) : menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

bool hasVisibleItem(const QMenu* menu) {
    for (const QAction* a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator()) return true;
    }
    return false;
}

}  // namespace

PopupMenus::PopupMenus(TQX& qx) : QObject(&qx), qx_(qx) {
    setObjectName(QStringLiteral("PopupMenus"));
    buildAsciiMenu();
    buildUnicodeMenu();
    buildFontMenu();
    connectContextMenu(qx_.ListView1, qx_.PopupMenu1, &PopupMenus::PopupMenu1Popup);
    connectContextMenu(qx_.ListView2, qx_.PopupMenu3, &PopupMenus::PopupMenu3Popup);
    connectContextMenu(qx_.ListView3, qx_.PopupMenu2, &PopupMenus::PopupMenu2Popup);
}

void PopupMenus::buildAsciiMenu() {
    QMenu* m = qx_.PopupMenu1;
    N13 = item(m, "N13", QStringLiteral("从列表删除该字串"), IconRole::Delete);
    N16 = item(m, "N16", QStringLiteral("取消对字串的汉化"), IconRole::Cancel);
    m->addSeparator();
    N14 = item(m, "N14", QStringLiteral("去除加减字标志"), IconRole::LengthFlag);

    AsciiTableModel& model = qx_.asciiModel();
    connect(N13, &QAction::triggered, this, [this, &model] {
        if (qx_.editingLocked()) return;
        // The information page keeps the numbers of the row last shown.
        model.resetAround([](AsciiTable& t) { deleteSelectedRows(t); });
    });
    connect(N16, &QAction::triggered, this, [this, &model] {
        if (qx_.editingLocked()) return;
        runCommand(model.table(), AsciiCommand::RevertTranslation);
        model.allRowsChanged();
        qx_.fillStringInfo();  // shows the restored lengths
    });
    connect(N14, &QAction::triggered, this, [this, &model] {
        if (qx_.editingLocked()) return;
        runCommand(model.table(), AsciiCommand::ClearFlag);
        model.allRowsChanged();
    });
}

void PopupMenus::buildUnicodeMenu() {
    QMenu* m = qx_.PopupMenu3;
    MenuItem1 = item(m, "MenuItem1", QStringLiteral("从列表删除该字串"), IconRole::Delete);
    MenuItem2 = item(m, "MenuItem2", QStringLiteral("取消对字串的汉化"), IconRole::Cancel);
    m->addSeparator();
    N34 = item(m, "N34", QStringLiteral("还原字串长度标志"), IconRole::LengthFlag);
    N33 = item(m, "N33", QStringLiteral("修改长度标识（单字节计数）"), IconRole::LengthFlag);
    N35 = item(m, "N35", QStringLiteral("修改长度标识（双字节计数）"), IconRole::LengthFlag);

    UnicodeTableModel& model = qx_.unicodeModel();
    connect(MenuItem1, &QAction::triggered, this, [this, &model] {
        if (qx_.editingLocked()) return;
        model.resetAround([](UnicodeTable& t) { deleteSelectedRows(t); });
    });
    const std::array<std::pair<QAction*, UnicodeCommand>, 4> commands = {
        {{MenuItem2, UnicodeCommand::RevertTranslation},
         {N34, UnicodeCommand::KeepLengthPrefix},
         {N33, UnicodeCommand::SetLengthInBytes},
         {N35, UnicodeCommand::SetLengthInUnits}}};
    for (const auto& [action, command] : commands) {
        connect(action, &QAction::triggered, this, [this, &model, command] {
            if (qx_.editingLocked()) return;
            runCommand(model.table(), command);
            model.allRowsChanged();
        });
    }
}

void PopupMenus::buildFontMenu() {
    QMenu* m = qx_.PopupMenu2;
    N17 = item(m, "N17", QStringLiteral("常规"));
    N18 = item(m, "N18", QStringLiteral("斜体"));
    N26 = item(m, "N26", QStringLiteral("下划线"));
    N27 = item(m, "N27", QStringLiteral("斜体+下划线"));
    N28 = item(m, "N28", QStringLiteral("删除线"));
    N29 = item(m, "N29", QStringLiteral("斜体+删除线"));
    N30 = item(m, "N30", QStringLiteral("下划线+删除线"));
    N31 = item(m, "N31", QStringLiteral("斜体+下划线+删除线"));
    m->addSeparator();
    N23 = item(m, "N23", QStringLiteral("修改为8号字"));
    N24 = item(m, "N24", QStringLiteral("修改为9号字"));
    N25 = item(m, "N25", QStringLiteral("修改为10号字"));
    m->addSeparator();
    N21 = item(m, "N21", QStringLiteral("是否修改字型"));
    N22 = item(m, "N22", QStringLiteral("是否修改字号"));

    FontTableModel& model = qx_.fontModel();
    const std::array<std::pair<QAction*, FontCommand>, 11> commands = {{{N17, FontCommand::StyleRegular},
                                                                        {N18, FontCommand::StyleItalic},
                                                                        {N26, FontCommand::StyleUnderline},
                                                                        {N27, FontCommand::StyleItalicUnderline},
                                                                        {N28, FontCommand::StyleStrikeout},
                                                                        {N29, FontCommand::StyleItalicStrikeout},
                                                                        {N30, FontCommand::StyleUnderlineStrikeout},
                                                                        {N31, FontCommand::StyleItalicUnderlineStrikeout},
                                                                        {N23, FontCommand::Size8},
                                                                        {N24, FontCommand::Size9},
                                                                        {N25, FontCommand::Size10}}};
    for (const auto& [action, command] : commands) {
        connect(action, &QAction::triggered, this, [this, &model, command] {
            if (qx_.editingLocked()) return;
            runCommand(model.table(), command);
            model.allRowsChanged();
        });
    }
    // The two switches act on the current row only.
    const auto toggle = [this, &model](void (*rule)(FontTable&)) {
        if (qx_.editingLocked()) return;
        const auto current = model.table().currentIndex();
        rule(model.table());
        if (current >= 0) model.rowsChanged(static_cast<int>(current), static_cast<int>(current));
    };
    connect(N21, &QAction::triggered, this, [toggle] { toggle(&toggleChangeStyle); });
    connect(N22, &QAction::triggered, this, [toggle] { toggle(&toggleChangeSize); });
}

void PopupMenus::connectContextMenu(QTableView* view, QMenu* menu, bool (PopupMenus::*prepare)()) {
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view, menu, prepare](const QPoint& pos) {
                if ((this->*prepare)()) menu->popup(view->viewport()->mapToGlobal(pos));
            });
}

bool PopupMenus::PopupMenu1Popup() {
    for (QAction* a : qx_.PopupMenu1->actions()) a->setVisible(true);
    return hasVisibleItem(qx_.PopupMenu1);
}

bool PopupMenus::PopupMenu3Popup() {
    const bool rowItems = rowItemsVisible(qx_.unicodeModel().table());
    MenuItem1->setVisible(rowItems);
    MenuItem2->setVisible(rowItems);
    return hasVisibleItem(qx_.PopupMenu3);
}

bool PopupMenus::PopupMenu2Popup() {
    const bool visible = fontMenuVisible(qx_.fontModel().table());
    for (QAction* a : qx_.PopupMenu2->actions()) a->setVisible(visible);
    return hasVisibleItem(qx_.PopupMenu2);
}

void PopupMenus::setCommandsEnabled(bool on) {
    for (QMenu* m : {qx_.PopupMenu1, qx_.PopupMenu3, qx_.PopupMenu2}) {
        for (QAction* a : m->actions()) {
            if (!a->isSeparator()) a->setEnabled(on);
        }
    }
}

}  // namespace varnelle::gui
