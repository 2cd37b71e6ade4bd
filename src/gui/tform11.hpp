#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace varnelle::gui {

// The add-character balance list: one line per block with its growth and give-up sums.
class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(QWidget* parent = nullptr);

    QTreeWidget* ListView1;
    QPushButton* Button2;
};

}  // namespace varnelle::gui
