// Walks one form blob: header, the object's own record, then the control and menu
// records in the order the hierarchy markers give, decoding every property value by
// its kind. The walk follows the property streams (as the runtime does); record size
// fields are only recorded, since other tools may leave them stale.
#include <algorithm>
#include <string>

#include "formdata/activex_stream.hpp"
#include "formdata/byte_reader.hpp"
#include "formdata/form_data.hpp"

namespace varnelle::formdata {

namespace {

// The object's own record starts 0x5D bytes after the blob's first byte; walk reads only the two
// magic bytes of that span and jumps over the rest.
constexpr std::size_t kOwnRecord = 0x5D;
constexpr std::uint8_t kEndOfProperties = 0xFF;
// Opcodes whose byte values change how later data is read or flagged: a ComboBox Style of 2 means
// its Text (0x0C) carries no value, and a menu's 0x06 or 0x07 set to 0xFF marks a separator or a
// menu with sub-items.
constexpr std::uint8_t kComboStyleOpcode = 0x01;
constexpr std::uint8_t kComboTextOpcode = 0x0C;
constexpr std::uint8_t kComboDropdownList = 2;
constexpr std::uint8_t kMenuSeparatorOpcode = 0x06;
constexpr std::uint8_t kMenuHasItemsOpcode = 0x07;

// Always two uppercase digits behind "0x", e.g. 0x5D gives "0x5D", 7 gives "0x07"; used only in
// messages.
std::string hexByte(std::uint8_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[v >> 4] + kDigits[v & 15];
}

// An unnamed property is labelled by its opcode without the "0x", e.g. opcode 0x2A gives "#2A".
std::string propertyLabel(const PropertyDescriptor& descriptor, std::uint8_t opcode) {
    return descriptor.name.empty() ? "#" + hexByte(opcode).substr(2) : std::string(descriptor.name);
}

// Appends to form_ as it reads through r_: records, texts, fonts and skipped controls only grow,
// so the record indices handed out as parents and in texts stay valid for the whole walk.
class BlobWalker {
  public:
    BlobWalker(ByteReader& r, Form& form) : r_(r), form_(form) {}

    // Walk order: magic, own record (parent -1, depth 0), then every further record as the
    // hierarchy markers dictate; a failure anywhere ends the walk with what was read so far left
    // in form_.
    Expected<void> walk() {
        const std::size_t start = r_.position();
        auto magic = r_.u16();
        if (!magic) return std::unexpected(magic.error());
        // The blob must open with the bytes FF CC, which the u16 read yields as 0xCCFF.
        if (*magic != 0xCCFF) return ByteReader::failAt(start, "窗体数据的标记不是 FF CC");
        if (auto s = r_.seek(start + kOwnRecord); !s) return std::unexpected(s.error());
        if (auto own = record(-1, false); !own) return std::unexpected(own.error());
        // record() pushed the own record before reading its properties, so records holds at least
        // one element once it succeeds.
        form_.name = form_.records.front().name;
        if (auto s = hierarchy(); !s) return s;
        // Counts from the magic through the 04 end marker, which is what the builder copies and
        // splices.
        form_.walkedSize = r_.position() - start;
        return {};
    }

  private:
    // Markers after each record. Controls: 01 first child of the record just read,
    // 03 next sibling, 02 close a level. Menus (after 05): 02 next menu (a child when the
    // previous menu has items), 03 close a level. 04 ends the blob.
    Expected<void> hierarchy() {
        // Stack of record indices for the open levels; its top is the parent of the next record.
        // last starts at 0, the own record, so a first 01 makes a child of the form.
        std::vector<int> parents;
        bool menus = false;
        // Set by a menu 03; the next 02 then stays at the restored level instead of descending
        // into the last-read menu even if that menu has items.
        bool justClosed = false;
        int last = 0;
        while (true) {
            const std::size_t at = r_.position();
            auto marker = r_.u8();
            if (!marker) return std::unexpected(marker.error());
            int parent = -1;
            switch (*marker) {
                case 0x01:
                    if (menus) return ByteReader::failAt(at, "菜单部分出现了控件层级标记 01");
                    // Example: after control A (index 1), 01 pushes 1, so the next record is A's
                    // child at depth 2; 03 then reads a sibling under the same top, and 02 pops
                    // without reading a record.
                    parents.push_back(last);
                    parent = last;
                    break;
                case 0x02:
                    if (!menus) {
                        if (parents.empty())
                            return ByteReader::failAt(at, "层级标记 02 没有可关闭的层级");
                        parents.pop_back();
                        continue;
                    }
                    // Example: File (hasItems) read, then 02 pushes File, so Open becomes its
                    // child; a later 02 after Open, which has no items, keeps File as parent.
                    if (!justClosed && form_.records[static_cast<std::size_t>(last)].hasItems) {
                        parents.push_back(last);
                    }
                    if (parents.empty())
                        return ByteReader::failAt(at, "菜单层级已全部关闭后又出现菜单");
                    parent = parents.back();
                    break;
                case 0x03:
                    if (parents.empty()) {
                        return ByteReader::failAt(at, menus ? "菜单层级标记 03 没有可关闭的层级"
                                                            : "层级标记 03 出现在顶层之外");
                    }
                    if (menus) {
                        parents.pop_back();
                        justClosed = true;
                        continue;
                    }
                    parent = parents.back();
                    break;
                case 0x05:
                    if (menus || !parents.empty())
                        return ByteReader::failAt(at, "菜单部分开始时控件层级尚未关闭");
                    menus = true;
                    // Top-level menus hang under the own record; this level must be closed by a
                    // menu 03 before 04 is accepted.
                    parents.push_back(0);
                    parent = 0;
                    break;
                case 0x04:
                    if (!parents.empty())
                        return ByteReader::failAt(at, "窗体数据在层级未关闭时结束");
                    return {};
                default:
                    return ByteReader::failAt(at, "未知的层级标记 " + hexByte(*marker));
            }
            auto read = record(parent, menus);
            if (!read) return std::unexpected(read.error());
            last = *read;
            justClosed = false;
        }
    }

    // Record layout: u32 size whose top bit says a u16 array index follows the u8 cid, a named
    // string, a u8 type, a ProgID string for hosted controls, then the property stream through
    // 0xFF.
    Expected<int> record(int parent, bool menu) {
        Record rec;
        rec.offset = r_.position();
        rec.parent = parent;
        // The parent was pushed earlier, so its depth is known; the own record is 0, its direct
        // controls and top-level menus 1.
        rec.depth = parent < 0 ? 0 : form_.records[static_cast<std::size_t>(parent)].depth + 1;
        rec.menu = menu;
        auto size = r_.u32();
        if (!size) return std::unexpected(size.error());
        // E.g. 0x80000123 gives declaredSize 0x123 and an index field; the size is only kept,
        // never used to move the reader.
        rec.declaredSize = *size & 0x7FFFFFFFu;
        auto cid = r_.u8();
        if (!cid) return std::unexpected(cid.error());
        rec.cid = *cid;
        if (*size & 0x80000000u) {
            auto index = r_.u16();
            if (!index) return std::unexpected(index.error());
            rec.index = *index;
        }
        auto name = zString();
        if (!name) return std::unexpected(name.error());
        rec.name = std::move(*name);
        const std::size_t typeAt = r_.position();
        auto type = r_.u8();
        if (!type) return std::unexpected(type.error());
        rec.type = *type;
        if (rec.type == kTypeHosted) {
            auto progId = zString();
            if (!progId) return std::unexpected(progId.error());
            rec.progId = std::move(*progId);
        }
        // An unknown type fails the walk because its property table, and so every value length, is
        // unknown.
        if (controlClassName(rec.type).empty()) {
            return ByteReader::failAt(
                typeAt, "控件 " + rec.displayName() + " 的类型 " + hexByte(rec.type) + " 未知");
        }

        // Pushed before the properties so value() can reach it by index; firstText marks where
        // this record's texts begin.
        const int self = static_cast<int>(form_.records.size());
        const std::size_t firstText = form_.texts.size();
        form_.records.push_back(std::move(rec));
        if (auto s = properties(static_cast<std::size_t>(self)); !s)
            return std::unexpected(s.error());

        Record& done = form_.records.back();
        done.walkedSize = r_.position() - done.offset;
        // Separator is only known after the whole stream (opcode 0x06 may follow the Caption), so
        // the flag is set on this record's ANSI texts here.
        for (std::size_t i = firstText; i < form_.texts.size(); ++i) {
            form_.texts[i].menuSeparator = done.separator && form_.texts[i].kind == TextKind::Ansi;
        }
        return self;
    }

    // u16 length, bytes, NUL.
    Expected<std::string> zString() {
        // A zero length is allowed and still needs the NUL byte.
        auto n = r_.u16();
        if (!n) return std::unexpected(n.error());
        auto text = r_.bytes(*n);
        if (!text) return std::unexpected(text.error());
        const std::size_t nulAt = r_.position();
        auto nul = r_.u8();
        if (!nul) return std::unexpected(nul.error());
        if (*nul != 0) return ByteReader::failAt(nulAt, "字符串后缺少结束符 00");
        return std::string(text->begin(), text->end());
    }

    // One opcode and value per step until 0xFF; an opcode unknown for the record's type ends the
    // walk, since its value length cannot be told.
    Expected<void> properties(std::size_t self) {
        // Lives for the whole record, so it only affects a Text opcode that comes after Style.
        std::optional<std::uint8_t> comboStyle;
        while (true) {
            const std::size_t at = r_.position();
            auto opcode = r_.u8();
            if (!opcode) return std::unexpected(opcode.error());
            if (*opcode == kEndOfProperties) return {};
            Record& rec = form_.records[self];
            const auto descriptor = propertyDescriptor(rec.type, *opcode);
            if (!descriptor) {
                return ByteReader::failAt(
                    at, "控件 " + rec.displayName() + " 的属性 " + hexByte(*opcode) + " 未知");
            }
            Property prop{*opcode, descriptor->kind, descriptor->name, at, 0};
            // A dropdown-list ComboBox stores its Text property without any value.
            const bool noValue = rec.type == kTypeComboBox && *opcode == kComboTextOpcode &&
                                 comboStyle == kComboDropdownList;
            if (!noValue) {
                auto v = value(self, *descriptor, *opcode);
                if (!v) return std::unexpected(v.error());
                Record& owner = form_.records[self];
                if (descriptor->kind == ValueKind::Byte) {
                    if (owner.type == kTypeComboBox && *opcode == kComboStyleOpcode)
                        comboStyle = *v;
                    if (owner.type == kTypeMenu && *opcode == kMenuSeparatorOpcode && *v == 0xFF)
                        owner.separator = true;
                    if (owner.type == kTypeMenu && *opcode == kMenuHasItemsOpcode && *v == 0xFF)
                        owner.hasItems = true;
                }
            }
            // Bytes the value took, measured by position: 1 for a Byte value, 0 for a
            // dropdown-list Text.
            prop.valueSize = r_.position() - at - 1;
            form_.records[self].properties.push_back(prop);
        }
    }

    FormText text(std::size_t self, std::size_t lengthOffset, TextKind kind,
                  std::span<const std::uint8_t> bytes, std::string property) const {
        FormText t;
        t.lengthOffset = lengthOffset;
        t.kind = kind;
        t.bytes.assign(bytes.begin(), bytes.end());
        t.property = std::move(property);
        t.control = form_.records[self].displayName();
        t.record = self;
        return t;
    }

    // Reads one value; returns the byte value for kind B (0 otherwise).
    Expected<std::uint8_t> value(std::size_t self, const PropertyDescriptor& descriptor,
                                 std::uint8_t opcode) {
        // Offset of the first value byte; for texts this is the length field, stored as
        // lengthOffset.
        const std::size_t at = r_.position();
        const std::string label = propertyLabel(descriptor, opcode);
        switch (descriptor.kind) {
            case ValueKind::Byte:
                return r_.u8();
            case ValueKind::Word:
                return skip(2);
            case ValueKind::Long:
                return skip(4);
            case ValueKind::ClientRect:
                return skip(16);
            case ValueKind::Ansi: {
                auto n = r_.u16();
                if (!n) return std::unexpected(n.error());
                auto bytes = r_.bytes(*n);
                if (!bytes) return std::unexpected(bytes.error());
                auto nul = r_.u8();
                if (!nul) return std::unexpected(nul.error());
                if (*nul != 0)
                    return ByteReader::failAt(r_.position() - 1, label + " 的文字后缺少结束符 00");
                form_.texts.push_back(text(self, at, TextKind::Ansi, *bytes, label));
                return 0;
            }
            case ValueKind::Utf16: {
                auto n = r_.u16();
                if (!n) return std::unexpected(n.error());
                // The length counts UTF-16 characters, so a length of 5 takes 10 bytes; no NUL
                // follows.
                auto bytes = r_.bytes(std::size_t{*n} * 2);
                if (!bytes) return std::unexpected(bytes.error());
                form_.texts.push_back(text(self, at, TextKind::Utf16, *bytes, label));
                return 0;
            }
            case ValueKind::List: {
                auto count = r_.u16();
                if (!count) return std::unexpected(count.error());
                // An empty list stores just the count, with no max item length field.
                if (*count == 0) return 0;
                // Every item keeps this u16 max item length offset so edits can update it; items
                // have no NUL.
                const std::size_t maxAt = r_.position();
                if (auto s = skip(2); !s) return s;
                for (std::uint16_t i = 0; i < *count; ++i) {
                    const std::size_t itemAt = r_.position();
                    auto n = r_.u16();
                    if (!n) return std::unexpected(n.error());
                    auto bytes = r_.bytes(*n);
                    if (!bytes) return std::unexpected(bytes.error());
                    FormText t = text(self, itemAt, TextKind::ListItem, *bytes,
                                      label + "(" + std::to_string(i) + ")");
                    t.maxItemLengthOffset = maxAt;
                    form_.texts.push_back(std::move(t));
                }
                return 0;
            }
            // Same shape as a list, but the items are only skipped and never listed as texts.
            case ValueKind::ItemData: {
                auto count = r_.u16();
                if (!count) return std::unexpected(count.error());
                if (*count == 0) return 0;
                if (auto s = skip(2); !s) return s;
                for (std::uint16_t i = 0; i < *count; ++i) {
                    auto n = r_.u16();
                    if (!n) return std::unexpected(n.error());
                    if (auto s = skip(*n); !s) return s;
                }
                return 0;
            }
            case ValueKind::Font:
                return font(self, label);
            case ValueKind::Picture: {
                auto size = r_.u32();
                if (!size) return std::unexpected(size.error());
                // 0xFFFFFFFF means no picture, and no bytes follow the size.
                if (*size == 0xFFFFFFFFu) return 0;
                return skip(*size);
            }
            case ValueKind::Bounds: {
                // Peeked, not read, because this u16 is part of the 8 or 18 bytes skipped.
                auto first = r_.peekU16();
                if (!first) return std::unexpected(first.error());
                return skip(*first == 0x8000 ? 18 : 8);
            }
            case ValueKind::ScaleState: {
                auto mode = r_.u8();
                if (!mode) return std::unexpected(mode.error());
                // Mode 0 is followed by 19 more bytes, any other mode by 3.
                return skip(*mode == 0 ? 1 + 16 + 2 : 1 + 2);
            }
            case ValueKind::ActiveXStream: {
                auto magic = r_.u16();
                if (!magic) return std::unexpected(magic.error());
                // The magic must be the bytes 4C 42; two further bytes are skipped before the
                // stream's u32 length.
                if (*magic != 0x424C)
                    return ByteReader::failAt(at, label + " 的 ActiveX 数据流缺少标记 4C 42");
                if (auto s = skip(2); !s) return s;
                // The length's file offset is kept so texts and fonts inside the stream can point
                // back to it.
                const StreamLength length{r_.position(), 0};
                auto len = r_.u32();
                if (!len) return std::unexpected(len.error());
                const std::size_t streamAt = r_.position();
                auto stream = r_.bytes(*len);
                if (!stream) return std::unexpected(stream.error());
                // The stream bytes are consumed here whether or not hostedStream can decode them,
                // so the walk continues after it either way.
                hostedStream(self, {length.offset, *len}, *stream, streamAt);
                return 0;
            }
            // The value's length cannot be determined, so the whole form fails.
            case ValueKind::DataFormat:
                return ByteReader::failAt(at, "控件 " + form_.records[self].displayName() + " 的 " +
                                                  label + "（数据格式）无法确定长度");
        }
        // Reached only for a kind value outside the cases above.
        return ByteReader::failAt(at, "未知的属性类型");
    }

    // Wraps the reader's skip so skipped values fit value()'s byte result, always 0.
    Expected<std::uint8_t> skip(std::size_t n) {
        if (auto s = r_.skip(n); !s) return std::unexpected(s.error());
        return 0;
    }

    Expected<std::uint8_t> font(std::size_t self, const std::string& label) {
        auto f = readFontValue(r_, label);
        if (!f) return std::unexpected(f.error());
        // The font is tagged with the property label and the owning record, as texts are.
        f->property = label;
        f->control = form_.records[self].displayName();
        f->record = self;
        form_.fonts.push_back(std::move(*f));
        return 0;
    }

    // The texts and fonts inside a hosted control's own stream, when its layout is known and
    // checks out; otherwise the control is only noted, since the runtime skips the stream by
    // its length and the rest of the form stays readable.
    void hostedStream(std::size_t self, StreamLength length, std::span<const std::uint8_t> stream,
                      std::size_t streamAt) {
        const Record& rec = form_.records[self];
        auto contents = readActiveXStream(stream, streamAt, rec.progId);
        if (!contents) {
            // Kept with the offset where decoding stopped, or the stream start when the error
            // carries no offset.
            form_.skippedControls.push_back({rec.displayName(), rec.progId, self,
                                             errorOffset(contents.error()).value_or(streamAt),
                                             contents.error().text});
            return;
        }
        for (auto& t : contents->texts) {
            t.control = rec.displayName();
            t.record = self;
            // Each text and font is tied to the stream's u32 length, which the control uses to
            // skip the stream, so a change inside must be reflected there.
            t.stream = length;
            form_.texts.push_back(std::move(t));
        }
        for (auto& f : contents->fonts) {
            f.control = rec.displayName();
            f.record = self;
            f.stream = length;
            form_.fonts.push_back(std::move(f));
        }
    }

    ByteReader& r_;
    Form& form_;
};

}  // namespace

std::string Record::displayName() const {
    return index ? name + "(" + std::to_string(*index) + ")" : name;
}

std::string Form::label() const {
    return "窗体 " + name + "（块 " + std::to_string(number) + "）";
}

// The reader covers [blobOffset, limit) but reports file offsets; blobOffset is set before the
// walk, so a failed walk still leaves it and any partial records in form.
Expected<void> walkFormBlob(std::span<const std::uint8_t> image, std::size_t blobOffset,
                            std::size_t limit, Form& form) {
    // Clamped so a limit past the image cannot make the reader run beyond it.
    limit = std::min(limit, image.size());
    if (blobOffset >= limit) return ByteReader::failAt(blobOffset, "窗体数据位置超出文件");
    form.blobOffset = blobOffset;
    ByteReader r(image.subspan(blobOffset, limit - blobOffset), blobOffset);
    return BlobWalker(r, form).walk();
}

Expected<Form> readFormBlob(std::span<const std::uint8_t> image, std::size_t blobOffset,
                            std::size_t limit) {
    // On failure the partly read form is dropped; walkFormBlob keeps it.
    Form form;
    if (auto s = walkFormBlob(image, blobOffset, limit, form); !s)
        return std::unexpected(s.error());
    return form;
}

}  // namespace varnelle::formdata
