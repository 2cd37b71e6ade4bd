// The main window's filter bar, the sizing of the table columns and the window state kept
// between sessions. The filter only decides which rows the views show; the tables, and
// what a patch run writes, stay as they are.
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
#include "edit/balance.hpp"
#include "entry_filter_model.hpp"
#include "main_window.hpp"
#include "qt_text.hpp"
#include "table_history.hpp"

namespace varnelle::gui {

namespace {

// The fields the filter text is looked for in.
enum class FilterField : int { All, Control, Form, Property, Block };

constexpr char kGeometryKey[] = "MainWindow/Geometry";
constexpr char kMaximizedKey[] = "MainWindow/Maximized";
constexpr char kColumnsKey[] = "MainWindow/Columns/%1";

// A text column never starts wider than this; the user may widen it.
constexpr int kWidestTextColumn = 300;
// Room for the cell's margins and, in the first column, the row image.
constexpr int kCellPadding = 14;
constexpr int kImagePadding = 22;

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether `gbk` contains `needle`, ignoring case. Plain ASCII texts (most of a program's)
// are searched as bytes; others are converted for display first, so a GBK lead or trail
// byte is never taken for a letter.
bool containsText(const std::string& gbk, const QString& needle, const std::string& asciiNeedle,
                  const CodePage& codePage) {
    if (needle.isEmpty()) return true;
    const bool plain = std::all_of(gbk.begin(), gbk.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain) {
        if (asciiNeedle.empty()) return false;  // a non-ASCII needle is not in an ASCII text
        const auto lower = [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
        };
        return std::search(gbk.begin(), gbk.end(), asciiNeedle.begin(), asciiNeedle.end(), lower) !=
               gbk.end();
    }
    return fromCodePage(gbk, codePage).contains(needle, Qt::CaseInsensitive);
}

// The filter bar's criteria, captured by value by the views' row tests.
struct Criteria {
    QString text;
    std::string asciiText;  // lower-case, when the text is plain ASCII
    FilterField field = FilterField::All;
    std::optional<RowStatus> status;
    bool unbalancedOnly = false;
    std::unordered_set<std::uint32_t> unbalancedBlocks;
    CodePage codePage = CodePage::defaultOne();  // the texts' code page

    [[nodiscard]] bool has(const std::string& gbk) const {
        return containsText(gbk, text, asciiText, codePage);
    }
    [[nodiscard]] bool blockIs(std::uint32_t block) const {
        bool ok = false;
        const uint value = text.trimmed().toUInt(&ok);
        return ok && value == block;
    }

    [[nodiscard]] bool accepts(const AsciiEntry& r) const {
        if (status && r.status != *status) return false;
        if (unbalancedOnly && !unbalancedBlocks.contains(r.block)) return false;
        if (text.isEmpty()) return true;
        switch (field) {
            case FilterField::All:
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
        return true;
    }
    // Unicode rows belong to no control, form or block.
    [[nodiscard]] bool accepts(const UnicodeEntry& r) const {
        if (status && r.status != *status) return false;
        if (text.isEmpty()) return true;
        return field == FilterField::All && (has(r.original) || has(r.translation));
    }
    // Fonts have no status and no text of their own: the status filter leaves them alone.
    [[nodiscard]] bool accepts(const FontEntry& r) const {
        if (text.isEmpty()) return true;
        switch (field) {
            case FilterField::All:
                return has(r.form) || has(r.control);
            case FilterField::Control:
                return has(r.control);
            case FilterField::Form:
                return has(r.form);
            default:
                return false;
        }
    }
};

template <typename Row>
std::function<bool(int)> rowTest(const EntryTable<Row>& table,
                                 std::shared_ptr<const Criteria> criteria) {
    return [&table, criteria](int row) {
        return row >= 0 && static_cast<std::size_t>(row) < table.count() &&
               criteria->accepts(table.at(static_cast<std::size_t>(row)));
    };
}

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
    filterBar_ = new QWidget(client);
    filterBar_->setObjectName(QStringLiteral("FilterBar"));
    auto* row = new QHBoxLayout(filterBar_);
    row->setContentsMargins(7, 2, 7, 2);
    row->setSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("查找："), filterBar_));
    filterText_ = new QLineEdit(filterBar_);
    filterText_->setObjectName(QStringLiteral("FilterText"));
    filterText_->setPlaceholderText(QStringLiteral("原文或译文"));
    filterText_->setClearButtonEnabled(true);
    row->addWidget(filterText_, 1);
    filterField_ = new QComboBox(filterBar_);
    filterField_->setObjectName(QStringLiteral("FilterField"));
    filterField_->addItems({QStringLiteral("全部"), QStringLiteral("控件"), QStringLiteral("窗体"),
                            QStringLiteral("属性"), QStringLiteral("模块")});
    row->addWidget(filterField_);
    filterStatus_ = new QComboBox(filterBar_);
    filterStatus_->setObjectName(QStringLiteral("FilterStatus"));
    filterStatus_->addItem(QStringLiteral("全部状态"), -1);
    for (const RowStatus s : kAllRowStatuses)
        filterStatus_->addItem(fromUtf8(statusName(s)), static_cast<int>(s));
    row->addWidget(filterStatus_);
    unbalancedOnlyBox_ = new QCheckBox(QStringLiteral("只显示未配平的块/窗体"), filterBar_);
    unbalancedOnlyBox_->setObjectName(QStringLiteral("UnbalancedOnly"));
    row->addWidget(unbalancedOnlyBox_);
    auto* close = new QToolButton(filterBar_);
    close->setObjectName(QStringLiteral("FilterClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("关闭查找栏（Esc）"));
    close->setAutoRaise(true);
    row->addWidget(close);
    connect(close, &QToolButton::clicked, this, &MainWindow::hideFilterBar);
    filterBar_->hide();
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), filterBar_);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &MainWindow::hideFilterBar);
    // Esc typed in the bar's boxes reaches the bar when no shortcut took it first.
    filterBar_->installEventFilter(this);
}

bool MainWindow::filterBarKeyPressed(const QKeyEvent* key) {
    if (key->key() != Qt::Key_Escape) return false;
    hideFilterBar();
    return true;
}

void MainWindow::connectFilter() {
    connect(findAction_, &QAction::triggered, this, &MainWindow::showFilterBar);
    connect(filterText_, &QLineEdit::textChanged, this, &MainWindow::applyFilter);
    connect(filterField_, &QComboBox::currentIndexChanged, this, &MainWindow::applyFilter);
    connect(filterStatus_, &QComboBox::currentIndexChanged, this, &MainWindow::applyFilter);
    connect(unbalancedOnlyBox_, &QCheckBox::toggled, this, &MainWindow::applyFilter);
    // Which blocks balance changes with the flags: the unbalanced-only choice follows.
    connect(history_, &TableHistory::tablesChanged, this, [this](const ChangeScope& scope) {
        if (scope.ascii && unbalancedOnlyBox_->isChecked()) applyFilter();
    });
}

void MainWindow::showFilterBar() {
    filterBar_->show();
    layoutClient();
    filterText_->setFocus();
    filterText_->selectAll();
}

// Hiding the bar shows every row again.
void MainWindow::hideFilterBar() {
    const QSignalBlocker a(filterText_), b(filterField_), c(filterStatus_), d(unbalancedOnlyBox_);
    filterText_->clear();
    filterField_->setCurrentIndex(static_cast<int>(FilterField::All));
    filterStatus_->setCurrentIndex(0);
    unbalancedOnlyBox_->setChecked(false);
    filterBar_->hide();
    applyFilter();
    layoutClient();
    if (auto* v = pageStack_->currentWidget()->findChild<QTableView*>()) v->setFocus();
}

void MainWindow::filterToBlock(std::uint32_t block) {
    showAsciiPage();
    const QSignalBlocker a(filterText_), b(filterField_), c(filterStatus_), d(unbalancedOnlyBox_);
    filterField_->setCurrentIndex(static_cast<int>(FilterField::Block));
    filterText_->setText(QString::number(block));
    filterStatus_->setCurrentIndex(0);
    unbalancedOnlyBox_->setChecked(false);
    showFilterBar();
    applyFilter();
}

void MainWindow::applyFilter() {
    auto criteria = std::make_shared<Criteria>();
    criteria->codePage = project_.codePage();
    criteria->text = filterText_->text().trimmed();
    if (isAscii(criteria->text)) criteria->asciiText = criteria->text.toLower().toStdString();
    criteria->field = static_cast<FilterField>(filterField_->currentIndex());
    if (const int s = filterStatus_->currentData().toInt(); s >= 0)
        criteria->status = static_cast<RowStatus>(s);
    criteria->unbalancedOnly = unbalancedOnlyBox_->isChecked();
    if (criteria->unbalancedOnly) {
        for (const BalanceLine& line : unbalancedBlocks(project_.tables().ascii.rows()))
            criteria->unbalancedBlocks.insert(line.block);
    }
    const bool any = !criteria->text.isEmpty() || criteria->status || criteria->unbalancedOnly;
    if (!any) {
        asciiFilter_->setRowTest({});
        unicodeFilter_->setRowTest({});
        fontFilter_->setRowTest({});
        return;
    }
    std::shared_ptr<const Criteria> shared = criteria;
    asciiFilter_->setRowTest(rowTest(project_.tables().ascii, shared));
    unicodeFilter_->setRowTest(rowTest(project_.tables().unicode, shared));
    fontFilter_->setRowTest(rowTest(project_.tables().font, shared));
}

void MainWindow::fitColumnsToContents() {
    fitColumns<AsciiEntry, AsciiColumn>(*asciiView_, project_.tables().ascii, kAsciiDeepHeaders,
                                        project_.codePage());
    fitColumns<UnicodeEntry, UnicodeColumn>(*unicodeView_, project_.tables().unicode,
                                            kUnicodeHeaders, project_.codePage());
    fitColumns<FontEntry, FontColumn>(*fontView_, project_.tables().font, kFontDeepHeaders,
                                      project_.codePage());
}

void MainWindow::restoreWindowState() {
    const auto settings = openProductSettings();
    if (const QByteArray g = settings->value(kGeometryKey).toByteArray(); !g.isEmpty())
        restoredGeometry_ = restoreGeometry(g);
    if (settings->value(kMaximizedKey, false).toBool()) setWindowState(Qt::WindowMaximized);
    for (QTableView* v : {asciiView_, unicodeView_, fontView_}) {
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
    for (const QTableView* v : {asciiView_, unicodeView_, fontView_}) {
        QVariantList widths;
        for (int c = 0; c < v->model()->columnCount(); ++c) widths << v->columnWidth(c);
        settings->setValue(columnsKey(v), widths);
    }
}

}  // namespace varnelle::gui
