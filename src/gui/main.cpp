// varnelle: the localization workbench.
//   varnelle [--open PATH] [--grab PNG]
// --open chooses PATH in the open dialog and opens it at start; --grab saves a picture
// of the main window once that scan has ended, then quits (for documentation).
#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include "main_window.hpp"
#include "qt_prompts.hpp"
#include "scan_progress_window.hpp"
#include "workbench.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnelle"));
    // Qt's own buttons and dialogs (the file dialog, 确定/取消) in Chinese.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Open the target PATH at start."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption grab(
        QStringLiteral("grab"),
        QStringLiteral("Save the main window to PNG after the scan, then quit."),
        QStringLiteral("PNG"));
    parser.addOption(open);
    parser.addOption(grab);
    parser.process(app);

    varnelle::gui::QtPrompts prompts;
    varnelle::gui::Workbench workbench(prompts);
    const auto& windows = workbench.windows();
    windows.mainWindow->useStoredSkin();
    windows.mainWindow->show();
    // Ask for the focus: without a window manager (a bare X server) nothing else would
    // activate the main window, and its first activation applies the stored skin.
    windows.mainWindow->activateWindow();

    if (parser.isSet(grab)) {
        const QString out = parser.value(grab);
        auto save = [&windows, out] {
            QTimer::singleShot(500, windows.mainWindow, [&windows, out] {
                windows.mainWindow->grab().save(out);
                QApplication::quit();
            });
        };
        if (parser.isSet(open)) {
            QObject::connect(windows.scanProgress, &varnelle::gui::ScanProgressWindow::scanFinished,
                             windows.mainWindow, save);
        } else {
            save();
        }
    }
    if (parser.isSet(open)) {
        const QString path = parser.value(open);
        QTimer::singleShot(0, windows.mainWindow,
                           [&workbench, path] { workbench.openTarget(path); });
    }
    return QApplication::exec();
}
