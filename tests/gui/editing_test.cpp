// Editing in the workbench: the entry editor, the string information page with its
// borrowed-bytes control, and the popup commands of the three tables.
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "edit/string_info.hpp"
#include "entry_editor_dialog.hpp"
#include "gui_test_support.hpp"
#include "popup_menus.hpp"
#include "text/code_page.hpp"
#include "up_down.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

// Builds an ASCII row as a fresh scan would give it: translation equal to the original, both
// lengths equal to its byte size, and an offset of 100 per block so rows in different blocks
// differ. Tests compare against a new asciiRow(...) to mean "unchanged" or "reset".
AsciiEntry asciiRow(const std::string& text, std::uint32_t block = 1) {
    AsciiEntry e;
    e.offset = 100 * block;
    e.original = e.translation = text;
    e.controlName = "Command1";
    e.block = block;
    e.originalLength = e.currentLength = static_cast<std::uint32_t>(text.size());
    return e;
}

// A Unicode row at a fixed offset with translation equal to the original; every other field keeps
// its default.
UnicodeEntry unicodeRow(const std::string& text) {
    UnicodeEntry e;
    e.offset = 50;
    e.original = e.translation = text;
    return e;
}

// The entry editor's controls, found by object name.
struct EditorControls {
    // `dialog` is declared before the control pointers, so it is already bound when their default
    // initialisers look up children by name; reordering the members would break the lookups.
    explicit EditorControls(EntryEditorDialog& d) : dialog(d) {}
    EntryEditorDialog& dialog;
    QPlainTextEdit* original = child<QPlainTextEdit>(&dialog, "Memo1");
    QPlainTextEdit* translation = child<QPlainTextEdit>(&dialog, "Memo2");
    QGroupBox* fill = child<QGroupBox>(&dialog, "GroupBox1");
    QRadioButton* fillZero = child<QRadioButton>(&dialog, "RadioButton1");
    QRadioButton* fillSpace = child<QRadioButton>(&dialog, "RadioButton2");
    QLabel* originalLength = child<QLabel>(&dialog, "Label3");
    QLabel* typedLength = child<QLabel>(&dialog, "Label4");
    // Accept and close buttons come in ASCII and Unicode pairs; inEditor closes with whichever
    // close button is visible.
    QPushButton* acceptAscii = child<QPushButton>(&dialog, "BitBtn1");
    QPushButton* closeAscii = child<QPushButton>(&dialog, "BitBtn2");
    QPushButton* acceptUnicode = child<QPushButton>(&dialog, "BitBtn3");
    QPushButton* closeUnicode = child<QPushButton>(&dialog, "BitBtn4");
};

// The label's own text colour. normalColour takes the parent's colour, which is what a label that
// sets no colour of its own shows.
QColor textColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}
QColor normalColour(const QLabel* label) {
    return label->parentWidget()->palette().color(QPalette::WindowText);
}

// Double-clicks row `row` of `view` and runs `inside` while the editor is up; an editor
// still open afterwards is closed with its close button. False when it did not open.
bool inEditor(Bench& b, QTableView* view, int row,
              const std::function<void(EditorControls&)>& inside) {
    view->selectRow(row);
    // Without this, visualRect below can be empty for a row that was just added.
    QCoreApplication::processEvents();  // lets the view lay out its rows
    EditorControls th(*b.w.entryEditor);
    bool opened = false;
    QTimer timer;  // local: it cannot fire once this call is over
    // The timer is started before the double-click that opens the editor, so it polls every 5 ms.
    // It acts only once the editor is the active modal widget, then stops so `inside` runs exactly
    // once.
    QObject::connect(&timer, &QTimer::timeout, &th.dialog, [&] {
        if (QApplication::activeModalWidget() != &th.dialog) return;
        timer.stop();
        opened = true;
        inside(th);
        // The close button is chosen by visibility, because the dialog shows either the ASCII or
        // the Unicode pair.
        if (th.dialog.isVisible())
            (th.closeAscii->isVisible() ? th.closeAscii : th.closeUnicode)->click();
    });
    timer.start(5);
    // Column 1 is where the click lands; its centre is a point inside the selected row.
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    // A double-click reaches the view as press, release and the double-click itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // If the double-click never showed the editor modally, the timer never saw it and the call
    // reports false.
    return opened;
}

// Separators are listed as "-", so an order check also pins where the separators sit.
QStringList itemNames(const QMenu* menu) {
    QStringList names;
    for (const QAction* a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

}  // namespace

class EditingTest : public QObject {
    Q_OBJECT

  private slots:
    // Checks that the vertical order of the controls follows the comment below, that the two
    // accept buttons share one geometry, and that the defaults are right: input method off on the
    // read-only original, on for the translation, zero fill checked.
    void editorLayoutAndInputMethod() {
        Bench b;
        EditorControls th(*b.w.entryEditor);
        // Top to bottom: original, translation, fill choice, lengths, buttons.
        const QList<QWidget*> order = {th.original, th.translation, th.fill, th.typedLength,
                                       th.acceptAscii};
        // Each widget's bottom edge must lie strictly above the next widget's top.
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY(order[i - 1]->geometry().bottom() < order[i]->y());
        QCOMPARE(th.acceptAscii->geometry(), th.acceptUnicode->geometry());
        QVERIFY(th.original->isReadOnly());
        QVERIFY(!th.original->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(th.translation->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(th.fillZero->isChecked());
    }

    // Cancel -> 取消 fits and leaves 2 bytes to lend; "修改" lends them, 0 takes them back,
    // and accepting a fitting text again clears the flag.
    void shorterTranslationLendsItsSpareBytes() {
        Bench b;
        const MainControls& mw = b.main;
        b.w.mainWindow->asciiModel().appendRows({asciiRow("Cancel")});
        // The reference into the table follows later edits of row 0; nothing in this test adds or
        // removes rows, so it stays valid.
        const AsciiEntry& row = b.w.mainWindow->asciiModel().table().at(0);
        QVERIFY(inEditor(b, mw.asciiView, 0, [&](EditorControls& th) {
            QCOMPARE(th.original->toPlainText(), "Cancel");
            QCOMPARE(th.originalLength->text(), "6");
            th.translation->setPlainText(QStringLiteral("取消"));
            // The typed length counts GBK bytes: 取消 is 4, against "Cancel" at 6.
            QCOMPARE(th.typedLength->text(), "4");
            th.acceptAscii->click();
            QVERIFY(!th.dialog.isVisible());
        }));
        QVERIFY(b.prompts.shown.empty());
        QCOMPARE(row.translation, gbk("取消"));
        // Zero fill is the editor's default and was not changed.
        QCOMPARE(row.fill, FillCode::Zero);

        QCOMPARE(mw.infoStack->currentWidget(), mw.stringInfoPage);
        QCOMPARE(mw.originalLength->text(), "6");
        QCOMPARE(mw.currentLength->text(), "4");
        QCOMPARE(textColour(mw.currentLength), QColor(Qt::blue));
        // The up-down's limit is the spare room, 6 − 4 = 2 bytes, and it starts at that limit.
        QCOMPARE(mw.lendStepper->max(), 2);
        QCOMPARE(mw.lendEdit->text(), "2");
        QVERIFY(mw.lendButton->isEnabled());
        mw.lendButton->click();
        QCOMPARE(row.flag.text(), "-2");

        // A number typed into the edit box moves the up-down.
        mw.lendEdit->selectAll();
        // Typing into the edit box replaces the selected text, and the up-down follows the typed
        // number.
        QTest::keyClicks(mw.lendEdit, QStringLiteral("0"));
        QCOMPARE(mw.lendStepper->position(), 0);
        mw.lendButton->click();
        // Lending zero bytes turns the flag back to "*".
        QCOMPARE(row.flag.text(), "*");
        mw.lendStepper->setPosition(2);
        mw.lendButton->click();
        QCOMPARE(row.flag.text(), "-2");

        QVERIFY(inEditor(b, mw.asciiView, 0, [&](EditorControls& th) {
            th.translation->setPlainText(QStringLiteral("关闭"));
            th.acceptAscii->click();
        }));
        // Accepting 关闭, again 4 bytes, through the editor clears the lend set by the button.
        QCOMPARE(row.flag.text(), "*");
    }

    void longerTranslationAsksFirst() {
        Bench b;
        const MainControls& mw = b.main;
        b.w.mainWindow->asciiModel().appendRows({asciiRow("OK")});
        const AsciiEntry& row = b.w.mainWindow->asciiModel().table().at(0);
        // A copy taken before editing, so the Cancel answer can be shown to leave the row exactly
        // as it was.
        const AsciiEntry before = row;
        // The first accept gets Cancel, the second OK.
        b.prompts.answers = {false, true};
        QVERIFY(inEditor(b, mw.asciiView, 0, [&](EditorControls& th) {
            th.translation->setPlainText(QStringLiteral("确定"));
            QCOMPARE(textColour(th.typedLength), QColor(Qt::red));
            th.acceptAscii->click();  // Cancel: nothing stored, the dialog stays
            QVERIFY(th.dialog.isVisible());
            QCOMPARE(row, before);
            QCOMPARE(th.translation->toPlainText(), QStringLiteral("确定"));
            th.acceptAscii->click();  // OK
            QVERIFY(!th.dialog.isVisible());
        }));
        QCOMPARE(b.prompts.shown.size(), 2u);
        QCOMPARE(b.prompts.shown[0].kind, ScriptedPrompts::Kind::Ask);
        QCOMPARE(b.prompts.shown[0].title, "提示");
        QCOMPARE(b.prompts.shown[0].text,
                 "现有长度超过原有长度，如果不进行加字调整会导致程序无法运行，是否继续？");
        // 确定 takes 4 bytes where "OK" had 2, so the flag records +2.
        QCOMPARE(row.flag.text(), "+2");
        QCOMPARE(row.currentLength, 4u);
        QCOMPARE(textColour(mw.currentLength), QColor(Qt::red));
        // A longer text has no spare bytes to lend, so the lend button is disabled.
        QVERIFY(!mw.lendButton->isEnabled());
    }

    // Text the code page lacks is refused by name; the count shows what can be stored.
    void unrepresentableTextIsRefused_data() {
        QTest::addColumn<bool>("unicode");
        QTest::newRow("ASCII row") << false;
        QTest::newRow("Unicode row") << true;
    }
    // Run once per table. The emoji is not in the code page, so the accept is refused with an
    // error naming that character, and neither table changes.
    void unrepresentableTextIsRefused() {
        QFETCH(bool, unicode);
        Bench b;
        const MainControls& mw = b.main;
        b.w.mainWindow->asciiModel().appendRows({asciiRow("Cancel")});
        b.w.mainWindow->unicodeModel().appendRows({unicodeRow("Hello")});
        if (unicode) b.w.mainWindow->showUnicodePage();
        QTableView* view = unicode ? mw.unicodeView : mw.asciiView;
        const AsciiEntry asciiBefore = b.w.mainWindow->asciiModel().table().at(0);
        const UnicodeEntry unicodeBefore = b.w.mainWindow->unicodeModel().table().at(0);
        QVERIFY(inEditor(b, view, 0, [&](EditorControls& th) {
            th.translation->setPlainText(QStringLiteral("取消😀"));
            QCOMPARE(th.typedLength->text(), "4");  // 取消: 4 bytes, or 2 code units counted twice
            (unicode ? th.acceptUnicode : th.acceptAscii)->click();
            QVERIFY(th.dialog.isVisible());
        }));
        QCOMPARE(b.prompts.shown.size(), 1u);
        QCOMPARE(b.prompts.shown[0].kind, ScriptedPrompts::Kind::Error);
        QVERIFY2(b.prompts.shown[0].text.contains(QStringLiteral("😀")),
                 qPrintable(b.prompts.shown[0].text));
        QCOMPARE(b.w.mainWindow->asciiModel().table().at(0), asciiBefore);
        QCOMPARE(b.w.mainWindow->unicodeModel().table().at(0), unicodeBefore);
    }

    // The Unicode lengths count UTF-16 code units twice: "Hello" shows as 10, eleven CJK
    // characters as 22 (red, over the 10), and 你好 as 4 (normal colour).
    void unicodeRowCountsCodeUnitsAndTakesTheFillChoice() {
        Bench b;
        const MainControls& mw = b.main;
        b.w.mainWindow->unicodeModel().appendRows({unicodeRow("Hello")});
        b.w.mainWindow->asciiModel().appendRows({asciiRow("Cancel")});
        b.w.mainWindow->showUnicodePage();
        const UnicodeEntry& row = b.w.mainWindow->unicodeModel().table().at(0);
        QVERIFY(inEditor(b, mw.unicodeView, 0, [&](EditorControls& th) {
            QVERIFY(th.acceptUnicode->isVisible());
            QCOMPARE(th.originalLength->text(), "10");
            QCOMPARE(th.typedLength->text(), "10");
            th.translation->setPlainText(QStringLiteral("一二三四五六七八九十百"));
            QCOMPARE(th.typedLength->text(), "22");
            QCOMPARE(textColour(th.typedLength), QColor(Qt::red));
            th.translation->setPlainText(QStringLiteral("你好"));
            QCOMPARE(th.typedLength->text(), "4");
            QCOMPARE(textColour(th.typedLength), normalColour(th.typedLength));
            // Space fill is chosen before accepting; the Unicode row stores it.
            th.fillSpace->setChecked(true);
            th.acceptUnicode->click();
        }));
        QVERIFY(b.prompts.shown.empty());
        QCOMPARE(row.translation, gbk("你好"));
        QCOMPARE(row.fill, FillCode::Space);

        // The fill choice carries over to the next row edited.
        b.w.mainWindow->showAsciiPage();
        // The editor keeps the last fill choice when it opens for the next row, and accepting
        // unchanged text stores that fill.
        QVERIFY(inEditor(b, mw.asciiView, 0, [&](EditorControls& th) {
            QVERIFY(th.fillSpace->isChecked());
            th.acceptAscii->click();
        }));
        QCOMPARE(b.w.mainWindow->asciiModel().table().at(0).fill, FillCode::Space);
    }

    // The checks speak while the text is typed; a Unicode text longer than its place is
    // refused at accept, the row keeps what it had.
    void checksShowWhileTypingAndTooLongUnicodeIsRefused() {
        Bench b;
        const MainControls& mw = b.main;
        b.w.mainWindow->asciiModel().appendRows({asciiRow("&File")});
        b.w.mainWindow->unicodeModel().appendRows({unicodeRow("Hello")});
        QVERIFY(inEditor(b, mw.asciiView, 0, [&](EditorControls& th) {
            // The check line updates with each change of the text: a lost access key, a matching
            // access key (empty line), and text identical to the original.
            auto* line = th.dialog.findChild<QLabel*>(QStringLiteral("CheckLine"));
            QVERIFY(line);
            th.translation->setPlainText(QStringLiteral("文件"));
            QCOMPARE(line->text(), QStringLiteral("访问键 &F 丢失"));
            th.translation->setPlainText(QStringLiteral("文件(&F)"));
            QCOMPARE(line->text(), QString());
            th.translation->setPlainText(QStringLiteral("&File"));
            QCOMPARE(line->text(), QStringLiteral("译文与原文相同，却标为已翻译"));
            th.dialog.reject();
        }));
        b.w.mainWindow->showUnicodePage();
        const UnicodeEntry before = b.w.mainWindow->unicodeModel().table().at(0);
        QVERIFY(inEditor(b, mw.unicodeView, 0, [&](EditorControls& th) {
            // Six characters where the original has five is refused at accept, with both counts in
            // the message.
            th.translation->setPlainText(QStringLiteral("你好你好你好"));
            th.acceptUnicode->click();
            QVERIFY(th.dialog.isVisible());
            th.dialog.reject();
        }));
        // Only the Unicode refusal raises a prompt; the check line on the ASCII row shows text
        // without prompting.
        QCOMPARE(b.prompts.shown.size(), 1u);
        QCOMPARE(b.prompts.shown[0].kind, ScriptedPrompts::Kind::Error);
        QVERIFY2(b.prompts.shown[0].text.contains(QStringLiteral("6 个字符，原文只有 5 个")),
                 qPrintable(b.prompts.shown[0].text));
        QCOMPARE(b.w.mainWindow->unicodeModel().table().at(0), before);
    }

    // A text its place cannot take is refused at accept with the reason, the row keeps what
    // it had: a control character, a line break where only one line shows, more than the
    // length field can say.
    void textsBeyondALimitAreRefused() {
        // Each case pairs the typed text with a part of the refusal message: the control character
        // by its code point, the line break, and the 511 limit that 512 characters exceed.
        const struct {
            QString typed;
            QString says;
        } cases[] = {
            {QStringLiteral("O") + QChar(1) + QStringLiteral("K"), QStringLiteral("U+0001")},
            {QStringLiteral("O\nK"), QStringLiteral("只能是一行")},
            {QString(512, QLatin1Char('x')), QStringLiteral("511")},
        };
        for (const auto& c : cases) {
            // A fresh bench per case, so each case sees exactly one prompt and an untouched row.
            Bench b;
            b.w.mainWindow->asciiModel().appendRows({asciiRow("OK")});
            const AsciiEntry before = b.w.mainWindow->asciiModel().table().at(0);
            QVERIFY(inEditor(b, b.main.asciiView, 0, [&](EditorControls& th) {
                th.translation->setPlainText(c.typed);
                th.acceptAscii->click();
                QVERIFY(th.dialog.isVisible());
                th.dialog.reject();
            }));
            QCOMPARE(b.prompts.shown.size(), 1u);
            QCOMPARE(b.prompts.shown[0].kind, ScriptedPrompts::Kind::Error);
            QVERIFY2(b.prompts.shown[0].text.contains(c.says), qPrintable(b.prompts.shown[0].text));
            QCOMPARE(b.w.mainWindow->asciiModel().table().at(0), before);
        }
    }

    // An unchanged multi-line text is stored with its own line breaks.
    void lineBreaksSurviveTheMemo() {
        // "One\r\nTwo" is 8 bytes. Accepting it unchanged stores the CR LF pair as it was, and the
        // flag stays "*".
        Bench b;
        const MainControls& mw = b.main;
        b.w.mainWindow->asciiModel().appendRows({asciiRow("One\r\nTwo")});
        QVERIFY(inEditor(b, mw.asciiView, 0, [&](EditorControls& th) {
            QCOMPARE(th.typedLength->text(), "8");
            th.acceptAscii->click();
        }));
        const AsciiEntry& row = b.w.mainWindow->asciiModel().table().at(0);
        QCOMPARE(row.translation, std::string("One\r\nTwo"));
        QCOMPARE(row.flag.text(), "*");
    }

    void informationPageFollowsTheClickedRow_data() {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<int>("colour");  // LengthColour
        // The colour is passed as the integer value of LengthColour.
        QTest::addColumn<bool>("lends");
        // Against "Saving" (6 bytes): "Save" is shorter (blue, 2 to lend), "Saved!" is the same
        // length, and "Saving it" is longer (red).
        QTest::newRow("shorter") << "Save" << int(LengthColour::Blue) << true;
        QTest::newRow("same length") << "Saved!" << int(LengthColour::Normal) << false;
        QTest::newRow("longer") << "Saving it" << int(LengthColour::Red) << false;
    }
    void informationPageFollowsTheClickedRow() {
        QFETCH(QString, translation);
        QFETCH(int, colour);
        QFETCH(bool, lends);
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        const MainControls& mw = b.main;
        // The clicked row is in block 3 and comes second, after a row of block 1.
        AsciiEntry e = asciiRow("Saving", 3);
        e.translation = translation.toStdString();
        e.currentLength = static_cast<std::uint32_t>(e.translation.size());
        qx.asciiModel().appendRows({asciiRow("Other", 1), e});

        // A click on no row only shows the page.
        qx.showStringInfo();
        QCOMPARE(mw.infoStack->currentWidget(), mw.stringInfoPage);
        QCOMPARE(mw.originalLength->text(), "0");

        const QRect cell = mw.asciiView->visualRect(mw.asciiView->model()->index(1, 1));
        QTest::mouseClick(mw.asciiView->viewport(), Qt::LeftButton, {}, cell.center());
        // Retries until the page has followed the click on row 1.
        QTRY_COMPARE(mw.originalLength->text(), "6");
        QCOMPARE(mw.currentLength->text(), QString::number(translation.size()));
        QCOMPARE(mw.block->text(), "3");
        const QColor expected = colour == int(LengthColour::Blue)  ? QColor(Qt::blue)
                                : colour == int(LengthColour::Red) ? QColor(Qt::red)
                                                                   : normalColour(mw.currentLength);
        QCOMPARE(textColour(mw.currentLength), expected);
        QCOMPARE(mw.lendButton->isEnabled(), lends);
        QCOMPARE(mw.lendEdit->isEnabled(), lends);
        // For the shorter case the up-down starts at the spare 6 − 4 = 2 bytes.
        if (lends) QCOMPARE(mw.lendStepper->position(), 2);

        // Deleting the row keeps the numbers; "修改" then finds no row and changes nothing.
        mw.item("N13")->trigger();
        QCOMPARE(qx.asciiModel().rowCount(), 1);
        QCOMPARE(mw.originalLength->text(), "6");
        // Lending now finds no selected row, so the remaining row stays as freshly built.
        qx.lendBytes();
        QCOMPARE(qx.asciiModel().table().at(0), asciiRow("Other", 1));
    }

    void menusListTheirItemsInOrder() {
        Bench b;
        const MainControls& mw = b.main;
        QCOMPARE(itemNames(mw.asciiMenu),
                 QStringList({"N13", "N16", "-", "N14", "-", "AsciiMark", "AsciiNote"}));
        QCOMPARE(itemNames(mw.unicodeMenu), QStringList({"MenuItem1", "MenuItem2", "-", "N34", "N33",
                                                         "N35", "-", "UnicodeMark", "UnicodeNote"}));
        QCOMPARE(itemNames(mw.fontMenu),
                 QStringList({"N17", "N18", "N26", "N27", "N28", "N29", "N30", "N31", "-", "N23",
                              "N24", "N25", "-", "N21", "N22"}));
        // Every ASCII and Unicode menu item that is not a separator carries an icon; the font menu
        // is not checked for icons.
        for (QMenu* menu : {mw.asciiMenu, mw.unicodeMenu}) {
            for (const QAction* a : menu->actions())
                QVERIFY(a->isSeparator() || !a->icon().isNull());
        }
    }

    void menusShowOnlyWhatTheSelectionAllows() {
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        const MainControls& mw = b.main;
        PopupMenus& m = qx.popupMenus();
        qx.unicodeModel().appendRows({unicodeRow("Hello")});
        qx.fontModel().appendRows({FontEntry{}});

        // The font table with no row selected offers nothing: no menu opens.
        qx.showFontPage();
        // With no font row selected, a context-menu request hides every item and opens no menu.
        emit mw.fontView->customContextMenuRequested(QPoint(20, 20));
        QVERIFY(!mw.fontMenu->isVisible());
        for (const QAction* a : mw.fontMenu->actions()) QVERIFY(!a->isVisible());
        mw.fontView->selectRow(0);
        // prepareFontMenu reports true once a row is selected, and then every item is visible.
        QVERIFY(m.prepareFontMenu());
        for (const QAction* a : mw.fontMenu->actions()) QVERIFY(a->isVisible());

        // The Unicode menu keeps its length items without a selection.
        QVERIFY(m.prepareUnicodeMenu());
        // MenuItem1 and MenuItem2 need a selected row; N34, N33 and N35 are offered even with
        // none.
        QVERIFY(!mw.item("MenuItem1")->isVisible() && !mw.item("MenuItem2")->isVisible());
        QVERIFY(mw.item("N34")->isVisible() && mw.item("N33")->isVisible() &&
                mw.item("N35")->isVisible());
        mw.unicodeView->selectRow(0);
        QVERIFY(m.prepareUnicodeMenu());
        QVERIFY(mw.item("MenuItem1")->isVisible() && mw.item("MenuItem2")->isVisible());

        QVERIFY(m.prepareAsciiMenu());
        for (const QAction* a : mw.asciiMenu->actions()) QVERIFY(a->isVisible());
    }

    // N16 resets an edited row to its scanned state and updates the information page. N14 clears
    // only the flag of a grown row and keeps its translation and length.
    void asciiCommandsAndTheInformationPage() {
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        const MainControls& mw = b.main;
        AsciiEntry edited = asciiRow("Cancel");
        edited.translation = gbk("取消");
        edited.currentLength = 4;
        edited.flag = LengthFlag::giveUp(2);
        edited.fill = FillCode::Space;
        edited.status = RowStatus::Translated;
        AsciiEntry grown = asciiRow("OK");
        grown.translation = gbk("确定");
        grown.currentLength = 4;
        grown.flag = LengthFlag::grow(2);
        qx.asciiModel().appendRows({edited, grown});

        mw.asciiView->selectRow(0);
        qx.showStringInfo();
        QCOMPARE(mw.currentLength->text(), "4");
        mw.item("N16")->trigger();
        // Translation, length, flag, fill and status all return to what a fresh scan gives.
        QCOMPARE(qx.asciiModel().table().at(0), asciiRow("Cancel"));  // a freshly scanned row again
        QCOMPARE(mw.currentLength->text(), "6");
        QCOMPARE(textColour(mw.currentLength), normalColour(mw.currentLength));
        QVERIFY(!mw.lendButton->isEnabled());

        mw.asciiView->selectRow(1);
        mw.item("N14")->trigger();
        const AsciiEntry& row = qx.asciiModel().table().at(1);
        QCOMPARE(row.flag.text(), "*");
        QCOMPARE(row.translation, gbk("确定"));
        QCOMPARE(row.currentLength, 4u);
        // Column 8 of the ASCII view shows the flag.
        QCOMPARE(mw.asciiView->model()->index(1, 8).data().toString(), "*");
    }

    void unicodeLengthCommandsFixTheValue_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown");
        // Expected column-4 text for 你好: N33 gives 4 (its GBK bytes), N35 gives 2 (its
        // characters), and N34 restores "*".
        QTest::newRow("N33 counts bytes") << "N33"
                                          << "4";
        QTest::newRow("N35 counts characters") << "N35"
                                               << "2";
        QTest::newRow("N34 restores") << "N34"
                                      << "*";
    }
    void unicodeLengthCommandsFixTheValue() {
        QFETCH(QString, item);
        QFETCH(QString, shown);
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        const MainControls& mw = b.main;
        UnicodeEntry row = unicodeRow("Hello");
        row.translation = gbk("你好");
        // A prefix length already set, so each command visibly replaces it; the second row is
        // there to show it is untouched.
        row.prefixLength = 7;
        qx.unicodeModel().appendRows({row, unicodeRow("World")});
        mw.unicodeView->selectRow(0);
        mw.unicodeMenu->findChild<QAction*>(item)->trigger();
        QCOMPARE(mw.unicodeView->model()->index(0, 4).data().toString(), shown);
        QCOMPARE(qx.unicodeModel().table().at(1), unicodeRow("World"));

        // Cancelling the translation keeps the length value.
        mw.item("MenuItem2")->trigger();
        QCOMPARE(qx.unicodeModel().table().at(0).translation, "Hello");
        QCOMPARE(mw.unicodeView->model()->index(0, 4).data().toString(), shown);
    }

    void fontCommandsOnTheSelection() {
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        const MainControls& mw = b.main;
        // Four default rows; rows 0–2 are selected across columns 0 to 6, and row 3 stays out of
        // the selection.
        qx.fontModel().appendRows({FontEntry{}, FontEntry{}, FontEntry{}, FontEntry{}});
        QItemSelection rows;
        for (int r = 0; r < 3; ++r)
            rows.select(mw.fontView->model()->index(r, 0), mw.fontView->model()->index(r, 6));
        mw.fontView->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        mw.item("N23")->trigger();
        mw.item("N29")->trigger();
        mw.item("N21")->trigger();
        const FontTable& t = qx.fontModel().table();
        for (std::size_t r = 0; r < 3; ++r) {
            QCOMPARE(t.at(r).newSize, std::uint8_t{8});
            QVERIFY(t.at(r).changeSize);
            // Size 8 and style 10 reach all three selected rows.
            QCOMPARE(t.at(r).newStyle, FontStyle(10));
        }
        QVERIFY(!t.at(0).changeStyle);  // switched back by "是否修改字型": the current row only
        QVERIFY(t.at(1).changeStyle && t.at(2).changeStyle);
        // The unselected row equals a default entry, so nothing touched it.
        QCOMPARE(t.at(3), FontEntry{});
    }

    // While a patch run reads the tables, nothing can change them.
    void lockedEditingChangesNothing() {
        Bench b;
        MainWindow& qx = *b.w.mainWindow;
        const MainControls& mw = b.main;
        qx.asciiModel().appendRows({asciiRow("Cancel")});
        // Accepted before locking, so the row has 2 spare bytes and the lend button starts
        // enabled.
        QVERIFY(inEditor(b, mw.asciiView, 0, [&](EditorControls& th) {
            th.translation->setPlainText(QStringLiteral("取消"));
            th.acceptAscii->click();
        }));
        QVERIFY(mw.lendButton->isEnabled());
        const AsciiEntry before = qx.asciiModel().table().at(0);

        qx.setEditingLocked(true);
        QVERIFY(!mw.lendButton->isEnabled());
        QVERIFY(!mw.item("N16")->isEnabled());
        QVERIFY(!mw.item("N22")->isEnabled());
        // Triggered while disabled, the reset and delete items change nothing, and neither does a
        // direct lendBytes call.
        mw.item("N16")->trigger();
        mw.item("N13")->trigger();
        qx.lendBytes();
        QVERIFY(inEditor(b, mw.asciiView, 0, [&](EditorControls& th) {
            QVERIFY(!th.acceptAscii->isEnabled());
            th.translation->setPlainText(QStringLiteral("关"));
            // Calling the accept slot directly, past the disabled button, still stores nothing and
            // leaves the dialog open.
            th.dialog.acceptAscii();
            QVERIFY(th.dialog.isVisible());
        }));
        QCOMPARE(qx.asciiModel().rowCount(), 1);
        QCOMPARE(qx.asciiModel().table().at(0), before);

        // Unlocking re-enables the lend button, the menu items and the editor's accept button.
        qx.setEditingLocked(false);
        QVERIFY(mw.lendButton->isEnabled());
        QVERIFY(mw.item("N16")->isEnabled());
        QVERIFY(EditorControls(*b.w.entryEditor).acceptAscii->isEnabled());
    }
};

QTEST_MAIN(EditingTest)
#include "editing_test.moc"
