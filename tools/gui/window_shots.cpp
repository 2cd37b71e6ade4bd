// varnelle-gui-window-shots OUT_FOLDER [SKIN] [--target=PROGRAM] [--pane-row=ORIGINAL]: opens the
// sample (or PROGRAM, with its project) in the workbench (offscreen or on a display), with SKIN
// (e.g. skin5.skn) or the standard look, and writes a picture of each window at its opening size
// and, where it can be resized, larger: the main window, the open dialog, the entry editor, the
// dictionary and replace pages, the balance list, the check list, the export choice, the list of
// units an import did not take, and the form view (each form of PROGRAM). A developer's tool for
// looking at the windows, not a test.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "appearance/skin_settings.hpp"
#include "balance_list_dialog.hpp"
#include "check_list_dialog.hpp"
#include "dictionary_dialog.hpp"
#include "edit/entry_editor.hpp"
#include "editor_pane.hpp"
#include "entry_editor_dialog.hpp"
#include "export_content_dialog.hpp"
#include "form_view_window.hpp"
#include "gui_test_support.hpp"
#include "import_refusals_dialog.hpp"
#include "interchange/project_exchange.hpp"
#include "open_target_dialog.hpp"
#include "table_history.hpp"

using namespace varnelle;
using namespace varnelle::gui;

namespace {

QString out;

void save(QWidget* w, const QString& name) {
    const QString file = out + "/" + name + ".png";
    w->grab().save(file);
    std::printf("%s (%dx%d)\n", qPrintable(file), w->width(), w->height());
}

// Both sizes of a window: as it opens and, when it may grow, half as large again.
void shoot(QWidget* w, const QString& name) {
    QApplication::processEvents();
    save(w, name);
    if (w->minimumSize() == w->maximumSize()) return;
    const QSize opening = w->size();
    w->resize(opening.width() * 3 / 2, opening.height() * 3 / 2);
    QApplication::processEvents();
    save(w, name + "-resized");
    w->resize(opening);
}

// Shoots a modal window once its exec() runs, then closes it.
void whileModal(QDialog* d, const QString& name, const std::function<void()>& open) {
    QTimer::singleShot(300, d, [d, name] {
        shoot(d, name);
        d->reject();
    });
    open();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: varnelle-gui-window-shots OUT_FOLDER [SKIN]\n");
        return 2;
    }
    out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QString program;
    QString skin;
    std::string paneRow;  // the original of the row the pane shows; else the first untranslated
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QStringLiteral("--target=")))
            program = arg.mid(9);
        else if (arg.startsWith(QStringLiteral("--pane-row=")))
            paneRow = arg.mid(11).toStdString();
        else
            skin = arg;
    }
    {
        auto settings = openProductSettings();
        settings->clear();
        if (!skin.isEmpty()) settings->setValue(kSkinValueName, skin);
    }
    QTemporaryDir dir;
    const QString target = program.isEmpty() ? test::writeSample(dir) : program;
    ScriptedPrompts prompts;
    Workbench workbench(prompts);
    const WorkbenchWindows& w = workbench.windows();
    w.mainWindow->useStoredSkin();
    w.mainWindow->show();
    w.mainWindow->activateWindow();
    QApplication::processEvents();

    prompts.files.push_back(target);
    w.openDialog->show();
    test::child<QToolButton>(w.openDialog, "BitBtn3")->click();
    shoot(w.openDialog, "open-dialog");
    bool scanned = false;
    QObject::connect(w.scanProgress, &ScanProgressWindow::scanFinished, [&] { scanned = true; });
    test::child<QPushButton>(w.openDialog, "BitBtn1")->click();
    while (!scanned) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();

    // Some work to show: a growing translation, a lost access key.
    auto& ascii = w.mainWindow->project().tables().ascii;
    for (std::size_t i = 0; i < ascii.count(); ++i) {
        if (ascii.at(i).original == "OK" || ascii.at(i).original == "&File") {
            const char* text = ascii.at(i).original == "OK" ? "确定" : "文件";
            w.mainWindow->history().applyRows(QStringLiteral("edit"), {i}, [&](AsciiTable& t) {
                acceptAsciiTranslation(t.at(i), test::gbk(text), FillCode::Zero);
            });
        }
    }
    shoot(w.mainWindow, "main-window");

    // The editor pane on an untranslated row, with matches and terms as the memory and the
    // glossary would offer them.
    for (std::size_t i = 0; i < ascii.count(); ++i) {
        if (paneRow.empty() ? ascii.at(i).status != RowStatus::Untranslated
                            : ascii.at(i).original != paneRow)
            continue;
        test::child<QTableView>(w.mainWindow, "ListView1")->selectRow(static_cast<int>(i));
        break;
    }
    // The memory is read beside the work: its matches come once it is ready. Without a memory
    // that has any (XDG_DATA_HOME chooses the user's folder), made-up ones stand in.
    EditorPane& pane = w.mainWindow->editorPane();
    const QString source = test::child<QPlainTextEdit>(&pane, "paneSource")->toPlainText();
    QElapsedTimer waited;
    waited.start();
    while (pane.memoryMatches().isEmpty() && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (pane.memoryMatches().isEmpty())
        pane.setMemoryMatches(
            {{92, source + QStringLiteral("s"), QStringLiteral("（记忆库中的译文）")},
             {75, QStringLiteral("The ") + source, QStringLiteral("另一条译文")}});
    if (w.mainWindow->termsInSource(source.toStdString()).empty())
        pane.setTerms({{source.left(4), QStringLiteral("术语译文"), QStringLiteral("备注")}});
    pane.focusTarget();
    QApplication::processEvents();
    save(&pane, "editor-pane");
    save(w.mainWindow, "main-window-pane");
    // Larger, with the pane given room, as a translator would set it up.
    const QSize opening = w.mainWindow->size();
    w.mainWindow->resize(1400, 820);
    w.mainWindow->resizeDocks({&pane}, {460}, Qt::Horizontal);
    QApplication::processEvents();
    save(w.mainWindow, "main-window-pane-wide");
    w.mainWindow->resize(opening);

    if (ascii.count() > 1)
        whileModal(w.entryEditor, "entry-editor", [&] { w.entryEditor->editAscii(1); });
    whileModal(w.dictionary, "dictionary-page",
               [&] { w.dictionary->showOnPage(DictionaryDialog::Page::Dictionary); });
    whileModal(w.dictionary, "replace-page",
               [&] { w.dictionary->showOnPage(DictionaryDialog::Page::ReplaceOptions); });
    w.balanceList->fill(ascii.rows(), CodePage::defaultOne(), false);
    whileModal(w.balanceList, "balance-list", [&] { w.balanceList->exec(); });
    w.mainWindow->showCheckList();
    auto* checks = w.mainWindow->findChild<CheckListDialog*>();
    if (checks) shoot(checks, "check-list");

    ExportContentDialog exportChoice({}, [&](const ExportContent& choice) {
        interchange::ExportOptions options;
        options.ascii = choice.ascii;
        options.unicode = choice.unicode;
        options.statuses = choice.statuses;
        return interchange::exportProject(w.mainWindow->project().tables(), options).units.size();
    });
    exportChoice.show();
    shoot(&exportChoice, "export-choice");
    exportChoice.hide();

    // An import of which some units are not taken: the first two units' translations made
    // too long for their places, one unit's original changed.
    {
        const QString po = dir.filePath("shots.po");
        prompts.files.push_back(po);
        test::child<QAction>(w.mainWindow, "exportTranslationFile")->trigger();
        QFile file(po);
        if (file.open(QIODevice::ReadOnly)) {
            QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            file.close();
            int changed = 0;
            for (int i = 1; i < lines.size() && changed < 3; ++i) {
                if (!lines[i].startsWith(QStringLiteral("msgstr \"")) ||
                    !lines[i - 1].startsWith(QStringLiteral("msgid \"")) ||
                    lines[i - 1] == "msgid \"\"")
                    continue;
                if (changed < 2)
                    lines[i] = QStringLiteral("msgstr \"%1\"").arg(QString(300, QChar(0x8bd1)));
                else
                    lines[i - 1] = QStringLiteral("msgid \"Another original\"");
                ++changed;
            }
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(lines.join(u'\n').toUtf8());
            file.close();
            prompts.files.push_back(po);
            test::child<QAction>(w.mainWindow, "importTranslationFile")->trigger();
            if (auto* refusals = w.mainWindow->findChild<ImportRefusalsDialog*>()) {
                shoot(refusals, "import-refusals");
                refusals->hide();
            }
        }
    }

    // The quality report as a project manager opens it (drawn by Qt's rich text, which knows
    // most of its style).
    {
        const QString html = dir.filePath("report.html");
        prompts.files.push_back(html);
        test::child<QAction>(w.mainWindow, "SaveReport")->trigger();
        QFile file(html);
        if (file.open(QIODevice::ReadOnly)) {
            QTextBrowser page;
            page.setHtml(QString::fromUtf8(file.readAll()));
            page.resize(900, 1000);
            page.show();
            QApplication::processEvents();
            save(&page, "report");
        }
    }

    w.mainWindow->showFormView();
    auto* forms = w.mainWindow->findChild<FormViewWindow*>();
    auto* list = forms ? forms->findChild<QTreeWidget*>(QStringLiteral("formList")) : nullptr;
    if (forms && list) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            list->setCurrentItem(list->topLevelItem(i));
            QApplication::processEvents();
            save(forms, QStringLiteral("form-view-") + list->topLevelItem(i)->text(0));
        }
    }
    return 0;
}
