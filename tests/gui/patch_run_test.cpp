// The replace-options page, the replace progress window with its writer thread, and the
// main window's restore and test commands.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "../core/deep_fixture.hpp"
#include "balance_list_dialog.hpp"
#include "dictionary_dialog.hpp"
#include "edit/entry_editor.hpp"
#include "edit/string_info.hpp"
#include "gui_test_support.hpp"
#include "patch_progress_window.hpp"
#include "project/backup_file.hpp"
#include "tables/cells.hpp"
#include "text/code_page.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

// Paths of one target and of the three files the project folder keeps for it: the working copy,
// the .VBT backup and the patched copy, named name_ADD.suffix. For example, Demo.exe gives
// VB_Project/Demo.exe_ADD.exe, and Lib.ocx gives Lib.ocx_ADD.ocx.
struct ProjectFiles {
    QString target, working, backup, patched;
    explicit ProjectFiles(const QTemporaryDir& dir,
                          const QString& name = QStringLiteral("Demo.exe"))
        : target(dir.filePath(name)),
          working(dir.filePath("VB_Project/" + name)),
          backup(dir.filePath("VB_Project/" + name + ".VBT")),
          patched(dir.filePath("VB_Project/" + name + "_ADD." + QFileInfo(name).suffix())) {}
};

// The working copy's bytes the backup holds behind its head.
QByteArray backupContent(const QString& path) {
    auto backup = varnelle::readBackup(varnelle::gui::toPath(path));
    // An unreadable or absent backup yields an empty array, so a comparison against real bytes
    // fails instead of dereferencing nothing.
    if (!backup) return {};
    return QByteArray(reinterpret_cast<const char*>(backup->content.data()), static_cast<qsizetype>(backup->content.size()));
}

std::size_t asciiRow(Bench& b, std::string_view original) {
    const auto rows = b.w.mainWindow->project().tables().ascii.rows();
    // This is a linear search by original text. When no row matches it returns rows.size(), one
    // past the last row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].original == original) return i;
    }
    return rows.size();
}

// Types a translation into an ASCII row as the entry editor stores it.
void translateAscii(Bench& b, std::string_view original, const char* utf8) {
    const std::size_t i = asciiRow(b, original);
    // The engine row is edited directly, not through the model, so the model is told afterwards
    // that this one row changed and the views refresh it.
    acceptAsciiTranslation(b.w.mainWindow->project().tables().ascii.at(i), gbk(utf8),
                           FillCode::Zero);
    b.w.mainWindow->asciiModel().rowsChanged(static_cast<int>(i), static_cast<int>(i));
}

// Opens the replace page through "替换字串", runs `inside` while the dialog is up; the dialog
// is closed afterwards if `inside` left it open.
// `byButton` false calls the handler directly, as the button cannot be pressed before a
// target is opened.
template <typename Inside>
bool whileReplacePageShown(Bench& b, Inside inside, bool byButton = true) {
    bool ran = false;
    // The zero-delay timer fires only once an event loop runs. It can therefore run `inside` only
    // if pressing the button, or calling the handler, enters a nested loop while the page is
    // shown. `ran` reports whether that happened, and callers verify it.
    QTimer::singleShot(0, b.w.dictionary, [&] {
        ran = true;
        inside();
        // Rejecting the dialog ends its loop, so the click or call below can return.
        if (b.w.dictionary->isVisible()) b.w.dictionary->reject();
    });
    if (byButton) {
        b.main.replaceButton->click();
    } else {
        b.w.mainWindow->showReplaceOptions();
    }
    return ran;
}

// Presses "替换" with the options as they stand and waits until the run has ended.
bool runPatch(Bench& b) {
    // The spy exists before the press, so a run that ends inside the click is already counted.
    // Otherwise the check waits up to 20 seconds.
    QSignalSpy finished(b.w.patchProgress, &PatchProgressWindow::runFinished);
    if (!whileReplacePageShown(b, [&] { b.dictionary.replace->click(); })) return false;
    return finished.count() == 1 || finished.wait(20000);
}

}  // namespace

class PatchRunTest : public QObject {
    Q_OBJECT

  private slots:
    void grownDeepFormsMoveUnlessTheUserSaysNo() {
        QTemporaryDir dir;
        // The deep fixture gives a project in deep mode, where whole forms can move to make room
        // for growth.
        const auto built = varnelle::fixture::buildFormProgram(varnelle::test::deepProgram());
        const QString target = writeTarget(dir, QStringLiteral("Deep.exe"), built.bytes);
        const ProjectFiles f(dir, QStringLiteral("Deep.exe"));
        Bench b;
        b.open(target);
        QVERIFY(b.w.mainWindow->project().deep());
        // A longer caption and no donor in its form.
        const std::size_t i = asciiRow(b, "Main Window");
        auto& row = b.w.mainWindow->project().tables().ascii.at(i);
        acceptAsciiTranslation(row, gbk("Main Window of the Demo"), FillCode::Zero);
        // A positive growth means the caption got longer and nothing in its form gave bytes up.
        QVERIFY(row.flag.growth() > 0);

        // CheckBox10 is the move option, and it is checked by default.
        auto* move = b.w.dictionary->findChild<QCheckBox*>(QStringLiteral("CheckBox10"));
        QVERIFY(move && move->isChecked());
        QVERIFY(b.w.balanceList->fill(b.w.mainWindow->project().tables().ascii.rows(),
                                      b.w.mainWindow->project().codePage(), true));
        auto* list = b.w.balanceList->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
        bool shownMoving = false;
        // The balance list marks the grown form's row as moving. The loop looks for any top-level
        // item whose first column ends with that tag.
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            shownMoving = shownMoving || list->topLevelItem(k)->text(0).endsWith(QStringLiteral("（搬移）"));
        QVERIFY(shownMoving);

        // Not allowed to move: refused, nothing written.
        b.prompts.shown.clear();
        QVERIFY(whileReplacePageShown(b, [&] {
            // With moving forbidden, the unbalanced growth is refused with a single message, and
            // no patched copy appears.
            move->setChecked(false);
            b.dictionary.replace->click();
        }));
        QCOMPARE(b.prompts.shown.size(), std::size_t{1});
        QVERIFY(b.prompts.texts()[0].startsWith(QStringLiteral("字串加字未配平")));
        QVERIFY(!QFileInfo::exists(f.patched));

        // Allowed: the run moves the form and says so.
        b.prompts.shown.clear();
        // The spy for the allowed run is made before the press, for the same reason as in
        // runPatch.
        QSignalSpy finished(b.w.patchProgress, &PatchProgressWindow::runFinished);
        QVERIFY(whileReplacePageShown(b, [&] {
            move->setChecked(true);
            b.dictionary.replace->click();
        }));
        QVERIFY(finished.count() == 1 || finished.wait(20000));
        QVERIFY(QFileInfo::exists(f.patched));
        QVERIFY(b.prompts.texts().join('\n').contains(QStringLiteral("替换完成！")));
        // The closing summary names the form that moved.
        const QString form = QString::fromStdString(row.form);
        QVERIFY2(b.prompts.texts().back().contains(QStringLiteral("移动的窗体：") + form),
                 qPrintable(b.prompts.texts().back()));
    }

    void replacePageDefaults() {
        QTemporaryDir dir;
        Bench b;
        // Before any target: neither file is there.
        QVERIFY(whileReplacePageShown(
            b,
            [&] {
                QCOMPARE(b.dictionary.pages->currentWidget(), b.dictionary.replacePage);
                QCOMPARE(b.dictionary.sourceFile->text(), "来源文件:不存在");
                QCOMPARE(b.dictionary.workingFile->text(), "替换文件:不存在");
            },
            false));
        b.open(writeSample(dir));
        QVERIFY(whileReplacePageShown(b, [&] {
            QCOMPARE(b.dictionary.replaceTitle->text(), "替换字串");
            QCOMPARE(b.dictionary.sourceFile->text(), "来源文件:存在");
            QCOMPARE(b.dictionary.workingFile->text(), "替换文件:存在");
            // All six pass and option boxes start checked.
            for (QCheckBox* c :
                 {b.dictionary.replaceAscii, b.dictionary.replaceUnicode, b.dictionary.normalPass,
                  b.dictionary.addCharPass, b.dictionary.fontPass, b.dictionary.fallback}) {
                QVERIFY2(c->isChecked(), qPrintable(c->objectName()));
            }
            QCOMPARE(b.dictionary.fallback->text(), "字库缺失时仍可运行");
            QVERIFY(b.dictionary.languageDll->isEditable() && b.dictionary.charset->isEditable());
            QCOMPARE(b.dictionary.languageDll->currentText(), "VB6CHS.DLL");
            QStringList dlls;
            for (int i = 0; i < b.dictionary.languageDll->count(); ++i)
                dlls << b.dictionary.languageDll->itemText(i);
            // The DLL box offers two names and "*". The charset box is editable and has no items,
            // only the text 134.
            QCOMPARE(dlls, QStringList({"VB6CHS.DLL", "VB5CHS.DLL", "*"}));
            QCOMPARE(b.dictionary.charset->currentText(), "134");
            QCOMPARE(b.dictionary.charset->count(), 0);
            // Western faces get a Chinese one unless the user unchecks it.
            auto* faces = b.w.dictionary->findChild<QCheckBox*>(QStringLiteral("CheckBox11"));
            QVERIFY(faces && faces->isChecked());
            QVERIFY(b.w.dictionary->patchOptions().chineseFaceNames);
            faces->setChecked(false);
            QVERIFY(!b.w.dictionary->patchOptions().chineseFaceNames);
            faces->setChecked(true);
        }));
    }

    void fullRunWritesPatchedCopyAndLocksCommands() {
        QTemporaryDir dir;
        const ProjectFiles f(dir);
        writeSample(dir);
        Bench b;
        b.open(f.target);
        const QByteArray before = readAll(f.working);
        // A fitting translation, a growing one and a donor in the same block.
        translateAscii(b, "Cancel", "取消");
        translateAscii(b, "OK", "确定");
        translateAscii(b, "Welcome to Demo", "欢迎");
        QVERIFY(applyBorrowedBytes(
            b.w.mainWindow->project().tables().ascii.at(asciiRow(b, "Welcome to Demo")), 2));

        // Each field records whether a group of commands was still usable when the run started.
        // All six must be false.
        struct Locks {
            bool open, restore, dictionary, replace, dig, editing;
        } during{};
        int started = 0;
        QObject::connect(b.w.patchProgress, &PatchProgressWindow::runStarted, b.w.mainWindow, [&] {
            ++started;
            during = {b.main.openButton->isEnabled() || b.main.openAction->isEnabled(),
                      b.main.restoreButton->isEnabled() || b.main.restoreAction->isEnabled(),
                      b.dictionary.translate->isEnabled() || b.dictionary.exportButton->isEnabled(),
                      b.dictionary.replace->isEnabled(),
                      b.openDialog.open->isEnabled(),
                      !b.w.mainWindow->editingLocked()};
            // A second run, a restore and a re-activation are refused while this one runs.
            b.w.dictionary->startPatch();
            // A second showForRun and a restore are tried while the run is active. The check that
            // started stays at 1 shows none of them began another run.
            b.w.patchProgress->showForRun(b.w.mainWindow->project().paths(),
                                          b.w.dictionary->patchOptions());
            b.w.mainWindow->restoreWorkingCopy();
        });

        QVERIFY(runPatch(b));
        QCOMPARE(started, 1);
        QVERIFY(!during.open && !during.restore && !during.dictionary && !during.replace &&
                !during.dig && !during.editing);
        // The closing message names the files the run wrote, the program to test first.
        QCOMPARE(b.prompts.texts().size(), 1);
        // The paths in the message are cleaned and then written with native separators, in this
        // order: patched copy, working copy, backup.
        QVERIFY(b.prompts.texts()[0].startsWith(
            QStringLiteral("替换完成！\n\n汉化后的程序：%1\n工作副本：%2\n备份：%3\n\n")
                .arg(QDir::toNativeSeparators(QDir::cleanPath(f.patched)),
                     QDir::toNativeSeparators(QDir::cleanPath(f.working)),
                     QDir::toNativeSeparators(QDir::cleanPath(f.backup)))));
        // ... and what it wrote of each table.
        QVERIFY2(b.prompts.texts()[0].contains(QStringLiteral("写入：ASCII 字串 3 行")),
                 qPrintable(b.prompts.texts()[0]));
        QVERIFY(b.w.patchProgress->isHidden());
        // The hidden progress window keeps the status text of the add-character pass.
        QCOMPARE(statusOf(b.w.patchProgress)->text(), "正在进行加字调整...");

        // The backup is the state before the run; the in-place passes wrote WorkingCopy; the
        // add-character pass built PatchedCopy from it, moving bytes but keeping the size.
        QCOMPARE(backupContent(f.backup), before);
        const QByteArray working = readAll(f.working);
        const QByteArray patched = readAll(f.patched);
        // Only 取消, which fits, reaches the working copy in place. The grown text and the donor's
        // text appear only in the patched copy.
        QVERIFY(working.contains(gbkBytes("取消")));
        QVERIFY(!working.contains(gbkBytes("确定")) && !working.contains(gbkBytes("欢迎")));
        for (const char* text : {"取消", "确定", "欢迎"})
            QVERIFY2(patched.contains(gbkBytes(text)), text);
        // The patched copy has the target's size because the borrowed bytes offset the growth.
        QCOMPARE(patched.size(), before.size());

        // Everything is usable again.
        for (QAbstractButton* on : std::initializer_list<QAbstractButton*>{
                 b.main.openButton, b.main.restoreButton, b.dictionary.translate,
                 b.dictionary.exportButton, b.dictionary.replace, b.openDialog.open}) {
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        }
        QVERIFY(!b.w.mainWindow->editingLocked());

        // A second run with the same tables gives the same PatchedCopy.
        b.prompts.shown.clear();
        // Running again with unchanged tables rewrites a patched copy byte-identical to the first.
        QVERIFY(runPatch(b));
        QCOMPARE(b.prompts.texts().size(), 1);
        QVERIFY(b.prompts.texts()[0].startsWith(QStringLiteral("替换完成！\n\n汉化后的程序：")));
        QCOMPARE(readAll(f.patched), patched);
    }

    void refusedBeforeAnythingIsWritten_data() {
        // Each row trips a different check made before any file is written.
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("dll");
        QTest::addColumn<bool>("unbalanced");
        QTest::addColumn<QString>("message");
        QTest::newRow("flags out of balance") << "134"
                                              << "VB6CHS.DLL" << true << "字串加字未配平，请检查!";
        QTest::newRow("character set not a number") << "13x"
                                                    << "VB6CHS.DLL" << false << "语系必须是整数";
        QTest::newRow("language DLL name too long")
            << "134"
            << "VB6CHSLONG.DLL" << false << "超过 13 个字节";
    }

    void refusedBeforeAnythingIsWritten() {
        QFETCH(QString, charset);
        QFETCH(QString, dll);
        QFETCH(bool, unbalanced);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const ProjectFiles f(dir);
        writeSample(dir);
        Bench b;
        b.open(f.target);
        if (unbalanced) translateAscii(b, "OK", "确定");  // +2 with nothing given up
        const QByteArray before = readAll(f.working);
        QSignalSpy started(b.w.patchProgress, &PatchProgressWindow::runStarted);

        QVERIFY(whileReplacePageShown(b, [&] {
            b.dictionary.charset->setCurrentText(charset);
            b.dictionary.languageDll->setCurrentText(dll);
            b.dictionary.replace->click();
            // A refusal hides the dialog at once.
            QVERIFY(b.w.dictionary->isHidden());
        }));
        // The dialog's fields are set back to their defaults after it has closed.
        b.dictionary.charset->setCurrentText("134");
        b.dictionary.languageDll->setCurrentText("VB6CHS.DLL");
        // The wait lets any late prompt appear before the check that exactly one was shown.
        QTest::qWait(50);
        QCOMPARE(b.prompts.shown.size(), std::size_t{1});
        QVERIFY2(b.prompts.shown[0].text.contains(message), qPrintable(b.prompts.shown[0].text));
        QCOMPARE(started.count(), 0);
        QVERIFY(b.w.patchProgress->isHidden());
        // No backup, no patched copy and an unchanged working copy show that the refusal came
        // before any write.
        QVERIFY(!QFileInfo::exists(f.backup) && !QFileInfo::exists(f.patched));
        QCOMPARE(readAll(f.working), before);
    }

    void messagesOfTheRunInOrder() {
        // A program without font descriptors: the font pass says so, the run goes on.
        fixture::TargetBuilder t;
        t.vbHeader("*", "~");
        t.quiet(64);
        t.controlRecord({.name = "Command1", .text = "Cancel"});
        t.quiet(16);
        t.blockMark();
        t.quiet(64);
        QTemporaryDir dir;
        const ProjectFiles f(dir, "Lib.ocx");
        writeTarget(dir, "Lib.ocx", t.take());
        Bench b;
        b.open(f.target);
        b.prompts.shown.clear();
        QVERIFY(runPatch(b));
        // The font pass's notice comes first and the completion message second.
        QCOMPARE(b.prompts.texts().size(), 2);
        QCOMPARE(b.prompts.texts()[0], "未发现有可以调整的字体标志！");
        QVERIFY(b.prompts.texts()[1].startsWith(QStringLiteral("替换完成！")));
        QVERIFY(QFileInfo::exists(dir.filePath("VB_Project/Lib.ocx_ADD.ocx")));
    }

    void targetGoneWhenWindowActivates() {
        QTemporaryDir dir;
        const ProjectFiles f(dir);
        writeSample(dir);
        Bench b;
        b.open(f.target);
        // The target is deleted after the open, so the progress window finds it missing when the
        // run would begin.
        QFile::remove(f.target);
        QSignalSpy started(b.w.patchProgress, &PatchProgressWindow::runStarted);
        QVERIFY(whileReplacePageShown(b, [&] { b.dictionary.replace->click(); }));
        QTRY_COMPARE(b.prompts.texts(), QStringList{"找不到要提取的文件"});
        // The progress window stays visible with the missing-file message, no run starts and no
        // backup is made. It is closed by hand at the end.
        QVERIFY(b.w.patchProgress->isVisible());
        QCOMPARE(started.count(), 0);
        QVERIFY(!QFileInfo::exists(f.backup));
        b.w.patchProgress->close();
    }

    void restoreAndTestRun() {
        QTemporaryDir dir;
        const ProjectFiles f(dir);
        writeSample(dir);
        Bench b;
        QStringList opened;
        // Replacing runTestProgram with a recorder means the test command launches nothing and
        // records which file it would open.
        b.w.mainWindow->runTestProgram = [&](const QString& file) { opened << file; };
        b.open(f.target);

        // Nothing to restore and nothing to start yet.
        b.main.restoreAction->trigger();
        QCOMPARE(b.prompts.texts(), QStringList{"找不到要还原的文件!"});
        b.prompts.shown.clear();
        b.main.testRunButton->click();
        QVERIFY(opened.isEmpty());
        QCOMPARE(b.prompts.texts().size(), 1);
        QVERIFY(b.prompts.texts()[0].startsWith(QStringLiteral("还没有汉化后的程序可以测试")));
        b.prompts.shown.clear();

        translateAscii(b, "Cancel", "取消");
        QVERIFY(runPatch(b));
        // The backup taken by the second run holds the state after the first run, which is what
        // restore brings back.
        const QByteArray afterFirst = readAll(f.working);
        translateAscii(b, "Close", "关闭");
        QVERIFY(runPatch(b));
        const QByteArray patched = readAll(f.patched);

        // Restore returns the state after the first run, says so, and leaves PatchedCopy alone.
        b.prompts.shown.clear();
        b.main.restoreButton->click();
        QCOMPARE(b.prompts.texts().size(), 1);
        QVERIFY(b.prompts.texts()[0].startsWith(QStringLiteral("还原成功!（已还原到 ")));
        QCOMPARE(readAll(f.working), afterFirst);
        QCOMPARE(readAll(f.patched), patched);

        b.main.testRunAction->trigger();
        // The test run opens the cleaned path of the patched copy and adds no prompt, so the count
        // stays at 1.
        QCOMPARE(opened, QStringList{QDir::cleanPath(f.patched)});
        QCOMPARE(b.prompts.texts().size(), 1);

        // The second restore choice goes back to the untouched program.
        auto* original = b.w.mainWindow->findChild<QAction*>(QStringLiteral("N10a"));
        QVERIFY(original);
        original->trigger();
        QCOMPARE(readAll(f.working), readAll(f.target));
    }

    // A test run that cannot start, or whose Wine ends with an error, says why.
    void testRunThatFailsSaysWhy() {
        QTemporaryDir dir;
        const ProjectFiles f(dir);
        writeSample(dir);
        Bench b;
        b.open(f.target);
        translateAscii(b, "Cancel", "取消");
        QVERIFY(runPatch(b));
        const QByteArray path = qgetenv("PATH");

        QTemporaryDir noWine;
        // A PATH holding only an empty folder makes the wine lookup fail, which must show an Error
        // prompt.
        qputenv("PATH", noWine.path().toLocal8Bit());
        b.prompts.shown.clear();
        b.main.testRunButton->click();
        QCOMPARE(b.prompts.shown.size(), std::size_t{1});
        QCOMPARE(b.prompts.shown[0].kind, ScriptedPrompts::Kind::Error);
        QVERIFY(b.prompts.shown[0].text.contains(QStringLiteral("找不到 wine")));

        QTemporaryDir failingWine;
        QFile wine(failingWine.filePath("wine"));
        QVERIFY(wine.open(QIODevice::WriteOnly));
        wine.write(
            "#!/bin/sh\necho \"err:module:import_dll Library MSVBVM60.DLL not found\" >&2\nexit "
            "3\n");
        wine.close();
        wine.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", failingWine.path().toLocal8Bit());
        b.prompts.shown.clear();
        b.main.testRunButton->click();
        // PATH is put back before waiting. The message comes later, when the script exits, hence
        // the 10-second QTRY.
        qputenv("PATH", path);
        QTRY_COMPARE_WITH_TIMEOUT(b.prompts.shown.size(), std::size_t{1}, 10000);
        QCOMPARE(b.prompts.shown[0].kind, ScriptedPrompts::Kind::Error);
        QVERIFY2(b.prompts.shown[0].text.contains(QStringLiteral("错误码 3")) &&
                     b.prompts.shown[0].text.contains(QStringLiteral("MSVBVM60.DLL not found")),
                 qPrintable(b.prompts.shown[0].text));
    }
};

// QTEST_MAIN runs each private slot of PatchRunTest as a test.
QTEST_MAIN(PatchRunTest)
#include "patch_run_test.moc"
