// Opening a target through the dialog and the scan that fills the tables.
#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "file_filter.hpp"
#include "gui_test_support.hpp"
#include "tth.hpp"

using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

}  // namespace

class OpenScanTest : public QObject {
    Q_OBJECT

private slots:
    void opensSampleThroughDialog() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;

        // While the scan runs, nothing can open another target into the same tables.
        bool openLockedDuringScan = false;
        QObject::connect(b.w.Form9, &TForm9::scanStarted, b.w.QX, [&] {
            openLockedDuringScan = !b.w.QX->ToolButton2->isEnabled() && !b.w.QX->N3->isEnabled() &&
                                   !b.w.DIG->BitBtn1->isEnabled();
            b.w.DIG->BitBtn1Click();  // refused: no clearing, no second scan
        });
        QSignalSpy started(b.w.Form9, &TForm9::scanStarted);
        b.open(target);

        QCOMPARE(b.ui.fileDialogs.size(), std::size_t{1});
        QCOMPARE(b.ui.fileDialogs[0].title, "选择程序位置");
        QCOMPARE(b.w.DIG->Edit1->text(), target);
        QCOMPARE(b.w.DIG->Label5->text(), "Demo.exe");
        QVERIFY(b.w.DIG->isHidden());
        QVERIFY(b.w.QX->GroupBox1->isEnabled());

        QVERIFY(openLockedDuringScan);
        QCOMPARE(started.count(), 1);
        QCOMPARE(b.asciiRows(), kSampleAscii);
        QCOMPARE(b.unicodeRows(), kSampleUnicode);
        QCOMPARE(b.fontRows(), kSampleFont);
        QVERIFY(b.w.Form9->isHidden());
        QCOMPARE(b.w.Form9->Label1->text(), "搜索字体标识信息......");
        QVERIFY(b.w.QX->ToolButton2->isEnabled() && b.w.DIG->BitBtn1->isEnabled());
        QVERIFY(b.ui.shown.empty());

        // The project folder with the working copy, and the tables bound to this target.
        QCOMPARE(readAll(dir.filePath("VB_Project/Demo.exe")), readAll(target));
        QCOMPARE(QString::fromStdU16String(b.w.QX->project().paths()->targetPath().u16string()), target);
    }

    void reopeningRefillsTablesAndKeepsWorkingCopy() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        {
            QFile working(dir.filePath("VB_Project/Demo.exe"));
            QVERIFY(working.open(QIODevice::WriteOnly));
            working.write("patched");
        }
        b.openAgain();  // "打开" without browsing opens the same target
        QCOMPARE(b.asciiRows(), kSampleAscii);
        QCOMPARE(b.unicodeRows(), kSampleUnicode);
        QCOMPARE(b.fontRows(), kSampleFont);
        QCOMPARE(readAll(dir.filePath("VB_Project/Demo.exe")), QByteArray("patched"));
    }

    void browseThenCancelLeavesTablesBoundToScannedTarget() {
        QTemporaryDir dir;
        const QString first = writeSample(dir, "First.exe");
        const QString second = writeSample(dir, "Second.exe");
        Bench b;
        b.open(first);

        b.ui.files.push_back(QString());  // the file dialog cancelled: nothing changes
        b.w.DIG->BitBtn3->click();
        QCOMPARE(b.w.DIG->Edit1->text(), first);

        b.ui.files.push_back(second);
        b.w.DIG->show();
        b.w.DIG->BitBtn3->click();
        b.w.DIG->BitBtn2->click();
        QVERIFY(b.w.DIG->isHidden());
        QCOMPARE(b.w.DIG->Label5->text(), "Second.exe");
        QCOMPARE(b.asciiRows(), kSampleAscii);
        QCOMPARE(QString::fromStdU16String(b.w.QX->project().paths()->targetPath().u16string()), first);
        QVERIFY(!QFileInfo::exists(dir.filePath("VB_Project/Second.exe")));
    }

    void missingTarget_data() {
        QTest::addColumn<bool>("chooseFile");
        QTest::newRow("file deleted after choosing") << true;
        QTest::newRow("nothing chosen yet") << false;
    }

    void missingTarget() {
        QFETCH(bool, chooseFile);
        QTemporaryDir dir;
        Bench b;
        QSignalSpy started(b.w.Form9, &TForm9::scanStarted);
        if (chooseFile) {
            const QString target = writeSample(dir);
            b.ui.files.push_back(target);
            b.w.DIG->BitBtn3->click();
            QFile::remove(target);
        }
        b.openAgain(false);
        QTRY_COMPARE(b.ui.texts(), QStringList{"找不到要提取的文件"});
        QVERIFY(b.w.QX->GroupBox1->isEnabled());
        QVERIFY(b.w.Form9->isVisible());

        // Coming back to the window neither repeats the message nor starts a scan.
        b.w.QX->activateWindow();
        QTest::qWait(50);
        b.w.Form9->activateWindow();
        QTest::qWait(50);
        QCOMPARE(b.ui.texts().size(), 1);
        QCOMPARE(started.count(), 0);
        QCOMPARE(b.asciiRows() + b.unicodeRows() + b.fontRows(), 0);
    }

    void closingSearchWindowEarlyDoesNotStopScan() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        QSignalSpy finished(b.w.Form9, &TForm9::scanFinished);
        QObject::connect(b.w.Form9, &TForm9::scanStarted, b.w.Form9, [&] { b.w.Form9->close(); });
        b.open(target, false);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(b.asciiRows(), kSampleAscii);
        QCOMPARE(b.unicodeRows(), kSampleUnicode);
        QCOMPARE(b.fontRows(), kSampleFont);
        QVERIFY(b.w.Form9->isHidden());
    }

    void unreadableTargetReportsAndScanEnds() {
        // A folder exists but cannot be read as a file: the scan reports it and ends.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Folder.exe"));
        Bench b;
        b.open(dir.filePath("Folder.exe"));
        QCOMPARE(b.ui.texts(), QStringList{"您要提取的文件可能正在使用,请检查！"});
        QCOMPARE(b.asciiRows() + b.unicodeRows() + b.fontRows(), 0);
        QVERIFY(b.w.Form9->isHidden());
    }

    void editingModeSurvivesScan() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        b.w.QX->BitBtn2->click();  // Unicode page
        b.openAgain();
        b.w.QX->activateWindow();
        QTest::qWait(50);
        QCOMPARE(b.w.QX->editMode(), EditMode::Unicode);
        QCOMPARE(b.w.TH->buttonPair(), EditMode::Unicode);
        QCOMPARE(b.w.QX->YM->currentWidget(), b.w.QX->TabSheet4);
    }

    void windowsFilterBecomesQtFilter() {
        QCOMPARE(qtFileFilter(QString::fromUtf8(kBrowseFilter)),
                 "系统文件(*.EXE,*.COM,*.Dll,*.OCX,*.SYS) (*.exe *.EXE *.com *.COM *.dll *.DLL *.OCX *.ocx *.sys "
                 "*.SYS);;所有文件(*.*) (*)");
    }
};

QTEST_MAIN(OpenScanTest)
#include "open_scan_test.moc"
