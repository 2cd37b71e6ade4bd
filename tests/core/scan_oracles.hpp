/*
 * Scans a program image for three kinds of records: ASCII strings with a control name, split into
 * numbered blocks; runs of 16-bit little-endian text; and font descriptors with an optional face
 * name. File pairs the data with a cursor whose read() gives no value once the cursor is at or
 * past the end. formStrings finds block markers and hands each span to parseSpan. parseSpan seeks
 * the shared File to its own start, so no position carries over from one span to the next.
 * unicodeStrings indexes the data directly, and fonts walks a File of its own.
 */
#pragma once

// Literal, byte-at-a-time transcriptions of the three scans, used as oracles for the
// fast scanners. Every read past the end of the data ends the walk.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tables/entries.hpp"
#include "tables/font_size_table.hpp"

namespace varnelle::oracle {

class File {
public:
    explicit File(std::span<const std::uint8_t> d) : d_(d) {}
    std::optional<std::uint8_t> read() {
        if (pos_ >= d_.size()) return std::nullopt;
        return d_[pos_++];
    }
    // seek and skip never check bounds; a cursor moved past the end only makes the next read()
    // empty.
    void seek(std::size_t p) { pos_ = p; }
    void skip(std::size_t n) { pos_ += n; }
    [[nodiscard]] std::size_t pos() const { return pos_; }
    [[nodiscard]] std::size_t size() const { return d_.size(); }

private:
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
};

// The bound is checked only before a marker byte is read, so a record that starts inside the span
// is read to its end even beyond end. A rejected candidate is not rewound, and the walk resumes
// after the last byte it read.
inline void parseSpan(File& f, std::size_t start, std::size_t end, std::uint32_t block,
                      std::vector<AsciiEntry>& out) {
    f.seek(start);
    while (f.pos() < end) {
        auto b = f.read();
        if (!b) return;
        if (*b != 0xFF) continue;
        auto k = f.read();
        if (!k) return;
        // A doubled 0xFF counts as one: the byte after the second 0xFF is the kind, which must be
        // 1 to 9.
        if (*k == 0xFF) {
            k = f.read();
            if (!k) return;
        }
        if (*k < 1 || *k > 9) continue;
        f.skip(4);
        auto sel = f.read();
        if (!sel) return;
        // A zero selector is followed by one extra byte that is skipped.
        if (*sel == 0) f.skip(1);
        auto n = f.read();
        if (!n) return;
        // n is the control name's length and the byte after it is skipped; an empty name drops the
        // candidate.
        f.skip(1);
        if (*n == 0) continue;
        std::string name;
        for (int i = 0; i < *n; ++i) {
            auto c = f.read();
            if (!c) return;
            name += static_cast<char>(*c);
        }
        f.skip(3);
        // The offset recorded is that of the two length bytes, not of the text.
        const std::size_t offset = f.pos();
        auto lo = f.read();
        if (!lo) return;
        auto hi = f.read();
        if (!hi) return;
        // Only a high byte of exactly 1 adds 256, so lo=0x10 with hi=1 gives 272, while hi=2 gives
        // 16.
        const std::uint32_t len = *lo + (*hi == 1 ? 256 : 0);
        if (len == 0) continue;
        std::string text;
        bool ok = true;
        for (std::uint32_t i = 0; i < len; ++i) {
            auto c = f.read();
            if (!c) return;
            // The first byte that is neither printable ASCII nor CR/LF drops the record, and that
            // byte is already consumed.
            if (!((*c >= 0x20 && *c <= 0x7E) || *c == 13 || *c == 10)) {
                ok = false;
                break;
            }
            text += static_cast<char>(*c);
        }
        if (!ok) continue;
        AsciiEntry r;
        r.offset = offset;
        r.original = r.translation = text;
        r.controlName = name;
        r.block = block;
        r.originalLength = r.currentLength = len;
        out.push_back(r);
    }
}

// Blocks are numbered from 1, and a marker closes the block it ends, so a marker at byte 10 makes
// [0,16) block 1 and the rest block 2.
inline std::vector<AsciiEntry> formStrings(std::span<const std::uint8_t> data) {
    std::vector<AsciiEntry> out;
    File f(data);
    std::size_t blockStart = 0;
    std::uint32_t counter = 0;
    std::size_t cur = 0;  // position of the current byte
    // Returning here keeps data.size() - 1 below from wrapping on empty data.
    if (data.empty()) return out;
    while (cur != data.size() - 1) {
        std::size_t next = cur + 1;
        if (data[cur] == 0xAA) {
            // An 0xAA with fewer than five bytes after it ends the marker search; the tail is
            // still parsed below.
            if (cur + 5 >= data.size()) break;
            const bool mark = data[cur + 1] == 0x00 && data[cur + 2] == 0x60 && data[cur + 3] == 0xD3 &&
                              data[cur + 4] == 0x93 && data[cur + 5] == 0x00;
            if (mark) {
                ++counter;
                parseSpan(f, blockStart, cur + 6, counter, out);
                blockStart = cur + 6;
            }
            // The five bytes after any 0xAA are skipped, marker or not, so an 0xAA among them is
            // never tested.
            next = cur + 6;
        }
        if (next >= data.size()) break;
        cur = next;
    }
    // The span after the last marker, or the whole data when there is none, becomes the last
    // block.
    ++counter;
    parseSpan(f, blockStart, data.size(), counter, out);
    return out;
}

// Offsets are word indexes, half the byte position, and an odd last byte is never read.
inline std::vector<UnicodeEntry> unicodeStrings(std::span<const std::uint8_t> data) {
    std::vector<UnicodeEntry> out;
    const std::size_t words = data.size() / 2;
    auto word = [&](std::size_t i) { return static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)); };
    std::size_t i = 0;
    while (i < words) {
        const auto w = word(i++);
        // A run starts at a word from 0x20 to 0x7A, and later words may also be 0x7B to 0x7D or
        // CR/LF. The word that ends a run is consumed.
        if (!(w >= 0x20 && w <= 0x7A)) continue;
        const std::size_t off = i - 1;
        std::string text(1, static_cast<char>(w));
        while (i < words) {
            const auto x = word(i++);
            if ((x >= 0x20 && x <= 0x7D) || x == 13 || x == 10) {
                text += static_cast<char>(x);
            } else {
                break;
            }
        }
        // A shorter run restarts the search two words after its first word: a three-word run at
        // word 5 resumes at word 7, so its last character and the word that ended it are scanned
        // again.
        if (text.size() >= 4) {
            UnicodeEntry r;
            r.offset = off;
            r.original = r.translation = text;
            out.push_back(r);
        } else {
            i = off + 2;
        }
    }
    return out;
}

// Each candidate starts at a byte 1, and offset is the position after it. From offset come two
// bytes whose second must be 0, a style byte, a little-endian weight of 300, 400 or 700, and three
// size bytes given to fontSizeNumber. Then follow one unread byte and the face length.
inline std::vector<FontEntry> fonts(std::span<const std::uint8_t> data) {
    std::vector<FontEntry> out;
    File f(data);
    while (f.pos() < f.size()) {
        auto b = f.read();
        // b always holds a value here because the loop only runs while pos < size.
        if (*b != 1) continue;
        const std::size_t offset = f.pos();
        auto lo = f.read();
        auto hi = f.read();
        if (!lo || !hi) break;
        if (*hi != 0) continue;
        auto style = f.read();
        auto w0 = f.read();
        auto w1 = f.read();
        if (!style || !w0 || !w1) break;
        const unsigned weight = *w0 | (*w1 << 8);
        if (weight != 400 && weight != 700 && weight != 300) {
            // A wrong weight moves back to the weight's first byte, so those two bytes are
            // searched again for a 1; the bytes before them are not.
            f.seek(f.pos() - 2);
            continue;
        }
        auto s0 = f.read();
        auto s1 = f.read();
        auto s2 = f.read();
        if (!s0 || !s1 || !s2) break;
        if (auto n = fontSizeNumber(*s0, *s1, *s2)) {
            FontEntry r;
            r.offset = offset;
            // Only even styles up to 14 are kept; any other value leaves FontStyle
            // default-constructed.
            r.originalStyle = r.newStyle = (*style <= 14 && *style % 2 == 0) ? FontStyle{*style} : FontStyle{};
            r.originalSize = *n;
            // The face name: a length byte after the fourth size byte, then that many
            // printable bytes.
            if (offset + 9 < data.size() && offset + 10 + data[offset + 9] <= data.size()) {
                // With offset 20 and a length byte of 6 at offset 29, the face is bytes 30 to 35.
                const std::string face(
                    data.begin() + static_cast<std::ptrdiff_t>(offset + 10),
                    data.begin() + static_cast<std::ptrdiff_t>(offset + 10 + data[offset + 9]));
                bool printable = true;
                for (const char c : face) {
                    const auto b = static_cast<std::uint8_t>(c);
                    // Bytes 0x80 and above pass, so only control bytes and 0x7F reject a face,
                    // which leaves the record with no face.
                    if (b < 0x20 || b == 0x7F) printable = false;
                }
                if (printable) r.face = face;
            }
            // A record is kept even without a face. The walk goes on from after the size bytes, so
            // the face bytes are searched again for a 1.
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace varnelle::oracle
