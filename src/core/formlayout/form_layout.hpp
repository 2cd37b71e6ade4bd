#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formdata/form_data.hpp"

namespace varnelle::formlayout {

// Where one stored number lies in the file, for writing it in place.
struct Field {
    std::size_t offset = 0;  // file offset of the value
    std::uint8_t size = 0;   // 2 (i16) or 4 (i32) bytes

    friend bool operator==(const Field&, const Field&) = default;
};

// Left, Top, Width, Height as stored (twips), relative to the container's client area.
struct Bounds {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool wide = false;            // the 18-byte form (00 80 and four i32) instead of four i16
    std::array<Field, 4> fields;  // Left, Top, Width, Height

    [[nodiscard]] std::int32_t right() const { return left + width; }
    [[nodiscard]] std::int32_t bottom() const { return top + height; }
};

// The coordinate system a form, UserControl or PictureBox gives lines and drawing. Control
// bounds are twips whatever the scale.
enum class ScaleMode : std::uint8_t {
    User = 0,
    Twip = 1,
    Point = 2,
    Pixel = 3,
    Character = 4,
    Inch = 5,
    Millimeter = 6,
    Centimeter = 7,
};

struct Scale {
    ScaleMode mode = ScaleMode::Twip;
    // ScaleLeft, ScaleTop, ScaleWidth, ScaleHeight of a user scale.
    std::optional<std::array<float, 4>> user;
};

// A font as the record stores it, or the runtime's default when the record has none.
struct Font {
    std::string face;        // as stored (ANSI bytes of the font's character set)
    std::uint32_t size = 0;  // 1/10000 pt
    std::uint16_t weight = 400;
    std::uint8_t flags = 0;  // 0x02 italic, 0x04 underline, 0x08 strikethrough
    std::uint16_t charset = 0;
    bool stored = false;  // false: the record has no Font, the runtime's default applies
    std::optional<std::size_t> versionOffset;  // the stored value's version byte

    [[nodiscard]] bool bold() const { return weight >= 600; }
};

// The runtime's default control font: MS Sans Serif 8.25 pt, Western character set.
[[nodiscard]] Font defaultFont();

// The client area of a form, MDI form, UserControl or PropertyPage (ClientLeft, ClientTop,
// ClientWidth, ClientHeight, twips).
struct ClientRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t offset = 0;  // file offset of the four i32

    // Where ClientLeft, ClientTop, ClientWidth or ClientHeight is stored (0: Left .. 3: Height).
    [[nodiscard]] Field field(std::size_t which) const { return {offset + 4 * which, 4}; }
};

// Why a control has no bounds.
enum class GeometryState : std::uint8_t {
    Bounds,         // Left, Top, Width and Height known
    DefaultBounds,  // the record stores no bounds: all four are zero
    PositionOnly,   // invisible at run time (Timer, Winsock, ...): Left and Top only
    Line,           // X1, Y1, X2, Y2 in the container's scale
    Menu,           // menus are laid out by the system
    Unknown,        // a class whose geometry is not decoded
};

struct Control {
    std::size_t record = 0;  // index in formdata::Form::records
    std::string name;
    std::optional<std::uint16_t> index;
    std::uint8_t type = 0;
    std::string typeName;  // "CommandButton", or the ProgID of a hosted control
    int parent = -1;       // index in FormLayout::controls; -1: the form itself
    GeometryState geometry = GeometryState::Unknown;
    Bounds bounds;  // GeometryState::Bounds (and DefaultBounds: zeros); Left/Top of PositionOnly
    std::array<float, 4> line{};  // X1, Y1, X2, Y2 of a Line, in its container's scale
    bool visible = true;
    bool windowed = false;  // a window of its own at run time
    bool container = false;
    Font font;
    std::uint8_t alignment = 0;  // 0 left, 1 right, 2 center
    bool autoSize = false;
    bool wordWrap = false;
    bool multiLine = false;
    std::uint8_t borderStyle = 0;
    std::uint8_t style = 0;          // 1: a graphical button, check box or option button
    bool verticalScrollBar = false;  // a text box with ScrollBars 2 or 3
    Scale scale;                     // PictureBox only

    // "Label2(3)" for control-array members, else the name.
    [[nodiscard]] std::string displayName() const;
};

struct FormLayout {
    std::string name;
    int number = 0;  // position in the GUI table, from 1
    std::uint8_t type = 13;
    std::optional<ClientRect> client;
    Scale scale;
    Font font;
    std::uint8_t borderStyle = 2;   // sizable
    std::vector<Control> controls;  // records[1..] in file order, menus included

    // The control of a record (nullptr for the own record).
    [[nodiscard]] const Control* controlOfRecord(std::size_t record) const;
};

// The geometry and layout properties of every control of a walked form. `image` is the file
// the form was read from.
[[nodiscard]] FormLayout layoutOf(const formdata::Form& form, std::span<const std::uint8_t> image);

// The inner size (twips) that a container gives its controls: a form's client area, a frame's
// or picture box's size less its border. None when not known.
struct Extent {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
[[nodiscard]] std::optional<Extent> innerExtent(const FormLayout& form, int container);

}  // namespace varnelle::formlayout
