// The main window before and without a scan: start-up state, page commands, column
// widths and the folder browser.
#include <QComboBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "balance_list_dialog.hpp"
#include "entry_editor_dialog.hpp"
#include "gui_test_support.hpp"
#include "patch_progress_window.hpp"

using namespace varnelle::gui;
using namespace varnelle::gui::test;

// Without this, EditMode cannot be a QTest::addColumn type or be read back with QFETCH, so the
// pageCommands data table would not compile.
Q_DECLARE_METATYPE(varnelle::gui::EditMode)

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // A fresh Bench with nothing opened: the creation order and captions of the windows, a locked
    // command column beside a usable toolbar, the default pages, ASCII mode, and the entry
    // editor's buttons matching that mode.
    void startUp() {
        Bench b;
        MainWindow* main = b.w.mainWindow;
        // Settings and skins address the windows by these names.
        QCOMPARE(b.workbench.creationOrder(),
                 QStringList({"QX", "DIG", "TH", "AboutBox", "Form9", "HH", "Form6", "Form11"}));
        // Each window is paired with the caption it must carry from the start, before any target
        // is opened.
        const QList<std::pair<QWidget*, QString>> captions = {
            {main, QStringLiteral("Varnelle V0.99 Beta 0216")},
            {b.w.openDialog, QStringLiteral("打开 VB 程序")},
            {b.w.entryEditor, QStringLiteral("翻译英文字串")},
            {b.w.scanProgress, QStringLiteral("搜索字串")},
            {b.w.patchProgress, QStringLiteral("替换字串")}};
        for (const auto& [window, caption] : captions) QCOMPARE(window->windowTitle(), caption);

        // The command column is locked until a target is opened; the toolbar is not.
        QGroupBox* column = b.main.commandColumn;
        QVERIFY(!column->isEnabled());
        QStringList buttons;
        // findChildren searches the whole tree, so every tool button nested anywhere in the column
        // is counted and must be disabled on its own, not only through the disabled group box.
        for (auto* btn : column->findChildren<QToolButton*>()) {
            QVERIFY(!btn->isEnabled());
            buttons << btn->objectName();
        }
        // Exactly seven buttons, so a command added to or dropped from the column shows up here.
        QCOMPARE(buttons.size(), 7);
        // Only buttons placed directly on the toolbar are searched. Of those, only the ones named
        // "ToolButton…" must be enabled; any others are not checked here.
        for (auto* btn : child<QToolBar>(main, "ToolBar1")
                             ->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (btn->objectName().startsWith("ToolButton")) QVERIFY(btn->isEnabled());
        }
        QCOMPARE(b.main.pageStack->currentWidget()->objectName(), "TabSheet2");
        QCOMPARE(b.main.infoStack->currentWidget()->objectName(), "TabSheet8");
        QCOMPARE(main->editMode(), EditMode::Ascii);
        // At start the editor shows BitBtn1 and hides BitBtn3, the same pair that pageCommands
        // expects for ASCII mode.
        QVERIFY(!child<QPushButton>(b.w.entryEditor, "BitBtn1")->isHidden());
        QVERIFY(child<QPushButton>(b.w.entryEditor, "BitBtn3")->isHidden());
        QVERIFY(b.w.scanProgress->isHidden());
    }

    // Each row clicks an optional "before" button, then "button", and gives the expected balance
    // button state, page, info page and mode. For example, "font after Unicode keeps Unicode"
    // clicks BitBtn2 then BitBtn3 and ends on TabSheet6 and TabSheet8 with the mode still Unicode.
    // The font button thus leaves the mode set by the previous click.
    void pageCommands_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("balanceEnabled");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("infoPage");
        QTest::addColumn<EditMode>("mode");
        // BitBtn2 first, so the ASCII button is shown switching back from Unicode rather than
        // repeating the start-up state.
        QTest::newRow("ASCII") << "BitBtn2"
                               << "BitBtn1" << true << "TabSheet2"
                               << "TabSheet3" << EditMode::Ascii;
        // An empty "before" means the page button is clicked straight from the start-up state.
        QTest::newRow("Unicode") << ""
                                 << "BitBtn2" << false << "TabSheet4"
                                 << "TabSheet5" << EditMode::Unicode;
        QTest::newRow("font after Unicode keeps Unicode") << "BitBtn2"
                                                          << "BitBtn3" << false << "TabSheet6"
                                                          << "TabSheet8" << EditMode::Unicode;
        QTest::newRow("font after ASCII keeps ASCII") << "BitBtn1"
                                                      << "BitBtn3" << false << "TabSheet6"
                                                      << "TabSheet8" << EditMode::Ascii;
    }

    void pageCommands() {
        QFETCH(QString, before);
        QFETCH(QString, button);
        QFETCH(bool, balanceEnabled);
        QFETCH(QString, page);
        QFETCH(QString, infoPage);
        QFETCH(EditMode, mode);
        Bench b;
        MainWindow* main = b.w.mainWindow;
        // The column starts disabled, and a click on a disabled QToolButton does nothing, so it is
        // unlocked before any click.
        main->setCommandColumnEnabled(true);
        if (!before.isEmpty()) child<QToolButton>(main, qPrintable(before))->click();
        child<QToolButton>(main, qPrintable(button))->click();
        QCOMPARE(b.main.balanceButton->isEnabled(), balanceEnabled);
        QVERIFY(b.main.testRunButton->isEnabled() && b.main.restoreButton->isEnabled());
        QCOMPARE(b.main.pageStack->currentWidget()->objectName(), page);
        QCOMPARE(b.main.infoStack->currentWidget()->objectName(), infoPage);
        QCOMPARE(main->editMode(), mode);
        // The entry editor's button pair follows the mode chosen on the main window, and BitBtn3
        // is hidden exactly when that mode is ASCII.
        QCOMPARE(b.w.entryEditor->buttonPair(), mode);
        QCOMPARE(child<QPushButton>(b.w.entryEditor, "BitBtn3")->isHidden(),
                 mode == EditMode::Ascii);
    }

    void folderBrowserShowsTargetFolderAndGoesUp() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        MainWindow* main = b.w.mainWindow;
        main->setCommandColumnEnabled(true);
        // holdLock is false, so the target file is not held open by the project while the test
        // works on it.
        auto prepared = varnelle::Project::prepare({.target = toPath(target), .holdLock = false});
        QVERIFY(prepared);
        main->adoptProject(std::move(*prepared));
        b.main.folderPageButton->click();

        QCOMPARE(b.main.pageStack->currentWidget()->objectName(), "GC_DIR");
        QVERIFY(!b.main.balanceButton->isEnabled());
        auto* chain = child<QComboBox>(main, "ShellComboBox1");
        auto* list = child<QTreeView>(main, "LIST");
        // Maps the list's root index back to a path through its QFileSystemModel. canonicalPath is
        // used on both sides so that a temporary folder reached through a symlink still compares
        // equal.
        const auto listed = [list] {
            return QDir(static_cast<QFileSystemModel*>(list->model())->filePath(list->rootIndex()))
                .canonicalPath();
        };
        const QString folder = QDir(dir.path()).canonicalPath();
        QCOMPARE(QDir(chain->currentData().toString()).canonicalPath(), folder);
        QCOMPARE(listed(), folder);

        // A click on Image1 moves the combo box and the list together to the parent folder, with
        // no prompt shown.
        QTest::mouseClick(child<QLabel>(main, "Image1"), Qt::LeftButton);
        QDir parent(folder);
        parent.cdUp();
        QCOMPARE(QDir(chain->currentData().toString()).canonicalPath(), parent.canonicalPath());
        QCOMPARE(listed(), parent.canonicalPath());
        QVERIFY(b.prompts.shown.empty());
    }

    // The QTemporaryDir goes out of scope before the folder page is asked for, so the target's
    // folder no longer exists. The result is a single error prompt, while the page stays on
    // TabSheet2.
    void folderBrowserReportsFolderThatCannotBeShown() {
        Bench b;
        MainWindow* main = b.w.mainWindow;
        main->setCommandColumnEnabled(true);
        {
            // The target's folder goes after the open.
            QTemporaryDir dir;
            auto prepared =
                varnelle::Project::prepare({.target = toPath(writeSample(dir)), .holdLock = false});
            QVERIFY(prepared);
            main->adoptProject(std::move(*prepared));
        }
        b.main.folderPageButton->click();
        QCOMPARE(b.prompts.texts(), QStringList{"打开目录时出错"});
        // The page stays; the toolbar states are set all the same.
        QCOMPARE(b.main.pageStack->currentWidget()->objectName(), "TabSheet2");
        QVERIFY(!b.main.balanceButton->isEnabled());
    }

    void balanceListShowsBlocksAndNothingForEmptyTable() {
        Bench b;
        bool shown = false;
        // The timer fires on the next turn of the event loop, and qWait provides that turn, so
        // "shown" records whether the list was visible after the click.
        QTimer::singleShot(0, b.w.balanceList, [&] { shown = b.w.balanceList->isVisible(); });
        b.main.balanceButton->click();  // empty table: the window is not shown
        QTest::qWait(20);
        QVERIFY(!shown);

        // Balanced over the whole table, but not block by block.
        std::vector<varnelle::AsciiEntry> rows(3);
        rows[0].block = 1;
        rows[0].flag = varnelle::LengthFlag::grow(2);
        rows[1].block = 1;
        rows[2].block = 2;
        rows[2].flag = varnelle::LengthFlag::giveUp(2);
        b.w.mainWindow->asciiModel().appendRows(std::move(rows));
        QStringList lines;
        // The lines are compared right after the click, so this timer runs while the window's own
        // loop is active. Clicking Button2 ends that loop and lets the click return.
        QTimer::singleShot(0, b.w.balanceList, [&] {
            auto* list = child<QTreeWidget>(b.w.balanceList, "ListView1");
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const auto* item = list->topLevelItem(i);
                lines << item->text(0) + "," + item->text(1) + "," + item->text(2);
            }
            child<QPushButton>(b.w.balanceList, "Button2")->click();
        });
        b.main.balanceButton->click();
        QCOMPARE(lines, QStringList({"1,2,0", "2,0,2"}));
    }

    // The window opens at its designed size, can be made larger, and the next start comes
    // back with the size and the column widths the user left.
    void sizeAndColumnWidthsAreKept() {
        QSize designed;
        {
            // The Bench is destroyed at the end of this scope, after close, so the size and column
            // widths are left for the next start to read.
            Bench b;
            designed = b.w.mainWindow->size();
            // The designed size is also the minimum size hint, so the window can grow but never
            // open smaller than designed.
            QCOMPARE(b.w.mainWindow->minimumSizeHint(), designed);
            b.w.mainWindow->resize(designed + QSize(300, 200));
            // QTRY_COMPARE is used because a resize of a shown window may only take effect after
            // later events.
            QTRY_COMPARE(b.w.mainWindow->size(), designed + QSize(300, 200));
            // The tables take the room.
            QTRY_VERIFY(b.main.asciiView->width() >= 689 + 300);
            b.main.asciiView->setColumnWidth(1, 123);
            b.w.mainWindow->close();
        }
        // The second start is a bare Workbench with scripted prompts. It is shown and exposed
        // before its size is read.
        ScriptedPrompts prompts;
        Workbench again(prompts);
        MainWindow* main = again.windows().mainWindow;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QCOMPARE(main->size(), designed + QSize(300, 200));
        QCOMPARE(child<QTableView>(main, "ListView1")->columnWidth(1), 123);
    }
};

// QTEST_MAIN creates a full QApplication, which these tests need because they show widgets.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
