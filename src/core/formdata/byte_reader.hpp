#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/error.hpp"

namespace varnelle::formdata {

// Sequential little-endian reader over a byte span. Every read is checked against the
// end of the span (without overflow in the range arithmetic); a failed read leaves the
// position unchanged and returns an Error of code Format whose `where` is the offset.
//
// `base` is the file offset of the span's first byte: positions, seeks and the offsets
// in errors are file offsets, so a reader over one form blob still reports offsets that
// point into the file.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> data, std::size_t base = 0)
        : data_(data), base_(base) {}

    // File offset of the next byte to read.
    [[nodiscard]] std::size_t position() const { return base_ + pos_; }
    // File offset of the first byte and one past the last byte of the span.
    [[nodiscard]] std::size_t begin() const { return base_; }
    [[nodiscard]] std::size_t end() const { return base_ + data_.size(); }
    [[nodiscard]] std::size_t remaining() const { return data_.size() - pos_; }
    [[nodiscard]] bool atEnd() const { return pos_ == data_.size(); }

    [[nodiscard]] Expected<std::uint8_t> u8();
    [[nodiscard]] Expected<std::uint16_t> u16();
    [[nodiscard]] Expected<std::uint32_t> u32();
    [[nodiscard]] Expected<std::int16_t> i16();
    [[nodiscard]] Expected<std::int32_t> i32();
    [[nodiscard]] Expected<std::uint8_t> peekU8() const;
    [[nodiscard]] Expected<std::uint16_t> peekU16() const;
    // The next n bytes as a view into the span.
    [[nodiscard]] Expected<std::span<const std::uint8_t>> bytes(std::size_t n);
    [[nodiscard]] Expected<void> skip(std::size_t n);
    // Moves to a file offset in [begin(), end()].
    [[nodiscard]] Expected<void> seek(std::size_t fileOffset);

    // A failure at the current position, for callers that reject a value they read.
    [[nodiscard]] std::unexpected<Error> failHere(std::string why) const;
    [[nodiscard]] static std::unexpected<Error> failAt(std::size_t fileOffset, std::string why);

  private:
    [[nodiscard]] Expected<std::uint32_t> peekLittle(std::size_t width) const;
    [[nodiscard]] Expected<std::uint32_t> readLittle(std::size_t width);

    std::span<const std::uint8_t> data_;
    std::size_t base_ = 0;
    std::size_t pos_ = 0;
};

// "0x1A2B" for offsets in messages.
[[nodiscard]] std::string hexOffset(std::size_t offset);
// The file offset of an Error produced by a ByteReader (nullopt for other errors).
[[nodiscard]] std::optional<std::size_t> errorOffset(const Error& error);

}  // namespace varnelle::formdata
