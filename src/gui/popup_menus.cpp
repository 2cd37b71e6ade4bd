/*
 * Builds the right-click menus of the ASCII, Unicode and font tables and wires each item to an
 * edit of the project's tables. Most items check that editing is not locked, take the selected or
 * current rows of their view, and pass a lambda to the controller's history through applyRows
 * under the item's caption, so each edit becomes one undoable step. Deleting rows is instead
 * handed out through deleteRowsRequested. Before a menu opens, its prepare method shows or hides
 * items, and the menu pops up only if a non-separator item remains visible. setCommandsEnabled
 * switches all top-level items at once.
 */
#include "popup_menus.hpp"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <array>
#include <optional>
#include <string>
#include <type_traits>

#include "edit/table_commands.hpp"
#include "icons.hpp"
#include "project_controller.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"
#include "view_selection.hpp"

namespace varnelle::gui {

namespace {

// Appends an action, with an icon only when a role is given, and gives it an object name.
QAction* item(QMenu* menu, const char* name, const QString& caption,
              std::optional<IconRole> role = {}) {
    QAction* a = role ? menu->addAction(icon(*role), caption) : menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Separators do not count, so a menu whose only visible entries are separators is treated as empty
// and is not opened.
bool hasVisibleItem(const QMenu* menu) {
    for (const QAction* a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator()) return true;
    }
    return false;
}

// The owner window is the menu's parent and therefore deletes it.
QMenu* menu(QWidget* parent, const char* name) {
    auto* m = new QMenu(parent);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

}  // namespace

// Parenting this object to owner ties its lifetime, and that of its connections, to the window
// that holds the three views. The object names do not follow table order: fonts use PopupMenu2 and
// Unicode uses PopupMenu3.
PopupMenus::PopupMenus(ProjectController& controller, QWidget& owner, QTableView& asciiView,
                       QTableView& unicodeView, QTableView& fontView)
    : QObject(&owner),
      controller_(controller),
      owner_(owner),
      asciiView_(asciiView),
      unicodeView_(unicodeView),
      fontView_(fontView),
      asciiMenu_(menu(&owner, "PopupMenu1")),
      unicodeMenu_(menu(&owner, "PopupMenu3")),
      fontMenu_(menu(&owner, "PopupMenu2")) {
    setObjectName(QStringLiteral("PopupMenus"));
    buildAsciiMenu();
    buildUnicodeMenu();
    buildFontMenu();
    connectContextMenu(asciiView_, asciiMenu_, &PopupMenus::prepareAsciiMenu);
    connectContextMenu(unicodeView_, unicodeMenu_, &PopupMenus::prepareUnicodeMenu);
    connectContextMenu(fontView_, fontMenu_, &PopupMenus::prepareFontMenu);
}

// Object names join the prefix, a word and, for each status, the enum value as a number. With
// prefix "Ascii" this gives "AsciiMarkMenu", "AsciiNote", and "AsciiMark" followed by the status
// number.
template <typename Table>
void PopupMenus::addStatusItems(QMenu* m, QTableView& view, const char* prefix) {
    m->addSeparator();
    QMenu* mark = m->addMenu(icon(IconRole::NeedsReview), QStringLiteral("标记为"));
    mark->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("MarkMenu"));
    mark->menuAction()->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Mark"));
    for (const RowStatus status :
         {RowStatus::Translated, RowStatus::NeedsReview, RowStatus::DoNotTranslate}) {
        QAction* a = mark->addAction(fromUtf8(statusName(status)));
        a->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Mark") +
                         QString::number(static_cast<int>(status)));
        // The history label is "标记为" plus the status name, read from the action's text when the
        // action is triggered.
        connect(a, &QAction::triggered, this, [this, &view, status, a] {
            if (controller_.editingLocked()) return;
            const auto rows = selectedRows(view);
            controller_.history().applyRows(QStringLiteral("标记为") + a->text(), rows,
                                        [&rows, status](Table& t) { setStatus(t, rows, status); });
        });
    }
    QAction* note = item(m, (std::string(prefix) + "Note").c_str(), QStringLiteral("备注…"),
                         IconRole::Untranslated);
    connect(note, &QAction::triggered, this, [this, &view] {
        if (controller_.editingLocked()) return;
        const auto current = currentRow(view);
        // Picks the table at compile time: AsciiTable uses the ASCII table, and any other Table
        // type uses the Unicode one.
        auto& table = [&]() -> Table& {
            if constexpr (std::is_same_v<Table, AsciiTable>) return controller_.project().tables().ascii;
            else return controller_.project().tables().unicode;
        }();
        // A missing current row, or one at or past count(), ends the action before at() is called.
        if (!current || *current >= table.count()) return;
        // The prompt starts with the row's existing note; cancelling gives no value and changes
        // nothing.
        const auto typed = controller_.prompts().askText(&owner_, QStringLiteral("备注"),
                                                     QStringLiteral("这一行的备注："),
                                                     fromUtf8(table.at(*current).note));
        if (!typed) return;
        const std::string text = typed->toStdString();
        // Only the current row is edited, unlike the status items, which act on the whole
        // selection.
        controller_.history().applyRows(QStringLiteral("备注"), {*current},
                                    [&](Table& t) { t.at(*current).note = text; });
    });
}

// The delete item does not touch the table here; it emits deleteRowsRequested for the owner to
// handle. Revert and clear-flag use their own caption as the history label.
void PopupMenus::buildAsciiMenu() {
    QMenu* m = asciiMenu_;
    QAction* remove = item(m, "N13", QStringLiteral("从列表删除该字串"), IconRole::Delete);
    QAction* revert = item(m, "N16", QStringLiteral("取消对字串的汉化"), IconRole::Cancel);
    m->addSeparator();
    QAction* clearFlag = item(m, "N14", QStringLiteral("去除加减字标志"), IconRole::LengthFlag);

    connect(remove, &QAction::triggered, this,
            [this] { emit deleteRowsRequested(EditMode::Ascii); });
    connect(revert, &QAction::triggered, this, [this, revert] {
        if (controller_.editingLocked()) return;
        const auto rows = selectedRows(asciiView_);
        controller_.history().applyRows(revert->text(), rows, [&rows](AsciiTable& t) {
            runCommand(t, rows, AsciiCommand::RevertTranslation);
        });
    });
    connect(clearFlag, &QAction::triggered, this, [this, clearFlag] {
        if (controller_.editingLocked()) return;
        const auto rows = selectedRows(asciiView_);
        controller_.history().applyRows(clearFlag->text(), rows, [&rows](AsciiTable& t) {
            runCommand(t, rows, AsciiCommand::ClearFlag);
        });
    });
    addStatusItems<AsciiTable>(m, asciiView_, "Ascii");
}

// Delete and revert are kept as members because prepareUnicodeMenu hides them when no row is
// current.
void PopupMenus::buildUnicodeMenu() {
    QMenu* m = unicodeMenu_;
    deleteUnicodeRows_ = item(m, "MenuItem1", QStringLiteral("从列表删除该字串"), IconRole::Delete);
    revertUnicodeRows_ = item(m, "MenuItem2", QStringLiteral("取消对字串的汉化"), IconRole::Cancel);
    m->addSeparator();
    QAction* keepPrefix = item(m, "N34", QStringLiteral("还原字串长度标志"), IconRole::LengthFlag);
    QAction* inBytes =
        item(m, "N33", QStringLiteral("修改长度标识（单字节计数）"), IconRole::LengthFlag);
    QAction* inUnits =
        item(m, "N35", QStringLiteral("修改长度标识（双字节计数）"), IconRole::LengthFlag);

    connect(deleteUnicodeRows_, &QAction::triggered, this,
            [this] { emit deleteRowsRequested(EditMode::Unicode); });
    const std::array<std::pair<QAction*, UnicodeCommand>, 4> commands = {
        {{revertUnicodeRows_, UnicodeCommand::RevertTranslation},
         {keepPrefix, UnicodeCommand::KeepLengthPrefix},
         {inBytes, UnicodeCommand::SetLengthInBytes},
         {inUnits, UnicodeCommand::SetLengthInUnits}}};
    for (const auto& [action, command] : commands) {
        connect(action, &QAction::triggered, this, [this, action, command] {
            if (controller_.editingLocked()) return;
            const auto rows = selectedRows(unicodeView_);
            // Read at click time and captured by value, so each command uses the project's code
            // page as it is at that moment.
            const CodePage codePage = controller_.project().codePage();
            controller_.history().applyRows(action->text(), rows,
                                        [&rows, command, codePage](UnicodeTable& t) {
                                            runCommand(t, rows, command, codePage);
                                        });
        });
    }
    addStatusItems<UnicodeTable>(m, unicodeView_, "Unicode");
}

// Items appear in the order they are added: eight styles, a separator, three sizes, a separator,
// then the two switches. The commands array pairs actions with FontCommand values by hand, so
// reordering either list changes which command an item runs.
void PopupMenus::buildFontMenu() {
    QMenu* m = fontMenu_;
    // The eight styles in the engine's order, then the three sizes.
    QAction* styles[] = {item(m, "N17", QStringLiteral("常规")),
                         item(m, "N18", QStringLiteral("斜体")),
                         item(m, "N26", QStringLiteral("下划线")),
                         item(m, "N27", QStringLiteral("斜体+下划线")),
                         item(m, "N28", QStringLiteral("删除线")),
                         item(m, "N29", QStringLiteral("斜体+删除线")),
                         item(m, "N30", QStringLiteral("下划线+删除线")),
                         item(m, "N31", QStringLiteral("斜体+下划线+删除线"))};
    m->addSeparator();
    QAction* sizes[] = {item(m, "N23", QStringLiteral("修改为8号字")),
                        item(m, "N24", QStringLiteral("修改为9号字")),
                        item(m, "N25", QStringLiteral("修改为10号字"))};
    const std::array<std::pair<QAction*, FontCommand>, 11> commands = {{
        {styles[0], FontCommand::StyleRegular},
        {styles[1], FontCommand::StyleItalic},
        {styles[2], FontCommand::StyleUnderline},
        {styles[3], FontCommand::StyleItalicUnderline},
        {styles[4], FontCommand::StyleStrikeout},
        {styles[5], FontCommand::StyleItalicStrikeout},
        {styles[6], FontCommand::StyleUnderlineStrikeout},
        {styles[7], FontCommand::StyleItalicUnderlineStrikeout},
        {sizes[0], FontCommand::Size8},
        {sizes[1], FontCommand::Size9},
        {sizes[2], FontCommand::Size10},
    }};
    m->addSeparator();
    QAction* toggleStyle = item(m, "N21", QStringLiteral("是否修改字型"));
    QAction* toggleSize = item(m, "N22", QStringLiteral("是否修改字号"));

    for (const auto& [action, command] : commands) {
        connect(action, &QAction::triggered, this, [this, action, command] {
            if (controller_.editingLocked()) return;
            const auto rows = selectedRows(fontView_);
            controller_.history().applyRows(action->text(), rows, [&rows, command](FontTable& t) {
                runCommand(t, rows, command);
            });
        });
    }
    // The two switches act on the current row only.
    const auto toggle = [this](QAction* action, void (*rule)(FontEntry&)) {
        if (controller_.editingLocked()) return;
        const auto current = currentRow(fontView_);
        if (!current) return;
        controller_.history().applyRows(action->text(), {*current},
                                    [&current, rule](FontTable& t) { rule(t.at(*current)); });
    };
    connect(toggleStyle, &QAction::triggered, this,
            [toggle, toggleStyle] { toggle(toggleStyle, &toggleChangeStyle); });
    connect(toggleSize, &QAction::triggered, this,
            [toggle, toggleSize] { toggle(toggleSize, &toggleChangeSize); });
}

// Qt emits customContextMenuRequested only when the view's context menu policy is
// Qt::CustomContextMenu, and pos is in viewport coordinates, hence the mapToGlobal on the
// viewport. The prepare member, called through the pointer, decides whether the menu opens.
void PopupMenus::connectContextMenu(QTableView& view, QMenu* menu, bool (PopupMenus::*prepare)()) {
    connect(&view, &QWidget::customContextMenuRequested, this,
            [this, &view, menu, prepare](const QPoint& pos) {
                if ((this->*prepare)()) menu->popup(view.viewport()->mapToGlobal(pos));
            });
}

bool PopupMenus::prepareAsciiMenu() {
    // Every item is shown again on each opening, so the ASCII menu does not depend on the
    // selection.
    for (QAction* a : asciiMenu_->actions()) a->setVisible(true);
    return hasVisibleItem(asciiMenu_);
}

bool PopupMenus::prepareUnicodeMenu() {
    // The length items stay without a selection; they then change nothing.
    const bool anySelected = currentRow(unicodeView_).has_value();
    // Only these two items are hidden. The length items and the status submenu stay visible, so
    // the menu still opens with no current row.
    deleteUnicodeRows_->setVisible(anySelected);
    revertUnicodeRows_->setVisible(anySelected);
    return hasVisibleItem(unicodeMenu_);
}

bool PopupMenus::prepareFontMenu() {
    const bool anySelected = currentRow(fontView_).has_value();
    // With no current row, every item is hidden, hasVisibleItem returns false, and the font menu
    // does not open.
    for (QAction* a : fontMenu_->actions()) a->setVisible(anySelected);
    return hasVisibleItem(fontMenu_);
}

// Only each menu's own actions are switched. The status items live in a submenu whose entry is one
// of these actions, so disabling that entry keeps the submenu from opening.
void PopupMenus::setCommandsEnabled(bool on) {
    for (QMenu* m : {asciiMenu_, unicodeMenu_, fontMenu_}) {
        for (QAction* a : m->actions()) {
            if (!a->isSeparator()) a->setEnabled(on);
        }
    }
}

}  // namespace varnelle::gui
