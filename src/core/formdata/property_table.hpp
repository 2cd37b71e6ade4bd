#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace varnelle::formdata {

// How a persisted property value is laid out in a form's property stream. The
// enumerator values are the one-letter codes used in the class tables.
enum class ValueKind : char {
    Byte = 'B',           // 1 byte
    Word = 'W',           // 2 bytes
    Long = 'L',           // 4 bytes (Long, OLE_COLOR, Single, twips)
    Ansi = 'S',           // u16 n, n bytes, NUL
    Utf16 = 'U',          // u16 n (characters), 2n bytes
    List = 'T',           // u16 count; if count: u16 max item length, count x (u16 n, n bytes)
    ItemData = 'D',       // u16 count; if count: u16, count x (u16 n, n digits)
    Font = 'F',           // 01, u16 charset, u8 flags, u16 weight, u32 size, u8 n, n bytes
    Picture = 'P',        // u32 size (0xFFFFFFFF = none), size bytes
    Bounds = 'X',         // four i16, or 00 80 and four i32
    ClientRect = 'C',     // four i32
    ScaleState = 'M',     // u8 mode, 00, [four f32 when mode is 0], u8, 00
    ActiveXStream = 'O',  // "LB", u16, u32 len, len bytes
    DataFormat = 'Q',     // data format stream; its length cannot be determined
};

struct PropertyDescriptor {
    ValueKind kind = ValueKind::Byte;
    std::string_view name;  // empty when the property has no name in the tables
};

// Control type bytes the reader treats specially.
inline constexpr std::uint8_t kTypeComboBox = 7;
inline constexpr std::uint8_t kTypeListBox = 8;
inline constexpr std::uint8_t kTypeMenu = 19;
inline constexpr std::uint8_t kTypeHosted = 0xFF;  // hosted ActiveX control / UserControl instance

// The layout and name of property `opcode` of control type `type`; nullopt when the
// class or the property is unknown (a stream that uses it cannot be walked).
[[nodiscard]] std::optional<PropertyDescriptor> propertyDescriptor(std::uint8_t type, std::uint8_t opcode);

// "Label", "Form", "Extender" (type 0xFF), ...; empty for an unknown type byte.
[[nodiscard]] std::string_view controlClassName(std::uint8_t type);

// Consistency check of the tables: named properties whose opcode has no kind.
struct PropertyNameCheck {
    std::uint8_t type;
    std::uint8_t opcode;
    std::string_view name;
};
[[nodiscard]] std::vector<PropertyNameCheck> namedPropertiesWithoutKind();

}  // namespace varnelle::formdata
