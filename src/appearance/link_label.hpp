#pragma once

#include <QLabel>

namespace varnelle {

// A label that works as a link: underlined, in a link colour, with a hand cursor, and a
// `clicked` signal on a left-button click.
//
// Hot-light links (the main window's) use the palette's link colour, purple links (the
// about box's) a purple; skins recolour both through the `linkStyle` property
// ("hot" / "purple"), so that a link stays readable on a dark skin.
class LinkLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString linkStyle READ linkStyle CONSTANT)

  public:
    enum class Style { HotLight, Purple };

    explicit LinkLabel(const QString& text, QWidget* parent = nullptr,
                       Style style = Style::HotLight);

    [[nodiscard]] QString linkStyle() const;

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Style style_;
    bool pressed_ = false;
};

}  // namespace varnelle
