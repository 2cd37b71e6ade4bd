// The main window's appearance commands reach the appearance library: skin choices are
// stored and confirmed, help, tutorial and links open what they should, and the about
// command shows the about box.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include "appearance/about_box.hpp"
#include "appearance/skin_choice.hpp"
#include "gui_test_support.hpp"
#include "qt_text.hpp"

using namespace varnelle::gui;
using namespace varnelle::gui::test;

class AppearanceWiringTest : public QObject {
    Q_OBJECT

  private slots:
    void skinChoiceIsStoredAndConfirmed() {
        Bench b;
        auto* item = b.w.mainWindow->findChild<QAction*>(QStringLiteral("skin51"));
        QVERIFY(item);
        item->trigger();
        QCOMPARE(b.prompts.shown.size(), std::size_t{1});
        QCOMPARE(b.prompts.shown.back().text, QStringLiteral("设置成功，重新启动生效!"));
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("Varnelle"));
        QCOMPARE(settings.value(QStringLiteral("Skin")).toString(), QStringLiteral("skin6.skn"));

        b.w.mainWindow->findChild<QAction*>(QStringLiteral("windows1"))->trigger();
        settings.sync();
        QCOMPARE(settings.value(QStringLiteral("Skin")).toString(), QString());
    }

    // The menu is built in the main window, the choices live in the appearance library:
    // every item must be a choice, in the same order, with the same caption.
    void skinMenuOffersEveryChoiceInOrder() {
        Bench b;
        QStringList items, captions, expectedItems, expectedCaptions;
        for (const QAction* a : child<QMenu>(b.w.mainWindow, "N9")->actions()) {
            items << a->objectName();
            captions << a->text();
        }
        for (const varnelle::SkinChoice& c : varnelle::kSkinChoices) {
            expectedItems << fromUtf8(c.item);
            expectedCaptions << fromUtf8(c.caption);
        }
        QCOMPARE(items, expectedItems);
        QCOMPARE(captions, expectedCaptions);
    }

    void helpTutorialAndLinksOpenTheirTargets() {
        Bench b;
        QStringList opened;
        b.w.mainWindow->shellOpen = [&opened](const QString& target) {
            opened << target;
            return true;
        };
        b.w.mainWindow->findChild<QAction*>(QStringLiteral("N11"))->trigger();
        b.w.mainWindow->showTutorial();
        for (const char* name : {"Label19", "Label16", "Label17", "Label20"}) {
            auto* label = b.w.mainWindow->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY2(label, name);
            QTest::mouseClick(label, Qt::LeftButton);
        }
        QCOMPARE(opened.size(), 6);
        const QString folder = QCoreApplication::applicationDirPath();
        QVERIFY2(opened[0].startsWith(folder) && (opened[0].endsWith(QStringLiteral("Help.chm")) ||
                                                  opened[0].endsWith(QStringLiteral("index.html"))),
                 qPrintable(opened[0]));
        QVERIFY2(opened[1].endsWith(QStringLiteral("tutorial.html")) ||
                     opened[1].endsWith(QStringLiteral("Help.chm")),
                 qPrintable(opened[1]));
        QCOMPARE(opened[2], opened[0]);  // the newcomer guide's first link is the help command
        QVERIFY(opened[3].startsWith(QStringLiteral("https://")));
        QVERIFY(opened[4].startsWith(QStringLiteral("mailto:")));
        QVERIFY(opened[5].startsWith(QStringLiteral("https://")));
    }

    // Where the system cannot open the help or an address, the shipped pages show in the
    // workbench's own viewer, and an address that could not be opened is named.
    void helpShowsInTheWorkbenchWhenTheSystemCannot() {
        Bench b;
        b.w.mainWindow->shellOpen = [](const QString&) { return false; };
        b.w.mainWindow->findChild<QAction*>(QStringLiteral("N11"))->trigger();
        auto* viewer = b.w.mainWindow->findChild<QTextBrowser*>(QStringLiteral("HelpViewer"));
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QVERIFY2(viewer->source().toLocalFile().endsWith(QStringLiteral("help/index.html")),
                 qPrintable(viewer->source().toString()));
        QVERIFY(!viewer->toPlainText().isEmpty());
        QVERIFY(b.prompts.shown.empty());

        QTest::mouseClick(b.w.mainWindow->findChild<QLabel*>(QStringLiteral("Label16")),
                          Qt::LeftButton);
        QCOMPARE(b.prompts.shown.size(), std::size_t{1});
        QVERIFY(b.prompts.shown[0].text.contains(QStringLiteral("https://")));
        QVERIFY(viewer->isVisible());
    }

    void aboutCommandShowsTheAboutBox() {
        Bench b;
        bool shown = false;
        QTimer::singleShot(0, b.w.aboutBox, [&] {
            shown = b.w.aboutBox->isVisible();
            b.w.aboutBox->accept();
        });
        b.w.mainWindow->findChild<QAction*>(QStringLiteral("N37"))->trigger();
        QVERIFY(shown);
    }
};

int main(int argc, char** argv) {
    // Settings go to a folder of the test's own, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    AppearanceWiringTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "appearance_wiring_test.moc"
