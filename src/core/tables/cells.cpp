/*
 * Converts the rows of the ASCII, Unicode and font tables to and from the text shown in their
 * cells. `cellText` renders one column of a row, and `setCell` parses the text back into that
 * column's field. A malformed or out-of-range number comes back as an InvalidValue error. Font
 * sizes take two forms: a small size code, or a size in ten-thousandths of a point held in the
 * optional raw field. When the raw field is present, it is the one that is shown. `isNumberColumn`
 * lists the columns whose cells hold numbers.
 */
#include "tables/cells.hpp"

#include <charconv>

namespace varnelle {
namespace {

// Gives the text form of the font change flags; `parseYesNo` reads it back.
std::string yesNo(bool b) { return b ? "Y" : "N"; }

// Never returns an error, so `setCell` dereferences its result directly.
Expected<bool> parseYesNo(std::string_view text) {
    // Exactly "Y" means write; any other text means leave.
    return text == "Y";
}

// Writes the field only after the parse succeeds, so refused text leaves the old value in place.
// `max` caps the value before the cast to T.
template <typename T>
Expected<void> setNumber(T& field, std::string_view text, std::uint64_t max) {
    auto v = parseDecimal(text, max);
    if (!v) return std::unexpected(v.error());
    field = static_cast<T>(*v);
    return {};
}

}  // namespace

// `from_chars` takes no sign, space or prefix, and `p != end` refuses trailing text. For example,
// "12a" is refused, "007" gives 7, and a value past 2^64-1 fails with `result_out_of_range`.
Expected<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t max) {
    std::uint64_t v = 0;
    const auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc{} || p != end || v > max) {
        return fail(Error::Code::InvalidValue, "“" + std::string(text) + "” 不是允许范围内的十进制数");
    }
    return v;
}

// Turns ten-thousandths of a point into text with no trailing zeros. For example, 105000 becomes
// "10" plus fraction 5000, giving "10.5pt". 120000 gives "12pt".
std::string fontPointsText(std::uint32_t tenThousandths) {
    std::string text = std::to_string(tenThousandths / 10000);
    if (std::uint32_t fraction = tenThousandths % 10000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Pads the fraction to four digits so 50 reads as ".005" (after trimming) and not ".5".
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text + "pt";
}

// Reads an optional "pt" suffix, a whole part of at most 1600 and up to four fraction digits, and
// returns ten-thousandths of a point. For "10.5pt": whole 10 gives 100000, fraction "5" is scaled
// to 5000, and the result is 105000. ".5" is refused because its whole part is empty.
Expected<std::uint32_t> parseFontPoints(std::string_view text) {
    const auto refused = [&] {
        return fail(Error::Code::InvalidValue, "调整字号应为 8、9、10，或 1 到 1600 之间的磅值（如 12 或 10.5pt），而不是 “" +
                                                   std::string(text) + "”");
    };
    if (text.ends_with("pt")) text.remove_suffix(2);
    const auto dot = text.find('.');
    const auto whole = parseDecimal(text.substr(0, dot), 1600);
    if (!whole) return refused();
    std::uint64_t value = *whole * 10000;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        if (fraction.empty() || fraction.size() > 4) return refused();
        auto digits = parseDecimal(fraction, 9999);
        if (!digits) return refused();
        // Scales a short fraction to four digits, so "5" becomes 5000 and "25" becomes 2500.
        for (std::size_t i = fraction.size(); i < 4; ++i) *digits *= 10;
        value += *digits;
    }
    // Keeps the size between 1 and 1600 points. "0.5" (5000) and "1600.5" (16005000) are both
    // refused here.
    if (value < 10000 || value > 16000000) return refused();
    return static_cast<std::uint32_t>(value);
}

// Only these two exact texts are accepted. "0" or " 32" are refused.
Expected<FillCode> parseFillCode(std::string_view text) {
    if (text == "00") return FillCode::Zero;
    if (text == "32") return FillCode::Space;
    return fail(Error::Code::InvalidValue, "填充代码只能是 00 或 32");
}

std::string cellText(const AsciiEntry& r, AsciiColumn c, const CodePage&) {
    switch (c) {
        case AsciiColumn::Offset: return std::to_string(r.offset);
        case AsciiColumn::Original: return r.original;
        case AsciiColumn::Translation: return r.translation;
        case AsciiColumn::ControlName: return r.controlName;
        case AsciiColumn::Block: return std::to_string(r.block);
        case AsciiColumn::OriginalLength: return std::to_string(r.originalLength);
        case AsciiColumn::CurrentLength: return std::to_string(r.currentLength);
        case AsciiColumn::Fill: return std::string(fillText(r.fill));
        case AsciiColumn::Flag: return r.flag.text();
        case AsciiColumn::Form: return r.form;
        case AsciiColumn::Property: return r.property;
    }
    return {};
}

std::string cellText(const UnicodeEntry& r, UnicodeColumn c, const CodePage&) {
    switch (c) {
        case UnicodeColumn::Offset: return std::to_string(r.offset);
        case UnicodeColumn::Original: return r.original;
        case UnicodeColumn::Translation: return r.translation;
        case UnicodeColumn::Fill: return std::string(fillText(r.fill));
        // "*" stands for no prefix length, and `setCell` reads it back the same way.
        case UnicodeColumn::PrefixLength: return r.prefixLength ? std::to_string(*r.prefixLength) : "*";
    }
    return {};
}

std::string cellText(const FontEntry& r, FontColumn c, const CodePage& codePage) {
    switch (c) {
        case FontColumn::Offset: return std::to_string(r.offset);
        case FontColumn::OriginalStyle: return fontStyleNameGbk(r.originalStyle, codePage);
        // Shows the size in points when a raw size is set, otherwise the small size code.
        case FontColumn::OriginalSize: return r.rawSize ? fontPointsText(*r.rawSize) : std::to_string(r.originalSize);
        case FontColumn::NewStyle: return fontStyleNameGbk(r.newStyle, codePage);
        case FontColumn::NewSize: return r.newRawSize ? fontPointsText(*r.newRawSize) : std::to_string(r.newSize);
        case FontColumn::ChangeStyle: return yesNo(r.changeStyle);
        case FontColumn::ChangeSize: return yesNo(r.changeSize);
        case FontColumn::Form: return r.form;
        case FontColumn::Control: return r.control;
        case FontColumn::Face: return r.face;
    }
    return {};
}

Expected<void> setCell(AsciiEntry& r, AsciiColumn c, std::string_view t) {
    switch (c) {
        case AsciiColumn::Offset: return setNumber(r.offset, t, UINT64_MAX);
        case AsciiColumn::Original: r.original = t; return {};
        case AsciiColumn::Translation: r.translation = t; return {};
        case AsciiColumn::ControlName: r.controlName = t; return {};
        case AsciiColumn::Block: return setNumber(r.block, t, UINT32_MAX);
        case AsciiColumn::OriginalLength: return setNumber(r.originalLength, t, UINT32_MAX);
        case AsciiColumn::CurrentLength: return setNumber(r.currentLength, t, UINT32_MAX);
        case AsciiColumn::Fill: {
            auto f = parseFillCode(t);
            if (!f) return std::unexpected(f.error());
            r.fill = *f;
            return {};
        }
        case AsciiColumn::Flag: {
            auto f = LengthFlag::parse(t);
            if (!f) return std::unexpected(f.error());
            r.flag = *f;
            return {};
        }
        case AsciiColumn::Form: r.form = t; return {};
        case AsciiColumn::Property: r.property = t; return {};
    }
    return {};
}

Expected<void> setCell(UnicodeEntry& r, UnicodeColumn c, std::string_view t) {
    switch (c) {
        case UnicodeColumn::Offset: return setNumber(r.offset, t, UINT64_MAX);
        case UnicodeColumn::Original: r.original = t; return {};
        case UnicodeColumn::Translation: r.translation = t; return {};
        case UnicodeColumn::Fill: {
            auto f = parseFillCode(t);
            if (!f) return std::unexpected(f.error());
            r.fill = *f;
            return {};
        }
        case UnicodeColumn::PrefixLength: {
            if (t == "*") {
                r.prefixLength.reset();
                return {};
            }
            auto v = parseDecimal(t, 0xFFFF);
            if (!v) return std::unexpected(v.error());
            r.prefixLength = static_cast<std::uint32_t>(*v);
            return {};
        }
    }
    return {};
}

Expected<void> setCell(FontEntry& r, FontColumn c, std::string_view t, const CodePage& codePage) {
    switch (c) {
        case FontColumn::Offset: return setNumber(r.offset, t, UINT64_MAX);
        case FontColumn::OriginalStyle:
        case FontColumn::NewStyle: {
            auto s = parseFontStyle(t, codePage);
            if (!s) return std::unexpected(s.error());
            (c == FontColumn::NewStyle ? r.newStyle : r.originalStyle) = *s;
            return {};
        }
        case FontColumn::OriginalSize: {
            auto v = parseDecimal(t, 15);
            // Accepts only codes 2 to 15. Clearing the raw size makes the cell show the code just
            // set.
            if (!v || *v < 2) return fail(Error::Code::InvalidValue, "原字号只能是 2 到 15");
            r.originalSize = static_cast<std::uint8_t>(*v);
            r.rawSize.reset();
            return {};
        }
        case FontColumn::NewSize: {
            // Only these exact texts become a size code. "10" is handled apart because it has two
            // digits, while 8 and 9 come from `t[0] - '0'`.
            if (t == "8" || t == "9" || t == "10") {
                r.newSize = static_cast<std::uint8_t>(t == "10" ? 10 : t[0] - '0');
                r.newRawSize.reset();
                return {};
            }
            // Any other size in points ("12", "10.5pt"), written in the font's own unit.
            auto raw = parseFontPoints(t);
            if (!raw) return std::unexpected(raw.error());
            // Leaves `newSize` as it was. `cellText` shows the raw size whenever it is present.
            r.newRawSize = *raw;
            return {};
        }
        case FontColumn::ChangeStyle: r.changeStyle = *parseYesNo(t); return {};
        case FontColumn::ChangeSize: r.changeSize = *parseYesNo(t); return {};
        case FontColumn::Form: r.form = t; return {};
        case FontColumn::Control: r.control = t; return {};
        case FontColumn::Face: r.face = t; return {};
    }
    return {};
}

// These are the columns whose text is parsed as a decimal number or size, as opposed to free text,
// fill codes or flags.
bool isNumberColumn(AsciiColumn c) {
    using enum AsciiColumn;
    return c == Offset || c == Block || c == OriginalLength || c == CurrentLength;
}
bool isNumberColumn(UnicodeColumn c) { return c == UnicodeColumn::Offset || c == UnicodeColumn::PrefixLength; }
bool isNumberColumn(FontColumn c) {
    return c == FontColumn::Offset || c == FontColumn::OriginalSize || c == FontColumn::NewSize;
}

}  // namespace varnelle
