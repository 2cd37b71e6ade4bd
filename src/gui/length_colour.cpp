/*
 * Colours a length label by its LengthColour, setting both palette and style sheet.
 */
#include "length_colour.hpp"

#include <QColor>
#include <QLabel>
#include <QPalette>

namespace varnelle::gui {

void showLengthColour(QLabel* label, LengthColour colour) {
    // Normal clears both the palette and the style sheet, so an earlier colour does not linger.
    if (colour == LengthColour::Normal) {
        label->setStyleSheet(QString());
        label->setPalette(QPalette());
        return;
    }
    const QColor c = colour == LengthColour::Blue ? QColor(Qt::blue) : QColor(Qt::red);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
}

}  // namespace varnelle::gui
