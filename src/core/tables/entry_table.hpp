#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tables/entries.hpp"

namespace varnelle {

// An ordered list of rows with a selection state per row. Rows are appended in scan
// order and never re-sorted; they leave only through deleteSelected() or clear().
// The current row is the first selected one.
template <typename Row>
class EntryTable {
public:
    void append(Row row) {
        rows_.push_back(std::move(row));
        selected_.push_back(0);
    }
    void append(std::span<const Row> rows) {
        rows_.insert(rows_.end(), rows.begin(), rows.end());
        selected_.resize(rows_.size(), 0);
    }
    void clear() {
        rows_.clear();
        selected_.clear();
    }

    [[nodiscard]] std::size_t count() const { return rows_.size(); }
    [[nodiscard]] bool empty() const { return rows_.empty(); }
    [[nodiscard]] const Row& at(std::size_t i) const { return rows_.at(i); }
    [[nodiscard]] Row& at(std::size_t i) { return rows_.at(i); }
    [[nodiscard]] std::span<const Row> rows() const { return rows_; }


    [[nodiscard]] bool isSelected(std::size_t i) const { return selected_.at(i) != 0; }
    void setSelected(std::size_t i, bool on) { selected_.at(i) = on ? 1 : 0; }
    void clearSelection() { std::fill(selected_.begin(), selected_.end(), 0); }
    void selectOnly(std::size_t i) {
        clearSelection();
        setSelected(i, true);
    }

    // Index of the current row, or -1 when no row is selected.
    [[nodiscard]] std::ptrdiff_t currentIndex() const {
        for (std::size_t i = 0; i < selected_.size(); ++i) {
            if (selected_[i]) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    [[nodiscard]] Row* current() {
        const auto i = currentIndex();
        return i < 0 ? nullptr : &rows_[static_cast<std::size_t>(i)];
    }
    [[nodiscard]] const Row* current() const {
        const auto i = currentIndex();
        return i < 0 ? nullptr : &rows_[static_cast<std::size_t>(i)];
    }

    // Visits the selected rows from first to last.
    template <typename F>
    void forEachSelected(F&& f) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (selected_[i]) f(rows_[i]);
        }
    }

    // Removes every selected row; the others keep their order. Returns how many went.
    std::size_t deleteSelected() {
        std::size_t out = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (selected_[i]) continue;
            if (out != i) rows_[out] = std::move(rows_[i]);
            ++out;
        }
        const std::size_t removed = rows_.size() - out;
        rows_.resize(out);
        selected_.assign(out, 0);
        return removed;
    }

private:
    std::vector<Row> rows_;
    std::vector<std::uint8_t> selected_;
};

using AsciiTable = EntryTable<AsciiEntry>;
using UnicodeTable = EntryTable<UnicodeEntry>;
using FontTable = EntryTable<FontEntry>;

// The three tables of one project, bound to the target they were scanned from so that
// commands writing project files never mix one target's rows with another's folder.
struct ProjectTables {
    AsciiTable ascii;
    UnicodeTable unicode;
    FontTable font;

    void clear() {
        ascii.clear();
        unicode.clear();
        font.clear();
    }
};

}  // namespace varnelle
