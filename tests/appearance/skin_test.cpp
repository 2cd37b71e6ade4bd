// Skin choice, its storage and its application at the first activation of the main window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "appearance/skin_choice.hpp"
#include "appearance/skin_data.hpp"
#include "appearance/skin_menu.hpp"
#include "appearance/skin_settings.hpp"
#include "appearance/skin_startup.hpp"
#include "appearance_test_support.hpp"

using namespace varnelle;
using varnelle::test::writeFile;

namespace {

// What a skin choice told the user.
struct Shown {
    QStringList informed;
    int errors = 0;
    SkinMenuUi prompts() {
        return {.inform = [this](const QString& text) { informed << text; },
                .error = [this](const Error&) { ++errors; }};
    }
};

const QByteArray kSheetA = "QPushButton { color: #123456; }";
const QByteArray kSheetB = "QPushButton { color: #654321; }";

}  // namespace

class SkinTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString platformStyle_;

    QString programFolder() const { return dir_.filePath(QStringLiteral("program")); }

  private slots:
    void initTestCase() {
        // The product's own settings must be the test's, never the user's.
        auto settings = openProductSettings();
        QVERIFY2(settings->fileName().startsWith(QDir::homePath()) &&
                     QDir::homePath() != QString::fromLocal8Bit(qgetenv("VARNELLE_REAL_HOME")),
                 qPrintable(settings->fileName()));
        platformStyle_ = qApp->style()->name();
        writeFile(programFolder() + "/skin/skin6.skn", kSheetA);
        writeFile(programFolder() + "/skin/skin1.skn", kSheetB);
    }

    void cleanup() {
        qApp->setStyleSheet(QString());
        QFile::remove(openProductSettings()->fileName());
    }

    // The choices whose stored value a user could not guess from the menu: the first
    // item is skin6.skn, and the standard look stores an empty value.
    void menuItemsStoreTheirSkin_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("stored");
        QTest::newRow("XP界面") << "skin51"
                                << "skin6.skn";
        QTest::newRow("灰色淡雅") << "skin11"
                                  << "skin1.skn";
        QTest::newRow("标准windows") << "windows1"
                                     << "";
    }
    void menuItemsStoreTheirSkin() {
        QFETCH(QString, item);
        QFETCH(QString, stored);
        QSettings settings(dir_.filePath("menu.ini"), QSettings::IniFormat);
        settings.setValue("Skin", "something else");
        Shown shown;
        QVERIFY(chooseSkin(item, settings, shown.prompts()));
        QSettings reread(dir_.filePath("menu.ini"), QSettings::IniFormat);
        // An empty choice is an empty string, not a removed value.
        QVERIFY(reread.contains("Skin"));
        QCOMPARE(reread.value("Skin").toString(), stored);
        QCOMPARE(shown.informed, QStringList{QStringLiteral("设置成功，重新启动生效!")});
        QCOMPARE(shown.errors, 0);
    }

    void otherNamesStoreNothing() {
        QSettings settings(dir_.filePath("other.ini"), QSettings::IniFormat);
        Shown shown;
        QVERIFY(!chooseSkin("N5", settings, shown.prompts()));
        QVERIFY(!settings.contains("Skin"));
        QVERIFY(shown.informed.isEmpty());
    }

    void failedWriteReportsErrorNotSuccess() {
        // The settings file's folder is a plain file, so nothing can be written there.
        writeFile(dir_.filePath("blocker"), "x");
        QSettings settings(dir_.filePath("blocker/Varnelle.conf"), QSettings::IniFormat);
        Shown shown;
        QVERIFY(!chooseSkin("skin11", settings, shown.prompts()));
        QCOMPARE(shown.errors, 1);
        QVERIFY(shown.informed.isEmpty());
    }

    void storedChoiceAppliesOnceAtNextStart() {
        Shown shown;
        QVERIFY(chooseSkin("skin51", shown.prompts()));  // the product's own settings

        SkinData skin;
        SkinStartup startup(skin, programFolder());
        QVERIFY(startup.activate());
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kSheetA));
        QVERIFY(skin.active());

        // A choice made while running waits for the next start.
        QVERIFY(chooseSkin("skin11", shown.prompts()));
        QVERIFY(!startup.activate());
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kSheetA));

        SkinData nextRun;
        SkinStartup nextStart(nextRun, programFolder());
        QVERIFY(nextStart.activate());
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kSheetB));
    }

    void noStoredChoiceCreatesKeyAndShowsPlatformLook() {
        const QString file = openProductSettings()->fileName();
        QVERIFY(!QFile::exists(file));
        SkinData skin;
        QVERIFY(skin.loadSkin(programFolder() + "/skin/skin6.skn"));
        SkinStartup startup(skin, programFolder());
        QVERIFY(startup.activate());
        QVERIFY(QFile::exists(file));
        QVERIFY(openProductSettings()->allKeys().isEmpty());
        QVERIFY(!skin.active());
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void standardChoiceShowsPlatformLookAtNextStart() {
        Shown shown;
        QVERIFY(chooseSkin("windows1", shown.prompts()));
        SkinData skin;
        QVERIFY(skin.loadSkin(programFolder() + "/skin/skin1.skn"));
        SkinStartup startup(skin, programFolder());
        QVERIFY(startup.activate());
        QVERIFY(!skin.active());
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(qApp->style()->name(), platformStyle_);
    }

    void missingSkinFileLeavesTheLook() {
        SkinData skin;
        QVERIFY(skin.loadSkin(programFolder() + "/skin/skin6.skn"));
        skin.setSkinFile(programFolder() + "/skin/skin3.skn");
        QCOMPARE(skin.skinFile(), programFolder() + "/skin/skin6.skn");
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kSheetA));

        // The same through a stored name whose file is not in the skin folder.
        Shown shown;
        QVERIFY(chooseSkin("skin31", shown.prompts()));
        SkinStartup startup(skin, programFolder());
        QVERIFY(startup.activate());
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kSheetA));
    }

    void inactiveReturnsToPlatformStyleAndBack() {
        SkinData skin;
        QVERIFY(skin.loadSkin(programFolder() + "/skin/skin1.skn"));
        skin.setProperty("Active", false);
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(qApp->style()->name(), platformStyle_);
        skin.setProperty("Active", true);
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kSheetB));
        // The property names the workbench uses.
        QVERIFY(skin.setProperty("SkinFile", programFolder() + "/skin/skin6.skn"));
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kSheetA));
    }

    // Every shipped skin parses, and every image it names is in the library's resources.
    void shippedSkinsParse_data() {
        QTest::addColumn<QString>("file");
        for (int i = 1; i <= 6; ++i) {
            const QString name = QStringLiteral("skin%1.skn").arg(i);
            QTest::newRow(qPrintable(name)) << QStringLiteral(VARNELLE_SKIN_SOURCE_DIR "/") + name;
        }
    }
    void shippedSkinsParse() {
        QFETCH(QString, file);
        static QStringList warnings;
        warnings.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& msg) {
                if (type != QtDebugMsg) warnings << msg;
            });
        SkinData skin;
        QVERIFY(skin.loadSkin(file));
        QMainWindow window;
        window.menuBar()->addMenu("文件(&F)")->addAction("打开汉化工程");
        window.addToolBar("tools")->addAction("打开");
        auto* table = new QTableWidget(40, 3);
        table->setHorizontalHeaderLabels({"偏移量", "原文字串", "翻译字串"});
        window.setCentralWidget(table);
        window.statusBar()->addWidget(new QProgressBar);
        window.statusBar()->addWidget(new QCheckBox("ASCII字串"));
        window.statusBar()->addWidget(new QRadioButton("空串"));
        window.statusBar()->addWidget(new QComboBox);
        window.resize(400, 200);
        (void)window.grab();
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));

        static const QRegularExpression url(QStringLiteral(R"(url\((:/skin/[^)]+)\))"));
        for (const auto& m : url.globalMatch(skin.styleSheet())) {
            QVERIFY2(!QImage(m.captured(1)).isNull(), qPrintable(m.captured(1)));
        }
    }
};

int main(int argc, char** argv) {
    // Settings, the configuration folder and the home folder all point into a folder of
    // the test's own, so the user's real settings are never read or written.
    QTemporaryDir home;
    qputenv("VARNELLE_REAL_HOME", qgetenv("HOME"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    SkinTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "skin_test.moc"
