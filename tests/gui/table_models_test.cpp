// The table models over the engine's tables.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QTreeView>

#include "gui_test_support.hpp"
#include "text/code_page.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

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
        QAbstractItemModelTester ascii(&b.w.QX->asciiModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester unicode(&b.w.QX->unicodeModel(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester font(&b.w.QX->fontModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        b.open(target);
        b.openAgain();
        QCOMPARE(b.asciiRows(), kSampleAscii);
    }

    void batchesAreInsertedAtTheEndWithoutReset() {
        AsciiTable table;
        AsciiTableModel model(table, kAsciiDeepHeaders);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.appendRows({asciiRow(10, "OK"), asciiRow(20, "Cancel"), asciiRow(30, "Help")});
        auto gbk = CodePage::fromUtf8("你好");
        QVERIFY(gbk.has_value());
        model.appendRows({asciiRow(40, *gbk)});
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 2);
        QCOMPARE(inserted[1][1].toInt(), 3);
        QCOMPARE(inserted[1][2].toInt(), 3);
        QCOMPARE(reset.count(), 0);

        // Cells show the engine's texts, converted from the code page for display.
        QCOMPARE(model.data(model.index(3, 1), Qt::DisplayRole).toString(), "你好");
        QCOMPARE(model.data(model.index(3, 5), Qt::DisplayRole).toString(), "4");
        QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "10");
        QCOMPARE(model.data(model.index(0, 8), Qt::DisplayRole).toString(), "*");
        QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
    }

    void viewSelectionBecomesTheCurrentRow() {
        AsciiTable table;
        AsciiTableModel model(table, kAsciiDeepHeaders);
        model.appendRows({asciiRow(1, "a"), asciiRow(2, "b"), asciiRow(3, "c"), asciiRow(4, "d"), asciiRow(5, "e")});
        QTreeView view;
        view.setModel(&model);
        QObject::connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, &model,
                         [&](const QItemSelection& s, const QItemSelection& d) { model.syncSelection(s, d); });
        auto* sel = view.selectionModel();
        const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        sel->select(model.index(4, 0), rows);
        sel->select(model.index(2, 0), rows);
        QCOMPARE(table.currentIndex(), 2);
        QVERIFY(table.isSelected(4));
        sel->select(model.index(2, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QCOMPARE(table.currentIndex(), 4);
        sel->clearSelection();
        QCOMPARE(table.currentIndex(), -1);
    }
};

QTEST_MAIN(TableModelsTest)
#include "table_models_test.moc"
