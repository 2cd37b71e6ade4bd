// The editor pane beside the tables: what it shows of the current row, its keys, the way its
// accept shares the entry editor's rules; the columns' choice kept between starts; undo naming
// and selecting the row it changes.
#include "editor_pane.hpp"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTreeWidget>

#include "../core/deep_fixture.hpp"
#include "gui_test_support.hpp"
#include "table_history.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

AsciiEntry asciiRow(const std::string& text, std::uint64_t offset,
                    const char* control = "Command1") {
    AsciiEntry e;
    e.offset = offset;
    e.original = e.translation = text;
    e.controlName = control;
    e.originalLength = e.currentLength = static_cast<std::uint32_t>(text.size());
    return e;
}

struct PaneControls {
    explicit PaneControls(MainWindow& w)
        : pane(&w.editorPane()),
          source(child<QPlainTextEdit>(pane, "paneSource")),
          target(child<QPlainTextEdit>(pane, "paneTarget")),
          checks(child<QLabel>(pane, "paneChecks")),
          context(child<QLabel>(pane, "paneContext")),
          matches(child<QTreeWidget>(pane, "memoryMatches")) {}
    EditorPane* pane;
    QPlainTextEdit* source;
    QPlainTextEdit* target;
    QLabel* checks;
    QLabel* context;
    QTreeWidget* matches;
};

// Types `text` into `w` a character at a time, as an input method hands characters over.
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

const AsciiEntry& asciiAt(Bench& b, std::size_t row) {
    return b.w.mainWindow->asciiModel().table().at(row);
}

}  // namespace

class EditorPaneTest : public QObject {
    Q_OBJECT

  private slots:
    // Enter stores and goes to the next row, Shift+Enter breaks the line, Ctrl+Enter goes to the
    // next untranslated row; an untranslated row's target starts as its source, selected whole.
    void keysStoreAndMoveOn() {
        Bench b;
        MainWindow& w = *b.w.mainWindow;
        w.setEditsInPane(true);
        AsciiEntry done = asciiRow("Done", 300);
        done.translation = gbk("完成");
        done.status = RowStatus::Translated;
        w.asciiModel().appendRows(
            {asciiRow("Cancel", 100), asciiRow("Open\r\nFile", 200), done, asciiRow("Help", 400)});
        PaneControls p(w);
        QTableView* view = b.main.asciiView;
        view->selectRow(0);
        // Enter on the table goes to the pane: no dialog opens.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(p.source->toPlainText(), "Cancel");
        QCOMPARE(p.target->textCursor().selectedText(), "Cancel");
        // An untranslated row says nothing about being "the same as the original".
        QVERIFY2(p.checks->text().isEmpty(), qPrintable(p.checks->text()));

        typeText(p.target, QStringLiteral("取消"));
        QTest::keyClick(p.target, Qt::Key_Return);
        QCOMPARE(asciiAt(b, 0).translation, gbk("取消"));
        QCOMPARE(asciiAt(b, 0).status, RowStatus::Translated);
        QCOMPARE(asciiAt(b, 0).flag.text(), "*");
        QCOMPARE(w.currentAsciiRow(), std::optional<std::size_t>(1));
        QCOMPARE(p.source->toPlainText(), "Open\nFile");

        // Shift+Enter: a line break in the text, nothing stored.
        typeText(p.target, QStringLiteral("打开"));
        QTest::keyClick(p.target, Qt::Key_Return, Qt::ShiftModifier);
        typeText(p.target, QStringLiteral("文件"));
        QCOMPARE(p.target->toPlainText(), QStringLiteral("打开\n文件"));
        QCOMPARE(asciiAt(b, 1).status, RowStatus::Untranslated);
        // Ctrl+Enter: stored with the row's own line break, then past the translated row.
        QTest::keyClick(p.target, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(asciiAt(b, 1).translation, gbk("打开\r\n文件"));
        QCOMPARE(w.currentAsciiRow(), std::optional<std::size_t>(3));
        QVERIFY(b.prompts.shown.empty());

        // Longer than the original: asked as the dialog asks; declined, nothing stored and
        // the pane stays on the row with the text typed.
        b.prompts.answers = {false};
        typeText(p.target, QStringLiteral("帮助信息"));
        QTest::keyClick(p.target, Qt::Key_Return);
        QCOMPARE(b.prompts.shown.size(), 1u);
        QCOMPARE(b.prompts.shown[0].kind, ScriptedPrompts::Kind::Ask);
        QCOMPARE(asciiAt(b, 3).status, RowStatus::Untranslated);
        QCOMPARE(p.target->toPlainText(), QStringLiteral("帮助信息"));
        QCOMPARE(w.currentAsciiRow(), std::optional<std::size_t>(3));

        // The choice is kept for the next start.
        QVERIFY(openProductSettings()->value("Editor/EditsInPane").toBool());
    }

    // Enter and Ctrl+Enter both pass over rows not to translate; Ctrl+Enter after the last row
    // still to translate asks to go on from the top, and says so when every row is done.
    void movingOnSkipsRowsNotToTranslateAndEndsClearly() {
        Bench b;
        MainWindow& w = *b.w.mainWindow;
        w.setEditsInPane(true);
        AsciiEntry skipped = asciiRow("Skip", 200);
        skipped.status = RowStatus::DoNotTranslate;
        w.asciiModel().appendRows(
            {asciiRow("Cancel", 100), skipped, asciiRow("Help", 300), asciiRow("Quit", 400)});
        PaneControls p(w);
        QTableView* view = b.main.asciiView;
        view->selectRow(0);
        QTest::keyClick(view, Qt::Key_Return);
        typeText(p.target, QStringLiteral("取消"));
        QTest::keyClick(p.target, Qt::Key_Return);
        QCOMPARE(w.currentAsciiRow(), std::optional<std::size_t>(2));

        // From the last row: "Help" above is still to translate; the user goes on from the top.
        view->selectRow(3);
        b.prompts.answers = {true};
        typeText(p.target, QStringLiteral("退出"));
        QTest::keyClick(p.target, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(b.prompts.shown.size(), 1u);
        QCOMPARE(b.prompts.shown[0].kind, ScriptedPrompts::Kind::Ask);
        QCOMPARE(w.currentAsciiRow(), std::optional<std::size_t>(2));

        // The last one: every row is done, and the pane says so and stays.
        typeText(p.target, QStringLiteral("帮助"));
        QTest::keyClick(p.target, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(asciiAt(b, 2).status, RowStatus::Translated);
        QCOMPARE(b.prompts.shown.size(), 2u);
        QCOMPARE(b.prompts.shown[1].kind, ScriptedPrompts::Kind::Inform);
        QVERIFY(b.prompts.shown[1].text.contains(QStringLiteral("全部字串都已处理")));
        QCOMPARE(w.currentAsciiRow(), std::optional<std::size_t>(2));
    }

    // Ctrl+1..3 put a match's target in place of the selection; the differences of a match's
    // source are marked.
    void matchesAreInsertedByNumber() {
        Bench b;
        MainWindow& w = *b.w.mainWindow;
        w.asciiModel().appendRows({asciiRow("Open file", 100)});
        b.main.asciiView->selectRow(0);
        PaneControls p(w);
        p.pane->setMemoryMatches(
            {{90, QStringLiteral("Open files"), QStringLiteral("打开文件")},
             {80, QStringLiteral("Open a file"), QStringLiteral("打开一个文件")}});
        QCOMPARE(p.matches->topLevelItemCount(), 2);
        p.pane->focusTarget();
        QTest::keyClick(p.target, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(p.target->toPlainText(), QStringLiteral("打开一个文件"));
        p.target->selectAll();
        QTest::keyClick(p.target, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(p.target->toPlainText(), QStringLiteral("打开文件"));
        QTest::keyClick(p.target, Qt::Key_3, Qt::ControlModifier);  // no third match
        QCOMPARE(p.target->toPlainText(), QStringLiteral("打开文件"));
        // Another row empties the matches offered for this one.
        w.asciiModel().appendRows({asciiRow("Close", 200)});
        b.main.asciiView->clearSelection();
        b.main.asciiView->selectRow(1);
        QTRY_COMPARE(p.matches->topLevelItemCount(), 0);  // once the memory is read

        QCOMPARE(markedDifferences("Open file", "Open files"),
                 "Open file<span style=\"background-color:#ffd966;\">s</span>");
        QCOMPARE(markedDifferences("Open a file", "Open file"),
                 "Open <span style=\"color:#c00000;\"><s>a </s></span>file");
    }

    // Where the forms may move to make room, a longer text needs nobody's bytes: the growth
    // question is not asked, in the pane or in the dialog's shared road.
    void growthIsNotAskedWhereFormsMayMove() {
        Bench b;
        QTemporaryDir dir;
        const auto built = fixture::buildFormProgram(varnelle::test::deepProgram());
        b.open(writeTarget(dir, QStringLiteral("Deep.exe"), built.bytes));
        MainWindow& w = *b.w.mainWindow;
        QVERIFY(w.project().deep());
        const auto& rows = w.asciiModel().table();
        std::vector<std::size_t> captions;
        for (std::size_t i = 0; i < rows.count(); ++i) {
            if (rows.at(i).property == "Caption" && rows.at(i).fromFormData())
                captions.push_back(i);
        }
        QVERIFY(captions.size() >= 2);
        auto* moveForms = child<QCheckBox>(b.w.dictionary, "CheckBox10");
        PaneControls p(w);
        for (const bool moving : {true, false}) {
            moveForms->setChecked(moving);
            const std::size_t row = moving ? captions[0] : captions[1];
            p.pane->showRow(EditMode::Ascii, row);
            p.target->setPlainText(fromCodePage(rows.at(row).original, CodePage::defaultOne()) +
                                   QStringLiteral("加长的译文"));
            b.prompts.answers = {true};
            const std::size_t asked = b.prompts.shown.size();
            QVERIFY(p.pane->accept(EditorPane::Advance::Stay));
            QCOMPARE(b.prompts.shown.size(), asked + (moving ? 0 : 1));
            QVERIFY(rows.at(row).flag.growth() > 0);
        }
    }

    // Undo and redo name the row they change and select it.
    void undoNamesAndSelectsItsRow() {
        Bench b;
        MainWindow& w = *b.w.mainWindow;
        AsciiEntry deep = asciiRow("OK", 200, "btnOK");
        deep.form = "frmMain";
        deep.property = "Caption";
        w.asciiModel().appendRows({asciiRow("Cancel", 100), deep});
        PaneControls p(w);
        b.main.asciiView->selectRow(1);
        p.pane->focusTarget();
        typeText(p.target, QStringLiteral("好"));
        QVERIFY(p.pane->accept(EditorPane::Advance::Stay));
        QAction* undo = child<QAction>(&w, "Undo");
        QAction* redo = child<QAction>(&w, "Redo");
        QCOMPARE(undo->text(), QStringLiteral("撤销：翻译 frmMain/btnOK"));

        b.main.asciiView->selectRow(0);
        undo->trigger();
        QCOMPARE(asciiAt(b, 1).status, RowStatus::Untranslated);
        QCOMPARE(w.currentAsciiRow(), std::optional<std::size_t>(1));
        QCOMPARE(p.target->toPlainText(), "OK");  // the pane shows the row as it is now
        QCOMPARE(redo->text(), QStringLiteral("重做：翻译 frmMain/btnOK"));
        b.main.asciiView->selectRow(0);
        redo->trigger();
        QCOMPARE(w.currentAsciiRow(), std::optional<std::size_t>(1));
        QCOMPARE(asciiAt(b, 1).translation, gbk("好"));
    }

    // Hidden and moved columns come back at the next start; the status is a column of its own
    // and an untranslated translation is drawn grey and slanted.
    void columnChoiceIsKept() {
        {
            Bench b;
            QTableView* view = b.main.asciiView;
            QMenu* menu = child<QMenu>(b.w.mainWindow, "ListView1Columns");
            QAction* blockColumn = child<QAction>(menu, "ListView1Column4");
            blockColumn->trigger();
            QVERIFY(view->isColumnHidden(4));
            view->horizontalHeader()->moveSection(view->horizontalHeader()->visualIndex(2), 1);
            b.w.mainWindow->close();
        }
        ScriptedPrompts prompts;
        Workbench again(prompts);
        MainWindow& w = *again.windows().mainWindow;
        auto* view = child<QTableView>(&w, "ListView1");
        QVERIFY(view->isColumnHidden(4));
        QVERIFY(!child<QAction>(&w, "ListView1Column4")->isChecked());
        QCOMPARE(view->horizontalHeader()->logicalIndex(1), 2);

        AsciiEntry done = asciiRow("Done", 300);
        done.translation = gbk("完成");
        done.status = RowStatus::Translated;
        w.asciiModel().appendRows({asciiRow("Cancel", 100), done});
        const QAbstractItemModel& model = w.asciiModel();
        const int status = static_cast<int>(kAsciiDeepHeaders.size());
        QCOMPARE(model.headerData(status, Qt::Horizontal).toString(), "状态");
        QCOMPARE(model.index(0, status).data().toString(), "未翻译");
        QCOMPARE(model.index(1, status).data().toString(), "已翻译");
        const QModelIndex untranslated = model.index(0, int(AsciiColumn::Translation));
        const QModelIndex translated = model.index(1, int(AsciiColumn::Translation));
        QVERIFY(untranslated.data(Qt::FontRole).value<QFont>().italic());
        QVERIFY(untranslated.data(Qt::ForegroundRole).isValid());
        QVERIFY(!translated.data(Qt::FontRole).isValid());
        QVERIFY(model.headerData(int(AsciiColumn::Flag), Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("* = ")));
    }
};

QTEST_MAIN(EditorPaneTest)
#include "editor_pane_test.moc"
