#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnelle {

// One of the four stored numbers that place a control in its container.
enum class BoundsField : std::uint8_t { Left = 0, Top = 1, Width = 2, Height = 3 };

[[nodiscard]] constexpr std::string_view boundsFieldName(BoundsField f) {
    switch (f) {
        case BoundsField::Left:
            return "Left";
        case BoundsField::Top:
            return "Top";
        case BoundsField::Width:
            return "Width";
        case BoundsField::Height:
            return "Height";
    }
    return "Left";
}

[[nodiscard]] constexpr std::optional<BoundsField> boundsFieldNamed(std::string_view name) {
    for (auto f : {BoundsField::Left, BoundsField::Top, BoundsField::Width, BoundsField::Height}) {
        if (boundsFieldName(f) == name) return f;
    }
    return std::nullopt;
}

// Whether `value` can be stored in a field of `size` bytes (2: i16, 4: i32). Widths and
// heights are never negative.
[[nodiscard]] constexpr bool boundsValueFits(BoundsField f, std::int64_t value, std::uint8_t size) {
    if ((f == BoundsField::Width || f == BoundsField::Height) && value < 0) return false;
    const std::int64_t limit = size == 2 ? 0x7FFF : 0x7FFFFFFF;
    return value >= -limit - 1 && value <= limit;
}

// A control's Left, Top, Width or Height changed by the translator (twips, as stored). The
// field is written in place, `size` bytes little-endian at `offset`; a row whose value is
// back to `original` is no change and leaves the table.
struct ControlEdit {
    std::uint64_t offset = 0;  // file offset of the stored field
    std::uint8_t size = 2;     // 2 (i16) or 4 (i32)
    std::string form;          // the form's name
    std::string control;       // "Label2(3)" for control-array members, else the name
    BoundsField field = BoundsField::Left;
    std::int32_t original = 0;
    std::int32_t value = 0;
    // Made by fitting controls to pseudo stand-in texts: it goes with them when they go (and a
    // later edit of the field, by hand or by a fit to a real translation, clears it).
    bool forStandIn = false;

    friend bool operator==(const ControlEdit&, const ControlEdit&) = default;
};

// A request to set one bounds field of a control named as the forms list it: the form, the
// control's name and, for a control-array member, its index.
struct ControlBoundsRequest {
    std::string form;
    std::string control;
    std::optional<std::uint16_t> index;
    BoundsField field = BoundsField::Left;
    std::int64_t value = 0;
};

}  // namespace varnelle
