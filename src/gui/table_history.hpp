#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUndoStack>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "session/session_state.hpp"
#include "table_models.hpp"
#include "tables/entry_table.hpp"
#include "workbench_project.hpp"

namespace varnelle::gui {

// What one change (or its undoing or redoing) touched: which tables and, when only rows
// changed in place, which rows of them. Empty `asciiRows` with `ascii` set means any row of
// the ASCII table may have changed, been added or removed; the same for the others.
struct ChangeScope {
    bool ascii = false;
    bool unicode = false;
    bool font = false;
    std::vector<std::size_t> asciiRows;
    std::vector<std::size_t> unicodeRows;
    std::vector<std::size_t> fontRows;
    bool controls = false;  // a control was moved or resized

    [[nodiscard]] bool touches(TableKind kind) const {
        return kind == TableKind::Ascii ? ascii : kind == TableKind::Unicode ? unicode : font;
    }
    [[nodiscard]] static ChangeScope allTables() { return {true, true, true, {}, {}, {}, true}; }
};

// The tables a bulk change may touch.
struct TableSet {
    bool ascii = false;
    bool unicode = false;
    bool font = false;
    // The change may add or remove rows, not only change them in place.
    bool rowsAddedOrRemoved = false;
    // The controls' bounds (kept whole: a handful of rows).
    bool controls = false;
};

// The one road by which the user's changes reach the three tables. Every change runs
// through apply...(), becomes one step of an undo stack and is announced, as are its
// undoing and redoing, by tablesChanged() after the views have been told.
// A change of a few rows keeps those rows before and after; a bulk change keeps the rows it
// changed in place, or the whole table when it adds or removes rows.
class TableHistory : public QObject {
    Q_OBJECT
  public:
    // The tables are those of the project open at the time, which the models show.
    TableHistory(WorkbenchProject& project, AsciiTableModel& ascii, UnicodeTableModel& unicode,
                 FontTableModel& font, QObject* parent = nullptr);
    ~TableHistory() override;

    [[nodiscard]] QUndoStack& stack() { return stack_; }

    // Changes rows `rows` of one table in place (no row may be added or removed); `change`
    // gets that table (the one its parameter names). Rows that come out unchanged make no
    // step. Returns whether a step was made.
    template <typename Change>
    bool applyRows(const QString& label, std::vector<std::size_t> rows, Change&& change);

    // A change that may touch every row of the tables in `which` (and add or remove rows
    // where it says so); `change` gets the three tables. Returns whether a step was made.
    template <typename Change>
    bool applyTables(const QString& label, TableSet which, Change&& change);

    // Forgets every step: another target was opened.
    void clear() { stack_.clear(); }

  signals:
    // After every change, undo and redo, once the views show the new state.
    void tablesChanged(const varnelle::gui::ChangeScope& scope);
    // After an undo or a redo (after tablesChanged): what the step put back.
    void stepReplayed(const varnelle::gui::ChangeScope& scope);

  public:
    // The rows of some tables as they were at one moment (defined below).
    struct Snapshot;

  private:
    friend class TableStep;

    [[nodiscard]] Snapshot takeRows(TableKind kind, const std::vector<std::size_t>& rows) const;
    [[nodiscard]] Snapshot takeTables(TableSet which) const;
    // Keeps of a whole-table snapshot only the rows that changed, where no row was added
    // or removed; `before` then holds rows, as takeRows gives them.
    void narrowToChangedRows(Snapshot& before, Snapshot& after) const;
    [[nodiscard]] static bool differs(const Snapshot& before, const Snapshot& after);
    // Writes a snapshot into the tables and tells the views.
    void restore(const Snapshot& snapshot);
    [[nodiscard]] static ChangeScope scopeOf(const Snapshot& snapshot);
    // Tells the views what the snapshot's tables now hold (after the change itself).
    void announce(const Snapshot& snapshot);
    // Runs `change` between a reset's begin and end of the views of the tables in `which`.
    void resetAround(TableSet which, const std::function<void()>& change);
    // Makes a step of a change already made: false when nothing differs. `announceRows`: tell
    // the views which rows changed (a reset around the change told them already).
    bool push(const QString& label, Snapshot before, Snapshot after, bool announceRows = true);

    [[nodiscard]] ProjectTables& tables() const { return project_.tables(); }

    WorkbenchProject& project_;
    AsciiTableModel& asciiModel_;
    UnicodeTableModel& unicodeModel_;
    FontTableModel& fontModel_;
    QUndoStack stack_;
};

// The rows of one table, or whole tables, as they were at one moment.
struct TableHistory::Snapshot {
    template <typename Row>
    struct Part {
        bool whole = false;                // the whole table, else the rows below
        std::vector<std::size_t> indexes;  // sorted, unique
        std::vector<Row> rows;             // the rows at `indexes`, or every row
    };
    std::optional<Part<AsciiEntry>> ascii;
    std::optional<Part<UnicodeEntry>> unicode;
    std::optional<Part<FontEntry>> font;
    std::optional<std::vector<ControlEdit>> controls;
};

template <typename Change>
bool TableHistory::applyRows(const QString& label, std::vector<std::size_t> rows, Change&& change) {
    constexpr TableKind kind = std::is_invocable_v<Change&, AsciiTable&>     ? TableKind::Ascii
                               : std::is_invocable_v<Change&, UnicodeTable&> ? TableKind::Unicode
                                                                             : TableKind::Font;
    Snapshot before = takeRows(kind, rows);
    if constexpr (kind == TableKind::Ascii) {
        change(tables().ascii);
    } else if constexpr (kind == TableKind::Unicode) {
        change(tables().unicode);
    } else {
        change(tables().font);
    }
    Snapshot after = takeRows(kind, rows);
    return push(label, std::move(before), std::move(after));
}

template <typename Change>
bool TableHistory::applyTables(const QString& label, TableSet which, Change&& change) {
    Snapshot before = takeTables(which);
    if (which.rowsAddedOrRemoved) {
        // The views are reset around the change: they never see a row count that is not the
        // table's, even while the change shows a message.
        resetAround(which, [&] { change(tables()); });
    } else {
        change(tables());
    }
    Snapshot after = takeTables(which);
    narrowToChangedRows(before, after);
    return push(label, std::move(before), std::move(after), !which.rowsAddedOrRemoved);
}

}  // namespace varnelle::gui

Q_DECLARE_METATYPE(varnelle::gui::ChangeScope)
