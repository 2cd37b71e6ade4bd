// The table models over the engine's tables.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QTableView>

#include "gui_test_support.hpp"
#include "view_selection.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

// Original and translation are the same text, so the original and current lengths both equal its
// byte count.
AsciiEntry asciiRow(std::uint64_t offset, const std::string& text) {
    AsciiEntry e;
    e.offset = offset;
    e.original = e.translation = text;
    e.controlName = "Label1";
    e.originalLength = e.currentLength = static_cast<std::uint32_t>(text.size());
    return e;
}

}  // namespace

class TableModelsTest : public QObject {
    Q_OBJECT

  private slots:
    void modelsPassTheModelTesterThroughScanAndReopen() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        // Each tester is attached before the open and checks every change the model signals
        // through a scan and a reopen, failing the QtTest case on any inconsistency.
        QAbstractItemModelTester ascii(&b.w.mainWindow->asciiModel(),
                                       QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester unicode(&b.w.mainWindow->unicodeModel(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester font(&b.w.mainWindow->fontModel(),
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
        b.open(target);
        b.openAgain();
        QCOMPARE(b.asciiRows(), kSampleAscii);
    }

    void batchesAreInsertedAtTheEndWithoutReset() {
        AsciiTable table;
        const CodePage codePage = CodePage::defaultOne();
        AsciiTableModel model(table, codePage, kAsciiDeepHeaders);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Each appendRows call emits one rowsInserted signal for its batch at the end of the
        // table: rows 0 to 2, then row 3 alone. No reset is emitted.
        model.appendRows({asciiRow(10, "OK"), asciiRow(20, "Cancel"), asciiRow(30, "Help")});
        // gbk turns UTF-8 text into code-page bytes, which the model decodes again for display.
        model.appendRows({asciiRow(40, gbk("你好"))});
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 2);
        QCOMPARE(inserted[1][1].toInt(), 3);
        QCOMPARE(inserted[1][2].toInt(), 3);
        QCOMPARE(reset.count(), 0);

        // Cells show the engine's texts, converted from the code page for display.
        QCOMPARE(model.data(model.index(3, 1), Qt::DisplayRole).toString(), "你好");
        // Column 5 shows 4, which matches the four bytes of the two GBK characters.
        QCOMPARE(model.data(model.index(3, 5), Qt::DisplayRole).toString(), "4");
        // Column 0 shows the offset in decimal and carries an icon. Column 8 shows "*", and column
        // 1 cannot be edited.
        QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "10");
        QCOMPARE(model.data(model.index(0, 8), Qt::DisplayRole).toString(), "*");
        QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
    }

    // The rows a command acts on come from the view: every row with a selected cell,
    // first to last, whatever order they were selected in; the current row is the first.
    void viewSelectionNamesTheRowsAndTheCurrentRow() {
        AsciiTable table;
        const CodePage codePage = CodePage::defaultOne();
        AsciiTableModel model(table, codePage, kAsciiDeepHeaders);
        model.appendRows({asciiRow(1, "a"), asciiRow(2, "b"), asciiRow(3, "c"), asciiRow(4, "d"),
                          asciiRow(5, "e")});
        QTableView view;
        view.setModel(&model);
        auto* sel = view.selectionModel();
        // With nothing selected there is no current row.
        QCOMPARE(currentRow(view), std::nullopt);
        // The Rows flag widens each selection to its whole row.
        const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        sel->select(model.index(4, 0), rows);
        sel->select(model.index(2, 0), rows);
        sel->select(model.index(3, 1), QItemSelectionModel::Select);  // one cell names its row
        // Rows come out in ascending order even though they were selected as 4, then 2, then 3.
        QCOMPARE(selectedRows(view), (std::vector<std::size_t>{2, 3, 4}));
        QCOMPARE(currentRow(view), std::optional<std::size_t>(2));
        // Deselecting row 2 makes row 3 current, because the current row is the lowest selected
        // one.
        sel->select(model.index(2, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QCOMPARE(currentRow(view), std::optional<std::size_t>(3));
        sel->clearSelection();
        QVERIFY(selectedRows(view).empty());
    }
};

// QTEST_MAIN runs each private slot of TableModelsTest as a test.
QTEST_MAIN(TableModelsTest)
#include "table_models_test.moc"
