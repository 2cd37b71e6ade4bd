#include "gui_fonts.hpp"

#include <QStringList>

namespace varnelle::gui {

namespace {

QFont songFont() {
    QFont f(QStringLiteral("SimSun"));
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("NSimSun"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setStyleHint(QFont::SansSerif);
    return f;
}

}  // namespace

QFont songFontPoints(int points) {
    QFont f = songFont();
    f.setPointSize(points);
    return f;
}

QFont songFontPixels(int pixels) {
    QFont f = songFont();
    f.setPixelSize(pixels);
    return f;
}

}  // namespace varnelle::gui
