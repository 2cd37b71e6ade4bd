/*
 * Creates a Qt control under a parent, gives it an object name and a fixed geometry, and returns
 * it with its own type, so a dialog page can be laid out by absolute position with one call per
 * control. Each control is owned by the parent widget it is created under. The object name set
 * here is the key the dialog's saved replace settings use to find a control.
 */
#pragma once

// Small builders for the controls of the dictionary and replace-options dialog.

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "icons.hpp"

namespace varnelle::gui::dialog_widgets {

// A null name leaves the object name empty, which is how the frame and the title's icon label stay
// unnamed. Returning W* keeps the caller's concrete type, so no cast is needed.
template <typename W>
W* placed(W* w, const char* name, QRect geometry) {
    if (name) w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

inline QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    return placed(new QLabel(text, parent), name, geometry);
}

inline QGroupBox* group(QWidget* parent, const char* name, const QString& title, QRect geometry) {
    return placed(new QGroupBox(title, parent), name, geometry);
}

inline QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, QRect geometry,
                           bool checked) {
    auto* c = placed(new QCheckBox(text, parent), name, geometry);
    c->setChecked(checked);
    return c;
}

inline QRadioButton* radioButton(QWidget* parent, const char* name, const QString& text,
                                 QRect geometry, bool checked) {
    auto* r = placed(new QRadioButton(text, parent), name, geometry);
    r->setChecked(checked);
    return r;
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& text, IconRole role,
                           QRect geometry) {
    auto* b = placed(new QPushButton(icon(role), text, parent), name, geometry);
    // Without auto-default, a button that gets focus in the dialog does not become the default
    // button, so Enter does not press it.
    b->setAutoDefault(false);
    return b;
}

// The sunken frame that holds a page's controls.
inline QFrame* frame(QWidget* parent, QRect geometry) {
    // Passes no name, so the frame never shows up as a named control.
    auto* f = placed(new QFrame(parent), nullptr, geometry);
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return f;
}

// A page's heading: an icon and a bold title at 12 points.
inline void pageTitle(QWidget* parent, IconRole role, const QString& text, const char* name,
                      QLabel*& title) {
    auto* image = placed(new QLabel(parent), nullptr, {12, 10, 16, 16});
    image->setPixmap(icon(role).pixmap(16, 16));
    title = label(parent, name, text, {32, 8, 150, 20});
    QFont f = title->font();
    f.setPointSize(12);
    f.setBold(true);
    title->setFont(f);
}

}  // namespace varnelle::gui::dialog_widgets
