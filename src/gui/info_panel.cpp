/*
 * Shows one of three pages under the tables: string figures with the lending control, a fixed hint
 * for Unicode texts, and the newcomer guide. The lend control is an edit box tied to an UpDown
 * stepper. The button only emits lendRequested, and the receiver reads the amount back through
 * lendAmount. showStringInfo sets the stepper's range per row and enables the controls;
 * clearStringInfo empties and disables them. The two guide links are plain labels whose mouse
 * releases are turned into signals by eventFilter.
 */
#include "info_panel.hpp"

#include <QEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "icons.hpp"
#include "length_colour.hpp"
#include "up_down.hpp"
#include "widget_helpers.hpp"

namespace varnelle::gui {

InfoPanel::InfoPanel(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("PageControl1"));
    stringInfoPage_ = named(new QWidget, "TabSheet3");
    hintPage_ = named(new QWidget, "TabSheet5");
    guidePage_ = named(new QWidget, "TabSheet8");
    // Pages enter the stack in this order: string information, hint, guide.
    for (auto* page : {stringInfoPage_, hintPage_, guidePage_}) addWidget(page);

    // String information.
    auto* info = new QLabel(stringInfoPage_);
    info->setPixmap(icon(IconRole::Ascii).pixmap(16, 16));
    info->setGeometry(6, 6, 16, 16);
    label(stringInfoPage_, QStringLiteral("字串信息"), {26, 7, 70, 14}, nullptr, true);
    label(stringInfoPage_, QStringLiteral("原字串长度"), {104, 8, 70, 14});
    originalLength_ = label(stringInfoPage_, QStringLiteral("0"), {104, 30, 70, 14}, "Label7");
    label(stringInfoPage_, QStringLiteral("现字串长度"), {184, 8, 70, 14});
    currentLength_ = label(stringInfoPage_, QStringLiteral("0"), {184, 30, 70, 14}, "Label8", true);
    label(stringInfoPage_, QStringLiteral("所在的模块"), {264, 8, 70, 14});
    block_ = label(stringInfoPage_, QStringLiteral("0"), {264, 30, 70, 14}, "Label11");
    label(stringInfoPage_, QStringLiteral("挪用字节数"), {344, 8, 70, 14});
    lendEdit_ = named(new QLineEdit(QStringLiteral("0"), stringInfoPage_), "Edit1");
    lendEdit_->setGeometry(344, 26, 45, 21);
    QFont bold = lendEdit_->font();
    bold.setBold(true);
    lendEdit_->setFont(bold);
    lendStepper_ = named(new UpDown(stringInfoPage_), "UpDown1");
    lendStepper_->setGeometry(389, 26, 16, 21);
    // Nothing can be lent until a row with spare bytes widens the range.
    lendStepper_->setRange(0, 0);
    lendStepper_->setAssociate(lendEdit_);
    lendButton_ = named(new QPushButton(QStringLiteral("修改"), stringInfoPage_), "Button2");
    lendButton_->setGeometry(420, 24, 65, 25);
    // The signal carries no amount; whoever handles it reads lendAmount().
    connect(lendButton_, &QPushButton::clicked, this, &InfoPanel::lendRequested);
    // A number typed into the edit box moves the stepper, within its range; leaving the box
    // shows the position that counts.
    lendEdit_->setValidator(new QIntValidator(0, 65535, lendEdit_));
    connect(lendEdit_, &QLineEdit::textEdited, lendStepper_, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // A typed value outside the range leaves the stepper where it was. For example, typing 9
        // with a range of 0–5 keeps the earlier position.
        if (ok && value >= lendStepper_->min() && value <= lendStepper_->max())
            lendStepper_->setPosition(value);
    });
    connect(lendEdit_, &QLineEdit::editingFinished, lendStepper_,
            [this] { lendStepper_->setPosition(lendStepper_->position()); });

    // Hint.
    label(hintPage_, QStringLiteral("相关提示"), {6, 7, 70, 14}, nullptr, true);
    auto* hint = named(new QPlainTextEdit(hintPage_), "Memo3");
    hint->setGeometry(84, 4, 450, 56);
    hint->setReadOnly(true);
    hint->setPlainText(
        QStringLiteral("Unicode字串的搜索和替换模块不支持加字调整，\n"
                       "译文的长度请不要超过原文，以免程序无法运行。"));
    QPalette silver = hint->palette();
    // A silver base marks the memo as read-only text.
    silver.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
    hint->setPalette(silver);

    // Newcomer guide.
    label(guidePage_, QStringLiteral("新手指引"), {6, 7, 70, 14}, nullptr, true);
    tutorialLink_ =
        linkLabel(guidePage_, "Label19", QStringLiteral("学习一下如何使用"), {84, 8, 200, 14});
    communityLink_ = linkLabel(guidePage_, "Label20", QStringLiteral("到汉化爱好者交流社区看看"),
                               {84, 32, 220, 14});
    // This panel watches the link labels; eventFilter turns a click on either into a signal.
    for (QLabel* l : {tutorialLink_, communityLink_}) l->installEventFilter(this);
    // The panel opens on the guide until the tables ask for another page.
    setCurrentWidget(guidePage_);
}

void InfoPanel::showStringInfoPage() {
    setCurrentWidget(stringInfoPage_);
}

void InfoPanel::showHintPage() {
    setCurrentWidget(hintPage_);
}

void InfoPanel::showGuidePage() {
    setCurrentWidget(guidePage_);
}

bool InfoPanel::showsStringInfo() const {
    return currentWidget() == stringInfoPage_;
}

void InfoPanel::clearStringInfo() {
    // The labels are emptied, not set back to "0".
    for (QLabel* label : {originalLength_, currentLength_, block_}) label->clear();
    lendStepper_->setRange(0, 0);
    lendStepper_->setPosition(0);
    lendStepper_->setEnabled(false);
    lendEdit_->setEnabled(false);
    lendButton_->setEnabled(false);
}

void InfoPanel::showStringInfo(const std::optional<StringInfo>& info, bool locked) {
    // The page is switched even when there is no row, so the old figures are what the user sees.
    showStringInfoPage();
    // No row (one just deleted, say): the figures shown stay.
    if (!info) return;
    originalLength_->setText(QString::number(info->originalLength));
    currentLength_->setText(QString::number(info->currentLength));
    block_->setText(QString::number(info->block));
    showLengthColour(currentLength_, info->colour);
    if (info->borrowEnabled) {
        // borrowMaximum and borrowPosition are narrowed to int for the stepper.
        lendStepper_->setRange(0, static_cast<int>(info->borrowMaximum));
        lendStepper_->setPosition(static_cast<int>(info->borrowPosition));
    } else {
        // A row with nothing to lend shows 0, not the count of the row shown before.
        lendStepper_->setRange(0, 0);
        lendStepper_->setPosition(0);
    }
    lendStepper_->setEnabled(info->borrowEnabled);
    lendEdit_->setEnabled(info->borrowEnabled);
    // The button needs both spare bytes and no lock. The edit box and the stepper still follow
    // borrowEnabled alone.
    lendButton_->setEnabled(info->borrowEnabled && !locked);
}

std::uint32_t InfoPanel::lendAmount() const {
    // The amount comes from the stepper's position, not the edit box text, so out-of-range typing
    // never reaches it.
    return static_cast<std::uint32_t>(lendStepper_->position());
}

QString InfoPanel::lendCaption() const {
    return lendButton_->text();
}

void InfoPanel::setLendLocked(bool locked) {
    // The stepper's enabled state stands for the current row's borrowEnabled, as last set by
    // showStringInfo or clearStringInfo.
    lendButton_->setEnabled(!locked && lendStepper_->isEnabled());
}

bool InfoPanel::eventFilter(QObject* watched, QEvent* e) {
    // Only the release is acted on; the press goes on to the label.
    if (e->type() == QEvent::MouseButtonRelease) {
        if (watched == tutorialLink_) {
            emit tutorialRequested();
            // Returning true consumes the release, so the label does not handle it as well.
            return true;
        }
        if (watched == communityLink_) {
            emit communityRequested();
            return true;
        }
    }
    // Every other event and watched object goes to the base class.
    return QStackedWidget::eventFilter(watched, e);
}

}  // namespace varnelle::gui
