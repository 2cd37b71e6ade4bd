// The File menu's translators' files: export through the save dialog, import through the
// open dialog into the main window's tables, the summary in a message box.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include "export_content_dialog.hpp"
#include "gui_test_support.hpp"
#include "table_history.hpp"
#include "tables/cells.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

// Scans rows top to bottom and returns the first whose column 1 display text equals `original`, or
// -1 when no row matches; callers below use it to find a row by text without depending on the
// sample's row order.
int rowWithOriginal(QAbstractItemModel& model, const QString& original) {
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.index(r, 1).data().toString() == original) return r;
    }
    return -1;
}

// The translation column's number, cast once so it can be passed straight to `index()`, which
// takes an int.
constexpr int kTranslation = static_cast<int>(AsciiColumn::Translation);

}  // namespace

class ExchangeTest : public QObject {
    Q_OBJECT

  private slots:
    // Round trip through a PO file: export, edit two units by hand, import, then check what was
    // taken, what was refused, that a non-translation file is rejected, and that the import
    // persists across reopening.
    void exportThenImportIntoTheTables() {
        QTemporaryDir dir;
        Bench b;
        QAction* exportAction = child<QAction>(b.w.mainWindow, "exportTranslationFile");
        QAction* importAction = child<QAction>(b.w.mainWindow, "importTranslationFile");
        QCOMPARE(exportAction->text(), "导出翻译文件…");
        QCOMPARE(importAction->text(), "导入翻译文件…");
        // Nothing open: nothing to exchange.
        importAction->trigger();
        // With no project open, import shows this one message and never reaches the open dialog.
        QCOMPARE(b.prompts.texts(), QStringList{"请先打开汉化工程。"});
        QVERIFY(b.prompts.fileDialogs.empty());

        // Opening shows its own prompts; clearing them leaves only the export's message for the
        // next check.
        b.open(writeSample(dir));
        b.prompts.shown.clear();
        const QString po = dir.filePath("demo.po");
        // The queued path answers the save dialog; naming it `.po` is what selects the PO format.
        b.prompts.files.push_back(po);
        exportAction->trigger();
        // 21 is the number of rows the sample program yields; the last test's full export expects
        // the same count.
        QCOMPARE(b.prompts.texts(), QStringList{"已导出 21 条字串。"});
        QVERIFY(b.prompts.fileDialogs.back().filter.contains("*.xlf"));
        QVERIFY(b.prompts.fileDialogs.back().filter.contains("*.tmx"));
        // Offered beside the program, named after it and the language.
        QCOMPARE(b.prompts.fileDialogs.back().suggested, dir.filePath("Demo.zh-CN.xlf"));

        QByteArray text = readAll(po);
        QVERIFY(text.startsWith("msgid \"\""));  // the PO filter chose the format
        // Each replacement matches only an empty `msgstr` directly after that `msgid`, so the edit
        // depends on the exported layout shown here.
        text.replace("msgid \"Cancel\"\nmsgstr \"\"", "msgid \"Cancel\"\nmsgstr \"取消\"");
        text.replace("msgid \"E&xit\"\nmsgstr \"\"", "msgid \"E&xit\"\nmsgstr \"退出😀\"");
        QFile edited(po);
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write(text);
        edited.close();

        auto& ascii = b.w.mainWindow->asciiModel();
        // Connected before the import so every `dataChanged` it emits is counted.
        QSignalSpy changed(&ascii, &QAbstractItemModel::dataChanged);
        b.prompts.shown.clear();
        b.prompts.files.push_back(po);
        importAction->trigger();
        QVERIFY(changed.count() > 0);
        QCOMPARE(ascii.index(rowWithOriginal(ascii, "Cancel"), kTranslation).data().toString(),
                 "取消");
        // The refused unit leaves the row's translation column still showing the original text.
        QCOMPARE(ascii.index(rowWithOriginal(ascii, "E&xit"), kTranslation).data().toString(),
                 "E&xit");
        // One message box holds the whole summary: one accepted, one refused, and the ascii table
        // named.
        QCOMPARE(b.prompts.shown.size(), 1u);
        const QString summary = b.prompts.shown.front().text;
        QVERIFY2(summary.contains("采用译文 1 条"), qPrintable(summary));
        QVERIFY2(summary.contains("拒绝 1 条"), qPrintable(summary));
        QVERIFY2(summary.contains("ascii:"), qPrintable(summary));
        // The refused unit is listed and leads to its row.
        auto* refusals = b.w.mainWindow->findChild<QTreeWidget*>(QStringLiteral("importRefusals"));
        QVERIFY(refusals && refusals->isVisible());
        QCOMPARE(refusals->topLevelItemCount(), 1);
        QCOMPARE(refusals->topLevelItem(0)->text(1), QStringLiteral("E&xit"));
        // Emitting the signal directly acts as a double-click on the listed refusal, which must
        // move the selection to that row.
        emit refusals->itemActivated(refusals->topLevelItem(0), 0);
        QCOMPARE(
            b.w.mainWindow->currentAsciiRow(),
            std::optional<std::size_t>(static_cast<std::size_t>(rowWithOriginal(ascii, "E&xit"))));

        // A file that is no translators' file: an error, and the tables stay.
        const QString notes = dir.filePath("notes.txt");
        QFile bad(notes);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("Hello, world\n");
        bad.close();
        b.prompts.shown.clear();
        b.prompts.files.push_back(notes);
        // Importing plain text reports one error and must leave the earlier import in the table.
        importAction->trigger();
        QCOMPARE(b.prompts.shown.size(), 1u);
        QCOMPARE(b.prompts.shown.front().kind, ScriptedPrompts::Kind::Error);
        QCOMPARE(ascii.index(rowWithOriginal(ascii, "Cancel"), kTranslation).data().toString(),
                 "取消");

        // The import was saved in the project: opening the program again brings it back.
        b.prompts.shown.clear();
        // `ascii` is the same model reference taken before, so this check relies on reopening
        // refilling that model in place.
        b.openAgain();
        QCOMPARE(ascii.index(rowWithOriginal(ascii, "Cancel"), kTranslation).data().toString(),
                 "取消");
    }

    // The export writes the tables and statuses chosen, offers that choice again next time,
    // and writes nothing when the choice is cancelled.
    void exportWritesTheChosenTablesAndStatuses() {
        QTemporaryDir dir;
        Bench b;
        b.open(writeSample(dir));
        const auto cancel =
            static_cast<std::size_t>(rowWithOriginal(b.w.mainWindow->asciiModel(), "Cancel"));
        // Going through the history makes this an ordinary recorded change; marking the row
        // Translated makes it the only row a Translated-only export writes.
        b.w.mainWindow->history().applyRows(QStringLiteral("翻译"), {cancel}, [&](AsciiTable& t) {
            t.at(cancel).translation = gbk("取消");
            t.at(cancel).status = RowStatus::Translated;
        });
        QAction* exportAction = child<QAction>(b.w.mainWindow, "exportTranslationFile");

        // An empty choice stands for cancelling the content dialog: neither the save dialog nor
        // any message may follow.
        b.prompts.exportChoices.push_back(std::nullopt);
        b.prompts.shown.clear();
        b.prompts.fileDialogs.clear();
        exportAction->trigger();
        QVERIFY(b.prompts.fileDialogs.empty());
        QVERIFY(b.prompts.shown.empty());

        // Only the statuses and Unicode flag are set; `statuses` is emptied first so Translated is
        // its single member.
        ExportContent translatedAscii;
        translatedAscii.unicode = false;
        translatedAscii.statuses = {};
        translatedAscii.statuses.add(RowStatus::Translated);
        const QString xlf = dir.filePath("done.xlf");
        b.prompts.exportChoices.push_back(translatedAscii);
        b.prompts.files.push_back(xlf);
        exportAction->trigger();
        QCOMPARE(b.prompts.texts(), QStringList{"已导出 1 条字串。"});
        // `exportCounts` records the count the content dialog showed for each export, so it shows
        // what the choice wrote.
        QCOMPARE(b.prompts.exportCounts, std::vector<std::size_t>{1});
        const QByteArray text = readAll(xlf);
        QCOMPARE(text.count("<trans-unit"), 1);
        QVERIFY(text.contains("<source>Cancel</source>"));

        // Offered again as it was chosen; the untranslated rows are what the tables hold
        // besides the one translated.
        b.prompts.shown.clear();
        // No choice is queued here, so the count seen comes from the choice kept from the previous
        // export.
        b.prompts.files.push_back(dir.filePath("again.xlf"));
        exportAction->trigger();
        QCOMPARE(b.prompts.exportCounts.back(), 1u);
        // A default-built choice covers every table and status, giving the full 21.
        ExportContent everything;
        b.prompts.exportChoices.push_back(everything);
        b.prompts.files.push_back(dir.filePath("all.xlf"));
        exportAction->trigger();
        QCOMPARE(b.prompts.exportCounts.back(), 21u);
    }

    // The dialog counts what a choice writes and keeps OK off while it writes nothing.
    void exportDialogCountsTheChoice() {
        // The counter gives 10 for ascii and 5 for Unicode, halved when Untranslated is off: all
        // on gives 15, then Unicode and Untranslated off gives 10/2 = 5, then ascii off gives 0.
        ExportContentDialog dialog({}, [](const ExportContent& c) -> std::size_t {
            const std::size_t n = (c.ascii ? 10 : 0) + (c.unicode ? 5 : 0);
            return c.statuses.contains(RowStatus::Untranslated) ? n : n / 2;
        });
        auto* count = child<QLabel>(&dialog, "exportCount");
        QPushButton* ok = nullptr;
        // OK is found by its label, since the dialog's buttons carry no names.
        for (auto* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("确定")) ok = button;
        QVERIFY(ok);
        QCOMPARE(count->text(), QStringLiteral("将导出 15 条字串。"));
        child<QCheckBox>(&dialog, "exportStatus_untranslated")->setChecked(false);
        child<QCheckBox>(&dialog, "exportUnicode")->setChecked(false);
        QCOMPARE(count->text(), QStringLiteral("将导出 5 条字串。"));
        QVERIFY(ok->isEnabled());
        child<QCheckBox>(&dialog, "exportAscii")->setChecked(false);
        QCOMPARE(count->text(), QStringLiteral("将导出 0 条字串。"));
        QVERIFY(!ok->isEnabled());
        // `content()` reads back the boxes: only Untranslated was unchecked, so NeedsReview stays
        // in.
        const ExportContent chosen = dialog.content();
        QVERIFY(!chosen.ascii && !chosen.unicode);
        QVERIFY(!chosen.statuses.contains(RowStatus::Untranslated));
        QVERIFY(chosen.statuses.contains(RowStatus::NeedsReview));
    }

    // The save dialog may name the program or a project file: refused, nothing written.
    void exportNeverWritesOverTheProgramOrAProjectFile() {
        QTemporaryDir dir;
        Bench b;
        const QString target = writeSample(dir);
        b.open(target);
        // The program, the project file and the lock file; the lock file's path goes through `..`
        // so the refusal must hold for a roundabout spelling of the same place.
        for (const QString& file : {target, dir.filePath("VB_Project/Demo.exe.vnproj"),
                                    dir.filePath("VB_Project/../VB_Project/Demo.exe.lock")}) {
            const QByteArray before = readAll(file);
            b.prompts.shown.clear();
            b.prompts.files.push_back(file);
            child<QAction>(b.w.mainWindow, "exportTranslationFile")->trigger();
            QCOMPARE(b.prompts.shown.size(), 1u);
            QCOMPARE(b.prompts.shown.front().kind, ScriptedPrompts::Kind::Error);
            QVERIFY2(b.prompts.shown.front().text.contains("不能用于导出"),
                     qPrintable(b.prompts.shown.front().text));
            // Each file's bytes are compared with those read before the attempt, so even a partial
            // write would fail here.
            QCOMPARE(readAll(file), before);
        }
    }
};

// Builds the test program's `main`, which runs each private slot as its own test case.
QTEST_MAIN(ExchangeTest)
#include "exchange_test.moc"
