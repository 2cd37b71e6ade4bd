// The dictionary page of the dictionary dialog: existence labels, states kept between
// showings, translation into the main window's tables, and export.
#include "dictionary_dialog.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include "gui_test_support.hpp"
#include "tables/cells.hpp"
#include "text/code_page.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

// Writes the bytes to the path and does nothing when the file cannot be opened, so a dictionary
// that failed to appear only shows up later as a wrong label or prompt.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Shows the dialog through the main window's "字典汉化", runs `inside` while it is up, and
// closes it.
template <typename Inside>
bool whileDictionaryPageShown(Bench& b, Inside inside) {
    // The single-shot callback is queued with a zero delay and runs only when an event loop turns
    // while the button's click is being handled. `ran` is still false after the click returns if
    // no such loop ran.
    bool ran = false;
    // The dialog is the callback's context object, so Qt drops the queued call if the dialog is
    // destroyed before it fires.
    QTimer::singleShot(0, b.w.dictionary, [&] {
        ran = true;
        inside();
        // Closes the dialog after `inside` has run, so the click that showed it can return. It
        // does this even when `inside` left the dialog up on purpose.
        b.w.dictionary->reject();
    });
    b.main.dictionaryButton->click();
    return ran;
}

// The displayed text of a cell, as the main window's view shows it.
QString cell(QAbstractItemModel& model, int row, int column) {
    // An out-of-range row, such as the -1 from rowWithOriginal, gives an invalid index whose data
    // converts to an empty string, so a missing row fails a comparison instead of crashing.
    return model.index(row, column).data().toString();
}

// Linear search of column 1 (the original text) for an exact match; returns the first matching
// row, or -1 when none matches.
int rowWithOriginal(QAbstractItemModel& model, const QString& original) {
    for (int r = 0; r < model.rowCount(); ++r) {
        if (cell(model, r, 1) == original) return r;
    }
    return -1;
}

// A basic dictionary in its own folder, set as the dialog's program folder.
struct BasicDictionary {
    // The temporary folder and the dictionary in it are removed when this object is destroyed. It
    // has to outlive every showing of the dialog that reads it.
    QTemporaryDir folder;
    explicit BasicDictionary(const QByteArray& lines) {
        // QX_Basic.QXD is also the name the shipped-dictionary test looks for beside the test
        // program.
        writeFile(folder.filePath("QX_Basic.QXD"), lines);
    }
    [[nodiscard]] std::filesystem::path path() const { return toPath(folder.path()); }
};

// Column numbers of the ASCII model, taken from the enum so cell() can be given them; the Unicode
// checks below use column 2 directly.
constexpr int kTranslation = static_cast<int>(AsciiColumn::Translation);
constexpr int kCurrentLength = static_cast<int>(AsciiColumn::CurrentLength);
constexpr int kFlag = static_cast<int>(AsciiColumn::Flag);

}  // namespace

class DictionaryDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // First showing: defaults with only the basic dictionary present. The choices are then flipped
    // and a translation is started. Second showing: the dialog is pointed at a missing folder, and
    // the test checks which choices survived.
    void labelsDefaultsAndStatesKept() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        // Dictionary lines are GBK bytes in the form original=translation, each ended by CR LF.
        BasicDictionary basic(gbkBytes("OK=确定\r\n"));
        Bench b;
        b.open(target);
        // Set after the target is opened, so the dialog looks for the basic dictionary in the
        // temporary folder.
        b.w.dictionary->setProgramFolder(basic.path());

        QVERIFY(whileDictionaryPageShown(b, [&] {
            QCOMPARE(b.w.dictionary->windowTitle(), "字典汉化");
            QCOMPARE(b.dictionary.pages->currentWidget(), b.dictionary.dictionaryPage);
            // The labels report each dictionary's presence on disk; only the basic one exists at
            // this point.
            QCOMPARE(b.dictionary.basicFile->text(), "BASIC  : 存在");
            QCOMPARE(b.dictionary.asciiFile->text(), "ASCII  : 不存在");
            QCOMPARE(b.dictionary.unicodeFile->text(), "UNICODE: 不存在");
            QVERIFY(b.dictionary.asciiScope->isChecked() && b.dictionary.unicodeScope->isChecked());
            QVERIFY(b.dictionary.basicDictionary->isChecked() &&
                    !b.dictionary.projectDictionary->isChecked());
            QVERIFY(!b.dictionary.exportUntranslated->isChecked());
            // The project's own dictionaries are missing: both messages, both boxes unchecked.
            b.dictionary.projectDictionary->click();
            b.dictionary.exportUntranslated->click();
            b.dictionary.translate->click();
            // A translation run leaves the dialog open; only the helper's reject() closes it.
            QVERIFY(b.w.dictionary->isVisible());
        }));
        // The project dictionaries are looked for in a VB_Project folder beside the opened target,
        // named after the program with _A and _D suffixes. Both missing-file prompts come before
        // the end-of-run prompt.
        const QString project = QDir::cleanPath(dir.filePath("VB_Project")) + "/";
        QCOMPARE(b.prompts.texts(),
                 QStringList({"找不到ASCII字典文件![" + project + "Demo.exe_A.QXD]",
                              "找不到Unicode字典文件![" + project + "Demo.exe_D.QXD]",
                              "字典汉化结束!"}));

        // The dialog lives on: its choices, the unchecking included, are there next time.
        b.w.dictionary->setProgramFolder(toPath(dir.filePath("nowhere")));
        // The basic label is recomputed on each showing: the folder now has no QX_Basic.QXD. The
        // scope boxes, by contrast, keep the unchecked state the missing project dictionaries
        // left.
        QVERIFY(whileDictionaryPageShown(b, [&] {
            QCOMPARE(b.dictionary.basicFile->text(), "BASIC  : 不存在");
            QVERIFY(!b.dictionary.asciiScope->isChecked() &&
                    !b.dictionary.unicodeScope->isChecked());
            QVERIFY(b.dictionary.projectDictionary->isChecked());
            QVERIFY(b.dictionary.exportUntranslated->isChecked());
        }));
    }

    void translationFillsTables() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        // OK grows by two bytes; Cancel fits; a line in another letter case still matches.
        BasicDictionary basic(gbkBytes("ok=确定\r\nCancel=取消\r\nFile not found=找不到文件\r\n"));
        Bench b;
        b.open(target);
        b.w.dictionary->setProgramFolder(basic.path());
        auto& ascii = b.w.mainWindow->asciiModel();
        // Records dataChanged so the test can tell that the model told its views about the filled
        // rows, not only that the stored rows changed.
        QSignalSpy changed(&ascii, &QAbstractItemModel::dataChanged);

        QVERIFY(whileDictionaryPageShown(b, [&] { b.dictionary.translate->click(); }));
        // Two ASCII rows (OK through the lower-case line, and Cancel) and one Unicode row were
        // filled, as the end-of-run prompt counts them.
        QCOMPARE(b.prompts.texts(),
                 QStringList{"字典汉化结束!\r\nASCII 表填入 2 行，Unicode 表填入 1 行"});
        QVERIFY(changed.count() > 0);
        const int ok = rowWithOriginal(ascii, "OK");
        const int cancel = rowWithOriginal(ascii, "Cancel");
        QCOMPARE(cell(ascii, ok, kTranslation), "确定");
        // 确定 is 4 GBK bytes against the 2 of "OK", so the current length is 4 and the flag shows
        // the growth of 4 − 2 = +2.
        QCOMPARE(cell(ascii, ok, kCurrentLength), "4");
        QCOMPARE(cell(ascii, ok, kFlag), "+2");
        QCOMPARE(cell(ascii, cancel, kTranslation), "取消");
        // Cancel (6 bytes) becomes 取消 (4 bytes); only the length is checked here, not the flag.
        QCOMPARE(cell(ascii, cancel, kCurrentLength), "4");
        auto& unicode = b.w.mainWindow->unicodeModel();
        // Column 2 of the Unicode model holds the translation.
        QCOMPARE(cell(unicode, rowWithOriginal(unicode, "File not found"), 2), "找不到文件");
    }

    // A line without the separator ends the run: rows from earlier lines keep their translation,
    // later lines are never applied, and no end-of-run prompt follows the error.
    void badLineStopsAndKeepsEarlierLines() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        BasicDictionary basic(gbkBytes("Cancel=取消\r\nno separator\r\nFile not found=找不到文件\r\n"));
        Bench b;
        b.open(target);
        b.w.dictionary->setProgramFolder(basic.path());

        QVERIFY(whileDictionaryPageShown(b, [&] { b.dictionary.translate->click(); }));
        QCOMPARE(b.prompts.texts(),
                 QStringList{"no separator\r\n此行未发现中英文区分标志,汉化中止!"});
        auto& ascii = b.w.mainWindow->asciiModel();
        QCOMPARE(cell(ascii, rowWithOriginal(ascii, "Cancel"), kTranslation), "取消");
        auto& unicode = b.w.mainWindow->unicodeModel();
        // The line after the bad one was not applied, so the Unicode row still shows its original
        // text as its translation.
        QCOMPARE(cell(unicode, rowWithOriginal(unicode, "File not found"), 2), "File not found");
    }

    void shippedDictionaryTranslatesSampleCaptions() {
        const QString shipped = QCoreApplication::applicationDirPath() + "/QX_Basic.QXD";
        // The test depends on a dictionary copied beside the test executable and is skipped, not
        // failed, without it.
        if (!QFileInfo::exists(shipped))
            QSKIP("the basic dictionary is not beside the test program");
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        Bench b;
        b.open(target);
        QVERIFY(whileDictionaryPageShown(b, [&] {
            QCOMPARE(b.dictionary.basicFile->text(), "BASIC  : 存在");
            b.dictionary.translate->click();
        }));
        QCOMPARE(b.prompts.texts(),
                 QStringList{"字典汉化结束!\r\nASCII 表填入 12 行，Unicode 表填入 3 行"});
        auto& ascii = b.w.mainWindow->asciiModel();
        for (const char* caption : {"&File", "Cancel", "Close"}) {
            const int row = rowWithOriginal(ascii, caption);
            QVERIFY2(row >= 0, caption);
            // A translated caption must differ from its original; the caption itself is the
            // failure message.
            QVERIFY2(cell(ascii, row, kTranslation) != caption, caption);
        }
    }

    void exportWritesBothDictionaries() {
        QTemporaryDir dir;
        const QString target = writeSample(dir);
        BasicDictionary basic(gbkBytes("Cancel=取消\r\nFile not found=找不到文件\r\n"));
        Bench b;
        b.open(target);
        b.w.dictionary->setProgramFolder(basic.path());
        // Export writes into the same VB_Project folder where the project dictionaries were looked
        // for earlier.
        const QString asciiFile = dir.filePath("VB_Project/Demo.exe_A.QXD");
        const QString unicodeFile = dir.filePath("VB_Project/Demo.exe_D.QXD");

        QVERIFY(whileDictionaryPageShown(b, [&] {
            b.dictionary.translate->click();
            b.dictionary.exportButton->click();
        }));
        // Only translated rows, one line each.
        QCOMPARE(readAll(asciiFile), gbkBytes("Cancel=取消\r\n"));
        QCOMPARE(readAll(unicodeFile), gbkBytes("File not found=找不到文件\r\n"));
        const QStringList texts = b.prompts.texts();
        // Three prompts: the end of the translation run, then one success message per exported
        // file, ASCII first.
        QCOMPARE(texts.size(), 3);
        QVERIFY2(
            texts[1].startsWith("成功生成ASCII专用字典:[") && texts[1].contains("Demo.exe_A.QXD]"),
            qPrintable(texts[1]));
        QVERIFY2(texts[2].startsWith("成功生成Unicode专用字典:[") &&
                     texts[2].contains("Demo.exe_D.QXD]"),
                 qPrintable(texts[2]));

        // Both exist now: each is overwritten only after OK. Cancel keeps the ASCII one; OK
        // on the Unicode one rewrites it with the untranslated rows too.
        b.prompts.shown.clear();
        // Answers are used in order of asking: the first overwrite question (ASCII) gets Cancel,
        // the second (Unicode) gets OK.
        b.prompts.answers = {false, true};
        QVERIFY(whileDictionaryPageShown(b, [&] {
            QCOMPARE(b.dictionary.asciiFile->text(), "ASCII  : 存在");
            QCOMPARE(b.dictionary.unicodeFile->text(), "UNICODE: 存在");
            // Set only for this export and cleared afterwards, because the dialog keeps its check
            // boxes between showings.
            b.dictionary.exportUntranslated->setChecked(true);
            b.dictionary.exportButton->click();
            b.dictionary.exportUntranslated->setChecked(false);
        }));
        QCOMPARE(b.prompts.shown.at(0).kind, ScriptedPrompts::Kind::Ask);
        QCOMPARE(b.prompts.shown.at(0).text, "软件目录的ASCII扩展字典已经存在！要覆盖么？");
        QCOMPARE(b.prompts.shown.at(0).title, "提示");
        QCOMPARE(b.prompts.shown.at(1).text, "软件目录的Uniocode扩展字典已经存在！要覆盖么？");
        QCOMPARE(readAll(asciiFile), gbkBytes("Cancel=取消\r\n"));
        // With untranslated rows included, each such row is written as original=original; the
        // first row written is one of those, and the translated line is still in the file.
        QVERIFY(
            readAll(unicodeFile)
                .startsWith("Are you sure you want to quit?=Are you sure you want to quit?\r\n"));
        QVERIFY(readAll(unicodeFile).contains(gbkBytes("File not found=找不到文件\r\n")));
    }
};

QTEST_MAIN(DictionaryDialogTest)
#include "dictionary_dialog_test.moc"
