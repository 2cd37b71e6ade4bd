#pragma once

#include <QDialog>

class QPushButton;

namespace varnelle::gui {

// The about box: product name, version and a button to close it.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QPushButton* OKButton;
};

}  // namespace varnelle::gui
