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
#include "gui_test_support.hpp"
#include "popup_menus.hpp"
#include "text/code_page.hpp"
#include "tth.hpp"
#include "up_down.hpp"

using namespace varnelle;
using namespace varnelle::gui;
using namespace varnelle::gui::test;

namespace {

std::string gbk(const char* utf8) {
    return CodePage::fromUtf8(utf8).value();
}

AsciiEntry asciiRow(const std::string& text, std::uint32_t block = 1) {
    AsciiEntry e;
    e.offset = 100 * block;
    e.original = e.translation = text;
    e.controlName = "Command1";
    e.block = block;
    e.originalLength = e.currentLength = static_cast<std::uint32_t>(text.size());
    return e;
}

UnicodeEntry unicodeRow(const std::string& text) {
    UnicodeEntry e;
    e.offset = 50;
    e.original = e.translation = text;
    return e;
}

QColor textColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}
QColor normalColour(const QLabel* label) {
    return label->parentWidget()->palette().color(QPalette::WindowText);
}

// Double-clicks row `row` of `view` and runs `inside` while the editor is up; an editor
// still open afterwards is closed with its close button. False when it did not open.
bool inEditor(Bench& b, QTableView* view, int row, const std::function<void(TTH&)>& inside) {
    view->selectRow(row);
    QCoreApplication::processEvents();  // lets the view lay out its rows
    TTH& th = *b.w.TH;
    bool opened = false;
    QTimer timer;  // local: it cannot fire once this call is over
    QObject::connect(&timer, &QTimer::timeout, &th, [&] {
        if (QApplication::activeModalWidget() != &th) return;
        timer.stop();
        opened = true;
        inside(th);
        if (th.isVisible()) th.BitBtn2->isVisible() ? th.BitBtn2->click() : th.BitBtn4->click();
    });
    timer.start(5);
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    // A double-click reaches the view as press, release and the double-click itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    return opened;
}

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
    void editorLayoutAndInputMethod() {
        Bench b;
        TTH& th = *b.w.TH;
        QCOMPARE(th.size(), QSize(418, 254));
        // Top to bottom: original, translation, fill choice, lengths, buttons.
        const QList<QWidget*> order = {th.Memo1, th.Memo2, th.GroupBox1, th.Label4, th.BitBtn1};
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY(order[i - 1]->geometry().bottom() < order[i]->y());
        QCOMPARE(th.BitBtn1->geometry(), th.BitBtn3->geometry());
        QVERIFY(th.Memo1->isReadOnly());
        QVERIFY(!th.Memo1->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(th.Memo2->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(th.RadioButton1->isChecked());
    }

    // Cancel -> 取消 fits and leaves 2 bytes to lend; "修改" lends them, 0 takes them back,
    // and accepting a fitting text again clears the flag.
    void shorterTranslationLendsItsSpareBytes() {
        Bench b;
        b.w.QX->asciiModel().appendRows({asciiRow("Cancel")});
        const AsciiEntry& row = b.w.QX->asciiModel().table().at(0);
        QVERIFY(inEditor(b, b.w.QX->ListView1, 0, [&](TTH& th) {
            QCOMPARE(th.Memo1->toPlainText(), "Cancel");
            QCOMPARE(th.Label3->text(), "6");
            th.Memo2->setPlainText(QStringLiteral("取消"));
            QCOMPARE(th.Label4->text(), "4");
            th.BitBtn1->click();
            QVERIFY(!th.isVisible());
        }));
        QVERIFY(b.ui.shown.empty());
        QCOMPARE(row.translation, gbk("取消"));
        QCOMPARE(row.currentLength, 4u);
        QCOMPARE(row.flag.text(), "*");
        QCOMPARE(row.status, RowStatus::Translated);
        QCOMPARE(row.fill, FillCode::Zero);

        TQX& qx = *b.w.QX;
        QCOMPARE(qx.PageControl1->currentWidget(), qx.TabSheet3);
        QCOMPARE(qx.Label7->text(), "6");
        QCOMPARE(qx.Label8->text(), "4");
        QCOMPARE(textColour(qx.Label8), QColor(Qt::blue));
        QCOMPARE(qx.UpDown1->max(), 2);
        QCOMPARE(qx.Edit1->text(), "2");
        QVERIFY(qx.Button2->isEnabled());
        qx.Button2->click();
        QCOMPARE(row.flag.text(), "-2");

        // A number typed into the edit box moves the up-down.
        qx.Edit1->selectAll();
        QTest::keyClicks(qx.Edit1, QStringLiteral("0"));
        QCOMPARE(qx.UpDown1->position(), 0);
        qx.Button2->click();
        QCOMPARE(row.flag.text(), "*");
        qx.UpDown1->setPosition(2);
        qx.Button2->click();
        QCOMPARE(row.flag.text(), "-2");

        QVERIFY(inEditor(b, qx.ListView1, 0, [&](TTH& th) {
            th.Memo2->setPlainText(QStringLiteral("关闭"));
            th.BitBtn1->click();
        }));
        QCOMPARE(row.flag.text(), "*");
    }

    void longerTranslationAsksFirst() {
        Bench b;
        b.w.QX->asciiModel().appendRows({asciiRow("OK")});
        const AsciiEntry& row = b.w.QX->asciiModel().table().at(0);
        const AsciiEntry before = row;
        b.ui.answers = {false, true};
        QVERIFY(inEditor(b, b.w.QX->ListView1, 0, [&](TTH& th) {
            th.Memo2->setPlainText(QStringLiteral("确定"));
            QCOMPARE(textColour(th.Label4), QColor(Qt::red));
            th.BitBtn1->click();  // Cancel: nothing stored, the dialog stays
            QVERIFY(th.isVisible());
            QCOMPARE(row, before);
            QCOMPARE(th.Memo2->toPlainText(), QStringLiteral("确定"));
            th.BitBtn1->click();  // OK
            QVERIFY(!th.isVisible());
        }));
        QCOMPARE(b.ui.shown.size(), 2u);
        QCOMPARE(b.ui.shown[0].kind, ScriptedUi::Kind::Ask);
        QCOMPARE(b.ui.shown[0].title, "提示");
        QCOMPARE(b.ui.shown[0].text,
                 "现有长度超过原有长度，如果不进行加字调整会导致程序无法运行，是否继续？");
        QCOMPARE(row.flag.text(), "+2");
        QCOMPARE(row.currentLength, 4u);
        QCOMPARE(textColour(b.w.QX->Label8), QColor(Qt::red));
        QVERIFY(!b.w.QX->Button2->isEnabled());
    }

    // Text the code page lacks is refused by name; the count shows what can be stored.
    void unrepresentableTextIsRefused_data() {
        QTest::addColumn<bool>("unicode");
        QTest::newRow("ASCII row") << false;
        QTest::newRow("Unicode row") << true;
    }
    void unrepresentableTextIsRefused() {
        QFETCH(bool, unicode);
        Bench b;
        b.w.QX->asciiModel().appendRows({asciiRow("Cancel")});
        b.w.QX->unicodeModel().appendRows({unicodeRow("Hello")});
        if (unicode) b.w.QX->BitBtn2Click();
        QTableView* view = unicode ? b.w.QX->ListView2 : b.w.QX->ListView1;
        const AsciiEntry asciiBefore = b.w.QX->asciiModel().table().at(0);
        const UnicodeEntry unicodeBefore = b.w.QX->unicodeModel().table().at(0);
        QVERIFY(inEditor(b, view, 0, [&](TTH& th) {
            th.Memo2->setPlainText(QStringLiteral("取消😀"));
            QCOMPARE(th.Label4->text(), "4");  // 取消: 4 bytes, or 2 code units counted twice
            (unicode ? th.BitBtn3 : th.BitBtn1)->click();
            QVERIFY(th.isVisible());
        }));
        QCOMPARE(b.ui.shown.size(), 1u);
        QCOMPARE(b.ui.shown[0].kind, ScriptedUi::Kind::Error);
        QVERIFY2(b.ui.shown[0].text.contains(QStringLiteral("😀")), qPrintable(b.ui.shown[0].text));
        QCOMPARE(b.w.QX->asciiModel().table().at(0), asciiBefore);
        QCOMPARE(b.w.QX->unicodeModel().table().at(0), unicodeBefore);
    }

    void unicodeRowCountsCodeUnitsAndKeepsItsLengthValue() {
        Bench b;
        UnicodeEntry hello = unicodeRow("Hello");
        hello.prefixLength = 4;
        b.w.QX->unicodeModel().appendRows({hello});
        b.w.QX->asciiModel().appendRows({asciiRow("Cancel")});
        b.w.QX->BitBtn2Click();
        const UnicodeEntry& row = b.w.QX->unicodeModel().table().at(0);
        QVERIFY(inEditor(b, b.w.QX->ListView2, 0, [&](TTH& th) {
            QVERIFY(th.BitBtn3->isVisible());
            QCOMPARE(th.Label3->text(), "10");
            QCOMPARE(th.Label4->text(), "10");
            th.Memo2->setPlainText(QStringLiteral("一二三四五六七八九十百"));
            QCOMPARE(th.Label4->text(), "22");
            QCOMPARE(textColour(th.Label4), QColor(Qt::red));
            th.Memo2->setPlainText(QStringLiteral("你好"));
            QCOMPARE(th.Label4->text(), "4");
            QCOMPARE(textColour(th.Label4), normalColour(th.Label4));
            th.RadioButton2->setChecked(true);
            th.BitBtn3->click();
        }));
        QVERIFY(b.ui.shown.empty());
        QCOMPARE(row.translation, gbk("你好"));
        QCOMPARE(row.status, RowStatus::Translated);
        QCOMPARE(row.fill, FillCode::Space);
        QCOMPARE(row.prefixLength, std::optional<std::uint32_t>(4));

        // The fill choice carries over to the next row edited.
        b.w.QX->BitBtn1Click();
        QVERIFY(inEditor(b, b.w.QX->ListView1, 0, [&](TTH& th) {
            QVERIFY(th.RadioButton2->isChecked());
            th.BitBtn1->click();
        }));
        QCOMPARE(b.w.QX->asciiModel().table().at(0).fill, FillCode::Space);
    }

    // An unchanged multi-line text is stored with its own line breaks.
    void lineBreaksSurviveTheMemo() {
        Bench b;
        b.w.QX->asciiModel().appendRows({asciiRow("One\r\nTwo")});
        QVERIFY(inEditor(b, b.w.QX->ListView1, 0, [&](TTH& th) {
            QCOMPARE(th.Label4->text(), "8");
            th.BitBtn1->click();
        }));
        const AsciiEntry& row = b.w.QX->asciiModel().table().at(0);
        QCOMPARE(row.translation, std::string("One\r\nTwo"));
        QCOMPARE(row.flag.text(), "*");
    }

    void informationPageFollowsTheClickedRow_data() {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<int>("colour");  // LengthColour
        QTest::addColumn<bool>("lends");
        QTest::newRow("shorter") << "Save" << int(LengthColour::Blue) << true;
        QTest::newRow("same length") << "Saved!" << int(LengthColour::Normal) << false;
        QTest::newRow("longer") << "Saving it" << int(LengthColour::Red) << false;
    }
    void informationPageFollowsTheClickedRow() {
        QFETCH(QString, translation);
        QFETCH(int, colour);
        QFETCH(bool, lends);
        Bench b;
        TQX& qx = *b.w.QX;
        AsciiEntry e = asciiRow("Saving", 3);
        e.translation = translation.toStdString();
        e.currentLength = static_cast<std::uint32_t>(e.translation.size());
        qx.asciiModel().appendRows({asciiRow("Other", 1), e});

        // A click on no row only shows the page.
        qx.ListView1Click();
        QCOMPARE(qx.PageControl1->currentWidget(), qx.TabSheet3);
        QCOMPARE(qx.Label7->text(), "0");

        const QRect cell = qx.ListView1->visualRect(qx.asciiModel().index(1, 1));
        QTest::mouseClick(qx.ListView1->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_COMPARE(qx.Label7->text(), "6");
        QCOMPARE(qx.Label8->text(), QString::number(translation.size()));
        QCOMPARE(qx.Label11->text(), "3");
        const QColor expected = colour == int(LengthColour::Blue)  ? QColor(Qt::blue)
                                : colour == int(LengthColour::Red) ? QColor(Qt::red)
                                                                   : normalColour(qx.Label8);
        QCOMPARE(textColour(qx.Label8), expected);
        QCOMPARE(qx.Button2->isEnabled(), lends);
        QCOMPARE(qx.Edit1->isEnabled(), lends);
        if (lends) QCOMPARE(qx.UpDown1->position(), 2);

        // Deleting the row keeps the numbers; "修改" then finds no row and changes nothing.
        qx.popupMenus().N13->trigger();
        QCOMPARE(qx.asciiModel().rowCount(), 1);
        QCOMPARE(qx.Label7->text(), "6");
        qx.Button2Click();
        QCOMPARE(qx.asciiModel().table().at(0), asciiRow("Other", 1));
    }

    void menusListTheirItemsInOrder() {
        Bench b;
        TQX& qx = *b.w.QX;
        QCOMPARE(itemNames(qx.PopupMenu1), QStringList({"N13", "N16", "-", "N14"}));
        QCOMPARE(itemNames(qx.PopupMenu3),
                 QStringList({"MenuItem1", "MenuItem2", "-", "N34", "N33", "N35"}));
        QCOMPARE(itemNames(qx.PopupMenu2),
                 QStringList({"N17", "N18", "N26", "N27", "N28", "N29", "N30", "N31", "-", "N23",
                              "N24", "N25", "-", "N21", "N22"}));
        PopupMenus& m = qx.popupMenus();
        QCOMPARE(m.N16->text(), "取消对字串的汉化");
        QCOMPARE(m.N33->text(), "修改长度标识（单字节计数）");
        QCOMPARE(m.N31->text(), "斜体+下划线+删除线");
        QCOMPARE(m.N25->text(), "修改为10号字");
        for (QMenu* menu : {qx.PopupMenu1, qx.PopupMenu3}) {
            for (const QAction* a : menu->actions())
                QVERIFY(a->isSeparator() || !a->icon().isNull());
        }
    }

    void menusShowOnlyWhatTheSelectionAllows() {
        Bench b;
        TQX& qx = *b.w.QX;
        PopupMenus& m = qx.popupMenus();
        qx.unicodeModel().appendRows({unicodeRow("Hello")});
        qx.fontModel().appendRows({FontEntry{}});

        // The font table with no row selected offers nothing: no menu opens.
        qx.BitBtn3Click();
        emit qx.ListView3->customContextMenuRequested(QPoint(20, 20));
        QVERIFY(!qx.PopupMenu2->isVisible());
        for (const QAction* a : qx.PopupMenu2->actions()) QVERIFY(!a->isVisible());
        qx.ListView3->selectRow(0);
        QVERIFY(m.PopupMenu2Popup());
        for (const QAction* a : qx.PopupMenu2->actions()) QVERIFY(a->isVisible());

        // The Unicode menu keeps its length items without a selection.
        QVERIFY(m.PopupMenu3Popup());
        QVERIFY(!m.MenuItem1->isVisible() && !m.MenuItem2->isVisible());
        QVERIFY(m.N34->isVisible() && m.N33->isVisible() && m.N35->isVisible());
        qx.ListView2->selectRow(0);
        QVERIFY(m.PopupMenu3Popup());
        QVERIFY(m.MenuItem1->isVisible() && m.MenuItem2->isVisible());

        QVERIFY(m.PopupMenu1Popup());
        for (const QAction* a : qx.PopupMenu1->actions()) QVERIFY(a->isVisible());
    }

    void asciiCommandsAndTheInformationPage() {
        Bench b;
        TQX& qx = *b.w.QX;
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

        qx.ListView1->selectRow(0);
        qx.ListView1Click();
        QCOMPARE(qx.Label8->text(), "4");
        qx.popupMenus().N16->trigger();
        QCOMPARE(qx.asciiModel().table().at(0), asciiRow("Cancel"));  // a freshly scanned row again
        QCOMPARE(qx.Label8->text(), "6");
        QCOMPARE(textColour(qx.Label8), normalColour(qx.Label8));
        QVERIFY(!qx.Button2->isEnabled());

        qx.ListView1->selectRow(1);
        qx.popupMenus().N14->trigger();
        const AsciiEntry& row = qx.asciiModel().table().at(1);
        QCOMPARE(row.flag.text(), "*");
        QCOMPARE(row.translation, gbk("确定"));
        QCOMPARE(row.currentLength, 4u);
        QCOMPARE(qx.ListView1->model()->index(1, 8).data().toString(), "*");
    }

    void unicodeLengthCommandsFixTheValue_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown");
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
        TQX& qx = *b.w.QX;
        UnicodeEntry row = unicodeRow("Hello");
        row.translation = gbk("你好");
        row.prefixLength = 7;
        qx.unicodeModel().appendRows({row, unicodeRow("World")});
        qx.ListView2->selectRow(0);
        qx.PopupMenu3->findChild<QAction*>(item)->trigger();
        QCOMPARE(qx.ListView2->model()->index(0, 4).data().toString(), shown);
        QCOMPARE(qx.unicodeModel().table().at(1), unicodeRow("World"));

        // Cancelling the translation keeps the length value.
        qx.popupMenus().MenuItem2->trigger();
        QCOMPARE(qx.unicodeModel().table().at(0).translation, "Hello");
        QCOMPARE(qx.ListView2->model()->index(0, 4).data().toString(), shown);
    }

    void fontCommandsOnTheSelection() {
        Bench b;
        TQX& qx = *b.w.QX;
        qx.fontModel().appendRows({FontEntry{}, FontEntry{}, FontEntry{}, FontEntry{}});
        QItemSelection rows;
        for (int r = 0; r < 3; ++r)
            rows.select(qx.fontModel().index(r, 0), qx.fontModel().index(r, 6));
        qx.ListView3->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        qx.popupMenus().N23->trigger();
        qx.popupMenus().N29->trigger();
        qx.popupMenus().N21->trigger();
        const FontTable& t = qx.fontModel().table();
        for (std::size_t r = 0; r < 3; ++r) {
            QCOMPARE(t.at(r).newSize, std::uint8_t{8});
            QVERIFY(t.at(r).changeSize);
            QCOMPARE(t.at(r).newStyle, FontStyle(10));
        }
        QVERIFY(!t.at(0).changeStyle);  // switched back by N21: the current row only
        QVERIFY(t.at(1).changeStyle && t.at(2).changeStyle);
        QCOMPARE(t.at(3), FontEntry{});
    }

    // While a patch run reads the tables, nothing can change them.
    void lockedEditingChangesNothing() {
        Bench b;
        TQX& qx = *b.w.QX;
        qx.asciiModel().appendRows({asciiRow("Cancel")});
        QVERIFY(inEditor(b, qx.ListView1, 0, [&](TTH& th) {
            th.Memo2->setPlainText(QStringLiteral("取消"));
            th.BitBtn1->click();
        }));
        QVERIFY(qx.Button2->isEnabled());
        const AsciiEntry before = qx.asciiModel().table().at(0);

        qx.setEditingLocked(true);
        QVERIFY(!qx.Button2->isEnabled());
        QVERIFY(!qx.popupMenus().N16->isEnabled());
        QVERIFY(!qx.popupMenus().N22->isEnabled());
        qx.popupMenus().N16->trigger();
        qx.popupMenus().N13->trigger();
        qx.Button2Click();
        QVERIFY(inEditor(b, qx.ListView1, 0, [&](TTH& th) {
            QVERIFY(!th.BitBtn1->isEnabled());
            th.Memo2->setPlainText(QStringLiteral("关"));
            th.BitBtn1Click();
            QVERIFY(th.isVisible());
        }));
        QCOMPARE(qx.asciiModel().rowCount(), 1);
        QCOMPARE(qx.asciiModel().table().at(0), before);

        qx.setEditingLocked(false);
        QVERIFY(qx.Button2->isEnabled());
        QVERIFY(qx.popupMenus().N16->isEnabled());
        QVERIFY(b.w.TH->BitBtn1->isEnabled());
    }
};

QTEST_MAIN(EditingTest)
#include "editing_test.moc"
