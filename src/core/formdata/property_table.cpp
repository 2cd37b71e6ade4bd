/*
 * Builds, once and on first use, the per-class table of persisted property kinds and names that
 * callers look properties up in. kClasses gives each control type byte a class name and a string
 * of opcode:kind tokens. kNames names some of those opcodes. lookup() merges both into arrays
 * indexed by type and opcode. The token strings are checked at compile time, so the runtime parse
 * does no checks. propertyDescriptor and controlClassName read the merged table.
 * namedPropertiesWithoutKind lists names whose type or opcode has no kind, as a consistency check.
 */
#include "formdata/property_table.hpp"

#include <array>
#include <vector>

namespace varnelle::formdata {

namespace {

// Persisted properties of each control class: "opcode:kind" pairs, opcodes in hex, in
// the kind letters of ValueKind. The opcode is the index of the property in the
// runtime's descriptor array for that class; VB5 and VB6 agree wherever both have one.
struct ClassTable {
    // Used as the index into Lookup::classes and Lookup::specs.
    std::uint8_t type;
    // Returned by controlClassName.
    std::string_view className;
    // Must pass wellFormed, or the static_assert below stops the build.
    std::string_view kinds;
};

// A type absent from this array gets no class name and no descriptors. A repeated type would
// replace the earlier entry's data in lookup(), since its specs are reassigned.
constexpr ClassTable kClasses[] = {
    {0, "PictureBox",
     "01:L 02:W 03:P 04:L 05:X 09:B 0A:B 0B:B 0C:S 12:W 1A:M 1C:B 1D:W 1E:B 1F:L 20:B 22:B 23:B "
     "24:B 25:S 26:S 27:B 2A:B 2B:P 2C:W 2D:B 2E:U 30:B 31:L 32:B 33:B 34:S 35:S 37:P 38:B 39:F "
     "3A:L 3B:B 3D:B 3E:S 3F:B 40:B 41:S 42:Q 44:B"},
    {1, "Label",
     "01:S 02:W 03:L 04:L 05:X 09:B 0A:B 0B:B 0C:S 12:W 13:B 14:B 15:S 16:S 17:B 18:B 1A:B 1B:P "
     "1C:W 1D:U 1E:B 1F:B 20:S 21:S 23:P 24:B 25:F 26:L 27:B 29:B 2A:S 2B:B 2C:S 2D:Q"},
    {2, "TextBox",
     "01:W 02:L 03:L 04:X 08:B 09:B 0A:B 0B:S 0C:S 12:W 13:B 14:S 15:S 16:B 17:B 18:B 1D:B 1E:P "
     "1F:W 20:B 21:U 22:S 23:B 24:B 25:L 26:L 28:B 29:S 2A:S 2C:P 2D:B 2E:F 2F:L 30:B 32:B 33:S "
     "34:B 35:B 36:B 37:S 38:Q"},
    {3, "Frame",
     "01:S 02:W 03:L 04:L 05:X 09:B 0A:B 0B:B 0C:S 12:W 14:B 15:P 16:U 18:B 19:L 1A:P 1B:F 1C:L "
     "1D:B 1F:B 20:S 21:B 22:B"},
    {4, "CommandButton",
     "01:S 02:W 03:L 04:X 08:B 09:B 0A:B 0B:S 11:W 13:B 14:B 16:B 17:P 18:B 19:U 1B:L 1C:P 1D:F "
     "1E:L 1F:B 21:B 22:P 23:P 24:P 25:S 26:B 27:L 28:B 29:B 2A:B"},
    {5, "CheckBox",
     "01:S 02:W 03:L 04:L 05:X 09:B 0A:B 0B:B 0C:S 12:W 13:B 15:B 16:P 17:B 18:U 19:B 1A:L 1C:S "
     "1D:S 1F:P 20:F 21:L 22:B 24:B 25:S 26:P 27:P 28:P 29:B 2A:B 2B:L 2C:B 2D:B 2E:S 2F:Q"},
    {6, "OptionButton",
     "01:S 02:W 03:L 04:L 05:X 09:B 0A:B 0B:B 0C:S 12:W 13:B 15:B 16:P 17:B 18:U 19:B 1A:L 1C:P "
     "1D:F 1E:L 1F:B 21:B 22:S 23:P 24:P 25:P 26:B 27:B 28:L 29:B 2A:B"},
    {7, "ComboBox",
     "01:B 02:W 03:L 04:L 05:X 09:B 0A:B 0B:B 0C:S 0D:S 13:W 16:T 17:B 1C:B 1D:P 1E:B 1F:U 21:D "
     "23:L 24:B 25:P 26:F 27:S 28:S 2A:L 2B:B 2D:B 2E:B 2F:S 30:B 31:B 32:B 34:B 35:S 36:Q"},
    {8, "ListBox",
     "01:W 02:L 03:L 04:X 08:B 09:B 0A:B 0B:S 11:W 14:T 15:B 18:B 19:P 1A:B 1B:U 1C:W 1D:B 21:D "
     "23:L 25:B 26:P 27:F 28:S 29:S 2B:L 2C:B 2E:B 2F:B 30:S 31:B 32:B 33:B 34:B 35:S 36:Q"},
    {9, "HScrollBar",
     "01:W 02:X 06:B 07:B 08:B 09:W 0A:W 0B:W 0C:W 0D:W 0E:W 10:B 11:P 12:B 13:U 15:L 16:P 17:L "
     "19:B 1A:B"},
    {10, "VScrollBar",
     "01:W 02:X 06:B 07:B 08:B 09:W 0A:W 0B:W 0C:W 0D:W 0E:W 10:B 11:P 12:B 13:U 15:L 16:P 17:L "
     "19:B 1A:B"},
    {11, "Timer", "01:W 02:B 03:L 05:U 07:L 08:L"},
    {13, "Form",
     "01:S 03:L 04:L 05:X 09:B 0A:B 0B:B 0C:S 19:M 1B:B 1C:W 1D:B 1E:L 1F:B 21:P 22:B 23:P 24:S "
     "25:B 26:B 27:B 28:B 2A:B 2E:B 2F:U 30:B 31:B 32:B 33:L 35:C 3B:P 3D:B 3E:B 40:F 41:B 42:B "
     "43:B 44:B 45:B 46:B 47:B 48:P 49:B 4A:B"},
    {16, "DriveListBox",
     "01:W 02:L 03:L 04:X 08:B 09:B 0A:B 0B:W 10:S 17:B 18:P 19:B 1A:U 1C:L 1D:P 1E:F 1F:L 20:B "
     "22:S 23:B 25:B"},
    {17, "DirListBox",
     "01:W 02:L 03:L 04:X 08:B 09:B 0A:B 0B:W 10:S 17:B 18:P 19:B 1A:U 1C:L 1D:B 1E:P 1F:F 20:L "
     "21:B 23:S 24:B 25:B 27:B"},
    {18, "FileListBox",
     "01:W 02:L 03:L 04:X 08:B 09:B 0A:B 0B:W 0D:S 0F:B 10:B 11:B 12:B 13:B 17:S 1E:B 1F:P 20:B "
     "21:U 23:L 24:B 27:B 28:P 29:F 2A:L 2B:B 2D:S 2E:B 2F:B 30:B"},
    {19, "Menu", "01:W 02:B 03:S 04:B 05:B 06:B 07:B 08:W 0A:U 0B:B 0C:L 0D:B"},
    {20, "MDIForm",
     "01:S 03:L 05:X 09:B 0A:B 0B:B 0C:B 21:P 23:P 24:S 25:B 2E:B 2F:U 33:L 35:C 3B:P 3C:B 3D:B "
     "3F:B 41:B 43:B 45:B 46:B 47:B 4A:B"},
    {22, "Shape", "01:W 02:L 03:L 04:X 08:B 0A:U 0B:B 0C:B 0D:B 0E:W 0F:L 10:B 11:B"},
    {23, "Line", "01:W 02:L 03:L 04:L 05:L 06:L 07:B 09:U 0A:B 0B:B 0C:W"},
    {24, "Image",
     "01:W 02:P 03:X 07:B 08:B 09:B 0A:B 0C:B 0D:P 0E:U 0F:B 10:S 11:S 13:P 14:L 15:B 17:S 18:B "
     "19:B 1A:S 1B:Q"},
    {37, "Data",
     "01:W 02:X 06:B 07:B 08:B 09:S 10:U 12:U 13:U 16:B 17:B 18:U 19:S 1B:W 1C:L 1D:L 1E:B 1F:P "
     "20:P 21:F 22:B 23:B 24:B 25:B 26:L 27:B 28:B 29:B 2A:B 2B:S 2C:B 2D:B"},
    {38, "OLE",
     "01:W 02:L 03:X 07:B 09:B 0A:P 0B:U 0C:B 0D:B 0E:B 0F:W 10:B 11:S 13:S 14:S 15:B 16:S 17:B "
     "18:B 19:B 24:B 29:W 2C:W 2D:L 2F:B 30:B 32:L 33:B 35:B 36:P 42:S 43:S 44:S 45:B 46:L 48:B"},
    {40, "UserControl",
     "03:L 04:L 09:B 0B:B 0C:S 19:M 1B:B 1C:W 1D:B 1E:L 1F:B 21:P 2B:L 2C:P 2D:B 2F:U 31:B 32:B "
     "35:C 3B:P 3D:B 3E:B 3F:B 40:F 41:B 42:B 45:B 46:B 47:B 48:P 49:B 4A:B 4C:B 4E:T 52:B 53:B "
     "54:B 55:B 56:B 57:B 59:B 5B:S 5C:B"},
    {41, "PropertyPage",
     "01:S 03:L 04:L 0B:B 0C:S 19:M 1B:B 1C:W 1D:B 1E:L 1F:B 21:P 2F:U 31:B 32:B 33:L 35:C 3B:P "
     "3D:B 40:F 41:B 45:B 46:B 47:B 48:P 49:B"},
    {42, "UserDocument",
     "03:L 04:L 0B:B 0C:S 19:M 1B:B 1C:W 1D:B 1E:L 1F:B 21:P 2F:U 31:B 32:B 35:C 3B:P 3D:B 40:F "
     "41:B 45:B 46:B 47:B 48:P 49:B 4C:B 4D:B 4E:L 4F:L"},
    {255, "Extender",
     "01:W 03:X 07:B 09:B 0A:P 0B:U 0E:B 0F:W 29:Q 2A:S 2D:O 32:L 37:B 38:B 39:L 3A:L 3B:B 3C:B "
     "3D:W 3E:S 3F:S 40:B 42:S 43:S 44:S 46:L 48:B 4A:S"},
};

// Names of the persisted properties that can carry text (and of the few others the
// reader itself needs). Properties without a name here are shown as "#hh".
struct PropertyName {
    // A name only takes effect where the same type and opcode have a kind in kClasses.
    std::uint8_t type;
    std::uint8_t opcode;
    std::string_view name;
};

// Order does not matter here, since lookup() applies each entry on its own.
constexpr PropertyName kNames[] = {
    {0, 0x0C, "FontName"},
    {0, 0x25, "LinkTopic"},
    {0, 0x26, "LinkItem"},
    {0, 0x2E, "Tag"},
    {0, 0x34, "DataSource"},
    {0, 0x35, "DataField"},
    {0, 0x39, "Font"},
    {0, 0x3E, "ToolTipText"},
    {0, 0x41, "DataMember"},
    {1, 0x01, "Caption"},
    {1, 0x0C, "FontName"},
    {1, 0x15, "LinkTopic"},
    {1, 0x16, "LinkItem"},
    {1, 0x1D, "Tag"},
    {1, 0x20, "DataSource"},
    {1, 0x21, "DataField"},
    {1, 0x25, "Font"},
    {1, 0x2A, "ToolTipText"},
    {1, 0x2C, "DataMember"},
    {2, 0x0B, "Text"},
    {2, 0x0C, "FontName"},
    {2, 0x14, "LinkTopic"},
    {2, 0x15, "LinkItem"},
    {2, 0x21, "Tag"},
    {2, 0x22, "PasswordChar"},
    {2, 0x29, "DataSource"},
    {2, 0x2A, "DataField"},
    {2, 0x2E, "Font"},
    {2, 0x33, "ToolTipText"},
    {2, 0x37, "DataMember"},
    {3, 0x01, "Caption"},
    {3, 0x0C, "FontName"},
    {3, 0x16, "Tag"},
    {3, 0x1B, "Font"},
    {3, 0x20, "ToolTipText"},
    {4, 0x01, "Caption"},
    {4, 0x0B, "FontName"},
    {4, 0x19, "Tag"},
    {4, 0x1D, "Font"},
    {4, 0x25, "ToolTipText"},
    {5, 0x01, "Caption"},
    {5, 0x0C, "FontName"},
    {5, 0x18, "Tag"},
    {5, 0x1C, "DataSource"},
    {5, 0x1D, "DataField"},
    {5, 0x20, "Font"},
    {5, 0x25, "ToolTipText"},
    {5, 0x2E, "DataMember"},
    {6, 0x01, "Caption"},
    {6, 0x0C, "FontName"},
    {6, 0x18, "Tag"},
    {6, 0x1D, "Font"},
    {6, 0x22, "ToolTipText"},
    {7, 0x01, "Style"},
    {7, 0x0C, "Text"},
    {7, 0x0D, "FontName"},
    {7, 0x16, "List"},
    {7, 0x1F, "Tag"},
    {7, 0x26, "Font"},
    {7, 0x27, "DataSource"},
    {7, 0x28, "DataField"},
    {7, 0x2F, "ToolTipText"},
    {7, 0x35, "DataMember"},
    {8, 0x0B, "FontName"},
    {8, 0x14, "List"},
    {8, 0x1B, "Tag"},
    {8, 0x27, "Font"},
    {8, 0x28, "DataSource"},
    {8, 0x29, "DataField"},
    {8, 0x30, "ToolTipText"},
    {8, 0x35, "DataMember"},
    {9, 0x13, "Tag"},
    {10, 0x13, "Tag"},
    {11, 0x05, "Tag"},
    {13, 0x01, "Caption"},
    {13, 0x0C, "FontName"},
    {13, 0x24, "LinkTopic"},
    {13, 0x2F, "Tag"},
    {13, 0x40, "Font"},
    {16, 0x10, "FontName"},
    {16, 0x1A, "Tag"},
    {16, 0x1E, "Font"},
    {16, 0x22, "ToolTipText"},
    {17, 0x10, "FontName"},
    {17, 0x1A, "Tag"},
    {17, 0x1F, "Font"},
    {17, 0x23, "ToolTipText"},
    {18, 0x0D, "Pattern"},
    {18, 0x17, "FontName"},
    {18, 0x21, "Tag"},
    {18, 0x29, "Font"},
    {18, 0x2D, "ToolTipText"},
    {19, 0x01, "Index"},
    {19, 0x02, "Visible"},
    {19, 0x03, "Caption"},
    {19, 0x0A, "Tag"},
    {20, 0x01, "Caption"},
    {20, 0x24, "LinkTopic"},
    {20, 0x2F, "Tag"},
    {22, 0x0A, "Tag"},
    {23, 0x09, "Tag"},
    {24, 0x0E, "Tag"},
    {24, 0x10, "DataSource"},
    {24, 0x11, "DataField"},
    {24, 0x17, "ToolTipText"},
    {24, 0x1A, "DataMember"},
    {37, 0x09, "FontName"},
    {37, 0x10, "Tag"},
    {37, 0x12, "Connect"},
    {37, 0x13, "DatabaseName"},
    {37, 0x18, "RecordSource"},
    {37, 0x19, "Caption"},
    {37, 0x21, "Font"},
    {37, 0x2B, "ToolTipText"},
    {38, 0x0B, "Tag"},
    {38, 0x11, "Class"},
    {38, 0x13, "SourceDoc"},
    {38, 0x14, "SourceItem"},
    {38, 0x16, "HostName"},
    {38, 0x42, "DataField"},
    {38, 0x43, "DataSource"},
    {38, 0x44, "Bindings"},
    {40, 0x0C, "FontName"},
    {40, 0x2F, "Tag"},
    {40, 0x40, "Font"},
    {40, 0x4E, "PropertyPages"},
    {40, 0x5B, "AccessKeys"},
    {41, 0x01, "Caption"},
    {41, 0x0C, "FontName"},
    {41, 0x2F, "Tag"},
    {41, 0x40, "Font"},
    {42, 0x0C, "FontName"},
    {42, 0x2F, "Tag"},
    {42, 0x40, "Font"},
    {255, 0x0B, "Tag"},
    {255, 0x2A, "DataMember"},
    {255, 0x2D, "OleObjectBlob"},
    {255, 0x3E, "LinkTopic"},
    {255, 0x3F, "LinkItem"},
    {255, 0x42, "DataField"},
    {255, 0x43, "DataSource"},
    {255, 0x44, "Bindings"},
    {255, 0x4A, "ToolTipText"},
};

// Only uppercase hex digits are accepted, so a lowercase opcode fails the compile-time check.
constexpr bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
// No validation: callers pass only characters isHex accepted.
constexpr int hexValue(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}
constexpr bool isKind(char c) {
    // These are the accepted kind letters. lookup() casts the letter straight to ValueKind, so
    // each must equal one of its enumerators' values.
    return std::string_view("BWLSUTDFPXCMOQ").find(c) != std::string_view::npos;
}

// Each kinds string is a space-separated list of "hh:K" tokens with rising opcodes.
constexpr bool wellFormed(std::string_view s) {
    // Starting at -1 lets opcode 00 come first.
    int previous = -1;
    // Tokens are five characters apart: four for "hh:K" and one separating space.
    for (std::size_t i = 0; i < s.size(); i += 5) {
        // Fewer than four characters left means a cut-off token, which includes a trailing space.
        if (s.size() - i < 4 || !isHex(s[i]) || !isHex(s[i + 1]) || s[i + 2] != ':' ||
            !isKind(s[i + 3])) {
            return false;
        }
        // Every token but the last must be followed by a space.
        if (i + 4 < s.size() && s[i + 4] != ' ') return false;
        const int opcode = hexValue(s[i]) * 16 + hexValue(s[i + 1]);
        // Opcodes must strictly rise, which also rules out duplicates.
        if (opcode <= previous) return false;
        previous = opcode;
    }
    return true;
}

constexpr bool allWellFormed() {
    for (const ClassTable& c : kClasses) {
        if (!wellFormed(c.kinds)) return false;
    }
    return true;
}
// A malformed kinds string stops compilation, which is why lookup() parses without checks.
static_assert(allWellFormed(), "a property kind table is malformed");

struct Lookup {
    // Null for types without a class.
    std::array<const ClassTable*, 256> classes{};
    // Empty for types without a class; otherwise 256 slots, one per opcode byte, with nullopt
    // where the class persists no such property.
    std::array<std::vector<std::optional<PropertyDescriptor>>, 256> specs;
};

const Lookup& lookup() {
    // The function-local static is initialized once, on the first call, even when several threads
    // call it.
    static const Lookup table = [] {
        Lookup l;
        for (const ClassTable& c : kClasses) {
            l.classes[c.type] = &c;
            auto& specs = l.specs[c.type];
            // Sized to 256 so any uint8_t opcode indexes it without a range check.
            specs.assign(256, std::nullopt);
            // i + 3 is each token's kind letter.
            for (std::size_t i = 0; i + 3 < c.kinds.size(); i += 5) {
                const int opcode = hexValue(c.kinds[i]) * 16 + hexValue(c.kinds[i + 1]);
                // The name is left empty here and filled from kNames below.
                specs[opcode] = PropertyDescriptor{static_cast<ValueKind>(c.kinds[i + 3]), {}};
            }
        }
        for (const PropertyName& n : kNames) {
            auto& specs = l.specs[n.type];
            // Names for types without a class, or for opcodes without a kind, are dropped;
            // namedPropertiesWithoutKind reports them.
            if (!specs.empty() && specs[n.opcode]) specs[n.opcode]->name = n.name;
        }
        return l;
    }();
    return table;
}

}  // namespace

std::optional<PropertyDescriptor> propertyDescriptor(std::uint8_t type, std::uint8_t opcode) {
    // Any type byte indexes the 256-entry array.
    const auto& specs = lookup().specs[type];
    if (specs.empty()) return std::nullopt;
    // Gives nullopt for an opcode the class does not persist, and a descriptor with an empty name
    // for one that has a kind but no entry in kNames.
    return specs[opcode];
}

std::string_view controlClassName(std::uint8_t type) {
    const ClassTable* c = lookup().classes[type];
    // Gives an empty view for a type with no class.
    return c ? c->className : std::string_view{};
}

std::vector<PropertyNameCheck> namedPropertiesWithoutKind() {
    std::vector<PropertyNameCheck> missing;
    for (const PropertyName& n : kNames) {
        // Each name whose type and opcode yield no descriptor is listed; an empty result means
        // every name is in use.
        if (!propertyDescriptor(n.type, n.opcode)) missing.push_back({n.type, n.opcode, n.name});
    }
    return missing;
}

}  // namespace varnelle::formdata
