#pragma once

#include <QDialog>
#include <cstdint>
#include <span>

#include "tables/entries.hpp"
#include "text/code_page.hpp"

class QPushButton;
class QTreeWidget;

namespace varnelle::gui {

// The add-character balance list: one line per block with its growth and give-up sums.
class BalanceListDialog : public QDialog {
    Q_OBJECT
  public:
    explicit BalanceListDialog(QWidget* parent = nullptr);

    // Rebuilds the list from the ASCII rows: one line per run of rows of one block.
    // False when the table is empty (then there is nothing to show).
    bool fill(std::span<const AsciiEntry> rows, const CodePage& codePage, bool formsMayMove = false);

  signals:
    // A line was double-clicked: the main table should show that block's (form's) rows.
    void blockChosen(std::uint32_t block);
    // "自动配平": the main window proposes give-ups for the unbalanced blocks.
    void autoBalanceRequested();

  private:
    QTreeWidget* list_;
    QPushButton* closeButton_;
    QPushButton* autoBalanceButton_;
};

}  // namespace varnelle::gui
