// The translator's judgement and the help with checks and balance: row statuses and notes
// from the popup menu, the balance list's "自动配平" as one undoable step, and the check list
// leading to its row. All of it is in the saved project when the program is opened again.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>

#include "check_list_dialog.hpp"
#include "edit/balance.hpp"
#include "edit/entry_editor.hpp"
#include "gui_test_support.hpp"
#include "table_history.hpp"
#include "text/code_page.hpp"
#include "view_selection.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

std::size_t rowOf(MainWindow& w, const char* original) {
    const auto rows = w.project().tables().ascii.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].original == original) return i;
    return rows.size();
}

void translate(MainWindow& w, std::size_t row, const char* utf8) {
    w.history().applyRows(QStringLiteral("edit"), {row}, [&](AsciiTable& t) {
        acceptAsciiTranslation(t.at(row), w.project().codePage().fromUtf8(utf8).value(),
                               FillCode::Zero);
    });
}

}  // namespace

class ChecksBalanceTest : public QObject {
    Q_OBJECT

  private slots:
    void statusNoteAutoBalanceAndChecksAreSavedAndUndoable() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        MainWindow& qx = *b.w.mainWindow;
        const std::size_t ok = rowOf(qx, "OK"), cancel = rowOf(qx, "Cancel"),
                          file = rowOf(qx, "&File");
        auto& ascii = qx.project().tables().ascii;
        QCOMPARE(ascii.at(ok).block, ascii.at(cancel).block);

        // OK grows by 2, Cancel leaves 2 spare: auto-balance proposes Cancel -2.
        translate(qx, ok, "确定");
        translate(qx, cancel, "取消");
        QVERIFY(!checkBalance(ascii.rows()));
        b.prompts.answers = {true};
        qx.autoBalance();
        QVERIFY2(b.prompts.shown.back().text.contains(QStringLiteral("从 1 行让出 2 字节")),
                 qPrintable(b.prompts.shown.back().text));
        QCOMPARE(ascii.at(cancel).flag.text(), "-2");
        QVERIFY(checkBalance(ascii.rows()));
        qx.history().stack().undo();
        QCOMPARE(ascii.at(cancel).flag.text(), "*");
        qx.history().stack().redo();
        QCOMPARE(ascii.at(cancel).flag.text(), "-2");

        // Status and note from the popup menu, on the selected row.
        QVERIFY(selectTableRow(*b.main.asciiView, ok));
        child<QAction>(&qx, "AsciiMark4")->trigger();  // needs review
        QCOMPARE(ascii.at(ok).status, RowStatus::NeedsReview);
        b.prompts.typedTexts = {QStringLiteral("按钮太窄，检查一下")};
        child<QAction>(&qx, "AsciiNote")->trigger();
        QCOMPARE(ascii.at(ok).note, std::string("按钮太窄，检查一下"));

        // The check list finds the lost access key and leads to its row.
        translate(qx, file, "文件");
        qx.showCheckList();
        auto* dialog = qx.findChild<CheckListDialog*>();
        QVERIFY(dialog);
        QTreeWidgetItem* lost = nullptr;
        for (int i = 0; i < dialog->list()->topLevelItemCount(); ++i) {
            if (dialog->list()->topLevelItem(i)->text(4) == QStringLiteral("访问键 &F 丢失"))
                lost = dialog->list()->topLevelItem(i);
        }
        QVERIFY(lost);
        b.main.asciiView->clearSelection();
        emit dialog->list()->itemActivated(lost, 0);
        QCOMPARE(currentRow(*b.main.asciiView), std::optional<std::size_t>(file));
        dialog->close();

        // Everything was saved as it happened.
        const std::vector<AsciiEntry> before(ascii.rows().begin(), ascii.rows().end());
        b.openAgain();
        const auto after = qx.project().tables().ascii.rows();
        QCOMPARE(std::vector<AsciiEntry>(after.begin(), after.end()), before);
        QCOMPARE(after[ok].note, std::string("按钮太窄，检查一下"));
    }

    // A glossary loaded into the program's and the user's glossary: its terms are offered for
    // an original, and the check list warns of a translation without them and leads to it.
    void glossaryTermsAreOfferedAndChecked() {
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath(QStringLiteral("data")).toUtf8());
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        MainWindow& qx = *b.w.mainWindow;
        const std::size_t ok = rowOf(qx, "OK"), cancel = rowOf(qx, "Cancel");

        const QString own = dir.filePath(QStringLiteral("terms.tsv"));
        QFile ownFile(own);
        QVERIFY(ownFile.open(QIODevice::WriteOnly));
        ownFile.write(QStringLiteral("OK\t好\t按钮\nCancel\t取消\n").toUtf8());
        ownFile.close();
        b.prompts.files.push_back(own);
        child<QAction>(&qx, "LoadProjectGlossary")->trigger();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("VB_Project/Demo.exe.glossary.tsv"))));
        const QString user = dir.filePath(QStringLiteral("user.tsv"));
        QFile userFile(user);
        QVERIFY(userFile.open(QIODevice::WriteOnly));
        userFile.write(QStringLiteral("Cancel\t撤销\n").toUtf8());
        userFile.close();
        b.prompts.files.push_back(user);
        child<QAction>(&qx, "LoadUserGlossary")->trigger();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("data/Varnelle/glossary.tsv"))));

        const auto hits = qx.termsInSource("&OK");
        QCOMPARE(hits.size(), std::size_t{1});
        QCOMPARE(hits[0].translations, std::vector<std::string>{"好"});
        QCOMPARE(hits[0].note, std::string("按钮"));
        // The program's glossary written by another program (a command line's import): the
        // next lookup reads it again.
        const QString stored = dir.filePath(QStringLiteral("VB_Project/Demo.exe.glossary.tsv"));
        {
            QFile file(stored);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(
                QStringLiteral("term\ttranslation\tnote\nOK\t行\t按钮\nCancel\t取消\n").toUtf8());
        }
        const auto storedPath = toPath(stored);
        std::filesystem::last_write_time(
            storedPath, std::filesystem::last_write_time(storedPath) + std::chrono::seconds(2));
        QCOMPARE(qx.termsInSource("&OK").at(0).translations, std::vector<std::string>{"行"});

        // The program's "取消" wins over the user's "撤销".
        translate(qx, ok, "确定");
        translate(qx, cancel, "取消");
        qx.showCheckList();
        auto* dialog = qx.findChild<CheckListDialog*>();
        QVERIFY(dialog);
        QStringList terms;
        QTreeWidgetItem* missing = nullptr;
        for (int i = 0; i < dialog->list()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = dialog->list()->topLevelItem(i);
            if (!item->text(4).startsWith(QStringLiteral("术语"))) continue;
            terms << item->text(4);
            missing = item;
        }
        QCOMPARE(terms, QStringList{QStringLiteral("术语「OK」按术语表应译为「行」")});
        b.main.asciiView->clearSelection();
        emit dialog->list()->itemActivated(missing, 0);
        QCOMPARE(currentRow(*b.main.asciiView), std::optional<std::size_t>(ok));
        dialog->close();
        qunsetenv("XDG_DATA_HOME");
    }

    // Pseudo-translation is one step of the history; the report is saved where the user says.
    void pseudoTranslationIsOneStepAndTheReportIsSaved() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        MainWindow& qx = *b.w.mainWindow;
        auto& ascii = qx.project().tables().ascii;
        const std::size_t ok = rowOf(qx, "OK");
        child<QAction>(&qx, "PseudoTranslate")->trigger();
        QCOMPARE(ascii.at(ok).status, RowStatus::Pseudo);
        QVERIFY(ascii.at(ok).translation != ascii.at(ok).original);
        QVERIFY(!qx.statusBar()->currentMessage().isEmpty());
        qx.history().stack().undo();
        QCOMPARE(ascii.at(ok).status, RowStatus::Untranslated);
        // What the status line said about the step goes with it.
        QVERIFY2(qx.statusBar()->currentMessage().isEmpty(),
                 qPrintable(qx.statusBar()->currentMessage()));
        qx.history().stack().redo();
        child<QAction>(&qx, "RemovePseudo")->trigger();
        QCOMPARE(ascii.at(ok).status, RowStatus::Untranslated);
        QCOMPARE(ascii.at(ok).translation, ascii.at(ok).original);

        const QString report = dir.filePath("report.html");
        b.prompts.files.push_back(report);
        child<QAction>(&qx, "SaveReport")->trigger();
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Demo.exe")));
    }

    // Another program opened: the string information panel and the status line say nothing of
    // the program open before.
    void panelsShowTheProgramNowOpen() {
        QTemporaryDir dir;
        const QString first = writeSample(dir);
        Bench b;
        b.open(first);
        MainWindow& qx = *b.w.mainWindow;
        qx.showTableRow(TableKind::Ascii, rowOf(qx, "OK"));
        QVERIFY(!b.main.originalLength->text().isEmpty());
        child<QAction>(&qx, "PseudoTranslate")->trigger();
        QVERIFY(!qx.statusBar()->currentMessage().isEmpty());

        const QString second = dir.filePath(QStringLiteral("Other.exe"));
        QVERIFY(QFile::copy(first, second));
        b.open(second);
        const auto current = qx.currentAsciiRow();
        QCOMPARE(b.main.originalLength->text(),
                 current ? QString::number(qx.project().tables().ascii.at(*current).originalLength)
                         : QString());
        QVERIFY2(!qx.statusBar()->currentMessage().contains(QStringLiteral("伪翻译")),
                 qPrintable(qx.statusBar()->currentMessage()));
    }

    // The language chosen at open decides the replace page's DLL and character set, and the
    // project remembers it: choosing the program again shows its language.
    void theTargetLanguageIsChosenAtOpenAndKept() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        auto* language = child<QComboBox>(b.w.openDialog, "LanguageBox");
        b.prompts.files.push_back(target);
        b.w.openDialog->show();
        b.openDialog.browse->click();
        QCOMPARE(language->currentText(), QStringLiteral("简体中文"));
        language->setCurrentIndex(language->findText(QStringLiteral("繁体中文")));
        b.openAgain();
        QCOMPARE(b.w.mainWindow->project().codePage().language().tag, std::string_view("zh-TW"));
        QCOMPARE(child<QComboBox>(b.w.dictionary, "ComboBox1")->currentText(),
                 QStringLiteral("VB6CHT.DLL"));
        QCOMPARE(child<QComboBox>(b.w.dictionary, "ComboBox2")->currentText(), QStringLiteral("136"));

        // A replace option is kept in the project: a later open brings it back.
        auto* move = child<QCheckBox>(b.w.dictionary, "CheckBox10");
        move->setChecked(false);
        {
            const QSignalBlocker quiet(move);
            move->setChecked(true);  // as a fresh workbench would show it
        }
        b.openAgain();
        QVERIFY(!move->isChecked());

        // A translation in Big5, then another language is refused for this project.
        translate(*b.w.mainWindow, rowOf(*b.w.mainWindow, "Cancel"), "取消");
        language->setCurrentIndex(0);
        b.prompts.files.push_back(target);
        b.w.openDialog->show();
        b.openDialog.browse->click();
        QCOMPARE(language->currentText(), QStringLiteral("繁体中文"));
        language->setCurrentIndex(language->findText(QStringLiteral("日语")));
        b.openAgain(false);  // refused: no scan
        QCOMPARE(b.prompts.shown.back().kind, ScriptedPrompts::Kind::Error);
        QVERIFY2(b.prompts.shown.back().text.contains(QStringLiteral("不能改为日语")),
                 qPrintable(b.prompts.shown.back().text));
        QCOMPARE(b.w.mainWindow->project().codePage().language().tag, std::string_view("zh-TW"));
        QCOMPARE(b.w.mainWindow->project().tables().ascii.at(rowOf(*b.w.mainWindow, "Cancel")).translation,
                 std::string("\xA8\xFA\xAE\xF8"));
    }

    // A command line run saves the project while the workbench has it open: the workbench's
    // next save keeps the command's rows, shows them, and says so; nothing is lost either way.
    void rowsACommandSavedMeanwhileAreKeptAndShown() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        MainWindow& qx = *b.w.mainWindow;
        WorkbenchProject& project = qx.project();
        const std::size_t ok = rowOf(qx, "OK"), cancel = rowOf(qx, "Cancel");
        {
            // The command: its own session on the same file, from its own scan.
            ProjectTables tables = project.tables();
            auto command = ProjectSession::open(*project.paths(), project.program()->digest(),
                                                project.deep(), tables);
            QVERIFY(command);
            tables.ascii.at(cancel).note = "from the command";
            QVERIFY(command->saveAll(tables));
        }
        translate(qx, ok, "确定");
        QCOMPARE(project.tables().ascii.at(cancel).note, std::string("from the command"));
        QVERIFY2(qx.statusBar()->currentMessage().contains(QStringLiteral("1 行")),
                 qPrintable(qx.statusBar()->currentMessage()));

        b.openAgain();
        QCOMPARE(project.tables().ascii.at(cancel).note, std::string("from the command"));
        QCOMPARE(project.tables().ascii.at(ok).translation, gbk("确定"));
    }
};

QTEST_MAIN(ChecksBalanceTest)
#include "checks_balance_test.moc"
