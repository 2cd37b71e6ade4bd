#pragma once

#include <QDialog>
#include <cstddef>

#include "interchange/project_exchange.hpp"
#include "tables/table_kind.hpp"

class QLabel;
class QTreeWidget;

namespace varnelle::gui {

// What an import did not take, one line per unit: its id, the row's original and why. A
// double-clicked line leads to its row; units the project has no row for are listed too.
class ImportRefusalsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ImportRefusalsDialog(QWidget* parent = nullptr);

    // Lists the refusals of `report` against the tables the import went into; returns the
    // number of lines.
    std::size_t fill(const interchange::ImportReport& report, const ProjectTables& tables);

    [[nodiscard]] QTreeWidget* list() const { return list_; }

  signals:
    void rowChosen(varnelle::TableKind table, std::size_t row);

  private:
    QLabel* summary_;
    QTreeWidget* list_;
};

}  // namespace varnelle::gui
