#pragma once

#include "tform9.hpp"

namespace varnelle::gui {

// The replace progress window: the search progress window's layout with its own
// caption and its own activation, which the patch run fills in.
class TForm6 : public TForm9 {
    Q_OBJECT
public:
    explicit TForm6(Ui& ui, QWidget* parent = nullptr);

protected:
    void FormActivate() override;
};

}  // namespace varnelle::gui
