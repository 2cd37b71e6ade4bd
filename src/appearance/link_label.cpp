/*
 * Makes a QLabel act as a link. The constructor underlines the font, colours the text through the
 * palette and sets a hand cursor. The mouse handlers emit clicked only for a left press followed
 * by a left release inside the label.
 */
#include "appearance/link_label.hpp"

#include <QMouseEvent>
#include <QPalette>

namespace varnelle {

LinkLabel::LinkLabel(const QString& text, QWidget* parent, Style style)
    : QLabel(text, parent), style_(style) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText,
               style == Style::Purple ? QColor(0x80, 0x00, 0x80) : p.color(QPalette::Link));
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
    // Plain text, so a caption is never read as rich text.
    setTextFormat(Qt::PlainText);
}

QString LinkLabel::linkStyle() const {
    return style_ == Style::Purple ? QStringLiteral("purple") : QStringLiteral("hot");
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the label cancels the click, as on a button; pressed_ is cleared after
    // every release.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}

}  // namespace varnelle
