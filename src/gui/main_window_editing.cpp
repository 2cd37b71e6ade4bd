// The main window's editing commands: the string information page with its
// lending control, opening the entry editor, the popup menus of the tables, and
// the lock that keeps the tables unchanged while a patch run reads them.
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <functional>

#include "entry_editor_dialog.hpp"
#include "length_colour.hpp"
#include "main_window.hpp"
#include "popup_menus.hpp"
#include "qt_text.hpp"
#include "ui.hpp"
#include "up_down.hpp"

namespace varnelle::gui {

namespace {

// Calls `onClick` after a left click on a table, once the view has updated its
// selection, like a list view's click event.
class ClickFilter : public QObject {
  public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            QMetaObject::invokeMethod(
                this, [this] { onClick_(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    std::function<void()> onClick_;
};

}  // namespace

void showLengthColour(QLabel* label, LengthColour colour) {
    if (colour == LengthColour::Normal) {
        label->setStyleSheet(QString());
        label->setPalette(QPalette());
        return;
    }
    const QColor c = colour == LengthColour::Blue ? QColor(Qt::blue) : QColor(Qt::red);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
}

void MainWindow::connectEditing() {
    popupMenus_ = new PopupMenus(*this, *asciiView_, *unicodeView_, *fontView_);
    asciiView_->viewport()->installEventFilter(
        new ClickFilter(asciiView_, [this] { showStringInfo(); }));
    connect(asciiView_, &QAbstractItemView::doubleClicked, this, &MainWindow::editAsciiRow);
    connect(unicodeView_, &QAbstractItemView::doubleClicked, this, &MainWindow::editUnicodeRow);
    connect(lendButton_, &QPushButton::clicked, this, &MainWindow::lendBytes);

    // A number typed into the edit box moves the stepper, within its range; leaving the box
    // shows the position that counts.
    lendEdit_->setValidator(new QIntValidator(0, 65535, lendEdit_));
    connect(lendEdit_, &QLineEdit::textEdited, lendStepper_, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok && value >= lendStepper_->min() && value <= lendStepper_->max())
            lendStepper_->setPosition(value);
    });
    connect(lendEdit_, &QLineEdit::editingFinished, lendStepper_,
            [this] { lendStepper_->setPosition(lendStepper_->position()); });
}

void MainWindow::showStringInfo() {
    infoStack_->setCurrentWidget(stringInfoPage_);
    const auto current = currentAsciiRow();
    const auto info = stringInfo(current ? &asciiModel_->table().at(*current) : nullptr);
    if (!info) return;
    originalLengthLabel_->setText(QString::number(info->originalLength));
    currentLengthLabel_->setText(QString::number(info->currentLength));
    blockLabel_->setText(QString::number(info->block));
    showLengthColour(currentLengthLabel_, info->colour);
    if (info->borrowEnabled) {
        lendStepper_->setRange(0, static_cast<int>(info->borrowMaximum));
        lendStepper_->setPosition(static_cast<int>(info->borrowPosition));
    }
    lendStepper_->setEnabled(info->borrowEnabled);
    lendEdit_->setEnabled(info->borrowEnabled);
    lendButton_->setEnabled(info->borrowEnabled && !editingLocked_);
}

void MainWindow::lendBytes() {
    if (editingLocked_) return;
    const auto current = currentAsciiRow();
    if (!current) return;
    if (auto done = applyBorrowedBytes(asciiModel_->table().at(*current),
                                       static_cast<std::uint32_t>(lendStepper_->position()));
        !done) {
        // The page may show another row than the one now selected.
        ui_.error(this, fromUtf8(done.error().text));
        return;
    }
    const int row = static_cast<int>(*current);
    asciiModel_->rowsChanged(row, row);
}

void MainWindow::editAsciiRow() {
    const auto current = currentAsciiRow();
    if (current && windows_.entryEditor) windows_.entryEditor->editAscii(*current);
}

void MainWindow::editUnicodeRow() {
    const auto current = currentUnicodeRow();
    if (current && windows_.entryEditor) windows_.entryEditor->editUnicode(*current);
}

void MainWindow::setEditingLocked(bool locked) {
    editingLocked_ = locked;
    popupMenus_->setCommandsEnabled(!locked);
    lendButton_->setEnabled(!locked && lendStepper_->isEnabled());
    if (windows_.entryEditor) windows_.entryEditor->setAcceptEnabled(!locked);
}

}  // namespace varnelle::gui
