#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "tables/control_edit.hpp"
#include "tables/entries.hpp"
#include "text/code_page.hpp"

namespace varnelle {

// An ordered list of rows. Rows are appended in scan order and never re-sorted; they
// leave only through removeRows() or clear(). Which rows the user has selected is the
// views' business: commands take the rows they act on explicitly.
template <typename Row>
class EntryTable {
  public:
    void append(Row row) { rows_.push_back(std::move(row)); }
    void append(std::span<const Row> rows) { rows_.insert(rows_.end(), rows.begin(), rows.end()); }
    void clear() { rows_.clear(); }

    [[nodiscard]] std::size_t count() const { return rows_.size(); }
    [[nodiscard]] bool empty() const { return rows_.empty(); }
    [[nodiscard]] const Row& at(std::size_t i) const { return rows_.at(i); }
    [[nodiscard]] Row& at(std::size_t i) { return rows_.at(i); }
    [[nodiscard]] std::span<const Row> rows() const { return rows_; }

    // Removes the rows at `indexes` (in any order; repeats and indexes past the end are
    // ignored); the others keep their order. Returns how many went.
    std::size_t removeRows(std::span<const std::size_t> indexes) {
        std::vector<bool> gone(rows_.size(), false);
        for (const std::size_t i : indexes) {
            if (i < gone.size()) gone[i] = true;
        }
        std::size_t out = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (gone[i]) continue;
            if (out != i) rows_[out] = std::move(rows_[i]);
            ++out;
        }
        const std::size_t removed = rows_.size() - out;
        rows_.resize(out);
        return removed;
    }

  private:
    std::vector<Row> rows_;
};

using AsciiTable = EntryTable<AsciiEntry>;
using UnicodeTable = EntryTable<UnicodeEntry>;
using FontTable = EntryTable<FontEntry>;
using ControlEditTable = EntryTable<ControlEdit>;

// The three tables of one project, bound to the target they were scanned from so that
// commands writing project files never mix one target's rows with another's folder.
struct ProjectTables {
    AsciiTable ascii;
    UnicodeTable unicode;
    FontTable font;
    // Controls moved or resized, one row per changed field, in offset order.
    ControlEditTable controls;
    // The code page the rows' texts are bytes of: the project's target language's.
    CodePage codePage = CodePage::defaultOne();

    void clear() {
        ascii.clear();
        unicode.clear();
        font.clear();
        controls.clear();
    }
};

}  // namespace varnelle
