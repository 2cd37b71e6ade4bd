#pragma once

#include <QDialog>
#include <cstdint>
#include <span>
#include <vector>

#include "check/text_checks.hpp"
#include "terminology/term_index.hpp"

class QLabel;
class QTreeWidget;

namespace varnelle::gui {

// "检查": every finding of the text checks over the whole project, one line each, errors
// first in their table order. Double-clicking a line asks for its row to be shown.
class CheckListDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CheckListDialog(QWidget* parent = nullptr);

    // Runs the checks on the tables and lists what they find, then the blocks (forms) a run
    // would refuse as unbalanced; returns the number of errors. `image`: the program the deep
    // scan read the tables from, whose forms show whether each translation fits its control
    // (empty: not checked). `terms`: the glossary whose terms the translations should use.
    std::size_t fill(const ProjectTables& tables, bool formsMayMove = true,
                     std::span<const std::uint8_t> image = {}, const TermIndex* terms = nullptr);

    [[nodiscard]] QTreeWidget* list() const { return list_; }

  signals:
    void rowChosen(varnelle::TableKind table, std::size_t row);

  private:
    QTreeWidget* list_;
    QLabel* summary_;
    std::vector<CheckFinding> findings_;
};

}  // namespace varnelle::gui
