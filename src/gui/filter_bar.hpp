#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "tables/entries.hpp"
#include "tables/entry_table.hpp"
#include "tables/row_status.hpp"
#include "text/code_page.hpp"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLineEdit;

namespace varnelle::gui {

// The fields the filter text is looked for in, in the order the bar offers them.
enum class FilterField : int { All, Control, Form, Property, Block };

// The filter bar's criteria, taken once and shared by the views' row tests.
struct FilterCriteria {
    QString text;
    std::string asciiText;  // lower-case, when the text is plain ASCII
    FilterField field = FilterField::All;
    std::optional<RowStatus> status;
    bool unbalancedOnly = false;
    std::unordered_set<std::uint32_t> unbalancedBlocks;
    CodePage codePage = CodePage::defaultOne();  // the texts' code page

    [[nodiscard]] bool any() const { return !text.isEmpty() || status || unbalancedOnly; }
    [[nodiscard]] bool accepts(const AsciiEntry& r) const;
    // Unicode rows belong to no control, form or block.
    [[nodiscard]] bool accepts(const UnicodeEntry& r) const;
    // Fonts have no status and no text of their own: the status filter leaves them alone.
    [[nodiscard]] bool accepts(const FontEntry& r) const;

  private:
    [[nodiscard]] bool has(const std::string& text8) const;
    [[nodiscard]] bool blockIs(std::uint32_t block) const;
};

// A view's row test over `table` (table row numbers), for the filter models.
template <typename Row>
std::function<bool(int)> filterRowTest(const EntryTable<Row>& table,
                                       std::shared_ptr<const FilterCriteria> criteria) {
    return [&table, criteria](int row) {
        return row >= 0 && static_cast<std::size_t>(row) < table.count() &&
               criteria->accepts(table.at(static_cast<std::size_t>(row)));
    };
}

// The bar above the tables that narrows what they show: a text, the field it is looked for
// in, a status, and "only the blocks (forms) out of balance". It decides nothing about the
// rows themselves; the window applies its criteria to the views.
class FilterBar : public QWidget {
    Q_OBJECT
  public:
    explicit FilterBar(QWidget* parent = nullptr);

    // The criteria as set, over the project's ASCII rows (for the blocks out of balance)
    // and in its code page.
    [[nodiscard]] FilterCriteria criteria(const ProjectTables& tables) const;
    [[nodiscard]] bool unbalancedOnly() const;
    // Back to showing every row, without announcing it.
    void reset();
    // Only the rows of block (form) `block`, without announcing it.
    void setBlock(std::uint32_t block);
    // The text box takes the focus, its text selected.
    void focusText();

  signals:
    void criteriaChanged();
    // The close button, or Esc in the bar.
    void closeRequested();

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QLineEdit* text_;
    QComboBox* field_;
    QComboBox* status_;
    QCheckBox* unbalancedOnly_;
};

}  // namespace varnelle::gui
