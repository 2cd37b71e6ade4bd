// The form view: a form drawn from its records with the translations, texts that do not fit
// outlined, controls chosen in step with the ASCII table, and moves, resizes and "适应文字"
// as undoable changes of the project's control edits.
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTreeWidget>
#include <QUndoStack>

#include "../core/layout_fixture.hpp"
#include "entry_table_page.hpp"
#include "form_canvas.hpp"
#include "form_view_window.hpp"
#include "gui_test_support.hpp"
#include "table_history.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

// A button too narrow for its translation, a label beside it and a check box below.
fixture::FormProgram placedControls() {
    using varnelle::test::placed;
    return varnelle::test::placedForm({placed({"cmdOk", 4, 120, 120, 900, 375, "OK"}),
                                       placed({"lblNote", 1, 2400, 120, 1200, 255, "Note"}),
                                       placed({"chkAll", 5, 120, 600, 1500, 255, "All"})});
}

std::optional<std::size_t> rowOf(MainWindow& w, std::string_view control) {
    const auto& rows = w.project().tables().ascii.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].controlName == control) return i;
    return std::nullopt;
}

const DrawnControl* drawn(FormCanvas& canvas, std::string_view label) {
    for (const DrawnControl& c : canvas.picture().controls)
        if (c.label.contains(QString::fromUtf8(label))) return &c;
    return nullptr;
}

QPoint onCanvas(FormCanvas& canvas, const DrawnControl& c, QPoint inControl) {
    return canvas.clientOrigin() + c.rect.topLeft() + inControl;
}

}  // namespace

class FormViewTest : public QObject {
    Q_OBJECT

    struct Opened {
        Bench b;
        QTemporaryDir dir;
        MainWindow& w;
        FormViewWindow* view = nullptr;
        FormCanvas* canvas = nullptr;
        explicit Opened() : w(*b.w.mainWindow) {
            const auto built = fixture::buildFormProgram(placedControls());
            b.open(writeTarget(dir, QStringLiteral("Placed.exe"), built.bytes));
            // The button's translation is far wider than the button.
            const std::size_t ok = rowOf(w, "cmdOk").value();
            w.history().applyRows(QStringLiteral("翻译"), {ok}, [&](AsciiTable& t) {
                t.at(ok).translation = gbk("确定并且关闭这个窗口");
                t.at(ok).status = RowStatus::Translated;
            });
            w.findChild<QAction*>(QStringLiteral("ShowFormView"))->trigger();
            view = w.findChild<FormViewWindow*>(QStringLiteral("formViewWindow"));
            canvas = view ? view->canvas() : nullptr;
        }
    };

  private slots:
    void drawsTheFormWithItsTranslationsAndWhatDoesNotFit() {
        Opened o;
        QVERIFY(o.view && o.view->isVisible());
        auto* list = o.view->findChild<QTreeWidget*>(QStringLiteral("formList"));
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("frmPlaced"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("1/4"));  // caption + 3 controls
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("1"));
        const DrawnControl* ok = drawn(*o.canvas, "cmdOk");
        QVERIFY(ok);
        QCOMPARE(ok->text, QStringLiteral("确定并且关闭这个窗口"));
        QCOMPARE(ok->rect, QRect(8, 8, 60, 25));  // twips / 15
        QVERIFY(ok->misfit);
        QVERIFY(ok->problem.contains(QStringLiteral("像素")));
        QVERIFY(!drawn(*o.canvas, "chkAll")->misfit);
        QCOMPARE(o.canvas->picture().caption, QStringLiteral("Placed"));

        // The original texts, without outlines.
        o.view->findChild<QCheckBox*>(QStringLiteral("showOriginalCheck"))->setChecked(true);
        QCOMPARE(drawn(*o.canvas, "cmdOk")->text, QStringLiteral("OK"));
        QVERIFY(!drawn(*o.canvas, "cmdOk")->misfit);
    }

    void controlsAndRowsAreChosenInStep() {
        Opened o;
        const DrawnControl* chk = drawn(*o.canvas, "chkAll");
        QTest::mouseClick(o.canvas, Qt::LeftButton, {}, onCanvas(*o.canvas, *chk, {5, 5}));
        auto* ascii = o.w.findChild<QTableView*>(QStringLiteral("ListView1"));
        const auto current = ascii->selectionModel()->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(o.w.currentAsciiRow(), rowOf(o.w, "chkAll"));

        // A row chosen in the table chooses its control.
        QVERIFY(o.w.findChild<EntryTablePage*>(QStringLiteral("TabSheet2"))
                    ->selectRow(*rowOf(o.w, "lblNote")));
        QCOMPARE(o.canvas->chosen(), drawn(*o.canvas, "lblNote")->control);
    }

    void moveResizeAndFitAreUndoableEdits() {
        Opened o;
        const auto& controls = o.w.project().tables().controls;
        QUndoStack& undo = o.w.history().stack();

        // Dragging the right edge four pixels: the width grows by 60 twips.
        const DrawnControl* ok = drawn(*o.canvas, "cmdOk");
        const QPoint edge = onCanvas(*o.canvas, *ok, {ok->rect.width(), ok->rect.height() / 2});
        QTest::mouseClick(o.canvas, Qt::LeftButton, {}, onCanvas(*o.canvas, *ok, {5, 5}));
        QTest::mousePress(o.canvas, Qt::LeftButton, {}, edge);
        QTest::mouseMove(o.canvas, edge + QPoint(4, 0));
        QTest::mouseRelease(o.canvas, Qt::LeftButton, {}, edge + QPoint(4, 0));
        QCOMPARE(controls.count(), 1u);
        QCOMPARE(controls.at(0).field, BoundsField::Width);
        QCOMPARE(controls.at(0).value, 960);
        QCOMPARE(drawn(*o.canvas, "cmdOk")->rect.width(), 64);

        // A number the stored field cannot hold is refused; a good one is taken.
        auto* top = o.view->findChild<QSpinBox*>(QStringLiteral("controlTop"));
        QVERIFY(top->isEnabled());
        QCOMPARE(top->maximum(), 32767);
        top->setValue(60);
        QCOMPARE(controls.count(), 2u);

        // Fit widens the button to the right as far as the label lets it.
        o.view->fitText(true);
        const DrawnControl* fitted = drawn(*o.canvas, "cmdOk");
        QVERIFY(fitted->rect.width() > 64);
        QVERIFY(fitted->rect.right() < drawn(*o.canvas, "lblNote")->rect.left());

        // Each was one step.
        QCOMPARE(undo.count(), 4);  // the translation, the drag, the top, the fit
        undo.undo();
        undo.undo();
        undo.undo();
        QCOMPARE(controls.count(), 0u);
        QCOMPARE(drawn(*o.canvas, "cmdOk")->rect, QRect(8, 8, 60, 25));
    }

    // The editor pane measures the text being typed against its control as the dialog does,
    // and measures again once the control was widened.
    void thePaneSaysWhenTheTypedTextDoesNotFit() {
        Opened o;
        auto* checks = o.w.findChild<QLabel*>(QStringLiteral("paneChecks"));
        auto* target = o.w.findChild<QPlainTextEdit*>(QStringLiteral("paneTarget"));
        QVERIFY(o.w.findChild<EntryTablePage*>(QStringLiteral("TabSheet2"))
                    ->selectRow(*rowOf(o.w, "cmdOk")));
        QVERIFY2(checks->text().contains(QStringLiteral("放不下译文")), qPrintable(checks->text()));
        target->setPlainText(QStringLiteral("确定"));
        QVERIFY2(!checks->text().contains(QStringLiteral("放不下译文")),
                 qPrintable(checks->text()));
        target->setPlainText(QStringLiteral("确定并且关闭这个窗口"));
        QVERIFY(checks->text().contains(QStringLiteral("放不下译文")));

        o.view->fitText(true);
        QVERIFY2(!checks->text().contains(QStringLiteral("放不下译文")),
                 qPrintable(checks->text()));
    }
};

QTEST_MAIN(FormViewTest)
#include "form_view_test.moc"
