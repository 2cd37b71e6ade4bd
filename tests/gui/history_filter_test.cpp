// The history of table changes (undo, redo and the change signal), the keyboard flow of
// editing, and the filter bar with sorted views: commands on what a filtered, sorted view
// shows reach the right table rows.
#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "balance_list_dialog.hpp"
#include "entry_editor_dialog.hpp"
#include "gui_test_support.hpp"
#include "table_history.hpp"
#include "tables/cells.hpp"
#include "view_selection.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

AsciiEntry asciiRow(std::uint64_t offset, const std::string& text, std::uint32_t block) {
    AsciiEntry e;
    e.offset = offset;
    e.original = e.translation = text;
    e.controlName = "Label" + std::to_string(offset);
    e.block = block;
    e.originalLength = e.currentLength = static_cast<std::uint32_t>(text.size());
    return e;
}

// Runs `inside` each time the entry editor comes up, and closes it after showing `times`
// unless `inside` did. `start` is what opens it. Returns how many showings there were.
int whileEditorUp(Bench& b, int times, const std::function<void(int showing)>& inside,
                  const std::function<void()>& start) {
    EntryEditorDialog& dialog = *b.w.entryEditor;
    int showings = 0;
    bool handled = false;
    const auto finished =
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&] { handled = false; });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        if (handled || QApplication::activeModalWidget() != &dialog) return;
        handled = true;
        ++showings;
        inside(showings);
        if (handled && showings >= times) dialog.reject();
    });
    timer.start(5);
    start();
    QObject::disconnect(finished);
    return showings;
}

QPlainTextEdit* translationBox(Bench& b) {
    return child<QPlainTextEdit>(b.w.entryEditor, "Memo2");
}

// Puts `text` in the editor's translation box and presses Ctrl+Enter or the accept button.
void typeAndAccept(Bench& b, const QString& text, bool moveOn) {
    QPlainTextEdit* box = translationBox(b);
    box->setPlainText(text);
    if (moveOn) {
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    } else {
        child<QPushButton>(b.w.entryEditor, "BitBtn1")->click();
    }
}

std::vector<AsciiEntry> asciiRows(Bench& b) {
    const auto rows = b.w.mainWindow->project().tables().ascii.rows();
    return {rows.begin(), rows.end()};
}

QString shown(const QTableView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

QAction* action(Bench& b, const char* name) {
    return child<QAction>(b.w.mainWindow, name);
}

}  // namespace

class HistoryFilterTest : public QObject {
    Q_OBJECT

  private slots:
    // An accepted edit, a deletion and a dictionary translation are one step each: undo
    // brings back exactly the rows before, redo the rows after, the views follow, and the
    // change signal names what changed each time.
    void undoAndRedoEveryKindOfChange() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        MainWindow& qx = *b.w.mainWindow;
        QSignalSpy changed(&qx.history(), &TableHistory::tablesChanged);
        const auto scanned = asciiRows(b);
        QTableView* view = b.main.asciiView;

        // An edit by the editor, opened with Enter.
        view->selectRow(2);
        const std::string original = scanned[2].original;
        b.prompts.answers = {true};  // should the translation grow
        const int shows = whileEditorUp(
            b, 1, [&](int) { typeAndAccept(b, QStringLiteral("译文"), false); },
            [&] { QTest::keyClick(view, Qt::Key_Return); });
        QCOMPARE(shows, 1);
        QCOMPARE(qx.project().tables().ascii.at(2).translation, gbk("译文"));
        QCOMPARE(changed.count(), 1);
        auto scope = changed.last().at(0).value<ChangeScope>();
        QVERIFY(scope.ascii && !scope.unicode && !scope.font);
        QCOMPARE(scope.asciiRows, std::vector<std::size_t>{2});

        // Ctrl+Z and Ctrl+Y on the main window, as the edit menu's items.
        b.w.mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.w.mainWindow));
        // The closed editor may still be the application's active window for a moment; its
        // shortcuts would take the keys.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(b.w.mainWindow));
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(asciiRows(b), scanned);
        QCOMPARE(shown(view, 2, 2), fromCodePage(original, CodePage::defaultOne()));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).value<ChangeScope>().asciiRows, std::vector<std::size_t>{2});
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(shown(view, 2, 2), QStringLiteral("译文"));
        QCOMPARE(changed.count(), 3);
        const auto edited = asciiRows(b);

        // Deleting two rows with the Delete key, after a 否 and then a 是.
        view->clearSelection();
        view->selectionModel()->select(
            QItemSelection(view->model()->index(4, 0), view->model()->index(5, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        b.prompts.answers = {false};
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(b.asciiRows(), kSampleAscii);
        QCOMPARE(b.prompts.shown.back().text, QStringLiteral("确定删除选中的 2 行吗？"));
        b.prompts.answers = {true};
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(b.asciiRows(), kSampleAscii - 2);
        QCOMPARE(qx.project().tables().ascii.at(4), edited[6]);
        QCOMPARE(changed.count(), 4);
        scope = changed.last().at(0).value<ChangeScope>();
        QVERIFY(scope.ascii && scope.asciiRows.empty());  // rows went: the whole table
        action(b, "Undo")->trigger();
        QCOMPARE(asciiRows(b), edited);
        QCOMPARE(view->model()->rowCount(), kSampleAscii);

        // A dictionary translation of both tables, undone in one step.
        QTemporaryDir basic;
        QFile file(basic.filePath("QX_Basic.QXD"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gbkBytes("Close=关闭\r\nFile not found=找不到文件\r\n"));
        file.close();
        b.w.dictionary->setProgramFolder(toPath(basic.path()));
        const auto unicodeBefore = qx.project().tables().unicode.rows();
        const std::vector<UnicodeEntry> unicodeScanned(unicodeBefore.begin(), unicodeBefore.end());
        const int before = changed.count();
        b.w.dictionary->translateTables();
        QCOMPARE(changed.count(), before + 1);
        scope = changed.last().at(0).value<ChangeScope>();
        QVERIFY(scope.ascii && scope.unicode && !scope.asciiRows.empty());
        QVERIFY(asciiRows(b) != edited);
        action(b, "Undo")->trigger();
        QCOMPARE(asciiRows(b), edited);
        const auto unicodeAfterUndo = qx.project().tables().unicode.rows();
        QCOMPARE(std::vector<UnicodeEntry>(unicodeAfterUndo.begin(), unicodeAfterUndo.end()),
                 unicodeScanned);

        // Every step and every undo was saved as it happened: opening the target again
        // brings back the state after the last undo, with a new history.
        b.openAgain();
        QVERIFY(!action(b, "Undo")->isEnabled());
        QCOMPARE(asciiRows(b), edited);
        const auto reopenedUnicode = qx.project().tables().unicode.rows();
        QCOMPARE(std::vector<UnicodeEntry>(reopenedUnicode.begin(), reopenedUnicode.end()),
                 unicodeScanned);

        // Deleted rows stay deleted in the saved project; an undone deletion brings its rows
        // back there too.
        const auto deleteRows45 = [&] {
            view->clearSelection();
            view->selectionModel()->select(
                QItemSelection(view->model()->index(4, 0), view->model()->index(5, 0)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            b.prompts.answers = {true};
            QTest::keyClick(view, Qt::Key_Delete);
        };
        deleteRows45();
        b.openAgain();
        QCOMPARE(b.asciiRows(), kSampleAscii - 2);
        QCOMPARE(qx.project().tables().ascii.at(4), edited[6]);
        deleteRows45();
        QCOMPARE(b.asciiRows(), kSampleAscii - 4);
        action(b, "Undo")->trigger();
        b.openAgain();
        QCOMPARE(b.asciiRows(), kSampleAscii - 2);
        QCOMPARE(qx.project().tables().ascii.at(4), edited[6]);
    }

    // Ctrl+Enter accepts and opens the editor on the next untranslated row below, in the
    // view's order; translated rows and rows the filter hides are passed over.
    void ctrlEnterMovesToTheNextUntranslatedRow() {
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        AsciiEntry done = asciiRow(20, "Done", 1);
        done.translation = "OK";
        done.status = RowStatus::Translated;
        qx.asciiModel().appendRows(
            {asciiRow(10, "First", 1), done, asciiRow(30, "Third", 1), asciiRow(40, "Fourth", 1)});
        QTableView* view = b.main.asciiView;
        view->selectRow(0);
        QStringList originals;
        const int shows = whileEditorUp(
            b, 2,
            [&](int showing) {
                originals << child<QPlainTextEdit>(b.w.entryEditor, "Memo1")->toPlainText();
                if (showing == 1) typeAndAccept(b, QStringLiteral("第一"), true);
            },
            [&] { QTest::keyClick(view, Qt::Key_Enter); });
        QCOMPARE(shows, 2);
        QCOMPARE(originals, (QStringList{"First", "Third"}));
        QCOMPARE(qx.project().tables().ascii.at(0).translation, gbk("第一"));
        QCOMPARE(qx.project().tables().ascii.at(2).translation, "Third");
        QCOMPARE(qx.currentAsciiRow(), std::optional<std::size_t>(2));
        // The page shows the row the keys moved to, by Ctrl+Enter or by the arrow keys.
        QCOMPARE(b.main.originalLength->text(), "5");
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(qx.currentAsciiRow(), std::optional<std::size_t>(3));
        QCOMPARE(b.main.originalLength->text(), "6");
        // Tab leaves the translation box instead of typing a tab.
        QVERIFY(translationBox(b)->tabChangesFocus());
    }

    // The filter hides rows and nothing else: the text matches in either letter case and in
    // Chinese, the status and unbalanced choices narrow it, and a command on the rows of a
    // filtered, sorted view changes exactly those table rows.
    void filterAndSortReachTheRightRows() {
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        AsciiEntry grown = asciiRow(300, "Save", 2);
        QVERIFY(setCell(grown, AsciiColumn::Translation, gbk("保存文件")).has_value());
        QVERIFY(setCell(grown, AsciiColumn::Flag, "+4").has_value());
        grown.status = RowStatus::Translated;
        AsciiEntry balancedGrowth = asciiRow(500, "Save all", 3);
        QVERIFY(setCell(balancedGrowth, AsciiColumn::Flag, "+1").has_value());
        AsciiEntry giver = asciiRow(600, "Saved", 3);
        QVERIFY(setCell(giver, AsciiColumn::Flag, "-1").has_value());
        qx.asciiModel().appendRows({asciiRow(100, "Open", 1), asciiRow(200, "SAVE AS", 1), grown,
                                    asciiRow(400, "Close", 2), balancedGrowth, giver,
                                    asciiRow(1000, "Save more", 4)});
        FontEntry tahoma;
        tahoma.offset = 700;
        tahoma.face = "Tahoma";
        FontEntry song;
        song.offset = 800;
        song.face = gbk("宋体");
        qx.fontModel().appendRows({tahoma, song});
        const auto before = asciiRows(b);
        QTableView* view = b.main.asciiView;

        action(b, "Find")->trigger();
        QWidget* bar = child<QWidget>(b.w.mainWindow, "FilterBar");
        auto* text = child<QLineEdit>(b.w.mainWindow, "FilterText");
        auto* status = child<QComboBox>(b.w.mainWindow, "FilterStatus");
        auto* unbalanced = child<QCheckBox>(b.w.mainWindow, "UnbalancedOnly");
        QVERIFY(bar->isVisible());
        QVERIFY(text->hasFocus() || !QApplication::focusWidget());

        const auto shownOffsets = [&] {
            QStringList offsets;
            for (int r = 0; r < view->model()->rowCount(); ++r) offsets << shown(view, r, 0);
            return offsets;
        };
        text->setText(QStringLiteral("save"));
        QCOMPARE(shownOffsets(), (QStringList{"200", "300", "500", "600", "1000"}));
        text->setText(QStringLiteral("文件"));
        QCOMPARE(shownOffsets(), QStringList{"300"});
        // Fonts are found by their face.
        QTableView* fonts = b.main.fontView;
        text->setText(QStringLiteral("TAHOMA"));
        QCOMPARE(fonts->model()->rowCount(), 1);
        QCOMPARE(shown(fonts, 0, 0), QStringLiteral("700"));
        text->setText(QStringLiteral("宋体"));
        QCOMPARE(fonts->model()->rowCount(), 1);
        QCOMPARE(shown(fonts, 0, 9), QStringLiteral("宋体"));
        text->setText(QStringLiteral("save"));
        status->setCurrentIndex(status->findText(fromUtf8(statusName(RowStatus::Untranslated))));
        QCOMPARE(shownOffsets(), (QStringList{"200", "500", "600", "1000"}));
        status->setCurrentIndex(0);
        unbalanced->setChecked(true);  // block 2 grows by 4 and gives nothing
        QCOMPARE(shownOffsets(), (QStringList{"300"}));
        unbalanced->setChecked(false);

        // Sorted by the original text, in either letter case.
        view->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
        QCOMPARE(shownOffsets(), (QStringList{"300", "500", "200", "1000", "600"}));
        // Offsets sort as numbers, not as texts.
        view->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
        QCOMPARE(shownOffsets(), (QStringList{"1000", "600", "500", "300", "200"}));
        // The second and third shown rows lose their flags; no other row changes.
        view->selectionModel()->select(
            QItemSelection(view->model()->index(1, 0), view->model()->index(2, 0)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(selectedRows(*view), (std::vector<std::size_t>{4, 5}));
        action(b, "N14")->trigger();
        const auto after = asciiRows(b);
        for (std::size_t r = 0; r < after.size(); ++r) {
            if (r == 4 || r == 5) {
                QCOMPARE(QString::fromStdString(cellText(after[r], AsciiColumn::Flag, CodePage::defaultOne())), "*");
            } else {
                QCOMPARE(after[r], before[r]);
            }
        }

        // Esc hides the bar and every row is shown again, in the sorted order.
        QTest::keyClick(text, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(view->model()->rowCount(), 7);
        QCOMPARE(qx.asciiModel().rowCount(), 7);
    }

    // A double-clicked line of the balance list shows only that block's rows.
    void balanceListLineFiltersTheTable() {
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        qx.asciiModel().appendRows(
            {asciiRow(100, "Open", 1), asciiRow(200, "Save", 2), asciiRow(300, "Close", 2)});
        QVERIFY(b.w.balanceList->fill(qx.project().tables().ascii.rows(), qx.project().codePage()));
        auto* list = child<QTreeWidget>(b.w.balanceList, "ListView1");
        QCOMPARE(list->topLevelItemCount(), 2);
        emit list->itemDoubleClicked(list->topLevelItem(1), 0);
        QTableView* view = b.main.asciiView;
        QCOMPARE(view->model()->rowCount(), 2);
        QCOMPARE(shown(view, 0, 0), "200");
        QCOMPARE(shown(view, 1, 0), "300");
    }
};

QTEST_MAIN(HistoryFilterTest)
#include "history_filter_test.moc"
