#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "memory/similarity.hpp"

namespace varnelle::memory {

// One stored translation. Texts are UTF-8.
struct MemoryUnit {
    std::string source;
    std::string target;
    std::string language;  // the target's language tag ("zh-CN")
    std::string program;   // the file name of the program it was translated in
    std::string context;   // where: "form/control/property", "ascii:<offset>", ...
    std::int64_t changed = 0;  // last change, seconds since 1970 (UTC)
    friend bool operator==(const MemoryUnit&, const MemoryUnit&) = default;
};

// A unit whose source resembles the one looked up.
struct MemoryMatch {
    MemoryUnit unit;
    int similarity = 0;  // 0..100, see similarity()
    // The differences between the looked-up source (inCurrent) and the unit's (inOther).
    TextDifferences differences;
};

struct AddReport {
    std::size_t added = 0;
    std::size_t updated = 0;  // same source, target and language: time and context renewed
    std::size_t skipped = 0;  // without a source or a target, or whose target is their source
};

// What a memory is opened for.
enum class MemoryAccess {
    // Lookups and recording. A memory that cannot be written is refused with the cause.
    ReadWrite,
    // Lookups only: nothing is written and no file is made (a missing memory is an empty one),
    // so a memory the user may not write (its file or its folder) still serves.
    ReadOnly,
    // Recording where the file and its folder allow it, else lookups only; add() then fails
    // with the cause.
    WriteWhereAllowed,
};

// The translator's translation memory: one SQLite file shared by all projects (and by every
// process of the user: the file is written in WAL mode and waits for another writer).
// A unit is its source, target and language; adding one that is stored renews its time,
// program and context. Fuzzy lookups go through an index of character trigrams of the
// sources kept in memory, built by the first fuzzy lookup (recording alone never builds it)
// and brought up to date with units other processes added before each lookup.
class TranslationMemory {
  public:
    // Opens the file; for writing, creating it (and its folder) when it does not exist. A file
    // that is no memory, is damaged or comes from a newer version is refused with the reason,
    // as is one that cannot be written when writing is asked (saying whether the file or its
    // folder is read-only).
    [[nodiscard]] static Expected<TranslationMemory> open(
        const std::filesystem::path& file, MemoryAccess access = MemoryAccess::ReadWrite);
    // A memory that lives only as long as the object (a translator's file taken for one fill).
    [[nodiscard]] static Expected<TranslationMemory> openTemporary();

    TranslationMemory(TranslationMemory&&) noexcept;
    TranslationMemory& operator=(TranslationMemory&&) noexcept;
    ~TranslationMemory();

    [[nodiscard]] const std::filesystem::path& file() const;

    // Adds the units in one transaction. Units without a source or a target, or whose target
    // is their source, are skipped. A unit without a time gets the present one. Language tags
    // are kept in their usual letter case (canonicalLanguageTag) and compared without it. A
    // stored unit takes a unit's program and place only when they are not empty and the unit
    // is not older than it (or it has none): an older copy never wipes or reverts them.
    [[nodiscard]] Expected<AddReport> add(std::span<const MemoryUnit> units);
    // The same for units handed over in batches until an empty one, all in one transaction:
    // a batch that fails leaves the memory as it was and its error is returned.
    using UnitBatches = std::function<Expected<std::span<const MemoryUnit>>()>;
    [[nodiscard]] Expected<AddReport> addBatches(const UnitBatches& next);

    // Builds the lookup index now (a worker can take the cost before the first lookup).
    [[nodiscard]] Expected<void> prepareLookups() const;
    // The units in the lookup index: none before the first fuzzy lookup.
    [[nodiscard]] std::size_t indexedUnits() const;

    // The most recently changed unit whose source is exactly `source`; an empty language
    // matches any.
    [[nodiscard]] Expected<std::optional<MemoryUnit>> exact(std::string_view source,
                                                           std::string_view language) const;

    // The best units whose similarity to `source` is at least `minSimilarity`, best first
    // (equal ones: the most recent first), at most `limit`; an exact unit scores 100. Units
    // with the same source and target are given once.
    [[nodiscard]] Expected<std::vector<MemoryMatch>> fuzzy(std::string_view source,
                                                          std::string_view language,
                                                          int minSimilarity = 70,
                                                          std::size_t limit = 5) const;

    // Units whose source or target contains `text` (letter case of ASCII letters ignored),
    // the most recent first, at most `limit`.
    [[nodiscard]] Expected<std::vector<MemoryUnit>> concordance(std::string_view text,
                                                               std::size_t limit = 200) const;

    // Every unit, oldest first.
    [[nodiscard]] Expected<std::vector<MemoryUnit>> all() const;
    [[nodiscard]] Expected<std::size_t> size() const;

    struct State;  // the file and its index (translation_memory.cpp)

  private:
    explicit TranslationMemory(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The similarity a lookup asks for unless told otherwise.
inline constexpr int kDefaultMinSimilarity = 70;

}  // namespace varnelle::memory
