// Opening a target through the dialog and the scan that fills the tables.
#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "entry_editor_dialog.hpp"
#include "file_filter.hpp"
#include "gui_test_support.hpp"

using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {}  // namespace

class OpenScanTest : public QObject {
    Q_OBJECT

  private slots:
    void opensSampleThroughDialog() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;

        // While the scan runs, nothing can open another target into the same tables.
        bool openLockedDuringScan = false;
        // The lambda runs at scanStarted, the moment the lock must hold: it records whether all
        // three open controls are disabled, then calls openChosenTarget directly to get past the
        // disabled buttons, so the started count of 1 below shows that the second open was refused
        // rather than merely unreachable.
        QObject::connect(b.w.scanProgress, &ScanProgressWindow::scanStarted, b.w.mainWindow, [&] {
            openLockedDuringScan = !b.main.openButton->isEnabled() &&
                                   !b.main.openAction->isEnabled() &&
                                   !b.openDialog.open->isEnabled();
            b.w.openDialog->openChosenTarget();  // refused: no clearing, no second scan
        });
        // The spy is connected before the open so that a start emitted during b.open is counted.
        QSignalSpy started(b.w.scanProgress, &ScanProgressWindow::scanStarted);
        b.open(target);

        // The whole open records exactly one file dialog, with the title the open dialog uses for
        // browsing.
        QCOMPARE(b.prompts.fileDialogs.size(), std::size_t{1});
        QCOMPARE(b.prompts.fileDialogs[0].title, "选择程序位置");
        QCOMPARE(b.openDialog.path->text(), target);
        QCOMPARE(b.openDialog.fileName->text(), "Demo.exe");
        // A successful open hides the open dialog and enables the main window's command column.
        QVERIFY(b.w.openDialog->isHidden());
        QVERIFY(b.main.commandColumn->isEnabled());

        QVERIFY(openLockedDuringScan);
        QCOMPARE(started.count(), 1);
        QCOMPARE(b.asciiRows(), kSampleAscii);
        QCOMPARE(b.unicodeRows(), kSampleUnicode);
        QCOMPARE(b.fontRows(), kSampleFont);
        QVERIFY(b.w.scanProgress->isHidden());
        // The progress window is hidden after the scan but its status label keeps the text of the
        // last step reported, the font search.
        QCOMPARE(statusOf(b.w.scanProgress)->text(), "搜索字体标识信息......");
        QVERIFY(b.main.openButton->isEnabled() && b.openDialog.open->isEnabled());
        // A successful open shows no message box at all.
        QVERIFY(b.prompts.shown.empty());

        // The project folder with the working copy, and the tables bound to this target.
        QCOMPARE(readAll(dir.filePath("VB_Project/Demo.exe")), readAll(target));
        QCOMPARE(fromPath(b.w.mainWindow->project().paths()->targetPath()), target);
    }

    void reopeningRefillsTablesAndKeepsWorkingCopy() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        {
            // Overwriting the working copy with different bytes lets the reopen show whether it
            // was copied again from the target.
            QFile working(dir.filePath("VB_Project/Demo.exe"));
            QVERIFY(working.open(QIODevice::WriteOnly));
            working.write("patched");
        }
        b.openAgain();  // "打开" without browsing opens the same target
        QCOMPARE(b.asciiRows(), kSampleAscii);
        QCOMPARE(b.unicodeRows(), kSampleUnicode);
        QCOMPARE(b.fontRows(), kSampleFont);
        // The tables are refilled to the same counts while the working copy still reads "patched",
        // so reopening an unchanged target rescans it but does not renew the copy.
        QCOMPARE(readAll(dir.filePath("VB_Project/Demo.exe")), QByteArray("patched"));
    }

    void aNewBuildOfTheTargetAsksBeforeTheWorkingCopyIsRenewed() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        const QString working = dir.filePath("VB_Project/Demo.exe");
        {
            // Appending bytes makes the target differ from the working copy, which the next open
            // treats as a new build.
            QFile file(target);  // version 2 of the program
            QVERIFY(file.open(QIODevice::Append));
            file.write("v2");
        }
        // The first pass declines and the second accepts; each pass queues one scripted answer,
        // which the Ask prompt consumes.
        for (const bool renew : {false, true}) {
            b.prompts.shown.clear();
            b.prompts.answers.push_back(renew);
            b.openAgain();
            QCOMPARE(b.prompts.shown[0].kind, ScriptedPrompts::Kind::Ask);
            // The working copy equals the target only on the pass where renewal was accepted.
            QCOMPARE(readAll(working) == readAll(target), renew);
            // The first open of the new build carries the saved work over and says so.
            QCOMPARE(b.prompts.shown.size(), std::size_t{renew ? 1u : 2u});
            if (!renew) QVERIFY(b.prompts.shown[1].text.contains(QStringLiteral("沿用")));
        }
        const QDir project(dir.filePath("VB_Project"));
        // Across both passes the project folder ends up with exactly one set-aside copy of the
        // working file and one set-aside project file, matched by these two patterns.
        QCOMPARE(project.entryList({"Demo.exe.[0-9]*.old"}).size(), 1);
        QCOMPARE(project.entryList({"Demo.exe.vnproj.*.old"}).size(), 1);
    }

    void browseThenCancelLeavesTablesBoundToScannedTarget() {
        QTemporaryDir dir;
        const QString first = writeSample(dir, "First.exe");
        const QString second = writeSample(dir, "Second.exe");
        Bench b;
        b.open(first);

        b.prompts.files.push_back(QString());  // the file dialog cancelled: nothing changes
        b.openDialog.browse->click();
        // The cancelled browse leaves the path field on the first target.
        QCOMPARE(b.openDialog.path->text(), first);

        b.prompts.files.push_back(second);
        // The dialog is shown again, browsed to Second.exe, and then cancelled.
        b.w.openDialog->show();
        b.openDialog.browse->click();
        b.openDialog.cancel->click();
        QVERIFY(b.w.openDialog->isHidden());
        // Cancel hides the dialog but leaves the browsed name in its field. The tables and the
        // project binding stay on First.exe, and no working copy of Second.exe is made.
        QCOMPARE(b.openDialog.fileName->text(), "Second.exe");
        QCOMPARE(b.asciiRows(), kSampleAscii);
        QCOMPARE(fromPath(b.w.mainWindow->project().paths()->targetPath()), first);
        QVERIFY(!QFileInfo::exists(dir.filePath("VB_Project/Second.exe")));
    }

    void missingTarget_data() {
        // Two rows: a target browsed and then deleted, or nothing browsed at all.
        QTest::addColumn<bool>("chooseFile");
        QTest::newRow("file deleted after choosing") << true;
        QTest::newRow("nothing chosen yet") << false;
    }

    // An open that fails leaves everything as it was: no progress window, the commands
    // still locked before the first target, the tables of an earlier target kept.
    void missingTarget() {
        QFETCH(bool, chooseFile);
        QTemporaryDir dir;
        Bench b;
        QSignalSpy started(b.w.scanProgress, &ScanProgressWindow::scanStarted);
        if (chooseFile) {
            const QString target = writeSample(dir);
            b.prompts.files.push_back(target);
            // Browsing records the path in the dialog, and removing the file afterwards leaves
            // that path pointing at nothing.
            b.openDialog.browse->click();
            QFile::remove(target);
        }
        b.openAgain(false);
        // QTRY keeps polling because the message may arrive only after control returns to the
        // event loop.
        QTRY_COMPARE(b.prompts.texts(), QStringList{"找不到要提取的文件"});
        QVERIFY(!b.main.commandColumn->isEnabled());
        QVERIFY(b.w.scanProgress->isHidden());
        // The short wait gives a late second message time to appear before the check that only one
        // was shown.
        QTest::qWait(50);
        QCOMPARE(b.prompts.texts().size(), 1);
        QCOMPARE(started.count(), 0);
        QCOMPARE(b.asciiRows() + b.unicodeRows() + b.fontRows(), 0);
    }

    void failedOpenKeepsTheOpenTarget() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        QVERIFY(b.main.commandColumn->isEnabled());
        const auto bound = b.w.mainWindow->project().paths()->targetPath();
        // A folder named like a program exists but cannot be read as a file, so it makes a failing
        // open after a good one.
        QVERIFY(QDir(dir.path()).mkdir("Folder.exe"));
        b.open(dir.filePath("Folder.exe"), false);
        QCOMPARE(b.prompts.texts().size(), 1);
        QVERIFY(
            b.prompts.texts()[0].startsWith(QStringLiteral("您要提取的文件可能正在使用,请检查！")));
        QVERIFY(b.w.scanProgress->isHidden());
        QVERIFY(b.main.commandColumn->isEnabled());
        QVERIFY(b.main.openButton->isEnabled());
        QCOMPARE(b.asciiRows(), kSampleAscii);
        // The path captured before the failed open is compared as it stands, so the binding must
        // be unchanged.
        QCOMPARE(b.w.mainWindow->project().paths()->targetPath(), bound);
    }

    void closingSearchWindowEarlyDoesNotStopScan() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        QSignalSpy finished(b.w.scanProgress, &ScanProgressWindow::scanFinished);
        // Closing the progress window as soon as the scan starts must not cancel the scan. The spy
        // waits up to 20 seconds for scanFinished.
        QObject::connect(b.w.scanProgress, &ScanProgressWindow::scanStarted, b.w.scanProgress,
                         [&] { b.w.scanProgress->close(); });
        b.open(target, false);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(b.asciiRows(), kSampleAscii);
        QCOMPARE(b.unicodeRows(), kSampleUnicode);
        QCOMPARE(b.fontRows(), kSampleFont);
        QVERIFY(b.w.scanProgress->isHidden());
    }

    void unreadableTargetIsReportedAndOpensNothing() {
        // A folder exists but cannot be read as a file: the open says so and opens nothing.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Folder.exe"));
        Bench b;
        QSignalSpy started(b.w.scanProgress, &ScanProgressWindow::scanStarted);
        b.open(dir.filePath("Folder.exe"), false);
        QCOMPARE(b.prompts.texts().size(), 1);
        QVERIFY(
            b.prompts.texts()[0].startsWith(QStringLiteral("您要提取的文件可能正在使用,请检查！")));
        QCOMPARE(b.asciiRows() + b.unicodeRows() + b.fontRows(), 0);
        QVERIFY(b.w.scanProgress->isHidden());
        // With no earlier target, the command column stays disabled after the refused open.
        QVERIFY(!b.main.commandColumn->isEnabled());
        QCOMPARE(started.count(), 0);
    }

    void editingModeSurvivesScan() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        // The Unicode page is chosen before the reopen so that the test can check it is still
        // chosen afterwards.
        b.main.unicodePageButton->click();  // Unicode page
        b.openAgain();
        // Activating the window and waiting lets any activation handling run before the mode is
        // checked.
        b.w.mainWindow->activateWindow();
        QTest::qWait(50);
        // The mode must survive in three places: the main window, the entry editor's button pair
        // and the visible page.
        QCOMPARE(b.w.mainWindow->editMode(), EditMode::Unicode);
        QCOMPARE(b.w.entryEditor->buttonPair(), EditMode::Unicode);
        QCOMPARE(b.main.pageStack->currentWidget(), b.main.unicodePage);
    }

    void windowsFilterBecomesQtFilter() {
        // The expected string shows the Qt form. Each group is a description followed by
        // parenthesised, space-separated patterns in both letter cases. Groups are joined by ";;"
        // and the all-files group is reduced to "*".
        QCOMPARE(qtFileFilter(fromUtf8(kBrowseFilter)),
                 "系统文件(*.EXE,*.COM,*.Dll,*.OCX,*.SYS) (*.exe *.EXE *.com *.COM *.dll *.DLL "
                 "*.OCX *.ocx *.sys "
                 "*.SYS);;所有文件(*.*) (*)");
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test. The .moc include
// supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(OpenScanTest)
#include "open_scan_test.moc"
