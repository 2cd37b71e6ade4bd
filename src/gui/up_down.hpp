#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace varnelle::gui {

// A pair of small arrow buttons attached to an edit box: they step a position between
// a minimum and a maximum and write it into the edit box as a decimal number.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void setAssociate(QLineEdit* edit);
    void setRange(int min, int max);
    void setPosition(int position);
    [[nodiscard]] int min() const { return min_; }
    [[nodiscard]] int max() const { return max_; }
    [[nodiscard]] int position() const { return position_; }

signals:
    void positionChanged(int position);

private:
    void step(int delta);

    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* edit_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

}  // namespace varnelle::gui
