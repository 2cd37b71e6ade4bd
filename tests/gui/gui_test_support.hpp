#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "appearance/skin_settings.hpp"
#include "dictionary_dialog.hpp"
#include "main_window.hpp"
#include "open_target_dialog.hpp"
#include "qt_text.hpp"
#include "scan_progress_window.hpp"
#include "scripted_prompts.hpp"
#include "target_builder.hpp"
#include "text/code_page.hpp"
#include "up_down.hpp"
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

// The controls the tests drive, found by the object names users' skins and settings
// rely on, under the names of what they do.
struct MainControls {
    explicit MainControls(MainWindow& w) : window(w) {}
    MainWindow& window;
    // Toolbar and menu.
    QToolButton* openButton = child<QToolButton>(&window, "ToolButton2");
    QAction* openAction = child<QAction>(&window, "N3");
    QToolButton* balanceButton = child<QToolButton>(&window, "ToolButton5");
    QToolButton* testRunButton = child<QToolButton>(&window, "ToolButton7");
    QAction* testRunAction = child<QAction>(&window, "N2");
    QToolButton* restoreButton = child<QToolButton>(&window, "ToolButton8");
    QAction* restoreAction = child<QAction>(&window, "N10");
    // Command column and pages.
    QGroupBox* commandColumn = child<QGroupBox>(&window, "GroupBox1");
    QToolButton* unicodePageButton = child<QToolButton>(&window, "BitBtn2");
    QToolButton* dictionaryButton = child<QToolButton>(&window, "BitBtn6");
    QToolButton* replaceButton = child<QToolButton>(&window, "BitBtn7");
    QToolButton* folderPageButton = child<QToolButton>(&window, "BitBtn4");
    QStackedWidget* pageStack = child<QStackedWidget>(&window, "YM");
    QWidget* unicodePage = child<QWidget>(&window, "TabSheet4");
    QTableView* asciiView = child<QTableView>(&window, "ListView1");
    QTableView* unicodeView = child<QTableView>(&window, "ListView2");
    QTableView* fontView = child<QTableView>(&window, "ListView3");
    // String information page.
    QStackedWidget* infoStack = child<QStackedWidget>(&window, "PageControl1");
    QWidget* stringInfoPage = child<QWidget>(&window, "TabSheet3");
    QLabel* originalLength = child<QLabel>(&window, "Label7");
    QLabel* currentLength = child<QLabel>(&window, "Label8");
    QLabel* block = child<QLabel>(&window, "Label11");
    QLineEdit* lendEdit = child<QLineEdit>(&window, "Edit1");
    UpDown* lendStepper = child<UpDown>(&window, "UpDown1");
    QPushButton* lendButton = child<QPushButton>(&window, "Button2");
    // Popup menus of the ASCII, Unicode and font tables.
    QMenu* asciiMenu = child<QMenu>(&window, "PopupMenu1");
    QMenu* unicodeMenu = child<QMenu>(&window, "PopupMenu3");
    QMenu* fontMenu = child<QMenu>(&window, "PopupMenu2");
    [[nodiscard]] QAction* item(const char* name) const { return child<QAction>(&window, name); }
};

struct OpenDialogControls {
    explicit OpenDialogControls(OpenTargetDialog& d) : dialog(d) {}
    OpenTargetDialog& dialog;
    QLineEdit* path = child<QLineEdit>(&dialog, "Edit1");
    QLabel* fileName = child<QLabel>(&dialog, "Label5");
    QCheckBox* deepScan = child<QCheckBox>(&dialog, "CheckBox1");
    QToolButton* browse = child<QToolButton>(&dialog, "BitBtn3");
    QPushButton* open = child<QPushButton>(&dialog, "BitBtn1");
    QPushButton* cancel = child<QPushButton>(&dialog, "BitBtn2");
};

struct DictionaryControls {
    explicit DictionaryControls(DictionaryDialog& d) : dialog(d) {}
    DictionaryDialog& dialog;
    QStackedWidget* pages = child<QStackedWidget>(&dialog, "PageControl1");
    // Dictionary page.
    QWidget* dictionaryPage = child<QWidget>(&dialog, "TabSheet1");
    QLabel* basicFile = child<QLabel>(&dialog, "Label1");
    QLabel* asciiFile = child<QLabel>(&dialog, "Label3");
    QLabel* unicodeFile = child<QLabel>(&dialog, "Label4");
    QCheckBox* asciiScope = child<QCheckBox>(&dialog, "CheckBox1");
    QCheckBox* unicodeScope = child<QCheckBox>(&dialog, "CheckBox2");
    QRadioButton* basicDictionary = child<QRadioButton>(&dialog, "RadioButton5");
    QRadioButton* projectDictionary = child<QRadioButton>(&dialog, "RadioButton6");
    QCheckBox* exportUntranslated = child<QCheckBox>(&dialog, "CheckBox8");
    QPushButton* translate = child<QPushButton>(&dialog, "BitBtn2");
    QPushButton* exportButton = child<QPushButton>(&dialog, "BitBtn3");
    // Replace page.
    QWidget* replacePage = child<QWidget>(&dialog, "TabSheet2");
    QLabel* replaceTitle = child<QLabel>(&dialog, "Label5");
    QLabel* sourceFile = child<QLabel>(&dialog, "Label6");
    QLabel* workingFile = child<QLabel>(&dialog, "Label8");
    QCheckBox* replaceAscii = child<QCheckBox>(&dialog, "CheckBox3");
    QCheckBox* replaceUnicode = child<QCheckBox>(&dialog, "CheckBox4");
    QCheckBox* normalPass = child<QCheckBox>(&dialog, "CheckBox6");
    QCheckBox* addCharPass = child<QCheckBox>(&dialog, "CheckBox7");
    QCheckBox* fontPass = child<QCheckBox>(&dialog, "CheckBox5");
    QCheckBox* fallback = child<QCheckBox>(&dialog, "CheckBox9");
    QComboBox* languageDll = child<QComboBox>(&dialog, "ComboBox1");
    QComboBox* charset = child<QComboBox>(&dialog, "ComboBox2");
    QPushButton* replace = child<QPushButton>(&dialog, "BitBtn5");
};

// A fresh workbench driven through the scripted interaction layer, main window shown.
// Every bench starts from the settings a first start has (the tests run with a private
// settings folder, see CMakeLists.txt).
struct FreshSettings {
    FreshSettings() { openProductSettings()->clear(); }
};

struct Bench {
    FreshSettings settings;
    ScriptedPrompts prompts;
    Workbench workbench{prompts};
    const WorkbenchWindows& w = workbench.windows();
    const MainControls main{*w.mainWindow};
    const OpenDialogControls openDialog{*w.openDialog};
    const DictionaryControls dictionary{*w.dictionary};

    Bench() {
        w.mainWindow->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(w.mainWindow);
    }

    // Browses to `path` in the open dialog and presses "打开"; waits for the scan to end
    // unless the target is missing.
    void open(const QString& path, bool waitForScan = true) {
        prompts.files.push_back(path);
        w.openDialog->show();
        openDialog.browse->click();
        openAgain(waitForScan);
    }
    void openAgain(bool waitForScan = true) {
        QSignalSpy finished(w.scanProgress, &ScanProgressWindow::scanFinished);
        w.openDialog->show();
        openDialog.open->click();
        if (waitForScan) QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    }

    [[nodiscard]] int asciiRows() const { return w.mainWindow->asciiModel().rowCount(); }
    [[nodiscard]] int unicodeRows() const { return w.mainWindow->unicodeModel().rowCount(); }
    [[nodiscard]] int fontRows() const { return w.mainWindow->fontModel().rowCount(); }
};

// The status line of a progress window.
inline QLabel* statusOf(QDialog* progressWindow) {
    return child<QLabel>(progressWindow, "Label1");
}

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
    return CodePage::defaultOne().fromUtf8(utf8).value_or(std::string());
}
inline QByteArray gbkBytes(const char* utf8) {
    return QByteArray::fromStdString(gbk(utf8));
}

// The sample program's table sizes.
inline constexpr int kSampleAscii = 15;
inline constexpr int kSampleUnicode = 6;
inline constexpr int kSampleFont = 4;

}  // namespace varnelle::gui::test
