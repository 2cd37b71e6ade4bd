#pragma once

#include <QDialog>
#include <span>

#include "tables/entries.hpp"

class QPushButton;
class QTreeWidget;

namespace varnelle::gui {

// The add-character balance list: one line per block with its growth and give-up sums.
class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(QWidget* parent = nullptr);

    // Rebuilds the list from the ASCII rows: one line per run of rows of one block.
    // False when the table is empty (then there is nothing to show).
    bool fill(std::span<const AsciiEntry> rows);

    QTreeWidget* ListView1;
    QPushButton* Button2;
};

}  // namespace varnelle::gui
