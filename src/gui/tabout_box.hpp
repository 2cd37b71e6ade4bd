#pragma once

#include "appearance/about_box.hpp"

namespace varnelle::gui {

// The about box of the appearance library: product name, version, notices and the
// community link.
class TAboutBox : public varnelle::TAboutBox {
public:
    using varnelle::TAboutBox::TAboutBox;
};

}  // namespace varnelle::gui
