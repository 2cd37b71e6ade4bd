/*
 * Builds a FormLayout from a walked form and the file it came from: the first record gives the
 * form's own client rectangle, scale, border style and font, and each later record becomes one
 * Control. Per-class opcode tables say which property holds bounds, visibility, alignment and so
 * on. Values finds a property in a record and decodes little-endian numbers at its file offset.
 * Menus, lines, timers and position-only hosted controls get their own geometry states. A second
 * pass marks containers from parent indexes, and innerExtent gives the room a container offers its
 * children.
 */
#include "formlayout/form_layout.hpp"

#include <bit>
#include <cstring>

namespace varnelle::formlayout {

namespace {

// Opcodes of the layout properties of each class (0: the class has no such property; opcode 0
// is the name, never persisted as a property).
struct LayoutOpcodes {
    std::uint8_t type;
    std::uint8_t bounds;
    std::uint8_t visible;
    std::uint8_t font;
    std::uint8_t alignment;
    std::uint8_t autoSize;
    std::uint8_t wordWrap;
    std::uint8_t borderStyle;
    std::uint8_t multiLine;
    std::uint8_t style;
    std::uint8_t scale;
    std::uint8_t scrollBars;
    std::uint8_t defaultBorder;
    bool windowed;
};

// Looked up by type. Timer, Line and menu records are handled before this lookup, and any other
// type missing here keeps GeometryState::Unknown. The defB column is the border style used when
// the record stores none.
constexpr LayoutOpcodes kOpcodes[] = {
    // type bnd  vis  font algn auto wrap bord mult styl scal scrl defB windowed
    {0, 0x05, 0x0A, 0x39, 0, 0x23, 0, 0x24, 0, 0, 0x1A, 0, 1, true},      // PictureBox
    {1, 0x05, 0x0A, 0x25, 0x14, 0x18, 0x1E, 0x13, 0, 0, 0, 0, 0, false},  // Label
    {2, 0x04, 0x09, 0x2E, 0x24, 0, 0, 0x13, 0x17, 0, 0, 0x18, 1, true},   // TextBox
    {3, 0x05, 0x0A, 0x1B, 0, 0, 0, 0x22, 0, 0, 0, 0, 1, true},            // Frame
    {4, 0x04, 0x09, 0x1D, 0, 0, 0, 0, 0, 0x29, 0, 0, 0, true},            // CommandButton
    {5, 0x05, 0x0A, 0x20, 0x19, 0, 0, 0, 0, 0x29, 0, 0, 0, true},         // CheckBox
    {6, 0x05, 0x0A, 0x1D, 0x19, 0, 0, 0, 0, 0x26, 0, 0, 0, true},         // OptionButton
    {7, 0x05, 0x0A, 0x26, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, true},            // ComboBox
    {8, 0x04, 0x09, 0x27, 0, 0, 0, 0, 0, 0x33, 0, 0, 0, true},            // ListBox
    {9, 0x02, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true},                  // HScrollBar
    {10, 0x02, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true},                 // VScrollBar
    {16, 0x04, 0x09, 0x1E, 0, 0, 0, 0, 0, 0, 0, 0, 0, true},              // DriveListBox
    {17, 0x04, 0x09, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0, 0, true},              // DirListBox
    {18, 0x04, 0x09, 0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0, true},              // FileListBox
    {22, 0x04, 0x08, 0, 0, 0, 0, 0x0D, 0, 0, 0, 0, 1, false},             // Shape
    {24, 0x03, 0x08, 0, 0, 0, 0, 0x0F, 0, 0, 0, 0, 0, false},             // Image
    {37, 0x02, 0x07, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, true},              // Data
    {38, 0x03, 0x07, 0, 0, 0, 0, 0x0C, 0, 0, 0, 0, 1, true},              // OLE
    {0xFF, 0x03, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true},               // hosted
};

// The object's own record: form, MDI form, UserControl, PropertyPage, UserDocument.
struct OwnOpcodes {
    std::uint8_t type;
    std::uint8_t scale;
    std::uint8_t borderStyle;
    std::uint8_t client;
    std::uint8_t font;
};
// A zero opcode here yields nothing from Values::at, so type 20 keeps the Twip scale and the
// default border style of FormLayout.
constexpr OwnOpcodes kOwnOpcodes[] = {
    {13, 0x19, 0x22, 0x35, 0x40}, {20, 0, 0, 0x35, 0},       {40, 0x19, 0, 0x35, 0x40},
    {41, 0x19, 0, 0x35, 0x40},    {42, 0x19, 0, 0x35, 0x40},
};

constexpr std::uint8_t kTypeTimer = 11;
constexpr std::uint8_t kTypeLine = 23;
constexpr std::uint8_t kTimerLeft = 0x07, kTimerTop = 0x08;
constexpr std::uint8_t kHostedLeft = 0x39, kHostedTop = 0x3A;
constexpr std::uint8_t kLineX1 = 0x03, kLineVisible = 0x07;
constexpr std::uint8_t kMenuVisible = 0x02;

const LayoutOpcodes* opcodesOf(std::uint8_t type) {
    for (const auto& o : kOpcodes)
        if (o.type == type) return &o;
    return nullptr;
}

const OwnOpcodes* ownOpcodesOf(std::uint8_t type) {
    for (const auto& o : kOwnOpcodes)
        if (o.type == type) return &o;
    return nullptr;
}

// Offsets are file offsets into the whole image. A property's value starts one byte after its
// recorded offset, past the opcode byte.
class Values {
  public:
    Values(const formdata::Record& rec, std::span<const std::uint8_t> image)
        : rec_(rec), image_(image) {}

    // File offset of the value of `opcode` when the record stores it with the expected size.
    [[nodiscard]] std::optional<std::size_t> at(std::uint8_t opcode,
                                                std::size_t minSize = 1) const {
        if (opcode == 0) return std::nullopt;
        for (const auto& p : rec_.properties) {
            if (p.opcode != opcode) continue;
            // Only the first property with this opcode counts. If it is shorter than minSize or
            // runs past the image, the result is none, even when a later duplicate would fit.
            // Example: offset 100 with valueSize 8 needs an image of at least 109 bytes.
            if (p.valueSize < minSize || p.offset + 1 + p.valueSize > image_.size())
                return std::nullopt;
            return p.offset + 1;
        }
        return std::nullopt;
    }
    [[nodiscard]] std::optional<std::uint8_t> byte(std::uint8_t opcode) const {
        auto v = at(opcode);
        if (!v) return std::nullopt;
        return image_[*v];
    }
    [[nodiscard]] bool flag(std::uint8_t opcode, bool fallback) const {
        auto b = byte(opcode);
        return b ? *b != 0 : fallback;
    }
    // Callers pass offsets that at() accepted with a minSize covering the read. The cast
    // sign-extends, so bytes FF FF give -1.
    [[nodiscard]] std::int32_t i16(std::size_t at) const {
        return static_cast<std::int16_t>(image_[at] | image_[at + 1] << 8);
    }
    [[nodiscard]] std::int32_t i32(std::size_t at) const {
        return static_cast<std::int32_t>(u32(at));
    }
    [[nodiscard]] std::uint32_t u32(std::size_t at) const {
        return image_[at] | image_[at + 1] << 8 | image_[at + 2] << 16 |
               static_cast<std::uint32_t>(image_[at + 3]) << 24;
    }
    [[nodiscard]] float f32(std::size_t at) const { return std::bit_cast<float>(u32(at)); }

    [[nodiscard]] std::optional<Bounds> bounds(std::uint8_t opcode) const {
        auto v = at(opcode, 8);
        if (!v) return std::nullopt;
        Bounds b;
        // A first i16 of 0x8000 marks the wide form: the marker, then four i32 at +2, +6, +10 and
        // +14. Otherwise four i16 sit at +0, +2, +4 and +6. The fields keep each offset and width
        // so the values can be written back in place.
        const bool wide = i16(*v) == static_cast<std::int16_t>(0x8000);
        if (wide) {
            // The wide form needs 18 bytes, the 2-byte marker plus 16, which the 8-byte check
            // above does not guarantee.
            if (!at(opcode, 18)) return std::nullopt;
            b.wide = true;
            for (std::size_t i = 0; i < 4; ++i) b.fields[i] = {*v + 2 + 4 * i, 4};
        } else {
            for (std::size_t i = 0; i < 4; ++i) b.fields[i] = {*v + 2 * i, 2};
        }
        std::array<std::int32_t, 4> n{};
        for (std::size_t i = 0; i < 4; ++i)
            n[i] = wide ? i32(b.fields[i].offset) : i16(b.fields[i].offset);
        b.left = n[0];
        b.top = n[1];
        b.width = n[2];
        b.height = n[3];
        return b;
    }

    // With no value of at least 4 bytes the scale stays Twip. A User scale whose value is under 20
    // bytes keeps its mode but has no user rectangle.
    [[nodiscard]] Scale scale(std::uint8_t opcode) const {
        Scale s;
        auto v = at(opcode, 4);
        if (!v) return s;
        s.mode = static_cast<ScaleMode>(image_[*v]);
        if (s.mode == ScaleMode::User && at(opcode, 20)) {
            s.user = std::array<float, 4>{f32(*v + 2), f32(*v + 6), f32(*v + 10), f32(*v + 14)};
        }
        return s;
    }

    [[nodiscard]] std::optional<ClientRect> client(std::uint8_t opcode) const {
        auto v = at(opcode, 16);
        if (!v) return std::nullopt;
        // The offset is kept so ClientRect::field can locate each of the four i32 for rewriting.
        return ClientRect{i32(*v), i32(*v + 4), i32(*v + 8), i32(*v + 12), *v};
    }

  private:
    const formdata::Record& rec_;
    std::span<const std::uint8_t> image_;
};

// Only the first matching entry is used. The fallback has stored == false, which tells later
// passes the runtime default applies.
Font fontOf(const formdata::Form& form, std::size_t record) {
    // The record's own StdFont value; fonts inside a hosted control's stream are its own
    // business and not the extender's.
    for (const auto& f : form.fonts) {
        if (f.record != record || f.stream) continue;
        return Font{f.faceName, f.size, f.weight, f.flags, f.charset, true, f.versionOffset};
    }
    return defaultFont();
}

}  // namespace

Font defaultFont() {
    // Weight 400 is below the 600 that Font::bold() treats as bold.
    return Font{"MS Sans Serif", 82500, 400, 0, 0, false, std::nullopt};
}

std::string Control::displayName() const {
    return index ? name + "(" + std::to_string(*index) + ")" : name;
}

const Control* FormLayout::controlOfRecord(std::size_t record) const {
    // layoutOf pushes one control per record from record 1 on, so record r is controls[r - 1]:
    // record 3 gives controls[2]. Record 0 is the form's own and has no control.
    if (record == 0 || record > controls.size()) return nullptr;
    return &controls[record - 1];
}

FormLayout layoutOf(const formdata::Form& form, std::span<const std::uint8_t> image) {
    FormLayout out;
    out.name = form.name;
    out.number = form.number;
    // A form with no records keeps every default, including type 13 and no client rectangle.
    if (form.records.empty()) return out;
    const auto& own = form.records.front();
    out.type = own.type;
    // Types without an own-record entry still get their font read below.
    if (const auto* o = ownOpcodesOf(own.type)) {
        const Values v(own, image);
        out.client = v.client(o->client);
        out.scale = v.scale(o->scale);
        if (auto b = v.byte(o->borderStyle)) out.borderStyle = *b;
    }
    out.font = fontOf(form, 0);

    for (std::size_t r = 1; r < form.records.size(); ++r) {
        const auto& rec = form.records[r];
        const Values v(rec, image);
        Control c;
        c.record = r;
        c.name = rec.name;
        c.index = rec.index;
        c.type = rec.type;
        c.typeName = rec.type == formdata::kTypeHosted
                         ? rec.progId
                         : std::string(formdata::controlClassName(rec.type));
        // Parent is a record number. Subtracting one turns it into a controls index, so parent 0
        // (the form) becomes -1 and parent 2 becomes controls[1].
        c.parent = rec.parent - 1;
        c.font = fontOf(form, r);
        // Menus are tested first, so a menu record never reaches the geometry decoding below.
        if (rec.menu || rec.type == formdata::kTypeMenu) {
            c.geometry = GeometryState::Menu;
            c.visible = v.flag(kMenuVisible, true);
        } else if (rec.type == kTypeLine) {
            c.visible = v.flag(kLineVisible, true);
            // X1, Y1, X2 and Y2 use four consecutive opcodes starting at kLineX1. They are read
            // only when X1 is present, and any coordinate missing or under 4 bytes stays 0.
            if (auto x1 = v.at(kLineX1); x1) {
                for (std::uint8_t i = 0; i < 4; ++i)
                    if (auto p = v.at(kLineX1 + i, 4)) c.line[i] = v.f32(*p);
            }
            c.geometry = GeometryState::Line;
        } else if (rec.type == kTypeTimer) {
            // Timers store only Left and Top as i32 under their own opcodes, so width and height
            // stay 0.
            if (auto p = v.at(kTimerLeft, 4)) c.bounds.left = v.i32(*p);
            if (auto p = v.at(kTimerTop, 4)) c.bounds.top = v.i32(*p);
            c.geometry = GeometryState::PositionOnly;
        } else if (const auto* o = opcodesOf(rec.type)) {
            c.windowed = o->windowed;
            c.visible = v.flag(o->visible, true);
            // Full bounds win. A hosted control with only the hosted Left/Top opcodes is treated
            // as invisible at run time, and anything else has all-zero default bounds.
            if (auto b = v.bounds(o->bounds)) {
                c.bounds = *b;
                c.geometry = GeometryState::Bounds;
            } else if (rec.type == formdata::kTypeHosted &&
                       (v.at(kHostedLeft) || v.at(kHostedTop))) {
                // Controls invisible at run time (Winsock, ImageList, ...) keep a position only.
                if (auto p = v.at(kHostedLeft, 4)) c.bounds.left = v.i32(*p);
                if (auto p = v.at(kHostedTop, 4)) c.bounds.top = v.i32(*p);
                c.geometry = GeometryState::PositionOnly;
                c.windowed = false;
            } else {
                c.geometry = GeometryState::DefaultBounds;
            }
            if (auto a = v.byte(o->alignment)) c.alignment = *a;
            c.autoSize = v.flag(o->autoSize, false);
            c.wordWrap = v.flag(o->wordWrap, false);
            c.multiLine = v.flag(o->multiLine, false);
            // A class with no border-style opcode always takes its table default, since byte(0) is
            // none.
            c.borderStyle = v.byte(o->borderStyle).value_or(o->defaultBorder);
            if (auto s = v.byte(o->style)) c.style = *s;
            // ScrollBars values 2 and 3 include a vertical bar; 0 and 1 do not.
            if (auto s = v.byte(o->scrollBars)) c.verticalScrollBar = *s == 2 || *s == 3;
            // Only classes with a scale opcode, PictureBox here, get a Scale; the rest keep Twip.
            if (o->scale) c.scale = v.scale(o->scale);
        }
        out.controls.push_back(std::move(c));
    }
    // This runs after every control exists, so a parent index may refer to a control read before
    // or after its child.
    for (const auto& c : out.controls)
        if (c.parent >= 0) out.controls[static_cast<std::size_t>(c.parent)].container = true;
    return out;
}

std::optional<Extent> innerExtent(const FormLayout& form, int container) {
    // Container -1 is the form itself, sized by its client rectangle, and has no extent when the
    // own record stored none.
    if (container < 0) {
        if (!form.client) return std::nullopt;
        return Extent{form.client->width, form.client->height};
    }
    // at() throws std::out_of_range for an index past the controls.
    const Control& c = form.controls.at(static_cast<std::size_t>(container));
    // Default, position-only, line and menu geometry give no usable size.
    if (c.geometry != GeometryState::Bounds) return std::nullopt;
    // A picture box's children lie inside its border; a frame draws its border over its
    // own area, so they are placed in the whole of it.
    const std::int32_t border = c.type == 0 && c.borderStyle != 0 ? 2 * 2 * 15 : 0;
    // A bordered PictureBox (type 0) loses 2 px, 30 twips, on each side: width 1200 gives 1140.
    // Every other container keeps its full size.
    return Extent{c.bounds.width - border, c.bounds.height - border};
}

}  // namespace varnelle::formlayout
