#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace varnelle::usage {

// What a runtime function does with a string it receives.
enum class SinkKind {
    None,         // nothing known: no evidence
    Identifier,   // compares, parses, names a registry value, a member, a file ...
    Text,         // shows it to the user
    PassThrough,  // copies or concatenates it: the result goes on to the real consumer
    Cleanup,      // frees temporaries; never a consumer
};

struct SinkInfo {
    SinkKind kind = SinkKind::None;
    std::string_view description;  // "compared in code", ...; empty for None
};

// The role of the VB runtime export `function` for a string argument.
[[nodiscard]] SinkInfo runtimeSink(std::string_view function);

// The role of a string argument of the method at vtable `offset` of the interface `iid`
// (16 bytes as stored), for the runtime interfaces whose methods have a known use.
[[nodiscard]] SinkInfo interfaceSink(std::span<const std::uint8_t, 16> iid, std::uint32_t offset);

}  // namespace varnelle::usage
