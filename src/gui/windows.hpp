#pragma once

namespace varnelle::gui {

class TQX;
class TDIG;
class TTH;
class TAboutBox;
class TForm9;
class THH;
class TForm6;
class TForm11;

// The eight windows of the workbench, created once at start in this order. Windows
// reach each other through this set, as commands of one window show another.
struct Windows {
    TQX* QX = nullptr;
    TDIG* DIG = nullptr;
    TTH* TH = nullptr;
    TAboutBox* AboutBox = nullptr;
    TForm9* Form9 = nullptr;
    THH* HH = nullptr;
    TForm6* Form6 = nullptr;
    TForm11* Form11 = nullptr;
};

}  // namespace varnelle::gui
