/*
 * Builds FilterCriteria from the filter bar's controls and tests table rows against them.
 * criteria() reads the text, field, status and unbalanced-only box in one pass, working out the
 * unbalanced blocks from the ASCII rows only when that box is checked. The accepts overloads then
 * check status, block balance and the text in the chosen field. Any change to a control emits
 * criteriaChanged, while reset and setBlock change the controls with their signals blocked.
 */
#include "filter_bar.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "edit/balance.hpp"
#include "qt_text.hpp"

namespace varnelle::gui {

namespace {

bool isAscii(const QString& text) {
    // Tested on UTF-16 units: any unit at or above 0x80 makes the text non-ASCII.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether `text8` (in `codePage`) contains `needle`, ignoring case. Plain ASCII texts (most
// of a program's) are searched as bytes; others are converted for display first, so a lead
// or trail byte is never taken for a letter.
bool containsText(const std::string& text8, const QString& needle, const std::string& asciiNeedle,
                  const CodePage& codePage) {
    // An empty needle matches every text.
    if (needle.isEmpty()) return true;
    const bool plain = std::all_of(text8.begin(), text8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain) {
        if (asciiNeedle.empty()) return false;  // a non-ASCII needle is not in an ASCII text
        // Lowers only the text's character and compares it with the needle's as is, which relies
        // on asciiNeedle already being lower case, as criteria() makes it.
        const auto lower = [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
        };
        return std::search(text8.begin(), text8.end(), asciiNeedle.begin(), asciiNeedle.end(),
                           lower) != text8.end();
    }
    // A text with any byte at or above 0x80 is decoded from its code page and searched as a
    // QString, ignoring case.
    return fromCodePage(text8, codePage).contains(needle, Qt::CaseInsensitive);
}

}  // namespace

bool FilterCriteria::has(const std::string& text8) const {
    return containsText(text8, text, asciiText, codePage);
}

bool FilterCriteria::blockIs(std::uint32_t block) const {
    bool ok = false;
    // The trimmed text must parse wholly as an unsigned number: " 12 " matches block 12, while
    // "12a" matches no block.
    const uint value = text.trimmed().toUInt(&ok);
    return ok && value == block;
}

bool FilterCriteria::accepts(const AsciiEntry& r) const {
    // Status and balance are checked before the text, so a row failing either is hidden whatever
    // the text says.
    if (status && r.status != *status) return false;
    if (unbalancedOnly && !unbalancedBlocks.contains(r.block)) return false;
    if (text.isEmpty()) return true;
    switch (field) {
        case FilterField::All:
            // All searches these five text fields but never the block number; only the Block field
            // compares the number.
            return has(r.original) || has(r.translation) || has(r.controlName) || has(r.form) ||
                   has(r.property);
        case FilterField::Control:
            return has(r.controlName);
        case FilterField::Form:
            return has(r.form);
        case FilterField::Property:
            return has(r.property);
        case FilterField::Block:
            return blockIs(r.block);
    }
    // Reached only for a field value outside the enum, in which case the row is accepted.
    return true;
}

bool FilterCriteria::accepts(const UnicodeEntry& r) const {
    if (status && r.status != *status) return false;
    if (text.isEmpty()) return true;
    // Only the All field can match a Unicode row: with a text in Control, Form, Property or Block,
    // every Unicode row is hidden. The unbalanced-only box is not checked here.
    return field == FilterField::All && (has(r.original) || has(r.translation));
}

bool FilterCriteria::accepts(const FontEntry& r) const {
    // With a text set, the Property and Block fields hide every font row; the unbalanced-only box
    // is not consulted.
    if (text.isEmpty()) return true;
    switch (field) {
        case FilterField::All:
            return has(r.form) || has(r.control) || has(r.face);
        case FilterField::Control:
            return has(r.control);
        case FilterField::Form:
            return has(r.form);
        default:
            return false;
    }
}

FilterBar::FilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FilterBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 2, 7, 2);
    row->setSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("查找："), this));
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("FilterText"));
    text_->setPlaceholderText(QStringLiteral("原文或译文"));
    text_->setClearButtonEnabled(true);
    row->addWidget(text_, 1);
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("FilterField"));
    // The items must stay in FilterField's order, because criteria() casts the combo's index
    // straight to that enum.
    field_->addItems({QStringLiteral("全部"), QStringLiteral("控件"), QStringLiteral("窗体"),
                      QStringLiteral("属性"), QStringLiteral("模块")});
    row->addWidget(field_);
    status_ = new QComboBox(this);
    status_->setObjectName(QStringLiteral("FilterStatus"));
    // Item data of -1 means any status; criteria() sets a status only for data of 0 or more.
    status_->addItem(QStringLiteral("全部状态"), -1);
    for (const RowStatus s : kAllRowStatuses)
        status_->addItem(fromUtf8(statusName(s)), static_cast<int>(s));
    row->addWidget(status_);
    unbalancedOnly_ = new QCheckBox(QStringLiteral("只显示未配平的块/窗体"), this);
    unbalancedOnly_->setObjectName(QStringLiteral("UnbalancedOnly"));
    row->addWidget(unbalancedOnly_);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("FilterClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("关闭查找栏（Esc）"));
    close->setAutoRaise(true);
    row->addWidget(close);
    connect(close, &QToolButton::clicked, this, &FilterBar::closeRequested);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With this context, Esc closes the bar only while the focus is on the bar or one of its
    // boxes.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FilterBar::closeRequested);

    connect(text_, &QLineEdit::textChanged, this, &FilterBar::criteriaChanged);
    connect(field_, &QComboBox::currentIndexChanged, this, &FilterBar::criteriaChanged);
    connect(status_, &QComboBox::currentIndexChanged, this, &FilterBar::criteriaChanged);
    connect(unbalancedOnly_, &QCheckBox::toggled, this, &FilterBar::criteriaChanged);
    // The bar starts hidden.
    hide();
}

FilterCriteria FilterBar::criteria(const ProjectTables& tables) const {
    FilterCriteria c;
    c.codePage = tables.codePage;
    c.text = text_->text().trimmed();
    // For a non-ASCII text, asciiText stays empty, which containsText reads as a needle that
    // cannot occur in an ASCII-only text.
    if (isAscii(c.text)) c.asciiText = c.text.toLower().toStdString();
    c.field = static_cast<FilterField>(field_->currentIndex());
    if (const int s = status_->currentData().toInt(); s >= 0) c.status = static_cast<RowStatus>(s);
    c.unbalancedOnly = unbalancedOnly_->isChecked();
    // The balance is worked out only when the box is checked, since it walks all the ASCII rows;
    // otherwise unbalancedBlocks stays empty.
    if (c.unbalancedOnly) {
        for (const BalanceLine& line : unbalancedBlocks(tables.ascii.rows()))
            c.unbalancedBlocks.insert(line.block);
    }
    return c;
}

bool FilterBar::unbalancedOnly() const {
    return unbalancedOnly_->isChecked();
}

void FilterBar::reset() {
    // The blockers keep these changes from emitting criteriaChanged, so the views change only when
    // the caller reapplies the criteria.
    const QSignalBlocker a(text_), b(field_), c(status_), d(unbalancedOnly_);
    text_->clear();
    field_->setCurrentIndex(static_cast<int>(FilterField::All));
    status_->setCurrentIndex(0);
    unbalancedOnly_->setChecked(false);
}

void FilterBar::setBlock(std::uint32_t block) {
    const QSignalBlocker a(text_), b(field_), c(status_), d(unbalancedOnly_);
    // The Block field with the number as its text makes accepts compare block numbers exactly;
    // block 7 sets the text "7".
    field_->setCurrentIndex(static_cast<int>(FilterField::Block));
    text_->setText(QString::number(block));
    status_->setCurrentIndex(0);
    unbalancedOnly_->setChecked(false);
}

void FilterBar::focusText() {
    text_->setFocus();
    text_->selectAll();
}

// Esc typed in the bar's boxes reaches the bar when no shortcut took it first.
void FilterBar::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace varnelle::gui
