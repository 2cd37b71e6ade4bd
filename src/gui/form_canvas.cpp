/*
 * Paints a form picture as a classic window, with its caption bar, an optional menu bar and its
 * controls, and lets the user choose a control and move or resize it with the mouse or the arrow
 * keys. Controls are drawn with a private QStyle and a fixed palette, in client coordinates under
 * a painter translated by clientOrigin. A press chooses a control and starts a drag whose preview
 * rect is kept in dragTo_. controlDragged reports the old and new rect on release, or at once for
 * each arrow key. The canvas itself never changes a control's rect; only a new setPicture does.
 */
#include "form_canvas.hpp"

#include <QtWidgets/qdrawutil.h>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <algorithm>

namespace varnelle::gui {

namespace {

// The classic window's frame at 96 DPI.
constexpr int kMargin = 8;        // around the drawn window, in the canvas
constexpr int kTitleHeight = 18;  // caption bar
constexpr int kMenuHeight = 19;   // menu bar
constexpr int kHandle = 5;        // the chosen control's grab handles
constexpr int kEdgeGrab = 4;      // how near an edge a drag resizes

int frameWidth(bool sizable) {
    // The drawn window's border thickness: 4 px for a sizable form, otherwise 3.
    return sizable ? 4 : 3;
}

bool hasMenuBar(const FormPicture& picture) {
    // The menu bar is drawn only when at least one Menu control is visible. Hidden menu items
    // alone leave out the bar, which moves the client area up by kMenuHeight.
    return std::ranges::any_of(picture.controls, [](const DrawnControl& c) {
        return c.kind == DrawnControl::Kind::Menu && c.visible;
    });
}

QPalette classicPalette() {
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
    pal.setColor(QPalette::Button, QColor(0xD4, 0xD0, 0xC8));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Midlight, QColor(0xD4, 0xD0, 0xC8));
    pal.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
    return pal;
}

}  // namespace

FormCanvas::FormCanvas(QWidget* parent)
    : QWidget(parent), style_(QStyleFactory::create(QStringLiteral("Windows"))) {
    setObjectName(QStringLiteral("formCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking lets mouseMoveEvent run without a button held, so the resize cursors can
    // follow the pointer.
    setMouseTracking(true);
    // Fusion is the fallback when the Windows style cannot be created.
    if (!style_) style_ = QStyleFactory::create(QStringLiteral("Fusion"));
}

FormCanvas::~FormCanvas() {
    delete style_;
}

void FormCanvas::setPicture(FormPicture picture) {
    picture_ = std::move(picture);
    // A chosen control that the new picture no longer holds is dropped, and any drag in progress
    // is abandoned, so no stale rect is reported on release.
    if (chosen_ && !drawnOf(*chosen_)) chosen_.reset();
    drag_ = Drag::None;
    // adjustSize resizes the canvas to the new picture's sizeHint.
    updateGeometry();
    adjustSize();
    update();
}

void FormCanvas::choose(std::optional<std::size_t> control) {
    // Choosing a control that is not in the picture counts as choosing none.
    if (control && !drawnOf(*control)) control.reset();
    if (chosen_ == control) return;
    chosen_ = control;
    update();
}

QPoint FormCanvas::clientOrigin() const {
    const int frame = frameWidth(picture_.sizable);
    // For example, a sizable form with a menu bar gives x = 8 + 4 = 12 and y = 8 + 4 + 18 + 19 =
    // 49.
    return {kMargin + frame,
            kMargin + frame + kTitleHeight + (hasMenuBar(picture_) ? kMenuHeight : 0)};
}

QSize FormCanvas::sizeHint() const {
    const QPoint o = clientOrigin();
    const int frame = frameWidth(picture_.sizable);
    // Adds the client size, then the frame and the margin on the right and bottom. For example, a
    // sizable form with no menu bar and a 300 × 200 client gives a width of 12 + 300 + 4 + 8 = 324
    // and a height of 30 + 200 + 4 + 8 = 242.
    return {o.x() + picture_.client.width() + frame + kMargin,
            o.y() + picture_.client.height() + frame + kMargin};
}

const DrawnControl* FormCanvas::drawnOf(std::size_t control) const {
    // A linear search by control number; returns nullptr when the control is not in the picture.
    const auto it = std::ranges::find(picture_.controls, control, &DrawnControl::control);
    return it == picture_.controls.end() ? nullptr : &*it;
}

// The innermost control under the point: children come after their parents, so the last hit.
const DrawnControl* FormCanvas::controlAt(QPoint widgetPos) const {
    const QPoint p = widgetPos - clientOrigin();
    for (auto it = picture_.controls.rbegin(); it != picture_.controls.rend(); ++it) {
        // Lines are skipped, so a click on a line picks what lies under it.
        if (it->kind == DrawnControl::Kind::Line) continue;
        // Each rect is widened by one pixel on every side, so a click on a control's outer edge
        // still picks it.
        if (it->rect.adjusted(-1, -1, 1, 1).contains(p)) return &*it;
    }
    return nullptr;
}

FormCanvas::Drag FormCanvas::dragAt(const DrawnControl& c, QPoint widgetPos) const {
    // A control that is not editable can be chosen but never dragged.
    if (!c.editable) return Drag::None;
    const QPoint p = widgetPos - clientOrigin();
    // True within kEdgeGrab px of the right edge, and vertically within the rect's span plus the
    // same slack; bottom works the same way. For example, a rect at x 10 with width 50 has its
    // edge at 60, so x from 56 to 64 grabs it.
    const bool right = std::abs(p.x() - (c.rect.x() + c.rect.width())) <= kEdgeGrab &&
                       p.y() >= c.rect.top() - kEdgeGrab &&
                       p.y() <= c.rect.y() + c.rect.height() + kEdgeGrab;
    const bool bottom = std::abs(p.y() - (c.rect.y() + c.rect.height())) <= kEdgeGrab &&
                        p.x() >= c.rect.left() - kEdgeGrab &&
                        p.x() <= c.rect.x() + c.rect.width() + kEdgeGrab;
    if (right && bottom) return Drag::ResizeCorner;
    if (right) return Drag::ResizeRight;
    if (bottom) return Drag::ResizeBottom;
    // Inside the rect but away from the grab zones moves the control; anywhere else outside it
    // gives None.
    return c.rect.contains(p) ? Drag::Move : Drag::None;
}

void FormCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    drawFrame(p);
    p.save();
    p.translate(clientOrigin());
    for (const DrawnControl& c : picture_.controls) {
        // Menu items are drawn by drawFrame in the menu bar, not among the client's controls.
        if (c.kind == DrawnControl::Kind::Menu) continue;
        p.save();
        // Controls that are not visible are still drawn, only faded.
        if (!c.visible) p.setOpacity(0.45);
        drawControl(p, c);
        p.restore();
    }
    // Outlines over everything: a text that does not fit, a control out of place.
    for (const DrawnControl& c : picture_.controls) {
        if (c.problem.isEmpty()) continue;
        QPen pen(QColor(0xE0, 0x10, 0x10), 2);
        // A misfit gets a solid outline; any other problem gets a dashed one.
        if (!c.misfit) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(c.rect.adjusted(0, 0, -1, -1));
    }
    // The dashed preview appears only during a drag, and only once the rect has actually changed.
    if (drag_ != Drag::None && dragTo_ != dragFrom_) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(dragTo_.adjusted(0, 0, -1, -1));
    }
    if (chosen_) {
        // Handles are drawn last, so they lie over the outlines and the drag preview.
        if (const DrawnControl* c = drawnOf(*chosen_)) drawHandles(p, c->rect);
    }
    p.restore();
}

void FormCanvas::drawFrame(QPainter& p) const {
    const QPalette pal = classicPalette();
    const int frame = frameWidth(picture_.sizable);
    const QPoint o = clientOrigin();
    // The height runs from the top margin: o.y() - kMargin covers the frame, caption and any menu
    // bar, then come the client height and the bottom frame.
    const QRect window(kMargin, kMargin, picture_.client.width() + 2 * frame,
                       o.y() - kMargin + picture_.client.height() + frame);
    qDrawWinPanel(&p, window, pal, false, &pal.brush(QPalette::Window));
    // Caption bar: the classic active gradient.
    const QRect title(kMargin + frame, kMargin + frame, picture_.client.width(), kTitleHeight);
    QLinearGradient g(title.topLeft(), title.topRight());
    g.setColorAt(0, QColor(0x0A, 0x24, 0x6A));
    g.setColorAt(1, QColor(0xA6, 0xCA, 0xF0));
    p.fillRect(title, g);
    QFont f = picture_.captionFont;
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(title.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               picture_.caption);
    // Menu bar.
    if (hasMenuBar(picture_)) {
        const QRect bar(kMargin + frame, title.bottom() + 1, picture_.client.width(), kMenuHeight);
        p.fillRect(bar, pal.window());
        for (const DrawnControl& c : picture_.controls) {
            if (c.kind != DrawnControl::Kind::Menu || !c.visible) continue;
            // The painter is not translated yet, so menu rects are moved by the client origin
            // here.
            const QRect r = c.rect.translated(o);
            p.setFont(c.font);
            p.setPen(Qt::black);
            style_->drawItemText(&p, r, Qt::AlignCenter | Qt::TextShowMnemonic, pal, true, c.text);
            // A dotted box marks the chosen menu item.
            if (chosen_ == c.control) {
                p.setPen(QPen(Qt::black, 1, Qt::DotLine));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            if (!c.problem.isEmpty()) {
                p.setPen(QPen(QColor(0xE0, 0x10, 0x10), 2));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
        }
    }
    // The client area is filled last, over the panel's interior.
    p.fillRect(QRect(o, picture_.client), pal.window());
}

void FormCanvas::drawControl(QPainter& p, const DrawnControl& c) const {
    using Kind = DrawnControl::Kind;
    const QPalette pal = classicPalette();
    p.setFont(c.font);
    const QFontMetrics metrics(c.font);
    // Buttons, check boxes and option buttons share one style option and differ only in element
    // and state; check and option boxes are always drawn unchecked.
    const auto button = [&](QStyle::ControlElement element, QStyle::State state) {
        QStyleOptionButton o;
        o.rect = c.rect;
        o.text = c.text;
        o.palette = pal;
        o.fontMetrics = metrics;
        o.state = QStyle::State_Enabled | state;
        style_->drawControl(element, &o, &p, nullptr);
    };
    switch (c.kind) {
        case Kind::Button:
            button(QStyle::CE_PushButton, QStyle::State_Raised);
            return;
        case Kind::CheckBox:
            button(QStyle::CE_CheckBox, QStyle::State_Off);
            return;
        case Kind::Option:
            button(QStyle::CE_RadioButton, QStyle::State_Off);
            return;
        case Kind::Frame: {
            // The etched border runs through the middle of the caption's line.
            const int textHeight = metrics.height();
            const QRect border = c.rect.adjusted(0, textHeight / 2, 0, 0);
            qDrawShadeRect(&p, border, pal, true, 1, 0);
            if (!c.text.isEmpty()) {
                const QString shown =
                    QString(c.text).remove(QRegularExpression(QStringLiteral("&(?!&)")));
                // The caption gap is the text width plus 4, but no wider than the frame less 8;
                // max(0, w) keeps a very narrow frame from giving a negative width.
                const int w = std::min(metrics.horizontalAdvance(shown) + 4, c.rect.width() - 8);
                const QRect label(c.rect.x() + 7, c.rect.y(), std::max(0, w), textHeight);
                // Filling the gap with the window colour erases the border line behind the
                // caption.
                p.fillRect(label, pal.window());
                style_->drawItemText(&p, label.adjusted(2, 0, 0, 0),
                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, pal, true,
                                     c.text);
            }
            return;
        }
        case Kind::Label: {
            if (c.border) qDrawWinPanel(&p, c.rect, pal, true, nullptr);
            const QRect inner = c.border ? c.rect.adjusted(2, 2, -2, -2) : c.rect;
            p.save();
            // The clip keeps the label's text from spilling outside it or over its border.
            p.setClipRect(inner);
            p.setPen(Qt::black);
            style_->drawItemText(&p, inner,
                                 int(c.alignment | Qt::AlignTop | Qt::TextShowMnemonic) |
                                     (c.wordWrap ? int(Qt::TextWordWrap) : 0),
                                 pal, true, c.text);
            p.restore();
            return;
        }
        case Kind::TextBox: {
            if (c.border) {
                qDrawWinPanel(&p, c.rect, pal, true, &pal.brush(QPalette::Base));
            } else {
                p.fillRect(c.rect, pal.base());
            }
            const QRect inner = c.rect.adjusted(3, 3, -3, -3);
            p.save();
            p.setClipRect(inner);
            p.setPen(Qt::black);
            // Unless wordWrap is set, a text box shows a single line, cut off by the clip.
            p.drawText(inner,
                       int(c.alignment | Qt::AlignTop) |
                           (c.wordWrap ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine)),
                       c.text);
            p.restore();
            return;
        }
        case Kind::ListBox: {
            qDrawWinPanel(&p, c.rect, pal, true, &pal.brush(QPalette::Base));
            const QRect inner = c.rect.adjusted(3, 2, -3, -2);
            p.save();
            p.setClipRect(inner);
            p.setPen(Qt::black);
            int y = inner.y();
            // Items are stacked one line height apart from the top, and the clip hides those that
            // pass the bottom.
            for (const QString& item : c.items) {
                p.drawText(QRect(inner.x(), y, inner.width(), metrics.height()),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item);
                y += metrics.height();
            }
            p.restore();
            return;
        }
        case Kind::ComboBox: {
            QStyleOptionComboBox o;
            // The combo is drawn at most 21 px high, whatever the control's height.
            o.rect = QRect(c.rect.topLeft(), QSize(c.rect.width(), std::min(c.rect.height(), 21)));
            o.currentText = c.text;
            o.palette = pal;
            o.fontMetrics = metrics;
            o.editable = true;
            o.frame = true;
            o.state = QStyle::State_Enabled;
            o.subControls = QStyle::SC_All;
            style_->drawComplexControl(QStyle::CC_ComboBox, &o, &p, nullptr);
            // The text goes into the edit-field rect as the style lays it out, so it does not
            // overlap the drop-down button.
            const QRect text = style_->subControlRect(QStyle::CC_ComboBox, &o,
                                                      QStyle::SC_ComboBoxEditField, nullptr);
            p.setPen(Qt::black);
            p.drawText(text.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, c.text);
            return;
        }
        case Kind::PictureBox:
            if (c.border) {
                qDrawWinPanel(&p, c.rect, pal, true, &pal.brush(QPalette::Window));
            } else {
                p.fillRect(c.rect, pal.window());
            }
            return;
        case Kind::Image:
        case Kind::Shape:
            p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(c.rect.adjusted(0, 0, -1, -1));
            return;
        case Kind::Line:
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(c.line);
            return;
        case Kind::HScrollBar:
        case Kind::VScrollBar: {
            QStyleOptionSlider o;
            o.rect = c.rect;
            o.palette = pal;
            o.orientation = c.kind == Kind::HScrollBar ? Qt::Horizontal : Qt::Vertical;
            o.minimum = 0;
            // A fixed range and page step are used, since only the bar's look matters.
            o.maximum = 100;
            o.pageStep = 10;
            o.state = QStyle::State_Enabled |
                      (c.kind == Kind::HScrollBar ? QStyle::State_Horizontal : QStyle::State_None);
            o.subControls = QStyle::SC_All;
            style_->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, nullptr);
            return;
        }
        case Kind::Invisible:
            qDrawWinPanel(&p, c.rect, pal, false, &pal.brush(QPalette::Button));
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.setFont(QFont(p.font().family(), 7));
            // Only the first three characters of the text are shown, in a small font centred in
            // the box.
            p.drawText(c.rect, Qt::AlignCenter, c.text.left(3));
            return;
        case Kind::Other:
            qDrawWinPanel(&p, c.rect, pal, true, &pal.brush(QPalette::Base));
            // A control with header cells is drawn as a header row instead of its centred text.
            if (!c.cells.empty()) {
                drawHeader(p, c);
                return;
            }
            p.setPen(QColor(0x70, 0x70, 0x70));
            p.drawText(c.rect.adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap, c.text);
            return;
        case Kind::Menu:
            return;
    }
}

// A ListView's header row inside its sunken border: raised buttons one per column, each text
// with a margin of 6 px on either side, cut at the column's edge as the header cuts it.
void FormCanvas::drawHeader(QPainter& p, const DrawnControl& c) const {
    // The header uses the style's own standard palette rather than the classic one used for the
    // other controls.
    const QPalette pal = style_->standardPalette();
    const QRect inner = c.rect.adjusted(2, 2, -2, -2);
    const int height = QFontMetrics(c.font).height() + 6;
    p.save();
    p.setClipRect(inner);
    p.setFont(c.font);
    for (const auto& cell : c.cells) {
        // cell.left is measured from the inner rect, and every cell is one text line plus 6 px
        // high.
        const QRect r(inner.x() + cell.left, inner.y(), cell.width, height);
        qDrawWinButton(&p, r, pal, false, &pal.brush(QPalette::Button));
        const QRect text = r.adjusted(6, 0, -6, 0);
        p.save();
        // Clipping to the intersection cuts a text both at its own cell's margin and at the
        // control's inner edge.
        p.setClipRect(text.intersected(inner));
        p.setPen(Qt::black);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cell.text);
        p.restore();
        if (cell.misfit) {
            p.setPen(QPen(QColor(0xE0, 0x10, 0x10), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
    }
    p.restore();
}

void FormCanvas::drawHandles(QPainter& p, QRect r) const {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x00, 0x80));
    // There are eight handles, one at each corner and edge midpoint, each kHandle px square and
    // centred on its point. right and bottom lie one pixel past the rect's last column and row.
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    const int midX = r.x() + r.width() / 2;
    const int midY = r.y() + r.height() / 2;
    for (const QPoint at : {QPoint(r.x(), r.y()), QPoint(midX, r.y()), QPoint(right, r.y()),
                            QPoint(r.x(), midY), QPoint(right, midY), QPoint(r.x(), bottom),
                            QPoint(midX, bottom), QPoint(right, bottom)}) {
        p.drawRect(QRect(at - QPoint(kHandle / 2, kHandle / 2), QSize(kHandle, kHandle)));
    }
}

void FormCanvas::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    setFocus();
    const QPoint pos = e->position().toPoint();
    // The chosen control's edges first: they may lie just outside it.
    const DrawnControl* hit = nullptr;
    // The chosen control is tested first, with the grab slack, so a press just outside its edge
    // still resizes it instead of choosing whatever lies beneath.
    if (chosen_) {
        if (const DrawnControl* c = drawnOf(*chosen_); c && dragAt(*c, pos) != Drag::None) hit = c;
    }
    if (!hit) {
        // Menu items lie outside the client area, so they are hit-tested in widget coordinates;
        // the last match wins.
        for (const DrawnControl& c : picture_.controls) {
            if (c.kind == DrawnControl::Kind::Menu &&
                c.rect.translated(clientOrigin()).contains(pos))
                hit = &c;
        }
    }
    if (!hit) hit = controlAt(pos);
    const std::optional<std::size_t> now = hit ? std::optional(hit->control) : std::nullopt;
    if (now != chosen_) {
        chosen_ = now;
        update();
    }
    // controlChosen is emitted on every left press, even when the choice is unchanged or is none.
    emit controlChosen(now);
    // Menu items can be chosen but never dragged.
    if (hit && hit->kind != DrawnControl::Kind::Menu) {
        drag_ = dragAt(*hit, pos);
        dragStart_ = pos;
        // dragFrom_ keeps the starting rect and dragTo_ the preview; a press without movement
        // leaves the two equal.
        dragFrom_ = dragTo_ = hit->rect;
    }
}

void FormCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // With no drag in progress, the move only updates the cursor, showing resize shapes over the
    // chosen control's grab zones.
    if (drag_ == Drag::None) {
        Drag d = Drag::None;
        if (chosen_) {
            if (const DrawnControl* c = drawnOf(*chosen_)) d = dragAt(*c, pos);
        }
        setCursor(d == Drag::ResizeCorner   ? Qt::SizeFDiagCursor
                  : d == Drag::ResizeRight  ? Qt::SizeHorCursor
                  : d == Drag::ResizeBottom ? Qt::SizeVerCursor
                                            : Qt::ArrowCursor);
        return;
    }
    // The new rect is always worked out from the starting rect and the total offset, not added up
    // move by move, and it never shrinks below 1 px. For example, a width of 50 dragged 70 px left
    // gives a width of 1.
    const QPoint delta = pos - dragStart_;
    QRect to = dragFrom_;
    switch (drag_) {
        case Drag::Move:
            to.translate(delta);
            break;
        case Drag::ResizeRight:
            to.setWidth(std::max(1, dragFrom_.width() + delta.x()));
            break;
        case Drag::ResizeBottom:
            to.setHeight(std::max(1, dragFrom_.height() + delta.y()));
            break;
        case Drag::ResizeCorner:
            to.setSize(QSize(std::max(1, dragFrom_.width() + delta.x()),
                             std::max(1, dragFrom_.height() + delta.y())));
            break;
        case Drag::None:
            break;
    }
    if (to != dragTo_) {
        dragTo_ = to;
        update();
    }
}

void FormCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || drag_ == Drag::None) return;
    drag_ = Drag::None;
    update();
    // Only a changed rect is reported, so a click without movement emits nothing.
    if (dragTo_ != dragFrom_ && chosen_) emit controlDragged(*chosen_, dragFrom_, dragTo_);
}

void FormCanvas::keyPressEvent(QKeyEvent* e) {
    const DrawnControl* c = chosen_ ? drawnOf(*chosen_) : nullptr;
    QPoint step;
    switch (e->key()) {
        case Qt::Key_Left:
            step = {-1, 0};
            break;
        case Qt::Key_Right:
            step = {1, 0};
            break;
        case Qt::Key_Up:
            step = {0, -1};
            break;
        case Qt::Key_Down:
            step = {0, 1};
            break;
        // Keys other than the arrows go to QWidget's handling.
        default:
            QWidget::keyPressEvent(e);
            return;
    }
    // With no chosen control, or one that is not editable, an arrow key does nothing.
    if (!c || !c->editable) return;
    QRect to = c->rect;
    // Shift with an arrow resizes by one pixel, never below 1; a plain arrow moves by one pixel.
    // Each press emits controlDragged at once, with no preview.
    if (e->modifiers() & Qt::ShiftModifier) {
        to.setSize(QSize(std::max(1, to.width() + step.x()), std::max(1, to.height() + step.y())));
    } else {
        to.translate(step);
    }
    emit controlDragged(c->control, c->rect, to);
}

bool FormCanvas::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const DrawnControl* c = nullptr;
        // Tooltips use the same hit order as a press: menu items first, then the innermost
        // control.
        for (const DrawnControl& m : picture_.controls) {
            if (m.kind == DrawnControl::Kind::Menu &&
                m.rect.translated(clientOrigin()).contains(help->pos()))
                c = &m;
        }
        if (!c) c = controlAt(help->pos());
        if (c) {
            QString tip = c->label;
            // The tip is the control's label, with its problem on a second line when it has one.
            if (!c->problem.isEmpty()) tip += QStringLiteral("\n") + c->problem;
            QToolTip::showText(help->globalPos(), tip, this);
        } else {
            QToolTip::hideText();
        }
        // Every ToolTip event is taken here, so QWidget's own tooltip handling never runs for the
        // canvas.
        return true;
    }
    return QWidget::event(e);
}

}  // namespace varnelle::gui
