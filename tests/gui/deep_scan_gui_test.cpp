// The deep scan chosen in the open dialog: the ASCII and font tables come from the forms'
// own structure with their form and property columns, and the balance list names forms.
#include <QCheckBox>
#include <QTableView>
#include <QTreeWidget>

#include "../core/deep_fixture.hpp"
#include "balance_list_dialog.hpp"
#include "formdata/deep_scan.hpp"
#include "gui_test_support.hpp"

using namespace varnelle::gui;
using namespace varnelle::gui::test;

class DeepScanGuiTest : public QObject {
    Q_OBJECT

  private slots:
    void checkBoxChoosesTheDeepScanAndItsColumns() {
        Bench b;
        auto* deep = b.w.openDialog->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
        QVERIFY(deep);
        QCOMPARE(deep->text(), QStringLiteral("深度扫描（推荐）"));
        // Recommended, so checked at the first start.
        QVERIFY(deep->isChecked());

        QTemporaryDir dir;
        const auto built = varnelle::fixture::buildFormProgram(varnelle::test::deepProgram());
        const QString target = writeTarget(dir, QStringLiteral("Deep.exe"), built.bytes);
        const auto expected = varnelle::deepScan(built.bytes).value();

        deep->setChecked(true);
        b.open(target);
        QCOMPARE(b.asciiRows(), static_cast<int>(expected.ascii.size()));
        QCOMPARE(b.fontRows(), static_cast<int>(expected.fonts.size()));
        auto* ascii = b.w.mainWindow->findChild<QTableView*>(QStringLiteral("ListView1"));
        QVERIFY(!ascii->isColumnHidden(9) && !ascii->isColumnHidden(10));
        QCOMPARE(ascii->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("窗体"));
        QCOMPARE(ascii->model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("属性"));
        QCOMPARE(ascii->model()->index(0, 9).data().toString(),
                 fromCodePage(expected.ascii[0].form, varnelle::CodePage::defaultOne()));
        // Fonts: form and control, then the face, which both scans fill.
        auto* fonts = b.w.mainWindow->findChild<QTableView*>(QStringLiteral("ListView3"));
        QVERIFY(!fonts->isColumnHidden(7) && !fonts->isColumnHidden(8) &&
                !fonts->isColumnHidden(9));
        QCOMPARE(fonts->model()->headerData(9, Qt::Horizontal).toString(),
                 QStringLiteral("字体名称"));
        QCOMPARE(fonts->model()->index(0, 9).data().toString(),
                 fromCodePage(expected.fonts[0].face, varnelle::CodePage::defaultOne()));

        // The balance list's blocks are forms, shown by name.
        auto* form11 = b.w.balanceList;
        QVERIFY(form11->fill(b.w.mainWindow->project().tables().ascii.rows(), varnelle::CodePage::defaultOne()));
        auto* list = form11->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
        QCOMPARE(list->topLevelItem(0)->text(0), fromCodePage(expected.ascii[0].form, varnelle::CodePage::defaultOne()));

        // The choice stays while the program runs; unchecked, the pattern scans return
        // and the extra columns go.
        b.w.openDialog->show();
        QVERIFY(deep->isChecked());
        deep->setChecked(false);
        b.openAgain();
        QVERIFY(ascii->isColumnHidden(9) && ascii->isColumnHidden(10));
        QVERIFY(fonts->isColumnHidden(7) && fonts->isColumnHidden(8) && !fonts->isColumnHidden(9));
        QVERIFY(!fonts->model()->index(0, 9).data().toString().isEmpty());
        QVERIFY(!b.w.mainWindow->project().deep());
        // The last choice is what the next start offers.
        OpenTargetDialog next(b.prompts);
        QVERIFY(!next.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isChecked());
    }
};

QTEST_MAIN(DeepScanGuiTest)
#include "deep_scan_gui_test.moc"
