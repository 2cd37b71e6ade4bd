#include "table_history.hpp"

#include <QUndoCommand>
#include <algorithm>

namespace varnelle::gui {

// One step of the history: the state before and after a change. The change itself was
// made before the step was pushed, so the first redo (which QUndoStack::push calls) does
// nothing.
class TableStep : public QUndoCommand {
  public:
    TableStep(TableHistory& history, const QString& label, TableHistory::Snapshot before,
              TableHistory::Snapshot after)
        : QUndoCommand(label),
          history_(history),
          before_(std::move(before)),
          after_(std::move(after)) {}

    void undo() override { history_.restore(before_); }
    void redo() override {
        if (made_) {
            made_ = false;
            return;
        }
        history_.restore(after_);
    }

  private:
    TableHistory& history_;
    TableHistory::Snapshot before_;
    TableHistory::Snapshot after_;
    bool made_ = true;
};

namespace {

// Undo steps of whole tables can be large; the oldest go first.
constexpr int kUndoLimit = 100;

template <typename Row>
TableHistory::Snapshot::Part<Row> rowsOf(const EntryTable<Row>& table,
                                         std::vector<std::size_t> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    const auto past = std::lower_bound(indexes.begin(), indexes.end(), table.count());
    indexes.erase(past, indexes.end());
    TableHistory::Snapshot::Part<Row> part;
    part.rows.reserve(indexes.size());
    for (const std::size_t i : indexes) part.rows.push_back(table.at(i));
    part.indexes = std::move(indexes);
    return part;
}

template <typename Row>
TableHistory::Snapshot::Part<Row> wholeOf(const EntryTable<Row>& table) {
    TableHistory::Snapshot::Part<Row> part;
    part.whole = true;
    part.rows.assign(table.rows().begin(), table.rows().end());
    return part;
}

// Of two whole snapshots of one table with the same number of rows, only the rows that differ.
template <typename Row>
void narrow(std::optional<TableHistory::Snapshot::Part<Row>>& before,
            std::optional<TableHistory::Snapshot::Part<Row>>& after) {
    if (!before || !after || !before->whole || !after->whole ||
        before->rows.size() != after->rows.size()) {
        return;
    }
    TableHistory::Snapshot::Part<Row> b;
    TableHistory::Snapshot::Part<Row> a;
    for (std::size_t i = 0; i < before->rows.size(); ++i) {
        if (before->rows[i] == after->rows[i]) continue;
        b.indexes.push_back(i);
        b.rows.push_back(std::move(before->rows[i]));
        a.rows.push_back(std::move(after->rows[i]));
    }
    a.indexes = b.indexes;
    before = std::move(b);
    after = std::move(a);
}

template <typename Row>
bool partsDiffer(const std::optional<TableHistory::Snapshot::Part<Row>>& before,
                 const std::optional<TableHistory::Snapshot::Part<Row>>& after) {
    if (!before || !after) return before.has_value() != after.has_value();
    return before->whole != after->whole || before->indexes != after->indexes ||
           before->rows != after->rows;
}

template <typename Row>
void scopeOfPart(const std::optional<TableHistory::Snapshot::Part<Row>>& part, bool& table,
                 std::vector<std::size_t>& rows) {
    if (!part || (!part->whole && part->indexes.empty())) return;
    table = true;
    if (!part->whole) rows = part->indexes;
}

// Writes a snapshot part into its table and tells the model's views.
template <typename Row, typename Model>
void restorePart(const std::optional<TableHistory::Snapshot::Part<Row>>& part,
                 EntryTable<Row>& table, Model& model) {
    if (!part) return;
    if (part->whole) {
        model.resetAround([&part](EntryTable<Row>& t) {
            t.clear();
            t.append(std::span<const Row>(part->rows));
        });
        return;
    }
    for (std::size_t i = 0; i < part->indexes.size(); ++i) {
        if (part->indexes[i] < table.count()) table.at(part->indexes[i]) = part->rows[i];
    }
    if (!part->indexes.empty()) {
        model.rowsChanged(static_cast<int>(part->indexes.front()),
                          static_cast<int>(part->indexes.back()));
    }
}

template <typename Row, typename Model>
void announcePart(const std::optional<TableHistory::Snapshot::Part<Row>>& part, Model& model) {
    if (!part) return;
    if (part->whole) {
        // Rows were added or removed behind the views' back: they start over.
        model.resetAround([](EntryTable<Row>&) {});
        return;
    }
    if (!part->indexes.empty()) {
        model.rowsChanged(static_cast<int>(part->indexes.front()),
                          static_cast<int>(part->indexes.back()));
    }
}

}  // namespace

TableHistory::TableHistory(WorkbenchProject& project, AsciiTableModel& ascii,
                           UnicodeTableModel& unicode, FontTableModel& font, QObject* parent)
    : QObject(parent),
      project_(project),
      asciiModel_(ascii),
      unicodeModel_(unicode),
      fontModel_(font) {
    setObjectName(QStringLiteral("TableHistory"));
    stack_.setUndoLimit(kUndoLimit);
    qRegisterMetaType<ChangeScope>();
}

TableHistory::~TableHistory() = default;

TableHistory::Snapshot TableHistory::takeRows(TableKind kind,
                                              const std::vector<std::size_t>& rows) const {
    Snapshot s;
    switch (kind) {
        case TableKind::Ascii:
            s.ascii = rowsOf(tables().ascii, rows);
            break;
        case TableKind::Unicode:
            s.unicode = rowsOf(tables().unicode, rows);
            break;
        case TableKind::Font:
            s.font = rowsOf(tables().font, rows);
            break;
    }
    return s;
}

TableHistory::Snapshot TableHistory::takeTables(TableSet which) const {
    Snapshot s;
    if (which.ascii) s.ascii = wholeOf(tables().ascii);
    if (which.unicode) s.unicode = wholeOf(tables().unicode);
    if (which.font) s.font = wholeOf(tables().font);
    if (which.controls)
        s.controls.emplace(tables().controls.rows().begin(), tables().controls.rows().end());
    return s;
}

void TableHistory::narrowToChangedRows(Snapshot& before, Snapshot& after) const {
    narrow(before.ascii, after.ascii);
    narrow(before.unicode, after.unicode);
    narrow(before.font, after.font);
}

bool TableHistory::differs(const Snapshot& before, const Snapshot& after) {
    return partsDiffer(before.ascii, after.ascii) || partsDiffer(before.unicode, after.unicode) ||
           partsDiffer(before.font, after.font) || before.controls != after.controls;
}

ChangeScope TableHistory::scopeOf(const Snapshot& snapshot) {
    ChangeScope scope;
    scopeOfPart(snapshot.ascii, scope.ascii, scope.asciiRows);
    scopeOfPart(snapshot.unicode, scope.unicode, scope.unicodeRows);
    scopeOfPart(snapshot.font, scope.font, scope.fontRows);
    scope.controls = snapshot.controls.has_value();
    return scope;
}

void TableHistory::restore(const Snapshot& snapshot) {
    restorePart(snapshot.ascii, tables().ascii, asciiModel_);
    restorePart(snapshot.unicode, tables().unicode, unicodeModel_);
    restorePart(snapshot.font, tables().font, fontModel_);
    if (snapshot.controls) {
        tables().controls.clear();
        tables().controls.append(std::span<const ControlEdit>(*snapshot.controls));
    }
    const ChangeScope scope = scopeOf(snapshot);
    emit tablesChanged(scope);
    emit stepReplayed(scope);
}

void TableHistory::announce(const Snapshot& snapshot) {
    announcePart(snapshot.ascii, asciiModel_);
    announcePart(snapshot.unicode, unicodeModel_);
    announcePart(snapshot.font, fontModel_);
}

void TableHistory::resetAround(TableSet which, const std::function<void()>& change) {
    // Nested resets: the innermost runs the change, each model's views start over after it.
    const std::function<void()> font = [&] {
        if (which.font) {
            fontModel_.resetAround([&](FontTable&) { change(); });
        } else {
            change();
        }
    };
    const std::function<void()> unicode = [&] {
        if (which.unicode) {
            unicodeModel_.resetAround([&](UnicodeTable&) { font(); });
        } else {
            font();
        }
    };
    if (which.ascii) {
        asciiModel_.resetAround([&](AsciiTable&) { unicode(); });
    } else {
        unicode();
    }
}

bool TableHistory::push(const QString& label, Snapshot before, Snapshot after, bool announceRows) {
    if (!differs(before, after)) return false;
    if (announceRows) announce(after);
    const ChangeScope scope = scopeOf(after);
    stack_.push(new TableStep(*this, label, std::move(before), std::move(after)));
    emit tablesChanged(scope);
    return true;
}

}  // namespace varnelle::gui
