#pragma once

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QString>

namespace varnelle::gui {

// `w` named `name` (its objectName), for chaining at creation.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A label placed at `geometry`, named when `name` is given.
inline QLabel* label(QWidget* parent, const QString& text, QRect geometry,
                     const char* name = nullptr, bool bold = false) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// A label that acts as a link: underlined, blue, the pointing hand over it.
inline QLabel* linkLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    QLabel* l = label(parent, text, geometry, name);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(p);
    l->setCursor(Qt::PointingHandCursor);
    // Skins colour link labels through this property; without a skin the palette's blue holds.
    l->setProperty("linkStyle", QStringLiteral("hot"));
    return l;
}

}  // namespace varnelle::gui
