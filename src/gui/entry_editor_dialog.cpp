#include "entry_editor_dialog.hpp"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

#include "check/text_checks.hpp"
#include "edit/entry_editor.hpp"
#include "edit/translation_limits.hpp"
#include "gui_fonts.hpp"
#include "icons.hpp"
#include "length_colour.hpp"
#include "project_controller.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"
#include "translation_accept.hpp"

namespace varnelle::gui {

namespace {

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

EntryEditorDialog::EntryEditorDialog(Prompts& prompts, ProjectController& controller, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      prompts_(prompts),
      controller_(controller) {
    setObjectName(QStringLiteral("TH"));
    setWindowTitle(QStringLiteral("翻译英文字串"));
    setFont(songFontPoints(9));
    setFixedSize(418, 274);
    buildLayout();
    setButtonPair(EditMode::Ascii);
}

void EntryEditorDialog::buildLayout() {
    // Top to bottom: original, translation, fill choice, lengths, buttons.
    originalEdit_ = new QPlainTextEdit(this);
    originalEdit_->setObjectName(QStringLiteral("Memo1"));
    originalEdit_->setGeometry(8, 8, 402, 56);
    originalEdit_->setReadOnly(true);
    originalEdit_->setAttribute(Qt::WA_InputMethodEnabled, false);

    translationEdit_ = new QPlainTextEdit(this);
    translationEdit_->setObjectName(QStringLiteral("Memo2"));
    translationEdit_->setGeometry(8, 70, 402, 64);
    translationEdit_->setAttribute(Qt::WA_InputMethodEnabled, true);
    // Tab goes on to the next control; a translation never holds a tab typed by mistake.
    translationEdit_->setTabChangesFocus(true);
    translationEdit_->installEventFilter(this);
    connect(translationEdit_, &QPlainTextEdit::textChanged, this, [this] { edited_ = true; });
    connect(translationEdit_, &QPlainTextEdit::textChanged, this, &EntryEditorDialog::recount);
    // What the checks find in the text as it is typed (access keys, placeholders, ...).
    checkLine_ = new QLabel(this);
    checkLine_->setObjectName(QStringLiteral("CheckLine"));
    checkLine_->setGeometry(8, 206, 402, 30);
    checkLine_->setWordWrap(true);
    checkLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    fillGroup_ = new QGroupBox(QStringLiteral("填充类型"), this);
    fillGroup_->setObjectName(QStringLiteral("GroupBox1"));
    fillGroup_->setGeometry(8, 138, 402, 42);
    fillZeroButton_ = new QRadioButton(QStringLiteral("空串"), fillGroup_);
    fillZeroButton_->setObjectName(QStringLiteral("RadioButton1"));
    fillZeroButton_->setGeometry(16, 17, 90, 18);
    fillZeroButton_->setChecked(true);
    fillSpaceButton_ = new QRadioButton(QStringLiteral("空格"), fillGroup_);
    fillSpaceButton_->setObjectName(QStringLiteral("RadioButton2"));
    fillSpaceButton_->setGeometry(120, 17, 90, 18);

    originalLengthCaption_ = new QLabel(QStringLiteral("原长度："), this);
    originalLengthCaption_->setObjectName(QStringLiteral("Label1"));
    originalLengthCaption_->setGeometry(12, 190, 56, 16);
    originalLengthLabel_ = boldLabel(this, "Label3", {68, 190, 60, 16});
    typedLengthCaption_ = new QLabel(QStringLiteral("现长度："), this);
    typedLengthCaption_->setObjectName(QStringLiteral("Label2"));
    typedLengthCaption_->setGeometry(140, 190, 56, 16);
    typedLengthLabel_ = boldLabel(this, "Label4", {196, 190, 60, 16});

    auto button = [this](const char* name, const QString& caption, IconRole role, int left) {
        auto* b = new QPushButton(icon(role), caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 240, 75, 25);
        return b;
    };
    acceptAsciiButton_ = button("BitBtn1", QStringLiteral("确定"), IconRole::Translated, 250);
    closeAsciiButton_ = button("BitBtn2", QStringLiteral("关闭"), IconRole::Cancel, 334);
    acceptUnicodeButton_ = button("BitBtn3", QStringLiteral("确定"), IconRole::Translated, 250);
    closeUnicodeButton_ = button("BitBtn4", QStringLiteral("关闭"), IconRole::Cancel, 334);
    connect(acceptAsciiButton_, &QPushButton::clicked, this, &EntryEditorDialog::acceptAscii);
    connect(acceptUnicodeButton_, &QPushButton::clicked, this, &EntryEditorDialog::acceptUnicode);
    connect(closeAsciiButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(closeUnicodeButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void EntryEditorDialog::setButtonPair(EditMode mode) {
    pair_ = mode;
    const bool ascii = mode == EditMode::Ascii;
    acceptAsciiButton_->setVisible(ascii);
    closeAsciiButton_->setVisible(ascii);
    acceptUnicodeButton_->setVisible(!ascii);
    closeUnicodeButton_->setVisible(!ascii);
}

void EntryEditorDialog::setAcceptEnabled(bool on) {
    acceptEnabled_ = on;
    acceptAsciiButton_->setEnabled(on);
    acceptUnicodeButton_->setEnabled(on);
}

CodePage EntryEditorDialog::codePage() const {
    return controller_.project().codePage();
}

int EntryEditorDialog::editAscii(std::size_t row) {
    const AsciiEntry& r = controller_.asciiModel().table().at(row);
    load(r.original, r.translation, asciiEditLength(r.original));
    return run(Editing::Ascii, row, r.status == RowStatus::Untranslated);
}

int EntryEditorDialog::editUnicode(std::size_t row) {
    const UnicodeEntry& r = controller_.unicodeModel().table().at(row);
    load(r.original, r.translation, unicodeEditLength(r.original, codePage()));
    return run(Editing::Unicode, row, r.status == RowStatus::Untranslated);
}

void EntryEditorDialog::load(const std::string& original, const std::string& translation,
                             std::uint32_t originalLength) {
    lineBreak_ = editorLineBreak(translation);
    if (lineBreak_.isEmpty()) lineBreak_ = editorLineBreak(original);
    if (lineBreak_.isEmpty()) lineBreak_ = QStringLiteral("\r\n");
    originalLength_ = originalLength;
    originalLengthLabel_->setText(QString::number(originalLength));
    originalEdit_->setPlainText(shownInEditor(original, codePage()));
    translationEdit_->setPlainText(shownInEditor(translation, codePage()));
    edited_ = false;
    recount();
}

int EntryEditorDialog::run(Editing editing, std::size_t row, bool untranslated) {
    editing_ = editing;
    row_ = row;
    moveOn_ = false;
    recount();
    translationEdit_->setFocus();
    // An untranslated row's text is its original, all of it selected: typing replaces it.
    if (untranslated) {
        translationEdit_->selectAll();
    } else {
        translationEdit_->moveCursor(QTextCursor::End);
    }
    const int result = exec();
    editing_ = Editing::None;
    return result;
}

std::u16string EntryEditorDialog::typed() const {
    QString text = translationEdit_->toPlainText();
    if (lineBreak_ != QStringLiteral("\n")) text.replace(QLatin1Char('\n'), lineBreak_);
    return text.toStdU16String();
}

FillCode EntryEditorDialog::fillChoice() const {
    return fillZeroButton_->isChecked() ? FillCode::Zero : FillCode::Space;
}

void EntryEditorDialog::recount() {
    const std::string gbk = storableText(typed(), codePage());
    const std::uint32_t length =
        pair_ == EditMode::Ascii ? asciiEditLength(gbk) : unicodeEditLength(gbk, codePage());
    typedLengthLabel_->setText(QString::number(length));
    showLengthColour(typedLengthLabel_, editLengthColour(length, originalLength_));
    showChecks(gbk);
}

void EntryEditorDialog::showChecks(const std::string& gbk) {
    std::vector<CheckFinding> findings;
    if (editing_ != Editing::None)
        findings = typedFindings(controller_,
                                 editing_ == Editing::Ascii ? EditMode::Ascii : EditMode::Unicode,
                                 row_, gbk, edited_);
    QStringList texts;
    for (const auto& f : findings) texts << fromUtf8(f.message);
    // The findings wrap over the box's two lines; the tooltip holds every one of them whole.
    checkLine_->setText(texts.join(QStringLiteral("；")));
    checkLine_->setToolTip(texts.join(QLatin1Char('\n')));
    checkLine_->setStyleSheet(hasErrors(findings) ? QStringLiteral("color: #c00000;")
                                                  : QStringLiteral("color: #9a5b00;"));
}

void EntryEditorDialog::acceptAscii() {
    if (editing_ != Editing::Ascii) return;
    acceptTyped(EditMode::Ascii);
}

void EntryEditorDialog::acceptUnicode() {
    if (editing_ != Editing::Unicode) return;
    acceptTyped(EditMode::Unicode);
}

void EntryEditorDialog::acceptTyped(EditMode table) {
    if (!acceptEnabled_) return;
    if (!storeTypedTranslation(controller_, prompts_, this, table, row_, typed(),
                               fillChoice())) {
        // Nothing stored and the dialog stays open, so the user can change the text.
        moveOn_ = false;
        translationEdit_->setFocus();
        return;
    }
    done(moveOn_ ? AcceptedMoveOn : Accepted);
}

void EntryEditorDialog::acceptAndMoveOn() {
    moveOn_ = true;
    if (editing_ == Editing::Ascii) acceptAscii();
    if (editing_ == Editing::Unicode) acceptUnicode();
    // Refused (a text the code page cannot hold, a growth not confirmed): stay here.
    moveOn_ = false;
}

bool EntryEditorDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == translationEdit_ && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            acceptAndMoveOn();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace varnelle::gui
