#include "tth.hpp"

#include <QPushButton>

#include "gui_fonts.hpp"
#include "icons.hpp"

namespace varnelle::gui {

TTH::TTH(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui_(ui) {
    setObjectName(QStringLiteral("TH"));
    setWindowTitle(QStringLiteral("翻译英文字串"));
    setFont(songFontPoints(9));
    setFixedSize(361, 265);

    auto button = [this](const char* name, const QString& caption, IconRole role, int left) {
        auto* b = new QPushButton(icon(role), caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 232, 75, 25);
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("确定"), IconRole::Translated, 192);
    BitBtn2 = button("BitBtn2", QStringLiteral("关闭"), IconRole::Cancel, 276);
    BitBtn3 = button("BitBtn3", QStringLiteral("确定"), IconRole::Translated, 192);
    BitBtn4 = button("BitBtn4", QStringLiteral("关闭"), IconRole::Cancel, 276);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    setButtonPair(EditMode::Ascii);
}

void TTH::setButtonPair(EditMode mode) {
    pair_ = mode;
    const bool ascii = mode == EditMode::Ascii;
    BitBtn1->setVisible(ascii);
    BitBtn2->setVisible(ascii);
    BitBtn3->setVisible(!ascii);
    BitBtn4->setVisible(!ascii);
}

}  // namespace varnelle::gui
