/*
 * Implements the checked little-endian reads of ByteReader: every fixed-width read goes through
 * peekLittle, which checks the remaining bytes and assembles the value, and readLittle, which
 * advances only on success. Errors carry the file offset as upper-case hex in `where`, written by
 * hexOffset and parsed back by errorOffset.
 */
#include "formdata/byte_reader.hpp"

#include <cstdio>

namespace varnelle::formdata {

std::string hexOffset(std::size_t offset) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%zX", offset);
    return buf;
}

std::optional<std::size_t> errorOffset(const Error& error) {
    const std::string& w = error.where;
    // Accepts only "0x" and 1 to 16 digits, the form hexOffset writes; "0x1C" gives 28.
    if (w.size() < 3 || w.size() > 18 || w[0] != '0' || w[1] != 'x') return std::nullopt;
    std::size_t v = 0;
    for (std::size_t i = 2; i < w.size(); ++i) {
        const char c = w[i];
        // Lower-case a to f gives nullopt, since hexOffset writes only upper case.
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::size_t>(d);
    }
    return v;
}

std::unexpected<Error> ByteReader::failAt(std::size_t fileOffset, std::string why) {
    return fail(Error::Code::Format, std::move(why), hexOffset(fileOffset));
}

std::unexpected<Error> ByteReader::failHere(std::string why) const {
    return failAt(position(), std::move(why));
}

Expected<std::uint32_t> ByteReader::peekLittle(std::size_t width) const {
    if (remaining() < width) {
        return failHere("数据在读取 " + std::to_string(width) + " 字节时提前结束");
    }
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
        v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
    return v;
}

Expected<std::uint32_t> ByteReader::readLittle(std::size_t width) {
    auto v = peekLittle(width);
    if (v) pos_ += width;
    return v;
}

namespace {
template <typename T>
Expected<T> narrow(Expected<std::uint32_t> v) {
    if (!v) return std::unexpected(v.error());
    return static_cast<T>(*v);
}
}  // namespace

Expected<std::uint8_t> ByteReader::u8() {
    return narrow<std::uint8_t>(readLittle(1));
}
Expected<std::uint16_t> ByteReader::u16() {
    return narrow<std::uint16_t>(readLittle(2));
}
Expected<std::uint32_t> ByteReader::u32() {
    return readLittle(4);
}
Expected<std::int16_t> ByteReader::i16() {
    return narrow<std::int16_t>(readLittle(2));
}
Expected<std::int32_t> ByteReader::i32() {
    return narrow<std::int32_t>(readLittle(4));
}
Expected<std::uint8_t> ByteReader::peekU8() const {
    return narrow<std::uint8_t>(peekLittle(1));
}
Expected<std::uint16_t> ByteReader::peekU16() const {
    return narrow<std::uint16_t>(peekLittle(2));
}

Expected<std::span<const std::uint8_t>> ByteReader::bytes(std::size_t n) {
    if (remaining() < n) return failHere("数据在读取 " + std::to_string(n) + " 字节时提前结束");
    const auto view = data_.subspan(pos_, n);
    pos_ += n;
    return view;
}

Expected<void> ByteReader::skip(std::size_t n) {
    if (remaining() < n) return failHere("数据在跳过 " + std::to_string(n) + " 字节时提前结束");
    pos_ += n;
    return {};
}

Expected<void> ByteReader::seek(std::size_t fileOffset) {
    // base_ is compared first, so the subtraction cannot underflow; end() itself is allowed and
    // leaves the reader at its end.
    if (fileOffset < base_ || fileOffset - base_ > data_.size()) {
        return failAt(fileOffset, "位置超出数据范围");
    }
    pos_ = fileOffset - base_;
    return {};
}

}  // namespace varnelle::formdata
