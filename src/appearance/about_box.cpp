/*
 * Builds the fixed-size about dialog from absolutely placed children inside a sunken frame. Two of
 * the children paint themselves: AboutPicture draws a gradient card with an arrow from a Latin
 * letter down to a CJK character, and ProductName draws the name twice for a raised look. The
 * notice helper makes the word-wrapped text labels. The constructor keeps the opener that the
 * community link calls, falling back to ShellOpen, and the OK button accepts the dialog.
 */
#include "appearance/about_box.hpp"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "appearance/heiti_font.hpp"
#include "appearance/link_label.hpp"
#include "appearance/links.hpp"
#include "appearance/shell_open.hpp"

namespace varnelle {
namespace {

constexpr char kProductName[] = "Varnelle";

// The tall picture on the left: a translation card, an English "A" turning into "文".
class AboutPicture : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the one-pixel outline lands on pixel centres and stays sharp
        // under antialiasing.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient sky(r.topLeft(), r.bottomLeft());
        sky.setColorAt(0.0, QColor(0x1f, 0x4e, 0x8c));
        sky.setColorAt(0.55, QColor(0x2f, 0x7f, 0xa8));
        sky.setColorAt(1.0, QColor(0x3f, 0xa9, 0x8f));
        p.setPen(QPen(QColor(0x16, 0x36, 0x60), 1));
        p.setBrush(sky);
        p.drawRoundedRect(r, 4, 4);

        QFont latin(QStringLiteral("Serif"));
        latin.setPixelSize(30);
        latin.setBold(true);
        p.setFont(latin);
        p.setPen(QColor(255, 255, 255, 150));
        p.drawText(QRectF(0, 14, width(), 40), Qt::AlignHCenter, QStringLiteral("A"));

        // An arrow down the middle: from the original to the translation.
        const qreal cx = width() / 2.0;
        p.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::SolidLine, Qt::RoundCap));
        // The shaft ends at y 96. The head's tip sits two pixels lower at 98, with its arms rising
        // 8 pixels to y 90 on either side of the centre.
        p.drawLine(QPointF(cx, 62), QPointF(cx, 96));
        QPainterPath head;
        head.moveTo(cx - 6, 90);
        head.lineTo(cx, 98);
        head.lineTo(cx + 6, 90);
        p.drawPath(head);

        // heitiFont picks the family; the pixel size set next overrides its point size.
        QFont han = heitiFont(10);
        han.setPixelSize(34);
        han.setBold(true);
        p.setFont(han);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 104, width(), 44), Qt::AlignHCenter, QStringLiteral("文"));

        QFont small = heitiFont(8);
        small.setPixelSize(10);
        p.setFont(small);
        p.setPen(QColor(255, 255, 255, 190));
        // The caption band starts 26 pixels above the bottom and is 16 tall. With the picture's
        // height of 191 it spans y 165 to 181.
        p.drawText(QRectF(0, height() - 26, width(), 16), Qt::AlignHCenter,
                   QStringLiteral("VB5/6"));
    }
};

// The product name drawn twice: in black, and in white two pixels higher on top of it.
class ProductName : public QWidget {
  public:
    // The font is set on the widget, so paintEvent reads it back through font().
    explicit ProductName(QWidget* parent) : QWidget(parent) { setFont(heitiFont(15)); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        // The black copy is drawn 2 pixels lower and the white copy over it at the widget's own
        // top. For a height of 34 the black text is centred in y 2..34 and the white text in y
        // 0..32, leaving a dark edge below the white.
        const QRect box = rect().adjusted(0, 2, 0, 0);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kProductName));
        p.setPen(Qt::white);
        p.drawText(box.translated(0, -2), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(kProductName));
    }
};

// The parent takes ownership of the label, so callers may drop the returned pointer.
QLabel* notice(const QString& text, const QRect& place, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent, Opener open)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      open_(std::move(open)) {
    // An empty Opener, which is the default argument, would throw std::bad_function_call on a
    // click, so it is replaced by ShellOpen and its result is dropped.
    if (!open_) open_ = [](const QString& target) { ShellOpen(target); };
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于"));
    // The panel at x 8 is 279 wide, which leaves 8 pixels on each side of 295. The 75-wide OK
    // button at x 110 is centred ((295 − 75) / 2 = 110) and ends 10 pixels above the bottom (224 +
    // 25 = 249).
    setFixedSize(295, 259);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(8, 8, 279, 207);

    auto* picture = new AboutPicture(panel);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setGeometry(8, 8, 64, 191);

    auto* name = new ProductName(panel);
    name->setObjectName(QStringLiteral("ProductName"));
    name->setGeometry(84, 10, 186, 34);

    auto* version =
        new QLabel(QStringLiteral("版本:  ") + QString::fromLatin1(kVersionText), panel);
    version->setObjectName(QStringLiteral("Version"));
    version->setGeometry(84, 48, 186, 18);

    notice(QStringLiteral("版权所有 (C) Varnelle 开发组"), QRect(84, 74, 186, 18), panel,
           "Copyright");
    notice(QStringLiteral("VB5/6 程序汉化工作台，免费使用"), QRect(84, 96, 186, 18), panel,
           "Comments");
    notice(QStringLiteral("只读取原程序，所有修改都写入它旁边的 VB_Project 目录。"),
           QRect(84, 120, 186, 56), panel, "Notice");

    // The caption constant is UTF-8, unlike the Latin-1 version and address.
    auto* link =
        new LinkLabel(QString::fromUtf8(kCommunityRecommendation), panel, LinkLabel::Style::Purple);
    link->setObjectName(QStringLiteral("Label4"));
    link->setGeometry(84, 184, 186, 16);
    // open_ is read at click time; the connection ends when the dialog, its context object, is
    // destroyed.
    connect(link, &LinkLabel::clicked, this, [this] { open_(QString::fromLatin1(kCommunityUrl)); });

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(110, 224, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace varnelle
