// Help target choice, opening files and addresses, and the about box.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "appearance/about_box.hpp"
#include "appearance/help_target.hpp"
#include "appearance/link_label.hpp"
#include "appearance/links.hpp"
#include "appearance/shell_open.hpp"
#include "appearance_test_support.hpp"

using namespace varnelle;
using varnelle::test::writeFile;

class HelpTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

  private slots:
    void helpTargetChoice_data() {
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<bool>("chm");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("viewer, both") << true << true << true << "Help.chm";
        QTest::newRow("no viewer, both") << false << true << true << "help/index.html";
        QTest::newRow("viewer, no chm built") << true << false << true << "help/index.html";
        QTest::newRow("no viewer, no html") << false << true << false << "Help.chm";
        QTest::newRow("nothing installed") << true << false << false << "Help.chm";
    }
    void helpTargetChoice() {
        QFETCH(bool, viewer);
        QFETCH(bool, chm);
        QFETCH(bool, html);
        QFETCH(QString, expected);
        const QString program = dir_.filePath(QTest::currentDataTag());
        if (chm) writeFile(program + "/Help.chm");
        if (html) writeFile(program + "/help/index.html");
        QCOMPARE(helpTarget(program, viewer), QDir(program).filePath(expected));
    }

    void tutorialIsTheLocalPage() {
        const QString program = dir_.filePath("tutorial");
        writeFile(program + "/help/index.html");
        QCOMPARE(tutorialTarget(program), helpTarget(program));
        writeFile(program + "/help/tutorial.html");
        QCOMPARE(tutorialTarget(program), program + "/help/tutorial.html");
    }

    // XDG_DATA_HOME and XDG_DATA_DIRS point into the test's folder (see main).
    void chmViewerFoundThroughDesktopEntries() {
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        QVERIFY(!chmViewerRegistered());
        writeFile(apps + "/editor.desktop", "[Desktop Entry]\nName=Ed\nMimeType=text/plain;\n");
        QVERIFY(!chmViewerRegistered());
        writeFile(apps + "/gone.desktop",
                  "[Desktop Entry]\nMimeType=application/vnd.ms-htmlhelp;\nHidden=true\n");
        QVERIFY(!chmViewerRegistered());
        writeFile(apps + "/vendor/chm.desktop",
                  "[Desktop Entry]\nName=Chm\nMimeType=text/html;application/x-chm;\n");
        QVERIFY(chmViewerRegistered());
    }

    void shellOpenPlans_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("wine");
        QTest::addColumn<bool>("startsProgram");
        QTest::addColumn<QString>("expected");  // the URL, or the one argument given to wine
        QTest::newRow("web") << QString(kCommunityUrl) << "/usr/bin/wine" << false
                             << QString(kCommunityUrl);
        QTest::newRow("mail") << QString(kFeedbackMailUrl) << "" << false
                              << QString(kFeedbackMailUrl);
        QTest::newRow("help page") << "/opt/v/help/index.html"
                                   << "/usr/bin/wine" << false << "file:///opt/v/help/index.html";
        QTest::newRow("program under wine")
            << "/w/VB_Project/a b;rm -rf ~.exe"
            << "/usr/bin/wine" << true << "/w/VB_Project/a b;rm -rf ~.exe";
        QTest::newRow("library, upper case")
            << "/w/VB_Project/Lib.ocx_ADD.OCX"
            << "/usr/bin/wine" << true << "/w/VB_Project/Lib.ocx_ADD.OCX";
        QTest::newRow("file url of a program") << "file:///w/Demo.exe_ADD.exe"
                                               << "/usr/bin/wine" << true << "/w/Demo.exe_ADD.exe";
        QTest::newRow("program, no wine") << "/w/Demo.exe_ADD.exe"
                                          << "" << false << "file:///w/Demo.exe_ADD.exe";
    }
    void shellOpenPlans() {
        QFETCH(QString, target);
        QFETCH(QString, wine);
        QFETCH(bool, startsProgram);
        QFETCH(QString, expected);
        const ShellAction action = planShellOpen(target, wine);
        if (startsProgram) {
            QCOMPARE(action.kind, ShellAction::Kind::StartProgram);
            QCOMPARE(action.program, wine);
            QCOMPARE(action.arguments, QStringList{expected});
            QCOMPARE(action.workingFolder, QFileInfo(expected).absolutePath());
        } else {
            QCOMPARE(action.kind, ShellAction::Kind::OpenUrl);
            QCOMPARE(action.url, QUrl(expected));
        }
    }

    void aboutBox() {
        QStringList opened;
        AboutBox box(nullptr, [&](const QString& target) { opened << target; });
        QCOMPARE(box.windowTitle(), QStringLiteral("关于"));
        auto* version = box.findChild<QLabel*>("Version");
        QVERIFY(version);
        QVERIFY(version->text().startsWith("版本:"));
        QVERIFY(version->text().endsWith("0.99 Beta 0216"));
        QVERIFY(box.findChild<QWidget*>("ProductName"));

        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* link = box.findChild<LinkLabel*>("Label4");
        QVERIFY(link);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(opened, QStringList{kCommunityUrl});

        auto* ok = box.findChild<QPushButton*>("OKButton");
        QVERIFY(ok && ok->isDefault());
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(box.result(), int(QDialog::Accepted));
        QVERIFY(!box.isVisible());
    }
};

int main(int argc, char** argv) {
    // Desktop entries are looked up only in the test's own folders.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", (data.path() + "/home").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (data.path() + "/system").toLocal8Bit());
    QApplication app(argc, argv);
    HelpTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "help_test.moc"
