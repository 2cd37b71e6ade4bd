#pragma once

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "main_window.hpp"
#include "open_target_dialog.hpp"
#include "scan_progress_window.hpp"
#include "scripted_ui.hpp"
#include "target_builder.hpp"
#include "text/code_page.hpp"
#include "workbench.hpp"

namespace varnelle::gui::test {

// The object `name` of type T inside the window `root`, found as a user or a skin finds
// it: by object name. Other windows (the dialogs the main window owns) are not searched.
// A missing object ends the test program: the window no longer has what users rely on.
template <typename T>
T* child(QObject* root, const char* name) {
    const QString wanted = QString::fromLatin1(name);
    const std::function<T*(QObject*)> find = [&](QObject* parent) -> T* {
        for (QObject* c : parent->children()) {
            if (qobject_cast<QDialog*>(c)) continue;
            if (c->objectName() == wanted) {
                if (auto* t = qobject_cast<T*>(c)) return t;
            }
            if (T* t = find(c)) return t;
        }
        return nullptr;
    };
    T* found = find(root);
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(root->objectName()),
               T::staticMetaObject.className(), name);
    return found;
}

// A fresh workbench driven through the scripted interaction layer, main window shown.
struct Bench {
    ScriptedUi ui;
    Workbench workbench{ui};
    const Windows& w = workbench.windows();

    Bench() {
        w.mainWindow->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(w.mainWindow);
    }

    // Browses to `path` in the open dialog and presses "打开"; waits for the scan to end
    // unless the target is missing.
    void open(const QString& path, bool waitForScan = true) {
        ui.files.push_back(path);
        w.openDialog->show();
        child<QToolButton>(w.openDialog, "BitBtn3")->click();
        openAgain(waitForScan);
    }
    void openAgain(bool waitForScan = true) {
        QSignalSpy finished(w.scanProgress, &ScanProgressWindow::scanFinished);
        w.openDialog->show();
        child<QPushButton>(w.openDialog, "BitBtn1")->click();
        if (waitForScan) QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    }

    [[nodiscard]] int asciiRows() const { return w.mainWindow->asciiModel().rowCount(); }
    [[nodiscard]] int unicodeRows() const { return w.mainWindow->unicodeModel().rowCount(); }
    [[nodiscard]] int fontRows() const { return w.mainWindow->fontModel().rowCount(); }
};

// Writes `bytes` to `dir`/`name` and returns the full path.
inline QString writeTarget(const QTemporaryDir& dir, const QString& name,
                           const std::vector<std::uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    return path;
}

inline QString writeSample(const QTemporaryDir& dir,
                           const QString& name = QStringLiteral("Demo.exe")) {
    return writeTarget(dir, name, fixture::buildSampleProgram());
}

// A file's whole content; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// UTF-8 text as the code-page bytes the tables and dictionaries hold.
inline std::string gbk(const char* utf8) {
    return CodePage::fromUtf8(utf8).value_or(std::string());
}
inline QByteArray gbkBytes(const char* utf8) {
    return QByteArray::fromStdString(gbk(utf8));
}

// The sample program's table sizes.
inline constexpr int kSampleAscii = 15;
inline constexpr int kSampleUnicode = 6;
inline constexpr int kSampleFont = 4;

}  // namespace varnelle::gui::test
