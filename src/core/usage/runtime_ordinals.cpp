#include "usage/runtime_ordinals.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace varnelle::usage {

namespace {

struct OrdinalName {
    std::uint16_t ordinal;
    std::string_view name;
};

// Export ordinals of the VB6 runtime (MSVBVM60.DLL) and their names, sorted by ordinal.
// Compiled programs import most rtc* functions by ordinal. The rows are generated from
// data/runtime/ (tools/runtime_tables/generate.sh).
constexpr OrdinalName kMsvbvm60[] = {
#include "usage/msvbvm60_ordinals.generated.inc"
};

static_assert(std::ranges::is_sorted(kMsvbvm60, {}, &OrdinalName::ordinal),
              "the MSVBVM60 ordinal table must be sorted by ordinal");

}  // namespace

std::optional<std::string_view> runtimeExportName(std::string_view dll, std::uint32_t ordinal) {
    const bool vb6 = std::equal(
        dll.begin(), dll.end(), std::string_view("msvbvm60.dll").begin(),
        std::string_view("msvbvm60.dll").end(),
        [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b; });
    if (!vb6) return std::nullopt;
    const auto it =
        std::lower_bound(std::begin(kMsvbvm60), std::end(kMsvbvm60), ordinal,
                         [](const OrdinalName& e, std::uint32_t o) { return e.ordinal < o; });
    if (it == std::end(kMsvbvm60) || it->ordinal != ordinal) return std::nullopt;
    return it->name;
}

}  // namespace varnelle::usage
