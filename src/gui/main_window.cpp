#include "main_window.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <array>

#include "appearance/about_box.hpp"
#include "balance_list_dialog.hpp"
#include "column_choice.hpp"
#include "dictionary_dialog.hpp"
#include "editor_pane.hpp"
#include "entry_editor_dialog.hpp"
#include "entry_filter_model.hpp"
#include "entry_table_page.hpp"
#include "info_panel.hpp"
#include "open_target_dialog.hpp"
#include "patch_progress_window.hpp"
#include "scan_progress_window.hpp"
#include "table_history.hpp"
#include "view_selection.hpp"

namespace varnelle::gui {

namespace {

// Share of the list width, in percent, of each column before any row is shown; the shares
// add up to more than 100, so the last columns reach beyond the visible width.
// The last two ASCII columns (form, property) and the font's form and control are shown
// only for tables filled by the deep scan.
constexpr std::array kAsciiPercent = {10, 25, 25, 10, 6, 8, 8, 6, 10, 12, 12};
constexpr std::array kUnicodePercent = {10, 38, 38, 10, 14};
constexpr std::array kFontPercent = {10, 27, 10, 27, 10, 10, 10, 12, 12, 16};
static_assert(kFontPercent.size() == kFontDeepHeaders.size());

template <std::size_t N>
void setColumnPercents(QTableView* view, const std::array<int, N>& percents) {
    const int unit = view->width() / 100;
    for (std::size_t i = 0; i < N; ++i)
        view->setColumnWidth(static_cast<int>(i), unit * percents[i]);
}

}  // namespace

MainWindow::MainWindow(Prompts& prompts, ProjectController& controller, QWidget* parent)
    : QMainWindow(parent),
      prompts_(prompts),
      controller_(controller),
      project_(controller.project()),
      rowFitCheck_(controller.rowFitCheck()),
      asciiModel_(&controller.asciiModel()),
      unicodeModel_(&controller.unicodeModel()),
      fontModel_(&controller.fontModel()),
      history_(&controller.history()) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    controller_.setPromptParent(this);
    connect(&controller_, &ProjectController::aboutToOpenProject, this, &MainWindow::leaveProject);
    connect(&controller_, &ProjectController::projectOpened, this, &MainWindow::showOpenedProject);
    connect(&controller_, &ProjectController::savedWorkRequested, this,
            &MainWindow::restoreSession);
    connect(&controller_, &ProjectController::editingLockChanged, this,
            &MainWindow::showEditingLock);
    connect(&controller_, &ProjectController::patchRunningChanged, this,
            &MainWindow::showPatchRunning);
    connect(&controller_, &ProjectController::scanRunningChanged, this, [this](bool running) {
        // The history starts anew with the scanned tables.
        if (!running) history_->clear();
        emit editingLockChanged(controller_.editingLocked());
    });
    connect(&controller_, &ProjectController::statusMessage, this,
            [this](const QString& text, int timeout) { statusBar()->showMessage(text, timeout); });
    buildLayout();
    connectCommands();
    connectEditing();
    connectAppearance();
    connectFilter();
    connectKeys();
    connectEditorPane();
    connectSession();
    showDeepColumns(false);
    buildProgressLine();
    // Opens at its designed size with the editor pane at its narrowest; it may be resized and
    // maximised, never made smaller (the client area's minimum is the window's).
    client_->setMinimumSize(kDesignedClientSize);
    resize(minimumSizeHint());
    restoreWindowState();
}

void MainWindow::connectCommands() {
    connect(openButton_, &QToolButton::clicked, this, &MainWindow::openTarget);
    connect(balanceButton_, &QToolButton::clicked, this, &MainWindow::showBalanceList);
    connect(testRunButton_, &QToolButton::clicked, this, &MainWindow::startTestRun);
    connect(restoreButton_, &QToolButton::clicked, this, &MainWindow::restoreWorkingCopy);
    connect(helpButton_, &QToolButton::clicked, this, &MainWindow::showHelp);
    connect(aboutButton_, &QToolButton::clicked, this, &MainWindow::showAbout);
    connect(openAction_, &QAction::triggered, this, &MainWindow::openTarget);
    connect(quitAction_, &QAction::triggered, this, &QWidget::close);
    connect(testRunAction_, &QAction::triggered, this, &MainWindow::startTestRun);
    connect(restoreAction_, &QAction::triggered, this, &MainWindow::restoreWorkingCopy);
    connect(restoreOriginalAction_, &QAction::triggered, this, &MainWindow::restoreOriginalProgram);
    connect(helpAction_, &QAction::triggered, this, &MainWindow::showHelp);
    connect(aboutAction_, &QAction::triggered, this, &MainWindow::showAbout);
    connect(asciiPageButton_, &QToolButton::clicked, this, &MainWindow::showAsciiPage);
    connect(unicodePageButton_, &QToolButton::clicked, this, &MainWindow::showUnicodePage);
    connect(fontPageButton_, &QToolButton::clicked, this, &MainWindow::showFontPage);
    connect(folderPageButton_, &QToolButton::clicked, this, &MainWindow::showFolderPage);
    connect(tutorialButton_, &QToolButton::clicked, this, &MainWindow::showTutorial);
    connect(dictionaryButton_, &QToolButton::clicked, this, &MainWindow::showDictionary);
    connect(replaceButton_, &QToolButton::clicked, this, &MainWindow::showReplaceOptions);
}

void MainWindow::clearTables() {
    // The steps of the history belong to the rows that go.
    history_->clear();
    // A new target's rows arrive in table (offset) order; a sorted view would have to place
    // every arriving row.
    for (QTableView* v : {asciiPage_->view(), unicodePage_->view(), fontPage_->view()})
        v->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    asciiModel_->clear();
    unicodeModel_->clear();
    fontModel_->clear();
}

void MainWindow::adoptProject(varnelle::Project&& opened) {
    controller_.adopt(std::move(opened));
}

void MainWindow::leaveProject() {
    // A new target's rows arrive in table (offset) order; a sorted view would have to place
    // every arriving row.
    for (QTableView* v : {asciiPage_->view(), unicodePage_->view(), fontPage_->view()})
        v->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // The filter's row tests read the tables that go: off until the new ones are shown.
    for (EntryFilterModel* f : {asciiPage_->filter(), unicodePage_->filter(), fontPage_->filter()})
        f->setRowTest({});
}

void MainWindow::showOpenedProject() {
    sessionErrorShown_ = false;
    // Nothing the panels or the status line said belongs to the new project.
    statusBar()->clearMessage();
    infoPanel_->clearStringInfo();
    if (infoPanel_->showsStringInfo()) showStringInfo();
    setCommandColumnEnabled(true);
    // The memory is read beside the work, ready by the time the first row wants matches.
    loadTranslationMemory();
    showDeepColumns(project_.deep());
    applyFilter();
    refreshFormView();
}

void MainWindow::setCommandColumnEnabled(bool on) {
    commandColumn_->setEnabled(on);
}

std::optional<std::size_t> MainWindow::currentAsciiRow() const {
    return asciiPage_->currentRow();
}
std::optional<std::size_t> MainWindow::currentUnicodeRow() const {
    return unicodePage_->currentRow();
}

void MainWindow::setOpenEnabled(bool on) {
    openButton_->setEnabled(on);
    openAction_->setEnabled(on);
}

void MainWindow::showDeepColumns(bool on) {
    for (int c = static_cast<int>(kAsciiHeaders.size());
         c < static_cast<int>(kAsciiDeepHeaders.size()); ++c) {
        asciiColumns_->setAvailable(c, on);
    }
    for (int c = 0; c < static_cast<int>(kFontDeepHeaders.size()); ++c) {
        if (isDeepOnly(static_cast<FontColumn>(c))) fontColumns_->setAvailable(c, on);
    }
}

void MainWindow::applyColumnWidths() {
    setColumnPercents(asciiPage_->view(), kAsciiPercent);
    setColumnPercents(unicodePage_->view(), kUnicodePercent);
    setColumnPercents(fontPage_->view(), kFontPercent);
}

void MainWindow::setEditMode(EditMode mode) {
    editMode_ = mode;
    emit editModeChanged(mode);
    updateProgressLine();
}

void MainWindow::openTarget() {
    emit openDialogRequested();
}

void MainWindow::showBalanceList() {
    if (balanceList_ && balanceList_->fill(project_.tables().ascii.rows(), project_.codePage(),
                                           controller_.formsMayMove()))
        balanceList_->exec();
}

void MainWindow::showAbout() {
    emit aboutRequested();
}

void MainWindow::setPageCommands(bool balanceList) {
    balanceButton_->setEnabled(balanceList);
    testRunButton_->setEnabled(true);
    restoreButton_->setEnabled(true);
}

void MainWindow::showAsciiPage() {
    setPageCommands(true);
    pageStack_->setCurrentWidget(asciiPage_);
    infoPanel_->showStringInfoPage();
    setEditMode(EditMode::Ascii);
}

void MainWindow::showUnicodePage() {
    setPageCommands(false);
    pageStack_->setCurrentWidget(unicodePage_);
    infoPanel_->showHintPage();
    setEditMode(EditMode::Unicode);
}

void MainWindow::showFontPage() {
    setPageCommands(false);
    pageStack_->setCurrentWidget(fontPage_);
    infoPanel_->showGuidePage();
    updateProgressLine();
}

void MainWindow::showDictionary() {
    emit dictionaryRequested(false);
}

void MainWindow::showReplaceOptions() {
    emit dictionaryRequested(true);
}

void MainWindow::handleActivation() {
    if (activatedOnce_) return;
    activatedOnce_ = true;
    setEditMode(EditMode::Ascii);
    if (applyStoredSkin) applyStoredSkin();
}

bool MainWindow::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate) handleActivation();
    // A skin changes the room the toolbar's captions need.
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) {
        QMetaObject::invokeMethod(this, &MainWindow::layoutClient, Qt::QueuedConnection);
    }
    return handled;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease && linkClicked(watched)) return true;
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::showEvent(QShowEvent* e) {
    if (!shownOnce_) {
        shownOnce_ = true;
        if (!restoredGeometry_) {
            if (const QScreen* s = screen())
                move(s->availableGeometry().center() - rect().center());
        }
        layoutClient();
        if (!restoredColumns_) applyColumnWidths();
    }
    QMainWindow::showEvent(e);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    layoutClient();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Closing the main window ends the program, even while a progress window is up.
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) d->hide();
    saveWindowState();
    QMainWindow::closeEvent(e);
}

}  // namespace varnelle::gui
