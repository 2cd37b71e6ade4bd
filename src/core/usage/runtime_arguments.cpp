#include "usage/runtime_arguments.hpp"

#include <algorithm>
#include <span>
#include <string_view>

namespace varnelle::usage {

namespace {

struct RuntimeExport {
    std::string_view name;
    int argumentBytes;  // -1: the export does not pop a fixed number of bytes
};

// Bytes of stack arguments each runtime export removes on return (its `ret N`), sorted by
// name. Exports that return with a plain `ret` (0) leave the cleanup to the caller. The rows
// are generated from data/runtime/ (tools/runtime_tables/generate.sh).
constexpr RuntimeExport kMsvbvm60[] = {
#include "usage/msvbvm60_arguments.generated.inc"
};

constexpr RuntimeExport kMsvbvm50[] = {
#include "usage/msvbvm50_arguments.generated.inc"
};

constexpr bool sortedByName(std::span<const RuntimeExport> table) {
    return std::ranges::is_sorted(table, {}, &RuntimeExport::name);
}
static_assert(sortedByName(kMsvbvm60), "the MSVBVM60 export table must be sorted by name");
static_assert(sortedByName(kMsvbvm50), "the MSVBVM50 export table must be sorted by name");

std::optional<int> find(std::span<const RuntimeExport> table, std::string_view name) {
    const auto it =
        std::lower_bound(table.begin(), table.end(), name,
                         [](const RuntimeExport& e, std::string_view n) { return e.name < n; });
    if (it == table.end() || it->name != name || it->argumentBytes < 0) return std::nullopt;
    return it->argumentBytes;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

bool isVbRuntime(std::string_view dll) {
    return equalNoCase(dll, "msvbvm60.dll") || equalNoCase(dll, "msvbvm50.dll");
}

std::optional<int> runtimeArgumentBytes(std::string_view dll, std::string_view function) {
    if (equalNoCase(dll, "msvbvm60.dll")) return find(kMsvbvm60, function);
    if (equalNoCase(dll, "msvbvm50.dll")) return find(kMsvbvm50, function);
    return std::nullopt;
}

}  // namespace varnelle::usage
