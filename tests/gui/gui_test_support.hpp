#pragma once

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "scripted_ui.hpp"
#include "target_builder.hpp"
#include "text/code_page.hpp"
#include "tdig.hpp"
#include "tform9.hpp"
#include "tqx.hpp"
#include "workbench.hpp"

namespace varnelle::gui::test {

// A fresh workbench driven through the scripted interaction layer, main window shown.
struct Bench {
    ScriptedUi ui;
    Workbench workbench{ui};
    const Windows& w = workbench.windows();

    Bench() {
        w.QX->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(w.QX);
    }

    // Browses to `path` in the open dialog and presses "打开"; waits for the scan to end
    // unless the target is missing.
    void open(const QString& path, bool waitForScan = true) {
        ui.files.push_back(path);
        w.DIG->show();
        w.DIG->BitBtn3->click();
        openAgain(waitForScan);
    }
    void openAgain(bool waitForScan = true) {
        QSignalSpy finished(w.Form9, &TForm9::scanFinished);
        w.DIG->show();
        w.DIG->BitBtn1->click();
        if (waitForScan) QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    }

    [[nodiscard]] int asciiRows() const { return w.QX->asciiModel().rowCount(); }
    [[nodiscard]] int unicodeRows() const { return w.QX->unicodeModel().rowCount(); }
    [[nodiscard]] int fontRows() const { return w.QX->fontModel().rowCount(); }
};

// Writes `bytes` to `dir`/`name` and returns the full path.
inline QString writeTarget(const QTemporaryDir& dir, const QString& name, const std::vector<std::uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    return path;
}

inline QString writeSample(const QTemporaryDir& dir, const QString& name = QStringLiteral("Demo.exe")) {
    return writeTarget(dir, name, fixture::buildSampleProgram());
}

// A file's whole content; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// UTF-8 text as the code-page bytes the tables and dictionaries hold.
inline QByteArray gbkBytes(const char* utf8) {
    const auto bytes = CodePage::fromUtf8(utf8);
    return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
}

// The sample program's table sizes.
inline constexpr int kSampleAscii = 15;
inline constexpr int kSampleUnicode = 6;
inline constexpr int kSampleFont = 4;

}  // namespace varnelle::gui::test
