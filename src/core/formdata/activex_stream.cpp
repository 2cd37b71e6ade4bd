// Decodes the persisted streams of the hosted controls whose layout is known: the common
// head of the common-controls and rich-text libraries, then the ListView column headers and
// fonts, or the RichTextBox font. Every field that decides the layout is checked and the
// stream has to end exactly where the decoding ends; anything else is refused.
#include "formdata/activex_stream.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace varnelle::formdata {

namespace {

// Fixed words the common head must hold; expect32 refuses a stream where any of them differs,
// reporting both values.
constexpr std::uint32_t kStreamMagic = 0x12344321;
constexpr std::uint32_t kHeadWord = 8;
constexpr std::uint32_t kListView6Class = 0xEB7D084E;
constexpr std::uint32_t kListView5Class = 0xF4D83600;
constexpr std::uint32_t kRichTextClass = 0x12344321;
// The head is magic 4, head word 4, extents 8, class word 4, version 4 and block size 4 bytes: 28
// = 0x1C, so the property block starts here, counted from the stream's first byte.
constexpr std::size_t kBlockStart = 0x1C;
constexpr std::uint32_t kListViewBlock = 0x1C;
constexpr std::uint32_t kListViewMarker = 0xBDECDE1F;
constexpr std::uint32_t kListViewMarker2 = 0x00050001;
constexpr std::uint16_t kColumnTag = 0x0020;
constexpr std::uint32_t kRichTextFixedBlock = 0x30;
// Offset of the rich-text flags word from the stream start; it lies inside the property block,
// whose minimum size richText checks.
constexpr std::size_t kRichTextFlags = 0x48;
constexpr std::uint32_t kRichTextHasFont = 0x02;
constexpr std::array<std::uint8_t, 16> kStdFontClsid = {
    0x03, 0x52, 0xE3, 0x0B, 0x91, 0x8F, 0xCE, 0x11, 0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51};
constexpr std::string_view kColumnHeaderPrefix = "ColumnHeader(";
constexpr std::string_view kColumnHeaderSuffix = ").Text";

enum class Layout { ListView6, ListView5, RichTextBox };

// Equal length first, then a case-insensitive byte compare, so "mscomctllib.listview" matches.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<Layout> layoutOf(std::string_view progId) {
    if (sameName(progId, "MSComctlLib.ListView")) return Layout::ListView6;
    if (sameName(progId, "ComctlLib.ListView")) return Layout::ListView5;
    if (sameName(progId, "RichTextLib.RichTextBox")) return Layout::RichTextBox;
    return std::nullopt;
}

// Each layout has exactly one class word the head must carry; the final return is reached only for
// a value outside the enum.
std::uint32_t classWord(Layout layout) {
    switch (layout) {
        case Layout::ListView6:
            return kListView6Class;
        case Layout::ListView5:
            return kListView5Class;
        case Layout::RichTextBox:
            return kRichTextClass;
    }
    return 0;
}

// Always eight upper-case digits after "0x", for example 28 gives "0x0000001C".
std::string hex32(std::uint32_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 15];
    return s;
}

// Decodes one stream in the order head, layout body, end check, reading through the caller's
// reader and collecting texts and fonts in out_; decode() is meant to be called once.
class StreamDecoder {
  public:
    StreamDecoder(ByteReader& r, Layout layout) : r_(r), layout_(layout) {}

    Expected<StreamContents> decode() {
        auto block = head();
        if (!block) return std::unexpected(block.error());
        const auto done = layout_ == Layout::RichTextBox ? richText(*block) : listView(*block);
        if (!done) return std::unexpected(done.error());
        // Leftover bytes mean the layout is not the one decoded, so the whole stream is refused
        // rather than partly trusted.
        if (!r_.atEnd()) {
            return r_.failHere("控件数据在读完之后还剩 " + std::to_string(r_.remaining()) +
                               " 字节，格式与预期不同");
        }
        return std::move(out_);
    }

  private:
    // The common head; returns the size B of the property block that follows it.
    Expected<std::uint32_t> head() {
        if (auto v = expect32(kStreamMagic, "数据流标记"); !v) return std::unexpected(v.error());
        if (auto v = expect32(kHeadWord, "数据流头"); !v) return std::unexpected(v.error());
        if (auto s = r_.skip(8); !s) return std::unexpected(s.error());  // extents
        if (auto v = expect32(classWord(layout_), "控件类别标记"); !v)
            return std::unexpected(v.error());
        if (auto s = r_.skip(4); !s) return std::unexpected(s.error());  // version
        // The block size is the last head word; a short stream fails here with the reader's own
        // error.
        return r_.u32();
    }

    Expected<void> expect32(std::uint32_t want, const char* what) {
        // The offset is taken before the read advances, so the error points at the start of the
        // wrong word.
        const std::size_t at = r_.position();
        auto v = r_.u32();
        if (!v) return std::unexpected(v.error());
        if (*v != want) {
            return ByteReader::failAt(
                at, std::string(what) + " 是 " + hex32(*v) + "，应为 " + hex32(want));
        }
        return {};
    }

    Expected<void> listView(std::uint32_t block) {
        // Only a block of exactly 0x1C bytes is known; skipping then covers 0x1C + 16 = 44 bytes.
        if (block != kListViewBlock) {
            return r_.failHere("列表控件的属性块大小是 " + hex32(block) + "，应为 " +
                               hex32(kListViewBlock));
        }
        // The block, an unknown word, ForeColor, BackColor, another word.
        if (auto s = r_.skip(block + 16); !s) return s;
        // The image list names: Icons, SmallIcons and (version 6) ColHdrIcons.
        const int names = layout_ == Layout::ListView6 ? 3 : 2;
        // Each name is a u32 byte length and that many bytes; an odd length fails at the length
        // word itself.
        for (int i = 0; i < names; ++i) {
            const std::size_t at = r_.position();
            auto n = r_.u32();
            if (!n) return std::unexpected(n.error());
            if (*n % 2 != 0) return ByteReader::failAt(at, "图像列表名称的长度不是偶数");
            if (auto s = r_.skip(*n); !s) return s;
        }
        // Both markers must follow the names; a mismatch means the names were not parsed as
        // expected.
        if (auto v = expect32(kListViewMarker, "列标题前的标记"); !v) return v;
        if (auto v = expect32(kListViewMarker2, "列标题前的标记"); !v) return v;
        if (auto s = r_.skip(4); !s) return s;
        // The font is optional: optionalFont succeeds without reading when no class id follows.
        if (auto f = optionalFont(); !f) return f;

        // Columns are numbered from 1 so their labels match columnHeaderProperty; a count of 0
        // reads no columns.
        auto count = r_.u16();
        if (!count) return std::unexpected(count.error());
        for (std::size_t i = 1; i <= *count; ++i) {
            if (auto c = column(i); !c) return c;
        }
        return {};
    }

    // v6: u16 0x0020, u16 SubItemIndex, u32 Alignment, u32 Width, u32 n1, 12 zero bytes,
    // u32 n2, text, 00. v5: u16 SubItemIndex, u16, u32 Width, u32 n1, 8 zero bytes, u32 n2,
    // text, 00. Non-zero bytes in the zero area would be a Key or Tag of unknown layout.
    Expected<void> column(std::size_t number) {
        const std::string label = columnHeaderProperty(number);
        if (layout_ == Layout::ListView6) {
            const std::size_t at = r_.position();
            auto tag = r_.u16();
            if (!tag) return std::unexpected(tag.error());
            if (*tag != kColumnTag) return ByteReader::failAt(at, label + " 的列标记不是 0x0020");
            // Version 6 skips SubItemIndex, Alignment and Width (10 bytes) after the tag; version
            // 5 skips 8 bytes with no tag.
            if (auto s = r_.skip(2 + 4 + 4); !s) return s;
        } else if (auto s = r_.skip(2 + 2 + 4); !s) {
            return s;
        }
        const std::size_t n1At = r_.position();
        auto n1 = r_.u32();
        if (!n1) return std::unexpected(n1.error());
        const std::size_t zeroAt = r_.position();
        auto zeros = r_.bytes(layout_ == Layout::ListView6 ? 12 : 8);
        if (!zeros) return std::unexpected(zeros.error());
        if (std::any_of(zeros->begin(), zeros->end(), [](std::uint8_t b) { return b != 0; }))
            return ByteReader::failAt(zeroAt, label + " 带有未知格式的键或标记");
        const std::size_t n2At = r_.position();
        auto n2 = r_.u32();
        if (!n2) return std::unexpected(n2.error());
        // n2 counts the terminator too: n2 = 6 reads 5 text bytes and then the 00, so 0 leaves no
        // room for it.
        if (*n2 == 0) return ByteReader::failAt(n2At, label + " 的长度为 0，缺少结束符");
        // The buffer length n1 must cover the text length n2; the error points at n1.
        if (*n1 < *n2) return ByteReader::failAt(n1At, label + " 的缓冲区长度小于文字长度");
        auto text = r_.bytes(*n2 - 1);
        if (!text) return std::unexpected(text.error());
        const std::size_t nulAt = r_.position();
        auto nul = r_.u8();
        if (!nul) return std::unexpected(nul.error());
        if (*nul != 0) return ByteReader::failAt(nulAt, label + " 的文字后缺少结束符 00");

        // Both length positions and the buffer length are kept with the text, so either length
        // field can be located later.
        FormText t;
        t.lengthOffset = n2At;
        t.kind = TextKind::StreamText;
        t.bytes.assign(text->begin(), text->end());
        t.property = label;
        t.bufferLengthOffset = n1At;
        t.bufferLength = *n1;
        out_.texts.push_back(std::move(t));
        return {};
    }

    // Block: fixed properties, the flags at stream + 0x48, TextRTF (not read here). The font
    // follows the block when flag 0x02 is set.
    Expected<void> richText(std::uint32_t block) {
        // With at least 0x30 bytes the block ends at 0x1C + 0x30 = 0x4C, just past the four-byte
        // flags word at 0x48.
        if (block < kRichTextFixedBlock) {
            return r_.failHere("富文本控件的属性块大小 " + hex32(block) + " 小于 " +
                               hex32(kRichTextFixedBlock));
        }
        // begin() is the file offset of the stream's first byte; seek works in file offsets, not
        // span positions.
        const std::size_t start = r_.begin();
        if (auto s = r_.seek(start + kRichTextFlags); !s) return s;
        auto flags = r_.u32();
        if (!flags) return std::unexpected(flags.error());
        // Comparing the stream size, with block widened to size_t, gives a rich-text message
        // before seek would fail with its generic one.
        if (r_.end() - start < kBlockStart + std::size_t{block})
            return r_.failHere("富文本控件的属性块超出数据流");
        if (auto s = r_.seek(start + kBlockStart + block); !s) return s;
        // Without the font flag decoding stops at the block end, and decode then requires the
        // stream to end there.
        if ((*flags & kRichTextHasFont) == 0) return {};
        const std::size_t at = r_.position();
        if (auto f = optionalFont(); !f) return f;
        // optionalFont adds nothing when the class id is missing, so an empty font list here means
        // the flag promised a font that is not there.
        if (out_.fonts.empty())
            return ByteReader::failAt(at, "富文本控件标明带有字体，但没有字体数据");
        return {};
    }

    // CLSID_StdFont and a StdFont value, when the next bytes are that class id.
    Expected<void> optionalFont() {
        // Fewer bytes than a class id left means no font, not an error.
        if (r_.remaining() < kStdFontClsid.size()) return {};
        const std::size_t at = r_.position();
        auto id = r_.bytes(kStdFontClsid.size());
        if (!id) return std::unexpected(id.error());
        // Any other bytes are not a font: the reader goes back to where it was, so the caller
        // reads them as what follows.
        if (!std::equal(id->begin(), id->end(), kStdFontClsid.begin())) return r_.seek(at);
        auto font = readFontValue(r_, "Font");
        if (!font) return std::unexpected(font.error());
        font->property = "Font";
        out_.fonts.push_back(std::move(*font));
        return {};
    }

    // A reference to the caller's reader: the decoder must not outlive it, and reads advance the
    // caller's position.
    ByteReader& r_;
    Layout layout_;
    StreamContents out_;
};

}  // namespace

Expected<StreamContents> readActiveXStream(std::span<const std::uint8_t> stream,
                                           std::size_t fileOffset, std::string_view progId) {
    const auto layout = layoutOf(progId);
    // An unknown ProgID fails at the stream's file offset without reading a byte.
    if (!layout) {
        return ByteReader::failAt(fileOffset, "控件库 " + std::string(progId) +
                                                  " 的数据格式未知，其中的文字和字体没有读取");
    }
    // The reader's base is fileOffset, so every offset in texts, fonts and errors points into the
    // file.
    ByteReader r(stream, fileOffset);
    return StreamDecoder(r, *layout).decode();
}

std::string columnHeaderProperty(std::size_t number) {
    return std::string(kColumnHeaderPrefix) + std::to_string(number) +
           std::string(kColumnHeaderSuffix);
}

// Prefix and suffix cannot overlap, so the length subtraction never wraps; "ColumnHeader().Text"
// fails on empty digits, while leading zeros such as "ColumnHeader(03).Text" still pass.
bool isStreamTextProperty(std::string_view property) {
    if (!property.starts_with(kColumnHeaderPrefix) || !property.ends_with(kColumnHeaderSuffix))
        return false;
    const auto digits =
        property.substr(kColumnHeaderPrefix.size(),
                        property.size() - kColumnHeaderPrefix.size() - kColumnHeaderSuffix.size());
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// Reads 1 + 2 + 1 + 2 + 4 + 1 + n bytes: a face of 5 bytes makes 16. The fields are filled only
// after every read succeeds; a failure partway leaves the reader past the fields already read.
Expected<FormFont> readFontValue(ByteReader& r, std::string_view label) {
    FormFont f;
    f.versionOffset = r.position();
    auto version = r.u8();
    if (!version) return std::unexpected(version.error());
    // The error points at the version byte, recorded before it was read.
    if (*version != 1)
        return ByteReader::failAt(f.versionOffset, std::string(label) + " 的字体数据版本不是 01");
    auto charset = r.u16();
    if (!charset) return std::unexpected(charset.error());
    auto flags = r.u8();
    if (!flags) return std::unexpected(flags.error());
    auto weight = r.u16();
    if (!weight) return std::unexpected(weight.error());
    auto size = r.u32();
    if (!size) return std::unexpected(size.error());
    auto n = r.u8();
    if (!n) return std::unexpected(n.error());
    auto face = r.bytes(*n);
    if (!face) return std::unexpected(face.error());
    f.charset = *charset;
    f.flags = *flags;
    f.weight = *weight;
    f.size = *size;
    // The face name bytes are copied as they stand, without any code-page decoding.
    f.faceName.assign(face->begin(), face->end());
    return f;
}

}  // namespace varnelle::formdata
