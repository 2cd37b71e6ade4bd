// The main window's editing commands: the string information page with its
// borrowed-bytes control, opening the entry editor, the popup menus of the tables, and
// the lock that keeps the tables unchanged while a patch run reads them.
#include "tqx_editing.hpp"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <functional>

#include "popup_menus.hpp"
#include "tqx.hpp"
#include "tth.hpp"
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

void TQX::connectEditing() {
    popupMenus_ = new PopupMenus(*this);
    ListView1->viewport()->installEventFilter(
        new ClickFilter(ListView1, [this] { ListView1Click(); }));
    connect(ListView1, &QAbstractItemView::doubleClicked, this, &TQX::ListView1DblClick);
    connect(ListView2, &QAbstractItemView::doubleClicked, this, &TQX::ListView2DblClick);
    connect(Button2, &QPushButton::clicked, this, &TQX::Button2Click);

    // A number typed into Edit1 moves the up-down, within its range; leaving the box
    // shows the position that counts.
    Edit1->setValidator(new QIntValidator(0, 65535, Edit1));
    connect(Edit1, &QLineEdit::textEdited, UpDown1, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok && value >= UpDown1->min() && value <= UpDown1->max()) UpDown1->setPosition(value);
    });
    connect(Edit1, &QLineEdit::editingFinished, UpDown1,
            [this] { UpDown1->setPosition(UpDown1->position()); });
}

void TQX::ListView1Click() {
    fillStringInfo();
}

void TQX::fillStringInfo() {
    PageControl1->setCurrentIndex(0);
    const auto info = stringInfo(asciiModel_->table().current());
    if (!info) return;
    Label7->setText(QString::number(info->originalLength));
    Label8->setText(QString::number(info->currentLength));
    Label11->setText(QString::number(info->block));
    showLengthColour(Label8, info->colour);
    if (info->borrowEnabled) {
        UpDown1->setRange(0, static_cast<int>(info->borrowMaximum));
        UpDown1->setPosition(static_cast<int>(info->borrowPosition));
    }
    UpDown1->setEnabled(info->borrowEnabled);
    Edit1->setEnabled(info->borrowEnabled);
    Button2->setEnabled(info->borrowEnabled && !editingLocked_);
}

void TQX::Button2Click() {
    if (editingLocked_) return;
    AsciiTable& table = asciiModel_->table();
    const auto current = table.currentIndex();
    if (current < 0) return;
    const auto i = static_cast<std::size_t>(current);
    if (auto done =
            applyBorrowedBytes(table.at(i), static_cast<std::uint32_t>(UpDown1->position()));
        !done) {
        // The page may show another row than the one now selected.
        ui_.error(this, QString::fromStdString(done.error().text));
        return;
    }
    asciiModel_->rowsChanged(static_cast<int>(current), static_cast<int>(current));
}

void TQX::ListView1DblClick() {
    const auto current = asciiModel_->table().currentIndex();
    if (current >= 0 && windows_.TH) windows_.TH->editAscii(static_cast<std::size_t>(current));
}

void TQX::ListView2DblClick() {
    const auto current = unicodeModel_->table().currentIndex();
    if (current >= 0 && windows_.TH) windows_.TH->editUnicode(static_cast<std::size_t>(current));
}

void TQX::setEditingLocked(bool locked) {
    editingLocked_ = locked;
    popupMenus_->setCommandsEnabled(!locked);
    Button2->setEnabled(!locked && UpDown1->isEnabled());
    if (windows_.TH) windows_.TH->setAcceptEnabled(!locked);
}

}  // namespace varnelle::gui
