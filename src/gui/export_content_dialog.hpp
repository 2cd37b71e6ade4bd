#pragma once

#include <QDialog>
#include <utility>
#include <vector>

#include "export_content.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace varnelle::gui {

// The choice of tables and statuses before an export; it says how many rows the choice
// writes, and OK stays off while it writes none.
class ExportContentDialog final : public QDialog {
    Q_OBJECT

  public:
    ExportContentDialog(const ExportContent& start, ExportCounter count, QWidget* parent = nullptr);

    [[nodiscard]] ExportContent content() const;

  private:
    void updateCount();

    ExportCounter count_;
    QCheckBox* ascii_ = nullptr;
    QCheckBox* unicode_ = nullptr;
    std::vector<std::pair<RowStatus, QCheckBox*>> statuses_;
    QLabel* countLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace varnelle::gui
