/*
 * Implements the main window TQX. The constructor creates the three table models over the
 * project's tables, builds the widgets, wires the commands, editing and appearance, then hides the
 * deep-scan columns and fixes the window size. The command-column handlers switch the page stack
 * YM and the information panel PageControl1 together. Some of them also record the edit mode,
 * which is passed on to the TH window. Other windows are reached through windows_, whose pointers
 * are checked before each use. Column widths are recomputed from percentage tables on the first
 * show and on every resize.
 */
#include "tqx.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QTableView>
#include <array>

#include "tabout_box.hpp"
#include "tdig.hpp"
#include "tform11.hpp"
#include "tform6.hpp"
#include "tform9.hpp"
#include "thh.hpp"
#include "tth.hpp"

namespace varnelle::gui {

namespace {

// Share of the list width, in percent, of each column; the shares add up to more
// than 100, so the last columns reach beyond the visible width.
// The last two ASCII and font columns (form, property or control) are shown only for
// tables filled by the deep scan.
constexpr std::array kAsciiPercent = {10, 25, 25, 10, 6, 8, 8, 6, 10, 12, 12};
// The Unicode shares sum to 110, the font shares to 128 and the ASCII shares to 132.
constexpr std::array kUnicodePercent = {10, 38, 38, 10, 14};
constexpr std::array kFontPercent = {10, 27, 10, 27, 10, 10, 10, 12, 12};

// The unit comes from integer division of the view width by 100. For example, a width of 750 gives
// a unit of 7, so a 25 share becomes 175 pixels. A view narrower than 100 pixels gets a unit of 0,
// which gives every column zero width.
template <std::size_t N>
void setColumnPercents(QTableView* view, const std::array<int, N>& percents) {
    const int unit = view->width() / 100;
    for (std::size_t i = 0; i < N; ++i) view->setColumnWidth(static_cast<int>(i), unit * percents[i]);
}

// Forwards each selection change of the view to model->syncSelection. The model is the connection
// context, so the link ends when the model is destroyed. This must run after the view has its
// model, because setModel replaces the selection model.
template <typename Model>
void keepSelectionInSync(QTableView* view, Model* model) {
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, model,
                     [model](const QItemSelection& selected, const QItemSelection& deselected) {
                         model->syncSelection(selected, deselected);
                     });
}

}  // namespace

// The models are built in the initializer list over project_'s tables. This works only because
// project_ is declared before the model pointers and is therefore already constructed.
TQX::TQX(Ui& ui, QWidget* parent)
    : QMainWindow(parent),
      ui_(ui),
      asciiModel_(new AsciiTableModel(project_.tables().ascii, kAsciiDeepHeaders, this)),
      unicodeModel_(new UnicodeTableModel(project_.tables().unicode, kUnicodeHeaders, this)),
      fontModel_(new FontTableModel(project_.tables().font, kFontDeepHeaders, this)) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The layout must exist before the connect steps, which use its widgets.
    buildLayout();
    connectCommands();
    connectEditing();
    connectAppearance();
    // The window opens with only the plain columns; the deep-scan columns stay hidden until
    // showDeepColumns(true).
    showDeepColumns(false);
    // Fixed border: the window keeps its designed size.
    setFixedSize(sizeHint());
}

void TQX::connectCommands() {
    connect(ToolButton2, &QToolButton::clicked, this, &TQX::ToolButton2Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TQX::ToolButton5Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TQX::ToolButton7Click);
    connect(ToolButton8, &QToolButton::clicked, this, &TQX::ToolButton8Click);
    connect(ToolButton10, &QToolButton::clicked, this, &TQX::ToolButton10Click);
    connect(ToolButton13, &QToolButton::clicked, this, &TQX::ToolButton13Click);
    connect(N3, &QAction::triggered, this, &TQX::ToolButton2Click);
    connect(N5, &QAction::triggered, this, &TQX::N5Click);
    connect(N2, &QAction::triggered, this, &TQX::ToolButton7Click);
    connect(N10, &QAction::triggered, this, &TQX::ToolButton8Click);
    connect(N11, &QAction::triggered, this, &TQX::ToolButton10Click);
    connect(N37, &QAction::triggered, this, &TQX::ToolButton13Click);
    connect(BitBtn1, &QToolButton::clicked, this, &TQX::BitBtn1Click);
    connect(BitBtn2, &QToolButton::clicked, this, &TQX::BitBtn2Click);
    connect(BitBtn3, &QToolButton::clicked, this, &TQX::BitBtn3Click);
    connect(BitBtn4, &QToolButton::clicked, this, &TQX::BitBtn4Click);
    connect(BitBtn5, &QToolButton::clicked, this, &TQX::BitBtn5Click);
    connect(BitBtn6, &QToolButton::clicked, this, &TQX::BitBtn6Click);
    connect(BitBtn7, &QToolButton::clicked, this, &TQX::BitBtn7Click);

    keepSelectionInSync(ListView1, asciiModel_);
    keepSelectionInSync(ListView2, unicodeModel_);
    keepSelectionInSync(ListView3, fontModel_);
}

void TQX::clearTables() {
    asciiModel_->clear();
    unicodeModel_->clear();
    fontModel_->clear();
}

void TQX::setOpenEnabled(bool on) {
    ToolButton2->setEnabled(on);
    N3->setEnabled(on);
}

// Toggles only the columns whose index lies between the plain header count and the deep header
// count, for the ASCII and the font list. The Unicode list has no deep columns.
void TQX::showDeepColumns(bool on) {
    for (int c = static_cast<int>(kAsciiHeaders.size()); c < static_cast<int>(kAsciiDeepHeaders.size()); ++c) {
        ListView1->setColumnHidden(c, !on);
    }
    for (int c = static_cast<int>(kFontHeaders.size()); c < static_cast<int>(kFontDeepHeaders.size()); ++c) {
        ListView3->setColumnHidden(c, !on);
    }
}

void TQX::applyColumnWidths() {
    setColumnPercents(ListView1, kAsciiPercent);
    setColumnPercents(ListView2, kUnicodePercent);
    setColumnPercents(ListView3, kFontPercent);
}

// Also tells TH which button pair to show, when that window exists.
void TQX::setEditMode(EditMode mode) {
    editMode_ = mode;
    if (windows_.TH) windows_.TH->setButtonPair(mode);
}

void TQX::ToolButton2Click() {
    if (windows_.DIG) windows_.DIG->showOnFirstPage();
}

void TQX::ToolButton5Click() {
    if (windows_.Form11 && windows_.Form11->fill(project_.tables().ascii.rows())) windows_.Form11->exec();
}

void TQX::ToolButton13Click() {
    if (windows_.AboutBox) windows_.AboutBox->exec();
}

void TQX::N5Click() { close(); }

// ASCII: page 1 of YM and panel page 0. ToolButton5 is enabled only here, because its command
// fills Form11 from the ASCII rows.
void TQX::BitBtn1Click() {
    ToolButton5->setEnabled(true);
    ToolButton7->setEnabled(true);
    ToolButton8->setEnabled(true);
    YM->setCurrentIndex(1);
    PageControl1->setCurrentIndex(0);
    setEditMode(EditMode::Ascii);
}

void TQX::BitBtn2Click() {
    ToolButton5->setEnabled(false);
    ToolButton7->setEnabled(true);
    ToolButton8->setEnabled(true);
    YM->setCurrentIndex(2);
    PageControl1->setCurrentIndex(1);
    setEditMode(EditMode::Unicode);
}

// Font: page 3 and panel page 2. The edit mode is left unchanged, so it keeps the value set by the
// last ASCII or Unicode choice.
void TQX::BitBtn3Click() {
    ToolButton5->setEnabled(false);
    ToolButton7->setEnabled(true);
    ToolButton8->setEnabled(true);
    YM->setCurrentIndex(3);
    PageControl1->setCurrentIndex(2);
}

void TQX::BitBtn6Click() {
    if (windows_.HH) windows_.HH->showOnPage(0);
}

void TQX::BitBtn7Click() {
    if (windows_.HH) windows_.HH->showOnPage(1);
}

// The guard flag makes the edit-mode reset and the stored skin apply only on the first activation.
void TQX::FormActivate() {
    if (activatedOnce_) return;
    activatedOnce_ = true;
    setEditMode(EditMode::Ascii);
    if (applyStoredSkin) applyStoredSkin();
}

// The base class handles the event first; FormActivate then runs on every activation and returns
// early after the first.
bool TQX::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return handled;
}

// A release on Image1 or on a link label is consumed, so the base filter never sees it.
bool TQX::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease && watched == Image1) {
        Image1Click();
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease && linkClicked(watched)) return true;
    return QMainWindow::eventFilter(watched, e);
}

// Centres the window on its screen's available area and sets column widths on the first show only;
// later shows keep the position.
void TQX::showEvent(QShowEvent* e) {
    if (!shownOnce_) {
        shownOnce_ = true;
        if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
        applyColumnWidths();
    }
    QMainWindow::showEvent(e);
}

void TQX::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    applyColumnWidths();
}

// The casts give both elements the common type QWidget* that the initializer list needs.
void TQX::closeEvent(QCloseEvent* e) {
    // Closing the main window ends the program, even while a progress window is up.
    for (QWidget* w : {static_cast<QWidget*>(windows_.Form9), static_cast<QWidget*>(windows_.Form6)}) {
        if (w) w->hide();
    }
    QMainWindow::closeEvent(e);
}

}  // namespace varnelle::gui
