#include "tform6.hpp"

#include <QLabel>

namespace varnelle::gui {

TForm6::TForm6(Ui& ui, QWidget* parent) : TForm9(ui, parent) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("替换子串"));
    setFixedSize(203, 20);
    Image2->move(178, Image2->y());
}

// The patch run starts here once the writer exists; until then activation does nothing.
void TForm6::FormActivate() {}

}  // namespace varnelle::gui
