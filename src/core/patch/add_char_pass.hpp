#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "patch/staged_file.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// The largest length the two length bytes of a form string carry (low byte, then 0 or 1).
inline constexpr std::uint32_t kMaxFieldLength = 511;

// Checks, without writing anything, what the add-character pass relies on: every growing
// entry's N equals its actual growth, every donor's translation fits its reduced length,
// every new length is within 0..511, the marked fields are in ascending offset order, do not
// overlap and lie inside the working copy with their original length stored in front of
// them, and growth and give-up cancel out. The error names every offending row.
[[nodiscard]] Expected<void> checkAddCharPreconditions(std::span<const AsciiEntry> rows,
                                                       const std::filesystem::path& workingCopy);

// Source and destination of a rewrite: the working copy, open for reading, and the
// patched copy under construction.
struct RewriteFiles {
    int source = -1;
    std::uint64_t sourceSize = 0;
    StagedFile* target = nullptr;
};

// Writes one marked field at its shifted position (new length, translation, and for a donor
// the fill bytes up to its reduced length), then copies the working copy's bytes behind the
// old field up to the next marked field (or to the end when `nextPosition` is 0).
[[nodiscard]] Expected<void> rewriteField(RewriteFiles& files, std::uint64_t sourcePosition,
                                          std::uint64_t targetPosition, std::uint32_t n,
                                          std::string_view original, std::string_view translation,
                                          std::uint8_t fill, bool growing, std::uint64_t nextPosition);

// What the pass reports to the user besides errors.
struct AddCharResult {
    std::optional<std::string> message;  // set when the pass returned early (UTF-8)
    std::size_t fieldsRewritten = 0;
};

// Builds the patched copy from the working copy: every "+N"/"-N" field gets its new length
// and text and the bytes between marked fields move by the running shift. The working copy
// is only read. The new file is checked before it replaces the earlier patched copy: its
// size is the working copy's and every rewritten field reads back at its shifted offset.
// Preconditions (see above) are checked first; any failure leaves the earlier patched copy.
[[nodiscard]] Expected<AddCharResult> addCharPass(std::span<const AsciiEntry> rows,
                                                  const std::filesystem::path& workingCopy,
                                                  const std::filesystem::path& patchedCopy);

}  // namespace varnelle
