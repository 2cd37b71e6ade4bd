/*
 * A dockable editor for one row of the ASCII or Unicode string table. showRow loads the row's
 * source, stored translation, context and note; recheck recomputes lengths and findings on every
 * edit; accept stores the typed text through storeTypedTranslation and asks the moveOn callback
 * for the next row. The pane remembers the row's offset and original text and checks them with
 * rowStillShown before using the row, because the controller's tables can change under it. Memory
 * matches and terms are pushed in from outside, and markedDifferences renders each match's source
 * against the shown one.
 */
#include "editor_pane.hpp"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "edit/entry_editor.hpp"
#include "icons.hpp"
#include "length_colour.hpp"
#include "project_controller.hpp"
#include "qt_text.hpp"
#include "translation_accept.hpp"
#include "usage/ascii_names.hpp"
#include "usage/constant_verdict.hpp"
#include "widget_helpers.hpp"

namespace varnelle::gui {

namespace {

// A titled part of the pane: a bold caption over its content.
QWidget* part(const QString& caption, QWidget* content, QWidget* below = nullptr) {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* title = new QLabel(caption);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(content, 1);
    if (below) layout->addWidget(below);
    return w;
}

QLabel* wrappedLabel(const char* name) {
    auto* l = named(new QLabel, name);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QTreeWidget* list(const char* name, const QStringList& headers) {
    auto* l = named(new QTreeWidget, name);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(false);
    l->setWordWrap(true);
    l->setHeaderLabels(headers);
    l->header()->setStretchLastSection(true);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    return l;
}

// Escapes the text for HTML and turns each newline into a line-break tag, so multi-line text keeps
// its shape in a rich-text label.
QString escaped(QStringView text) {
    return text.toString().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

}  // namespace

// Returns match as HTML with its differences from current marked: characters only in match get a
// yellow background, characters only in current are struck through in red, and shared characters
// are plain. If either string is over 400 characters, the whole match comes back escaped with
// nothing marked.
QString markedDifferences(const QString& current, const QString& match) {
    // The longest common subsequence of characters; beyond a few hundred characters the
    // table grows too large to be worth it and the text is shown plain.
    constexpr qsizetype kLongest = 400;
    if (current.size() > kLongest || match.size() > kLongest) return escaped(match);
    const auto n = static_cast<std::size_t>(current.size());
    const auto m = static_cast<std::size_t>(match.size());
    // The cap keeps every cell at or below 400, so 16-bit cells cannot overflow. The table has
    // (n+1)(m+1) cells, about 161 thousand at the cap.
    std::vector<std::uint16_t> common((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& {
        return common[i * (m + 1) + j];
    };
    // Filled from the end: at(i, j) is the length of the longest common subsequence of current
    // from i and match from j. The last row and last column stay zero.
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) = current[static_cast<qsizetype>(i)] == match[static_cast<qsizetype>(j)]
                           ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                           : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    // Runs of one kind become one span.
    enum class Kind { Same, Added, Missing };
    QString html;
    Kind open = Kind::Same;
    QString run;
    const auto flush = [&] {
        if (run.isEmpty()) return;
        switch (open) {
            case Kind::Same:
                html += escaped(run);
                break;
            case Kind::Added:
                html += QStringLiteral("<span style=\"background-color:#ffd966;\">") +
                        escaped(run) + QStringLiteral("</span>");
                break;
            case Kind::Missing:
                html += QStringLiteral("<span style=\"color:#c00000;\"><s>") + escaped(run) +
                        QStringLiteral("</s></span>");
                break;
        }
        run.clear();
    };
    const auto put = [&](Kind kind, QChar c) {
        if (kind != open) {
            flush();
            open = kind;
        }
        run += c;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    // Walks both strings once. On a tie, the match's character is taken as added before the
    // current one is taken as missing. For example, current "abc" and match "abd" give "ab" plain,
    // then "d" highlighted, then "c" struck through.
    while (i < n || j < m) {
        if (i < n && j < m &&
            current[static_cast<qsizetype>(i)] == match[static_cast<qsizetype>(j)]) {
            put(Kind::Same, match[static_cast<qsizetype>(j)]);
            ++i;
            ++j;
        } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
            put(Kind::Added, match[static_cast<qsizetype>(j++)]);
        } else {
            put(Kind::Missing, current[static_cast<qsizetype>(i++)]);
        }
    }
    // The last run is still open when the loop ends, so it must be flushed here or it is lost.
    flush();
    return html;
}

EditorPane::EditorPane(ProjectController& controller, Prompts& prompts, QWidget* parent)
    : QDockWidget(QStringLiteral("编辑"), parent), controller_(controller), prompts_(prompts) {
    setObjectName(QStringLiteral("editorPane"));
    // Registers the match types with Qt's meta-type system so they can travel through queued
    // signal connections.
    qRegisterMetaType<MemoryMatch>();
    qRegisterMetaType<TermMatch>();
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                QDockWidget::DockWidgetClosable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    buildLayout();
    // Starts with no row, so the editor and the accept button stay disabled until a row is shown.
    showRow(EditMode::Ascii, std::nullopt);
}

void EditorPane::buildLayout() {
    splitter_ = named(new QSplitter(Qt::Vertical), "paneSplitter");
    splitter_->setChildrenCollapsible(false);

    source_ = named(new QPlainTextEdit, "paneSource");
    source_->setReadOnly(true);
    // The source is read-only and takes no input-method text; the target below does take it.
    source_->setAttribute(Qt::WA_InputMethodEnabled, false);
    splitter_->addWidget(part(QStringLiteral("原文"), source_));

    target_ = named(new QPlainTextEdit, "paneTarget");
    target_->setAttribute(Qt::WA_InputMethodEnabled, true);
    target_->setTabChangesFocus(true);
    // The filter turns Enter and Ctrl+digit keys in the target into commands; see eventFilter.
    target_->installEventFilter(this);
    // Every edit, whether typed or inserted from a match, recomputes the lengths and findings.
    connect(target_, &QPlainTextEdit::textChanged, this, &EditorPane::recheck);
    auto* below = new QWidget;
    auto* belowLayout = new QVBoxLayout(below);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    belowLayout->setSpacing(2);
    auto* line = new QHBoxLayout;
    lengths_ = named(new QLabel, "paneLengths");
    acceptButton_ =
        named(new QPushButton(icon(IconRole::Translated), QStringLiteral("确定")), "paneAccept");
    acceptButton_->setToolTip(
        QStringLiteral("保存译文并转到下一行（Enter）；Ctrl+Enter 转到下一个未翻译的行，"
                       "Shift+Enter 换行"));
    connect(acceptButton_, &QPushButton::clicked, this, [this] { accept(Advance::NextRow); });
    line->addWidget(lengths_, 1);
    line->addWidget(acceptButton_);
    belowLayout->addLayout(line);
    checks_ = wrappedLabel("paneChecks");
    belowLayout->addWidget(checks_);
    splitter_->addWidget(part(QStringLiteral("译文"), target_, below));

    auto* contextBox = new QWidget;
    auto* contextLayout = new QVBoxLayout(contextBox);
    contextLayout->setContentsMargins(0, 0, 0, 0);
    context_ = wrappedLabel("paneContext");
    note_ = wrappedLabel("paneNote");
    contextLayout->addWidget(context_);
    contextLayout->addWidget(note_);
    contextLayout->addStretch(1);
    splitter_->addWidget(part(QStringLiteral("上下文"), contextBox));

    matchList_ = list("memoryMatches",
                      {QStringLiteral("相似度"), QStringLiteral("原文"), QStringLiteral("译文")});
    matchList_->setColumnWidth(0, 56);
    matchList_->setColumnWidth(1, 150);
    connect(matchList_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { insertMatch(matchList_->indexOfTopLevelItem(item)); });
    splitter_->addWidget(part(QStringLiteral("记忆库匹配"), matchList_));

    termList_ =
        list("termList", {QStringLiteral("术语"), QStringLiteral("译文"), QStringLiteral("备注")});
    termList_->setColumnWidth(0, 100);
    termList_->setColumnWidth(1, 100);
    splitter_->addWidget(part(QStringLiteral("术语"), termList_));
    // Starting heights of the five parts, top to bottom: source, translation, context, matches,
    // terms.
    splitter_->setSizes({70, 110, 70, 90, 70});
    setWidget(splitter_);

    // Ctrl+1..3 anywhere in the pane.
    for (int i = 0; i < 3; ++i) {
        // Qt::Key_1 + i gives the 1, 2 and 3 keys. WidgetWithChildrenShortcut makes each shortcut
        // fire only while focus is inside this pane, and it inserts the match at that index.
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + i)), this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this, i] { insertMatch(i); });
    }
    setMinimumWidth(260);
}

QSize EditorPane::sizeHint() const {
    // Asks only for the minimum sizes, not the content's preferred size, so the docked pane takes
    // no more room than it needs.
    return {minimumSizeHint().width(), QDockWidget::minimumSizeHint().height()};
}

// An out-of-range row is treated as no row: row 12 of a 10-row table shows an empty, disabled
// editor. Matches and terms are cleared, and rowShown is emitted, only when the table or row
// differs from the one shown. Reshowing the same row after a store therefore keeps its matches.
void EditorPane::showRow(EditMode table, std::optional<std::size_t> row) {
    const CodePage codePage = controller_.project().codePage();
    const auto count = table == EditMode::Ascii ? controller_.asciiModel().table().count()
                                                : controller_.unicodeModel().table().count();
    if (row && *row >= count) row.reset();
    const bool other = table != table_ || row != row_;
    table_ = table;
    row_ = row;
    if (other) {
        matches_.clear();
        matchList_->clear();
        termList_->clear();
    }
    // Blocks textChanged while the texts are replaced, so recheck runs once at the end and never
    // sees half-loaded state.
    const QSignalBlocker quiet(target_);
    if (!row) {
        source_->clear();
        target_->clear();
        context_->clear();
        note_->clear();
        lengths_->clear();
        checks_->clear();
        target_->setEnabled(false);
        acceptButton_->setEnabled(false);
        if (other) emit rowShown(table, row, {});
        return;
    }
    target_->setEnabled(true);
    acceptButton_->setEnabled(acceptEnabled_);
    QString context;
    std::string original;
    std::string translation;
    std::string note;
    bool untranslated = false;
    if (table == EditMode::Ascii) {
        const AsciiEntry& r = controller_.asciiModel().table().at(*row);
        original = r.original;
        translation = r.translation;
        note = r.note;
        untranslated = r.status == RowStatus::Untranslated;
        // The offset and original are remembered so rowStillShown can later tell whether this
        // index still holds the same string.
        rowOffset_ = r.offset;
        originalLength_ = asciiEditLength(r.original);
        if (r.fromFormData()) {
            context =
                QStringLiteral("窗体：%1　控件：%2　属性：%3")
                    .arg(fromCodePage(r.form, codePage), fromCodePage(r.controlName, codePage),
                         fromCodePage(r.property, codePage));
        } else {
            context = QStringLiteral("控件：%1　块：%2")
                          .arg(fromCodePage(r.controlName, codePage))
                          .arg(r.block);
        }
        context += QStringLiteral("\n偏移量：%1　状态：%2")
                       .arg(r.offset)
                       .arg(fromUtf8(statusName(r.status)));
        if (r.status == RowStatus::DoNotTranslate) {
            if (const auto reason = usage::asciiNameReason(r))
                context += QStringLiteral("\n不翻译：") + fromUtf8(*reason);
        }
    } else {
        const UnicodeEntry& r = controller_.unicodeModel().table().at(*row);
        original = r.original;
        translation = r.translation;
        note = r.note;
        untranslated = r.status == RowStatus::Untranslated;
        rowOffset_ = r.offset;
        originalLength_ = unicodeEditLength(r.original, codePage);
        context = QStringLiteral("用途：%1")
                      .arg(r.usage.empty() ? QStringLiteral("（未分类）") : fromUtf8(r.usage));
        if (usage::isUndecidedUsage(r.usage))
            context += QStringLiteral("\n用法未定：请确认程序只把它显示给用户，再决定是否翻译");
        context += QStringLiteral("\n偏移量：%1　状态：%2")
                       .arg(r.offset)
                       .arg(fromUtf8(statusName(r.status)));
    }
    rowOriginal_ = original;
    context_->setText(context);
    note_->setText(note.empty() ? QString() : QStringLiteral("备注：") + fromUtf8(note));
    note_->setVisible(!note.empty());
    // Text the user is typing stays while the row's stored translation is the one it started
    // from (another row changed, the project was saved by another program).
    if (!other && target_->document()->isModified() && translation == loadedTranslation_) {
        recheck();
        return;
    }
    // The line-break style comes from the stored translation, else from the original, else CRLF.
    // typed() puts it back in place of the editor's newlines.
    loadedTranslation_ = translation;
    lineBreak_ = editorLineBreak(translation);
    if (lineBreak_.isEmpty()) lineBreak_ = editorLineBreak(original);
    if (lineBreak_.isEmpty()) lineBreak_ = QStringLiteral("\r\n");
    const QString source = shownInEditor(original, codePage);
    source_->setPlainText(source);
    target_->setPlainText(shownInEditor(translation, codePage));
    // Clearing the modified flag is what lets the check above tell loaded text from the user's own
    // edits.
    target_->document()->setModified(false);
    // For an untranslated row the text is selected, so typing or inserting a match replaces all of
    // it; otherwise the cursor goes to the end.
    if (untranslated) {
        target_->selectAll();
    } else {
        target_->moveCursor(QTextCursor::End);
    }
    recheck();
    if (other) emit rowShown(table, row, source);
}

void EditorPane::focusTarget() {
    // Shows and raises the dock if it is hidden or behind another, then repeats the select-all
    // rule for untranslated rows, since focusing alone does not select the text.
    if (!isVisible()) show();
    raise();
    target_->setFocus();
    if (!row_) return;
    const bool untranslated =
        table_ == EditMode::Ascii
            ? controller_.asciiModel().table().at(*row_).status == RowStatus::Untranslated
            : controller_.unicodeModel().table().at(*row_).status == RowStatus::Untranslated;
    if (untranslated) target_->selectAll();
}

// QPlainTextEdit writes each line break as "\n"; this puts back the row's own break. With "\r\n",
// the typed "A\nB" becomes "A\r\nB" before it is stored or measured.
std::u16string EditorPane::typed() const {
    QString text = target_->toPlainText();
    if (lineBreak_ != QStringLiteral("\n")) text.replace(QLatin1Char('\n'), lineBreak_);
    return text.toStdU16String();
}

// True only if the remembered index still exists and holds a string with the same offset and
// original text. If either differs, the table has been reloaded or reordered.
bool EditorPane::rowStillShown() const {
    if (!row_) return false;
    if (table_ == EditMode::Ascii) {
        const auto& t = controller_.asciiModel().table();
        return *row_ < t.count() && t.at(*row_).offset == rowOffset_ &&
               t.at(*row_).original == rowOriginal_;
    }
    const auto& t = controller_.unicodeModel().table();
    return *row_ < t.count() && t.at(*row_).offset == rowOffset_ &&
           t.at(*row_).original == rowOriginal_;
}

void EditorPane::recheck() {
    if (!row_ || !rowStillShown()) return;
    const CodePage codePage = controller_.project().codePage();
    // The length is measured on the text as it would be stored in the project's code page, not on
    // the characters in the editor.
    const std::string gbk = storableText(typed(), codePage);
    const std::uint32_t length =
        table_ == EditMode::Ascii ? asciiEditLength(gbk) : unicodeEditLength(gbk, codePage);
    const auto findings =
        typedFindings(controller_, table_, *row_, gbk, target_->document()->isModified());
    lengths_->setText(QStringLiteral("原长度：%1　现长度：%2").arg(originalLength_).arg(length));
    showLengthColour(lengths_, editLengthColour(length, originalLength_));
    QStringList texts;
    for (const auto& f : findings) texts << QStringLiteral("• ") + fromUtf8(f.message);
    checks_->setText(texts.join(QLatin1Char('\n')));
    // Red when any finding is an error; amber otherwise.
    checks_->setStyleSheet(hasErrors(findings) ? QStringLiteral("color: #c00000;")
                                               : QStringLiteral("color: #9a5b00;"));
}

bool EditorPane::accept(Advance advance) {
    if (!acceptEnabled_ || !row_) return false;
    if (!rowStillShown()) {
        // The table changed under the pane (rows removed, another project): nothing is stored
        // into a row the user did not see.
        showRow(table_, std::nullopt);
        return false;
    }
    const std::size_t row = *row_;
    const EditMode table = table_;
    // The view position is taken before storing, so moveOn gets where the row stood when the user
    // accepted.
    const std::optional<int> viewRow = viewRowOf ? viewRowOf(table, row) : std::nullopt;
    // If storing is refused, focus returns to the editor and the pane does not move on.
    if (!storeTypedTranslation(controller_, prompts_, window(), table, row, typed(), std::nullopt)) {
        target_->setFocus();
        return false;
    }
    // The row as stored (an unchanged text makes no step, and so no reload).
    showRow(table, row);
    // With Stay, or with no moveOn callback set, the pane remains on this row; NextUntranslated
    // comes from Ctrl+Enter.
    if (advance != Advance::Stay && moveOn)
        moveOn(table, row, viewRow.value_or(0), advance == Advance::NextUntranslated);
    focusTarget();
    return true;
}

void EditorPane::insertMatch(int index) {
    // An index out of range does nothing: for example, Ctrl+3 with two matches, or any index while
    // the memory is loading.
    if (index < 0 || index >= matches_.size() || !row_) return;
    target_->setFocus();
    // Inserts at the cursor and replaces any selection, so on an untranslated row, where all the
    // text is selected, the match becomes the whole text.
    target_->insertPlainText(matches_[index].target);
}

void EditorPane::setAcceptEnabled(bool on) {
    acceptEnabled_ = on;
    // The button stays off when there is no row, even if accepting is allowed; showRow reads
    // acceptEnabled_ again when a row appears.
    acceptButton_->setEnabled(on && row_.has_value());
}

void EditorPane::setMemoryMatches(const QList<MemoryMatch>& matches) {
    matches_ = matches;
    matchList_->clear();
    // Differences are marked against the source the pane now shows. Matches set before showRow
    // switches to another row are cleared by that switch.
    const QString current = source_->toPlainText();
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const MemoryMatch& m = matches[i];
        auto* item = new QTreeWidgetItem(matchList_);
        item->setText(0, QStringLiteral("%1%").arg(m.similarity));
        if (i < 3) item->setToolTip(0, QStringLiteral("Ctrl+%1 插入译文").arg(i + 1));
        item->setText(2, m.target);
        item->setToolTip(2, m.target);
        // The source with its differences from the row's source marked.
        auto* source = new QLabel(markedDifferences(current, m.source));
        source->setTextFormat(Qt::RichText);
        source->setWordWrap(true);
        source->setToolTip(m.source);
        matchList_->setItemWidget(item, 1, source);
    }
}

void EditorPane::showMemoryLoading() {
    // Clearing matches_ as well means Ctrl+1..3, and activating the placeholder, insert nothing
    // while the memory loads.
    matches_.clear();
    matchList_->clear();
    auto* item = new QTreeWidgetItem(matchList_);
    item->setText(0, QStringLiteral("正在载入翻译记忆库…"));
    // Enabled but not selectable, so the placeholder cannot be picked as a match.
    item->setFlags(Qt::ItemIsEnabled);
    item->setFirstColumnSpanned(true);
}

void EditorPane::setTerms(const QList<TermMatch>& terms) {
    termList_->clear();
    for (const TermMatch& t : terms) {
        auto* item = new QTreeWidgetItem(termList_, {t.term, t.translation, t.note});
        item->setToolTip(2, t.note);
    }
}

bool EditorPane::eventFilter(QObject* watched, QEvent* e) {
    if (watched == target_ && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Ctrl+1..3 reach the target itself when no shortcut took them first.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
            key->key() >= Qt::Key_1 && key->key() <= Qt::Key_3) {
            insertMatch(key->key() - Qt::Key_1);
            return true;
        }
        // Plain Enter accepts and moves to the next row, Ctrl+Enter moves to the next untranslated
        // row, and Shift+Enter inserts a newline. Other combinations get normal handling.
        // Returning true swallows the key, so the editor never adds a line break of its own.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const auto mods = key->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::ShiftModifier) {
                target_->insertPlainText(QStringLiteral("\n"));
            } else if (mods == Qt::ControlModifier) {
                accept(Advance::NextUntranslated);
            } else if (mods == Qt::NoModifier) {
                accept(Advance::NextRow);
            } else {
                return QDockWidget::eventFilter(watched, e);
            }
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, e);
}

}  // namespace varnelle::gui
