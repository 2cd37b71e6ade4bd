/*
 * Wraps one table's view behind an EntryFilterModel and maps between view rows and table rows
 * through the view_selection helpers. The constructor builds the view and puts the filter model
 * between the source model and the view. On an editable page only, it also watches the view's
 * keys, so that Enter and Delete become editRequested and deleteRequested. nextRowAfter walks down
 * the view's order from where a row is, or was, so a caller can move on after that row is edited
 * or filtered away.
 */
#include "entry_table_page.hpp"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <algorithm>

#include "entry_filter_model.hpp"
#include "view_selection.hpp"
#include "widget_helpers.hpp"

namespace varnelle::gui {

namespace {

// A report-style table: whole-row, multi-row selection, read-only, sorted by the column
// whose header was clicked (table order, which is offset order, until then). Rows all have
// one height and no per-row layout is kept, so very long tables stay cheap.
QTableView* tableView(QWidget* page, const char* name) {
    auto* v = named(new QTableView(page), name);
    v->setGeometry(7, 6, 689, 409);
    v->setShowGrid(false);
    v->setWordWrap(false);
    // No sort indicator until a header is clicked: the rows keep their table order.
    v->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    v->setSortingEnabled(true);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setIconSize(QSize(16, 16));
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has one fixed height: 18 px, or the font's line height plus 4 px when that is
    // taller. For example, a font 16 px high gives 20.
    v->verticalHeader()->setDefaultSectionSize(std::max(18, v->fontMetrics().height() + 4));
    QHeaderView* h = v->horizontalHeader();
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setSectionsMovable(false);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(8);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return v;
}

}  // namespace

EntryTablePage::EntryTablePage(const char* pageName, const char* viewName,
                               QAbstractItemModel* source, bool editable, QWidget* parent)
    : QWidget(parent), view_(tableView(this, viewName)), filter_(new EntryFilterModel(this)) {
    setObjectName(QString::fromLatin1(pageName));
    // The view only ever sees the filter model, so the row numbers it reports are view rows; the
    // helpers map them back to table rows.
    filter_->setSourceModel(source);
    view_->setModel(filter_);
    // Only an editable page filters the view's events. On a read-only page, Enter and Delete reach
    // the view as usual and neither signal is sent.
    if (editable) view_->installEventFilter(this);
}

std::optional<std::size_t> EntryTablePage::currentRow() const {
    return gui::currentRow(*view_);
}

std::vector<std::size_t> EntryTablePage::selectedRows() const {
    return gui::selectedRows(*view_);
}

bool EntryTablePage::selectRow(std::size_t row) {
    return selectTableRow(*view_, row);
}

std::optional<int> EntryTablePage::viewRowOf(std::size_t row) const {
    return gui::viewRowOf(*view_, row);
}

std::optional<std::size_t> EntryTablePage::nextRowAfter(
    std::size_t row, int fromViewRow, const std::function<bool(std::size_t)>& wanted) const {
    const auto now = viewRowOf(row);
    // If `row` is still shown, the search starts just below it. If it has left the view, the rows
    // below moved up into its old place, so the search starts at fromViewRow itself. Example:
    // shown at view row 4 gives a start of 5; filtered out from view row 4 gives a start of 4.
    const int start = now ? *now + 1 : fromViewRow;
    const int count = view_->model()->rowCount();
    // A negative start is clamped to 0. View rows with no table row are skipped, and nullopt is
    // returned when no row below is wanted.
    for (int r = std::max(start, 0); r < count; ++r) {
        const auto candidate = tableRowAt(*view_, r);
        if (candidate && wanted(*candidate)) return candidate;
    }
    return std::nullopt;
}

void EntryTablePage::setViewSize(int width, int height) {
    view_->setGeometry(7, 6, width, height);
}

bool EntryTablePage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == view_ && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(e);
        // Any modifier other than the keypad's lets Enter pass through to the view, so Enter on
        // the numeric keypad counts the same as Return.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            emit editRequested();
            // Returning true consumes the key, so the view never acts on it.
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            emit deleteRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace varnelle::gui
