#include "tables/cells.hpp"

#include <charconv>

namespace varnelle {
namespace {

std::string yesNo(bool b) { return b ? "Y" : "N"; }

Expected<bool> parseYesNo(std::string_view text) {
    // Exactly "Y" means write; any other text means leave.
    return text == "Y";
}

template <typename T>
Expected<void> setNumber(T& field, std::string_view text, std::uint64_t max) {
    auto v = parseDecimal(text, max);
    if (!v) return std::unexpected(v.error());
    field = static_cast<T>(*v);
    return {};
}

}  // namespace

Expected<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t max) {
    std::uint64_t v = 0;
    const auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc{} || p != end || v > max) {
        return fail(Error::Code::InvalidValue, "“" + std::string(text) + "” 不是允许范围内的十进制数");
    }
    return v;
}

std::string fontPointsText(std::uint32_t tenThousandths) {
    std::string text = std::to_string(tenThousandths / 10000);
    if (std::uint32_t fraction = tenThousandths % 10000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text + "pt";
}

Expected<FillCode> parseFillCode(std::string_view text) {
    if (text == "00") return FillCode::Zero;
    if (text == "32") return FillCode::Space;
    return fail(Error::Code::InvalidValue, "填充代码只能是 00 或 32");
}

std::string cellText(const AsciiEntry& r, AsciiColumn c) {
    switch (c) {
        case AsciiColumn::Offset: return std::to_string(r.Offset);
        case AsciiColumn::Original: return r.Original;
        case AsciiColumn::Translation: return r.Translation;
        case AsciiColumn::ControlName: return r.ControlName;
        case AsciiColumn::Block: return std::to_string(r.Block);
        case AsciiColumn::OriginalLength: return std::to_string(r.OriginalLength);
        case AsciiColumn::CurrentLength: return std::to_string(r.CurrentLength);
        case AsciiColumn::Fill: return std::string(fillText(r.Fill));
        case AsciiColumn::Flag: return r.Flag.text();
        case AsciiColumn::Form: return r.Form;
        case AsciiColumn::Property: return r.Property;
    }
    return {};
}

std::string cellText(const UnicodeEntry& r, UnicodeColumn c) {
    switch (c) {
        case UnicodeColumn::Offset: return std::to_string(r.Offset);
        case UnicodeColumn::Original: return r.Original;
        case UnicodeColumn::Translation: return r.Translation;
        case UnicodeColumn::Fill: return std::string(fillText(r.Fill));
        case UnicodeColumn::PrefixLength: return r.PrefixLength ? std::to_string(*r.PrefixLength) : "*";
    }
    return {};
}

std::string cellText(const FontEntry& r, FontColumn c) {
    switch (c) {
        case FontColumn::Offset: return std::to_string(r.Offset);
        case FontColumn::OriginalStyle: return fontStyleNameGbk(r.OriginalStyle);
        case FontColumn::OriginalSize: return r.RawSize ? fontPointsText(*r.RawSize) : std::to_string(r.OriginalSize);
        case FontColumn::NewStyle: return fontStyleNameGbk(r.NewStyle);
        case FontColumn::NewSize: return std::to_string(r.NewSize);
        case FontColumn::ChangeStyle: return yesNo(r.ChangeStyle);
        case FontColumn::ChangeSize: return yesNo(r.ChangeSize);
        case FontColumn::Form: return r.Form;
        case FontColumn::Control: return r.Control;
    }
    return {};
}

Expected<void> setCell(AsciiEntry& r, AsciiColumn c, std::string_view t) {
    switch (c) {
        case AsciiColumn::Offset: return setNumber(r.Offset, t, UINT64_MAX);
        case AsciiColumn::Original: r.Original = t; return {};
        case AsciiColumn::Translation: r.Translation = t; return {};
        case AsciiColumn::ControlName: r.ControlName = t; return {};
        case AsciiColumn::Block: return setNumber(r.Block, t, UINT32_MAX);
        case AsciiColumn::OriginalLength: return setNumber(r.OriginalLength, t, UINT32_MAX);
        case AsciiColumn::CurrentLength: return setNumber(r.CurrentLength, t, UINT32_MAX);
        case AsciiColumn::Fill: {
            auto f = parseFillCode(t);
            if (!f) return std::unexpected(f.error());
            r.Fill = *f;
            return {};
        }
        case AsciiColumn::Flag: {
            auto f = LengthFlag::parse(t);
            if (!f) return std::unexpected(f.error());
            r.Flag = *f;
            return {};
        }
        case AsciiColumn::Form: r.Form = t; return {};
        case AsciiColumn::Property: r.Property = t; return {};
    }
    return {};
}

Expected<void> setCell(UnicodeEntry& r, UnicodeColumn c, std::string_view t) {
    switch (c) {
        case UnicodeColumn::Offset: return setNumber(r.Offset, t, UINT64_MAX);
        case UnicodeColumn::Original: r.Original = t; return {};
        case UnicodeColumn::Translation: r.Translation = t; return {};
        case UnicodeColumn::Fill: {
            auto f = parseFillCode(t);
            if (!f) return std::unexpected(f.error());
            r.Fill = *f;
            return {};
        }
        case UnicodeColumn::PrefixLength: {
            if (t == "*") {
                r.PrefixLength.reset();
                return {};
            }
            auto v = parseDecimal(t, 0xFFFF);
            if (!v) return std::unexpected(v.error());
            r.PrefixLength = static_cast<std::uint32_t>(*v);
            return {};
        }
    }
    return {};
}

Expected<void> setCell(FontEntry& r, FontColumn c, std::string_view t) {
    switch (c) {
        case FontColumn::Offset: return setNumber(r.Offset, t, UINT64_MAX);
        case FontColumn::OriginalStyle:
        case FontColumn::NewStyle: {
            auto s = parseFontStyle(t);
            if (!s) return std::unexpected(s.error());
            (c == FontColumn::NewStyle ? r.NewStyle : r.OriginalStyle) = *s;
            return {};
        }
        case FontColumn::OriginalSize: {
            auto v = parseDecimal(t, 15);
            if (!v || *v < 2) return fail(Error::Code::InvalidValue, "原字号只能是 2 到 15");
            r.OriginalSize = static_cast<std::uint8_t>(*v);
            r.RawSize.reset();
            return {};
        }
        case FontColumn::NewSize: {
            if (t != "8" && t != "9" && t != "10") {
                return fail(Error::Code::InvalidValue, "调整字号只能是 8、9 或 10");
            }
            r.NewSize = static_cast<std::uint8_t>(t == "10" ? 10 : t[0] - '0');
            return {};
        }
        case FontColumn::ChangeStyle: r.ChangeStyle = *parseYesNo(t); return {};
        case FontColumn::ChangeSize: r.ChangeSize = *parseYesNo(t); return {};
        case FontColumn::Form: r.Form = t; return {};
        case FontColumn::Control: r.Control = t; return {};
    }
    return {};
}

}  // namespace varnelle
