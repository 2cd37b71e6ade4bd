/*
 * A fixed-size modal dialog for translating one table row. It shows the original read-only in
 * Memo1 and takes the translation in Memo2, with a fill choice and live original and current
 * lengths. editAscii or editUnicode loads the row's texts, then run records which table and row
 * are being edited and blocks in exec. Two button pairs share the same place, and setButtonPair
 * shows one of them. BitBtn1 accepts an ASCII row and BitBtn3 a Unicode row; either converts the
 * typed text, stores it in the main window's table, refreshes that row and closes the dialog.
 */
#include "tth.hpp"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

#include "edit/entry_editor.hpp"
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "tqx.hpp"
#include "tqx_editing.hpp"
#include "ui.hpp"

namespace varnelle::gui {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A memo shows every line break as one; the row's texts use CR LF, or a lone LF or CR.
QString lineBreakOf(const std::string& text) {
    if (text.find("\r\n") != std::string::npos) return QStringLiteral("\r\n");
    if (text.find('\n') != std::string::npos) return QStringLiteral("\n");
    if (text.find('\r') != std::string::npos) return QStringLiteral("\r");
    return {};
}

// Decoding is lossy, then every break becomes "\n", so that the memo shows each CR LF, LF or CR as
// one line break.
QString shown(const std::string& gbk) {
    QString text = QString::fromStdU16String(CodePage::toUtf16Lossy(gbk));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The code-page text of the characters it can hold; the others are left out, so that
// the length shown while typing counts what would be stored once they are removed.
std::string representable(const std::u16string& text) {
    if (auto all = editorText(text)) return std::move(*all);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = i + 1 < text.size() && QChar::isHighSurrogate(text[i]) &&
                          QChar::isLowSurrogate(text[i + 1]);
        const std::size_t units = pair ? 2 : 1;
        if (auto one = editorText(std::u16string_view(text).substr(i, units))) out += *one;
        i += units;
    }
    return out;
}

// The label starts at "0" until the first length is counted.
QLabel* boldLabel(QWidget* parent, const char* name, QRect geometry) {
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

// Only the title and close hints are set, so the dialog shows a title bar with a close button. The
// ASCII pair of buttons is shown until setButtonPair is called again.
TTH::TTH(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui_(ui) {
    setObjectName(QStringLiteral("TH"));
    setWindowTitle(QStringLiteral("翻译英文字串"));
    setFont(songFontPoints(9));
    setFixedSize(418, 254);
    buildLayout();
    setButtonPair(EditMode::Ascii);
}

void TTH::buildLayout() {
    // Top to bottom: original, translation, fill choice, lengths, buttons.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 8, 402, 56);
    Memo1->setReadOnly(true);
    // The original is display-only, so input-method composition is switched off there and left on
    // for the translation memo.
    Memo1->setAttribute(Qt::WA_InputMethodEnabled, false);

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setGeometry(8, 70, 402, 64);
    Memo2->setAttribute(Qt::WA_InputMethodEnabled, true);
    // Every edit recounts the current length through Memo2Change.
    connect(Memo2, &QPlainTextEdit::textChanged, this, &TTH::Memo2Change);

    GroupBox1 = new QGroupBox(QStringLiteral("填充类型"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 138, 402, 42);
    RadioButton1 = new QRadioButton(QStringLiteral("空串"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(16, 17, 90, 18);
    // Checked by default, which fillChoice reports as FillCode::Zero; RadioButton2 gives
    // FillCode::Space.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("空格"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(120, 17, 90, 18);

    Label1 = new QLabel(QStringLiteral("原长度："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 190, 56, 16);
    Label3 = boldLabel(this, "Label3", {68, 190, 60, 16});
    Label2 = new QLabel(QStringLiteral("现长度："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(140, 190, 56, 16);
    Label4 = boldLabel(this, "Label4", {196, 190, 60, 16});

    auto button = [this](const char* name, const QString& caption, IconRole role, int left) {
        auto* b = new QPushButton(icon(role), caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 220, 75, 25);
        return b;
    };
    // BitBtn1 and BitBtn3 share one spot, as do BitBtn2 and BitBtn4; setButtonPair keeps only one
    // pair visible at a time.
    BitBtn1 = button("BitBtn1", QStringLiteral("确定"), IconRole::Translated, 250);
    BitBtn2 = button("BitBtn2", QStringLiteral("关闭"), IconRole::Cancel, 334);
    BitBtn3 = button("BitBtn3", QStringLiteral("确定"), IconRole::Translated, 250);
    BitBtn4 = button("BitBtn4", QStringLiteral("关闭"), IconRole::Cancel, 334);
    connect(BitBtn1, &QPushButton::clicked, this, &TTH::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TTH::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

// pair_ also selects the length measure that Memo2Change uses: ASCII or Unicode edit length.
void TTH::setButtonPair(EditMode mode) {
    pair_ = mode;
    const bool ascii = mode == EditMode::Ascii;
    BitBtn1->setVisible(ascii);
    BitBtn2->setVisible(ascii);
    BitBtn3->setVisible(!ascii);
    BitBtn4->setVisible(!ascii);
}

// acceptEnabled_ is tested again in both accept slots, so a disabled state is kept even if a slot
// is reached some other way.
void TTH::setAcceptEnabled(bool on) {
    acceptEnabled_ = on;
    BitBtn1->setEnabled(on);
    BitBtn3->setEnabled(on);
}

// With no main window the dialog is not shown and Rejected is returned at once.
int TTH::editAscii(std::size_t row) {
    if (!windows_.QX) return Rejected;
    const AsciiEntry& r = windows_.QX->asciiModel().table().at(row);
    load(r.original, r.translation, asciiEditLength(r.original));
    return run(Editing::Ascii, row);
}

int TTH::editUnicode(std::size_t row) {
    if (!windows_.QX) return Rejected;
    const UnicodeEntry& r = windows_.QX->unicodeModel().table().at(row);
    load(r.original, r.translation, unicodeEditLength(r.original));
    return run(Editing::Unicode, row);
}

void TTH::load(const std::string& original, const std::string& translation,
               std::uint32_t originalLength) {
    // The translation's own break wins, then the original's, then CR LF. For example, an empty
    // translation of "Hello\nWorld" uses "\n".
    lineBreak_ = lineBreakOf(translation);
    if (lineBreak_.isEmpty()) lineBreak_ = lineBreakOf(original);
    if (lineBreak_.isEmpty()) lineBreak_ = QStringLiteral("\r\n");
    originalLength_ = originalLength;
    Label3->setText(QString::number(originalLength));
    Memo1->setPlainText(shown(original));
    Memo2->setPlainText(shown(translation));  // counts it into Label4
    Memo2Change();
}

// editing_ is reset after exec returns, so an accept slot reached once the dialog is closed does
// nothing.
int TTH::run(Editing editing, std::size_t row) {
    editing_ = editing;
    row_ = row;
    Memo2->setFocus();
    const int result = exec();
    editing_ = Editing::None;
    return result;
}

// Memo line breaks are turned back into the row's break. With lineBreak_ "\r\n", "a\nb" becomes
// "a\r\nb"; with "\n" the text is left as it is.
std::u16string TTH::typed() const {
    QString text = Memo2->toPlainText();
    if (lineBreak_ != QStringLiteral("\n")) text.replace(QLatin1Char('\n'), lineBreak_);
    return text.toStdU16String();
}

FillCode TTH::fillChoice() const {
    return RadioButton1->isChecked() ? FillCode::Zero : FillCode::Space;
}

// The length counts only what the code page could store (representable), measured the same way as
// the original, so Label4 and Label3 can be compared directly.
void TTH::Memo2Change() {
    const std::string gbk = representable(typed());
    const std::uint32_t length =
        pair_ == EditMode::Ascii ? asciiEditLength(gbk) : unicodeEditLength(gbk);
    Label4->setText(QString::number(length));
    showLengthColour(Label4, editLengthColour(length, originalLength_));
}

std::optional<std::string> TTH::acceptedText() {
    auto text = editorText(typed());
    if (!text) {
        // Nothing is stored and the dialog stays open, so the user can change the text.
        ui_.error(this, fromUtf8(text.error().text));
        Memo2->setFocus();
        return std::nullopt;
    }
    return std::move(*text);
}

// The guards check the mode, the accept state and the main window, and then row_ is checked
// against the table's current count before the row is touched.
void TTH::BitBtn1Click() {
    if (editing_ != Editing::Ascii || !acceptEnabled_ || !windows_.QX) return;
    AsciiTableModel& model = windows_.QX->asciiModel();
    if (row_ >= model.table().count()) return;
    auto text = acceptedText();
    if (!text) return;
    AsciiEntry& row = model.table().at(row_);
    // A translation that grows past its original is stored only after the user agrees; declining
    // leaves the dialog open.
    if (checkAsciiTranslation(row, *text).needsConfirmation &&
        !ui_.ask(this, fromUtf8(kGrowQuestion), fromUtf8(kGrowQuestionTitle))) {
        return;  // the user shortens the text or closes the dialog
    }
    acceptAsciiTranslation(row, std::move(*text), fillChoice());
    // The model is told that this one row changed, so views redraw it; the main window's string
    // information is then refreshed.
    model.rowsChanged(static_cast<int>(row_), static_cast<int>(row_));
    windows_.QX->fillStringInfo();
    accept();
}

// Unicode rows take no growth question here; a text the code page cannot hold still keeps the
// dialog open through acceptedText.
void TTH::BitBtn3Click() {
    if (editing_ != Editing::Unicode || !acceptEnabled_ || !windows_.QX) return;
    UnicodeTableModel& model = windows_.QX->unicodeModel();
    if (row_ >= model.table().count()) return;
    auto text = acceptedText();
    if (!text) return;
    acceptUnicodeTranslation(model.table().at(row_), std::move(*text), fillChoice());
    model.rowsChanged(static_cast<int>(row_), static_cast<int>(row_));
    accept();
}

}  // namespace varnelle::gui
