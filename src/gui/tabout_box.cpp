/*
 * Builds a fixed-size about dialog: a sunken panel holding a bold 15-point product name label and
 * a version label, with an OK button below it that closes the dialog by accepting it. All controls
 * sit at fixed pixel positions inside the 295 by 259 window.
 */
#include "tabout_box.hpp"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "gui_fonts.hpp"

namespace varnelle::gui {

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于"));
    setFont(songFontPoints(9));
    setFixedSize(295, 259);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(8, 8, 279, 207);
    auto* name = new QLabel(QStringLiteral("Varnelle"), panel);
    name->setObjectName(QStringLiteral("ProductName"));
    QFont big = songFontPoints(15);
    big.setBold(true);
    name->setFont(big);
    name->setGeometry(88, 16, 180, 30);
    auto* version = new QLabel(QStringLiteral("版本:0.99 Beta 0216"), panel);
    version->setObjectName(QStringLiteral("Version"));
    version->setGeometry(88, 56, 180, 16);

    // The default button, so Enter also accepts the dialog.
    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 224, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace varnelle::gui
