#pragma once

#include <QDialog>

#include "edit_mode.hpp"
#include "windows.hpp"

class QPushButton;

namespace varnelle::gui {

class Ui;

// The entry editor. It has two pairs of buttons at one place, one for ASCII rows and
// one for Unicode rows; exactly one pair is visible, chosen with the editing mode.
class TTH : public QDialog {
    Q_OBJECT
public:
    explicit TTH(Ui& ui, QWidget* parent = nullptr);

    void setWindows(const Windows& windows) { windows_ = windows; }
    void setButtonPair(EditMode mode);
    [[nodiscard]] EditMode buttonPair() const { return pair_; }

    QPushButton* BitBtn1;  // 确定, ASCII
    QPushButton* BitBtn2;  // 关闭, ASCII
    QPushButton* BitBtn3;  // 确定, Unicode
    QPushButton* BitBtn4;  // 关闭, Unicode

protected:
    Ui& ui_;
    Windows windows_;

private:
    EditMode pair_ = EditMode::Ascii;
};

}  // namespace varnelle::gui
