// The main window before and without a scan: start-up state, page commands, column
// widths and the folder browser.
#include <QComboBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeView>

#include "gui_test_support.hpp"
#include "tform11.hpp"
#include "tform6.hpp"
#include "tth.hpp"

using namespace varnelle::gui;
using namespace varnelle::gui::test;

Q_DECLARE_METATYPE(varnelle::gui::EditMode)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startUp() {
        Bench b;
        QCOMPARE(b.workbench.creationOrder(),
                 QStringList({"QX", "DIG", "TH", "AboutBox", "Form9", "HH", "Form6", "Form11"}));
        const QList<std::pair<QWidget*, QString>> captions = {
            {b.w.QX, QStringLiteral("Varnelle V0.99 Beta 0216")}, {b.w.DIG, QStringLiteral("对话框")},
            {b.w.TH, QStringLiteral("翻译英文字串")},            {b.w.Form9, QStringLiteral("搜索子串")},
            {b.w.Form6, QStringLiteral("替换子串")}};
        for (const auto& [window, caption] : captions) QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(b.w.QX->centralWidget()->size(), QSize(797, 531));

        // The command column is locked until a target is opened; the toolbar is not.
        QVERIFY(!b.w.QX->GroupBox1->isEnabled());
        QStringList column;
        for (auto* btn : b.w.QX->GroupBox1->findChildren<QToolButton*>()) {
            QVERIFY(!btn->isEnabled());
            column << btn->objectName();
        }
        QCOMPARE(column.size(), 7);
        for (auto* btn : b.w.QX->ToolBar1->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (btn->objectName().startsWith("ToolButton")) QVERIFY(btn->isEnabled());
        }
        QCOMPARE(b.w.QX->YM->currentWidget()->objectName(), "TabSheet2");
        QCOMPARE(b.w.QX->PageControl1->currentWidget()->objectName(), "TabSheet8");
        QCOMPARE(b.w.QX->editMode(), EditMode::Ascii);
        QVERIFY(!b.w.TH->BitBtn1->isHidden());
        QVERIFY(b.w.TH->BitBtn3->isHidden());
        QVERIFY(b.w.Form9->isHidden());
        QCOMPARE(b.w.QX->ListView1->model()->headerData(8, Qt::Horizontal).toString(), "标志");
    }

    void pageCommands_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("balanceEnabled");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("infoPage");
        QTest::addColumn<EditMode>("mode");
        QTest::newRow("ASCII") << "BitBtn2" << "BitBtn1" << true << "TabSheet2" << "TabSheet3" << EditMode::Ascii;
        QTest::newRow("Unicode") << "" << "BitBtn2" << false << "TabSheet4" << "TabSheet5" << EditMode::Unicode;
        QTest::newRow("font after Unicode keeps Unicode")
            << "BitBtn2" << "BitBtn3" << false << "TabSheet6" << "TabSheet8" << EditMode::Unicode;
        QTest::newRow("font after ASCII keeps ASCII")
            << "BitBtn1" << "BitBtn3" << false << "TabSheet6" << "TabSheet8" << EditMode::Ascii;
    }

    void pageCommands() {
        QFETCH(QString, before);
        QFETCH(QString, button);
        QFETCH(bool, balanceEnabled);
        QFETCH(QString, page);
        QFETCH(QString, infoPage);
        QFETCH(EditMode, mode);
        Bench b;
        b.w.QX->GroupBox1->setEnabled(true);
        if (!before.isEmpty()) b.w.QX->findChild<QToolButton*>(before)->click();
        b.w.QX->findChild<QToolButton*>(button)->click();
        QCOMPARE(b.w.QX->ToolButton5->isEnabled(), balanceEnabled);
        QVERIFY(b.w.QX->ToolButton7->isEnabled() && b.w.QX->ToolButton8->isEnabled());
        QCOMPARE(b.w.QX->YM->currentWidget()->objectName(), page);
        QCOMPARE(b.w.QX->PageControl1->currentWidget()->objectName(), infoPage);
        QCOMPARE(b.w.QX->editMode(), mode);
        QCOMPARE(b.w.TH->buttonPair(), mode);
        QCOMPARE(b.w.TH->BitBtn3->isHidden(), mode == EditMode::Ascii);
    }

    void columnWidthsAtDesignedSize() {
        Bench b;
        const QList<std::pair<QTableView*, QList<int>>> expected = {
            {b.w.QX->ListView1, {60, 150, 150, 60, 36, 48, 48, 36, 60}},
            {b.w.QX->ListView2, {60, 228, 228, 60, 84}},
            {b.w.QX->ListView3, {60, 162, 60, 162, 60, 60, 60}}};
        for (const auto& [view, widths] : expected) {
            QCOMPARE(view->width(), 689);
            QList<int> actual;
            for (int i = 0; i < widths.size(); ++i) actual << view->columnWidth(i);
            QCOMPARE(actual, widths);
        }
    }

    void folderBrowserShowsTargetFolderAndGoesUp() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.w.QX->GroupBox1->setEnabled(true);
        b.w.QX->project().bind(target.toStdU16String());
        b.w.QX->BitBtn4->click();

        QCOMPARE(b.w.QX->YM->currentWidget()->objectName(), "GC_DIR");
        QVERIFY(!b.w.QX->ToolButton5->isEnabled());
        const QString folder = QDir(dir.path()).canonicalPath();
        QCOMPARE(QDir(b.w.QX->ShellComboBox1->currentData().toString()).canonicalPath(), folder);
        QCOMPARE(QDir(b.w.QX->shellModel->filePath(b.w.QX->LIST->rootIndex())).canonicalPath(), folder);
        QCOMPARE(b.w.QX->LIST->columnWidth(1), 50);
        QCOMPARE(b.w.QX->LIST->columnWidth(2), 95);
        QCOMPARE(b.w.QX->LIST->columnWidth(3), 100);

        QTest::mouseClick(b.w.QX->Image1, Qt::LeftButton);
        QDir parent(folder);
        parent.cdUp();
        QCOMPARE(QDir(b.w.QX->ShellComboBox1->currentData().toString()).canonicalPath(), parent.canonicalPath());
        QCOMPARE(QDir(b.w.QX->shellModel->filePath(b.w.QX->LIST->rootIndex())).canonicalPath(),
                 parent.canonicalPath());
        QVERIFY(b.ui.shown.empty());
    }

    void folderBrowserReportsFolderThatCannotBeShown() {
        Bench b;
        b.w.QX->GroupBox1->setEnabled(true);
        b.w.QX->project().bind("/nonexistent-varnelle-folder/Demo.exe");
        b.w.QX->BitBtn4->click();
        QCOMPARE(b.ui.texts(), QStringList{"打开目录时出错"});
        // The page stays; the toolbar states are set all the same.
        QCOMPARE(b.w.QX->YM->currentWidget()->objectName(), "TabSheet2");
        QVERIFY(!b.w.QX->ToolButton5->isEnabled());
    }

    void balanceListShowsBlocksAndNothingForEmptyTable() {
        Bench b;
        bool shown = false;
        QTimer::singleShot(0, b.w.Form11, [&] { shown = b.w.Form11->isVisible(); });
        b.w.QX->ToolButton5->click();  // empty table: the window is not shown
        QTest::qWait(20);
        QVERIFY(!shown);

        // Balanced over the whole table, but not block by block.
        std::vector<varnelle::AsciiEntry> rows(3);
        rows[0].block = 1;
        rows[0].flag = varnelle::LengthFlag::grow(2);
        rows[1].block = 1;
        rows[2].block = 2;
        rows[2].flag = varnelle::LengthFlag::giveUp(2);
        b.w.QX->asciiModel().appendRows(std::move(rows));
        QStringList lines;
        QTimer::singleShot(0, b.w.Form11, [&] {
            for (int i = 0; i < b.w.Form11->ListView1->topLevelItemCount(); ++i) {
                const auto* item = b.w.Form11->ListView1->topLevelItem(i);
                lines << item->text(0) + "," + item->text(1) + "," + item->text(2);
            }
            b.w.Form11->Button2->click();
        });
        b.w.QX->ToolButton5->click();
        QCOMPARE(lines, QStringList({"1,2,0", "2,0,2"}));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
