/*
 * Recognizes the stubs that call Windows functions named in Declare statements, and decides what
 * such a function does with a string. declaredFunction() matches the stub's fixed bytes, follows
 * the 32-bit operand at offset 12 to a descriptor, and reads the function name that the
 * descriptor's second word points to. declareSink() matches the name by prefix, so "MessageBoxA"
 * and "MessageBoxW" both count as showing text.
 */
#include "usage/declare_stub.hpp"

#include <algorithm>
#include <array>

namespace varnelle::usage {

namespace {

constexpr std::array<std::uint8_t, 6> kStubTail = {0x0B, 0xC0, 0x74, 0x02, 0xFF, 0xE0};
constexpr std::size_t kMaxNameBytes = 256;

std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Functions that put their string on the screen: a message box, a window's or a dialog
// item's text, text drawn on a device context.
constexpr std::array<std::string_view, 8> kShowingFunctions = {
    "MessageBox", "SetWindowText", "SetDlgItemText", "DrawText",
    "TextOut",    "ExtTextOut",    "TabbedTextOut",  "GrayString"};

}  // namespace

std::optional<std::string> declaredFunction(std::span<const std::uint8_t> image,
                                            const formdata::PeImage& pe, std::size_t at) {
    // Needs all 16 stub bytes: one byte at `at`, the six-byte tail at at + 5, and one byte at at +
    // 11 before the descriptor operand.
    if (at + 16 > image.size() || image[at] != 0xA1 || image[at + 11] != 0x68 ||
        !std::equal(kStubTail.begin(), kStubTail.end(),
                    image.begin() + static_cast<std::ptrdiff_t>(at + 5)))
        return std::nullopt;
    std::string name;
    const auto descriptor = pe.fileOffset(u32At(image, at + 12), 8);
    // A recognized stub whose descriptor or name cannot be mapped still yields an empty name, not
    // nullopt. declareSink() then gives it the identifier verdict.
    if (!descriptor) return name;
    const auto function = pe.fileOffset(u32At(image, *descriptor + 4), 1);
    if (!function) return name;
    // The name ends at a zero byte, at the image end or after kMaxNameBytes bytes, whichever comes
    // first.
    for (std::size_t p = *function;
         p < image.size() && image[p] != 0 && name.size() < kMaxNameBytes; ++p)
        name += static_cast<char>(image[p]);
    return name;
}

// An empty name matches no prefix, so it falls to the identifier sink.
SinkInfo declareSink(std::string_view function) {
    const bool shows = std::any_of(kShowingFunctions.begin(), kShowingFunctions.end(),
                                   [&](std::string_view f) { return function.starts_with(f); });
    if (shows) return {SinkKind::Text, "显示的文字（Windows API）"};
    return {SinkKind::Identifier, "Windows API 参数（Declare）"};
}

}  // namespace varnelle::usage
