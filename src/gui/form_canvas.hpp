#pragma once

#include <QFont>
#include <QLine>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

class QStyle;

namespace varnelle::gui {

// One control as the form view draws it, in pixels of the form's client area.
struct DrawnControl {
    enum class Kind : std::uint8_t {
        Button,
        CheckBox,
        Option,
        Frame,
        Label,
        TextBox,
        ListBox,
        ComboBox,
        PictureBox,
        Image,
        Shape,
        Line,
        HScrollBar,
        VScrollBar,
        Menu,       // a top-level menu in the menu bar (rect above the client area)
        Invisible,  // a control the program never shows (Timer, Winsock, ...): an icon
        Other,      // a hosted control: a box with its class name
    };
    std::size_t control = 0;  // index in the form's layout
    Kind kind = Kind::Other;
    QRect rect;
    QLine line;         // Kind::Line
    QString text;       // as the program shows it, "&" marking an access key
    QStringList items;  // a list box's List(n)
    // A hosted control's parts with texts of their own: a ListView's column headers.
    struct Cell {
        QString text;
        int left = 0;  // from the control's left edge
        int width = 0;
        bool misfit = false;
    };
    std::vector<Cell> cells;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = false;
    bool border = false;
    bool visible = true;
    bool editable = false;  // its bounds are stored, so it can be moved and resized
    bool misfit = false;    // its text does not fit
    QString problem;        // why it is outlined (the numbers), empty when it is not
    QString label;          // "frmMain/cmdOK (CommandButton)"
};

// The whole form: its window frame, menu bar and client area with the controls, parents
// before their children.
struct FormPicture {
    QString caption;
    QSize client;  // pixels
    QFont captionFont;
    bool sizable = true;
    std::vector<DrawnControl> controls;
};

// Draws a form of the program as the runtime will show it, in the classic Windows look, and
// lets the user choose, move and resize its controls: dragging a control moves it, dragging
// its right or bottom edge resizes it, the arrow keys move the chosen control a pixel (with
// Shift: resize). The canvas only reports what the user did; the window decides.
class FormCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit FormCanvas(QWidget* parent = nullptr);
    ~FormCanvas() override;

    // Keeps the chosen control when the new picture has it.
    void setPicture(FormPicture picture);
    [[nodiscard]] const FormPicture& picture() const { return picture_; }
    // The chosen control (an index of the layout), none for the form itself.
    void choose(std::optional<std::size_t> control);
    [[nodiscard]] std::optional<std::size_t> chosen() const { return chosen_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the client area's top-left pixel is drawn in the widget.
    [[nodiscard]] QPoint clientOrigin() const;

  signals:
    // The user clicked a control (none: the form).
    void controlChosen(std::optional<std::size_t> control);
    // The user moved or resized a control: its rectangle before and after, client pixels.
    void controlDragged(std::size_t control, QRect from, QRect to);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

  private:
    enum class Drag : std::uint8_t { None, Move, ResizeRight, ResizeBottom, ResizeCorner };
    [[nodiscard]] const DrawnControl* drawnOf(std::size_t control) const;
    [[nodiscard]] const DrawnControl* controlAt(QPoint widgetPos) const;
    [[nodiscard]] Drag dragAt(const DrawnControl& c, QPoint widgetPos) const;
    void drawFrame(QPainter& p) const;
    void drawControl(QPainter& p, const DrawnControl& c) const;
    void drawHeader(QPainter& p, const DrawnControl& c) const;
    void drawHandles(QPainter& p, QRect r) const;

    FormPicture picture_;
    std::optional<std::size_t> chosen_;
    QStyle* style_;  // the classic Windows look, whatever the workbench's own style
    Drag drag_ = Drag::None;
    QPoint dragStart_;
    QRect dragFrom_;
    QRect dragTo_;
};

}  // namespace varnelle::gui
