// The main window's use of the filter bar, the sizing of the table columns and the window
// state kept between sessions. The filter only decides which rows the views show; the
// tables, and what a patch run writes, stay as they are.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "appearance/skin_settings.hpp"
#include "column_choice.hpp"
#include "edit/balance.hpp"
#include "entry_filter_model.hpp"
#include "entry_table_page.hpp"
#include "filter_bar.hpp"
#include "main_window.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"

namespace varnelle::gui {

namespace {

constexpr char kGeometryKey[] = "MainWindow/Geometry";
constexpr char kMaximizedKey[] = "MainWindow/Maximized";
constexpr char kDocksKey[] = "MainWindow/Docks";
constexpr char kColumnsKey[] = "MainWindow/Columns/%1";

// A text column never starts wider than this; the user may widen it.
constexpr int kWidestTextColumn = 300;
// Room for the cell's margins and, in the first column, the row image.
constexpr int kCellPadding = 14;
constexpr int kImagePadding = 22;

// Each shown column as wide as its widest value. The values are compared by their length
// in bytes first (cheap on long tables); only the longest few are measured, since a
// shorter text can still be wider on the screen.
template <typename Row, typename Column, std::size_t N>
void fitColumns(QTableView& view, const EntryTable<Row>& table,
                const std::array<std::string_view, N>& headers, const CodePage& codePage) {
    constexpr std::size_t kMeasured = 64;
    const QFontMetrics metrics = view.fontMetrics();
    const QFontMetrics headerMetrics = view.horizontalHeader()->fontMetrics();
    for (std::size_t c = 0; c < N; ++c) {
        const int column = static_cast<int>(c);
        if (view.isColumnHidden(column)) continue;
        const auto col = static_cast<Column>(c);
        std::size_t longest = 0;
        for (const Row& row : table.rows()) longest = std::max(longest, cellText(row, col, codePage).size());
        int width = 0;
        std::size_t measured = 0;
        for (const Row& row : table.rows()) {
            const std::string text = cellText(row, col, codePage);
            if (text.size() + 3 < longest) continue;
            width = std::max(width, metrics.horizontalAdvance(fromCodePage(text, codePage)));
            if (++measured == kMeasured) break;
        }
        width += kCellPadding;
        if (c == 0) width += kImagePadding;
        width = std::min(width, kWidestTextColumn);
        // The header's caption and its sort arrow stay readable.
        width = std::max(width, headerMetrics.horizontalAdvance(fromUtf8(headers[c])) + 24);
        view.setColumnWidth(column, std::max(width, view.columnWidth(column)));
    }
}

QString columnsKey(const QTableView* view) {
    return QString::fromLatin1(kColumnsKey).arg(view->objectName());
}

}  // namespace

void MainWindow::buildFilterBar(QWidget* client) {
    filterBar_ = new FilterBar(client);
}

void MainWindow::connectFilter() {
    connect(findAction_, &QAction::triggered, this, &MainWindow::showFilterBar);
    connect(filterBar_, &FilterBar::criteriaChanged, this, &MainWindow::applyFilter);
    connect(filterBar_, &FilterBar::closeRequested, this, &MainWindow::hideFilterBar);
    // Which blocks balance changes with the flags: the unbalanced-only choice follows.
    connect(history_, &TableHistory::tablesChanged, this, [this](const ChangeScope& scope) {
        if (scope.ascii && filterBar_->unbalancedOnly()) applyFilter();
    });
}

void MainWindow::showFilterBar() {
    filterBar_->show();
    layoutClient();
    filterBar_->focusText();
}

// Hiding the bar shows every row again.
void MainWindow::hideFilterBar() {
    filterBar_->reset();
    filterBar_->hide();
    applyFilter();
    layoutClient();
    if (auto* v = pageStack_->currentWidget()->findChild<QTableView*>()) v->setFocus();
}

void MainWindow::filterToBlock(std::uint32_t block) {
    showAsciiPage();
    filterBar_->setBlock(block);
    showFilterBar();
    applyFilter();
}

void MainWindow::applyFilter() {
    const auto criteria =
        std::make_shared<const FilterCriteria>(filterBar_->criteria(project_.tables()));
    if (!criteria->any()) {
        asciiPage_->filter()->setRowTest({});
        unicodePage_->filter()->setRowTest({});
        fontPage_->filter()->setRowTest({});
        return;
    }
    asciiPage_->filter()->setRowTest(filterRowTest(project_.tables().ascii, criteria));
    unicodePage_->filter()->setRowTest(filterRowTest(project_.tables().unicode, criteria));
    fontPage_->filter()->setRowTest(filterRowTest(project_.tables().font, criteria));
}

void MainWindow::fitColumnsToContents() {
    fitColumns<AsciiEntry, AsciiColumn>(*asciiPage_->view(), project_.tables().ascii,
                                        kAsciiDeepHeaders, project_.codePage());
    fitColumns<UnicodeEntry, UnicodeColumn>(*unicodePage_->view(), project_.tables().unicode,
                                            kUnicodeHeaders, project_.codePage());
    fitColumns<FontEntry, FontColumn>(*fontPage_->view(), project_.tables().font, kFontDeepHeaders,
                                      project_.codePage());
}

void MainWindow::restoreWindowState() {
    const auto settings = openProductSettings();
    if (const QByteArray g = settings->value(kGeometryKey).toByteArray(); !g.isEmpty())
        restoredGeometry_ = restoreGeometry(g);
    if (settings->value(kMaximizedKey, false).toBool()) setWindowState(Qt::WindowMaximized);
    // Where the editor pane is docked, its size, and whether it is shown.
    if (const QByteArray d = settings->value(kDocksKey).toByteArray(); !d.isEmpty())
        restoreState(d);
    for (ColumnChoice* c : {asciiColumns_, unicodeColumns_, fontColumns_}) c->restore();
    for (QTableView* v : {asciiPage_->view(), unicodePage_->view(), fontPage_->view()}) {
        const QVariantList widths = settings->value(columnsKey(v)).toList();
        for (int c = 0; c < widths.size() && c < v->model()->columnCount(); ++c) {
            const int w = widths[c].toInt();
            if (w > 0) {
                v->setColumnWidth(c, w);
                restoredColumns_ = true;
            }
        }
    }
}

void MainWindow::saveWindowState() const {
    const auto settings = openProductSettings();
    settings->setValue(kGeometryKey, saveGeometry());
    settings->setValue(kMaximizedKey, isMaximized());
    settings->setValue(kDocksKey, saveState());
    for (const QTableView* v : {asciiPage_->view(), unicodePage_->view(), fontPage_->view()}) {
        QVariantList widths;
        for (int c = 0; c < v->model()->columnCount(); ++c) widths << v->columnWidth(c);
        settings->setValue(columnsKey(v), widths);
    }
}

}  // namespace varnelle::gui
