#pragma once

#include <QDialog>
#include <functional>

#include "common/version.hpp"

namespace varnelle {

class LinkLabel;

// The version shown in the about box.
inline constexpr char kVersionText[] = VARNELLE_VERSION_TEXT;

// The about box: a framed panel with a tall picture, the product name, the version, the
// makers' notices and the community link, and "确定" below. Created once and shown
// modally as often as asked.
class AboutBox : public QDialog {
    Q_OBJECT

  public:
    using Opener = std::function<void(const QString&)>;

    // `open` opens the community link; by default ShellOpen.
    explicit AboutBox(QWidget* parent = nullptr, Opener open = {});

  private:
    Opener open_;
};

}  // namespace varnelle
