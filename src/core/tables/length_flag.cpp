#include "tables/length_flag.hpp"

#include "tables/cells.hpp"

namespace varnelle {

Expected<LengthFlag> LengthFlag::parse(std::string_view text) {
    if (text == "*") return LengthFlag::none();
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return fail(Error::Code::InvalidValue, "标志只能是 *、+N 或 -N（N ≥ 1）");
    auto n = parseDecimal(text.substr(1), UINT32_MAX);
    if (!n || *n == 0) return fail(Error::Code::InvalidValue, "标志只能是 *、+N 或 -N（N ≥ 1）");
    const auto amount = static_cast<std::uint32_t>(*n);
    return text[0] == '+' ? LengthFlag::grow(amount) : LengthFlag::giveUp(amount);
}

std::string LengthFlag::text() const {
    switch (kind_) {
        case Kind::None: return "*";
        case Kind::Grow: return "+" + std::to_string(amount_);
        case Kind::GiveUp: return "-" + std::to_string(amount_);
    }
    return "*";
}

}  // namespace varnelle
