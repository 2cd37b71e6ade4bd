#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "formdata/form_data.hpp"
#include "io/staged_file.hpp"
#include "patch/form_edit_plan.hpp"
#include "patch/form_placement.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// The largest length the two length bytes of a form string carry (low byte, then 0 or 1).
inline constexpr std::uint32_t kMaxFieldLength = 511;

// Every "+N"/"-N" field of a run with its new bytes, and the forms the deep-scan fields
// lie in, checked against the working copy.
struct AddCharPlan {
    std::vector<formdata::FieldChange> changes;  // ascending offsets
    FormEditPlan forms;
};

// Checks, without writing anything, what the add-character pass relies on: every growing
// entry's N equals its actual growth, every donor's translation fits its reduced length,
// every new length is within 0..511, the marked fields are in ascending offset order, do not
// overlap and lie inside the working copy with their original length stored in front of
// them, and growth and give-up cancel out (the deep-scan rows within their forms, see
// planFormEdits). The error names every offending row. `forms`: the program's forms,
// needed when marked rows come from the deep scan. With `formsMayResize` a deep-scan form
// may grow or shrink as a whole (it is rebuilt and placed where it fits); without, its
// texts must balance like the pattern rows' blocks.
[[nodiscard]] Expected<AddCharPlan> planAddChar(std::span<const AsciiEntry> rows,
                                                std::span<const std::uint8_t> working,
                                                const formdata::FormData* forms,
                                                bool formsMayResize = true);

// What building the patched copy did besides rewriting texts.
struct PatchedCopyReport {
    std::vector<FormPlacement> placements;  // one per changed form
    std::uint64_t size = 0;                 // the patched copy's size
    std::string summary;                    // placementSummary; empty when no form moved
};

// The patched copy, built and checked in memory: its bytes in file order as pieces that lie
// in the working copy or in `owned`. Without rebuilt forms the pieces are the working copy
// between the rewritten fields and the fields' new bytes, so that no copy of the whole file
// is made; with them the copy is one owned image, which the checks read as a whole.
struct PatchedCopy {
    std::vector<std::span<const std::uint8_t>> pieces;
    std::vector<std::vector<std::uint8_t>> owned;
    PatchedCopyReport report;

    [[nodiscard]] std::uint64_t size() const;
};

// Builds the patched copy in memory: the working copy with every marked pattern-scan field
// rewritten (new length, translation, and for a donor the fill bytes up to its reduced
// length) and the bytes between them moved by the running shift; every form with changed
// deep-scan rows rebuilt from the working copy with the size fields the plan holds, and put
// where placeForms puts it, with its GUI entry, the section headers and the checksum
// following. Bytes never shift across forms. `pe`: the sections of the working copy (the
// target's: in-place edits leave the headers alone). Then checks the result where it lies:
// every rewritten pattern field stands at its shifted offset and, when forms were rebuilt,
// the PE headers hold together and every form walks as expected.
[[nodiscard]] Expected<PatchedCopy> buildPatchedCopy(std::span<const std::uint8_t> working,
                                                     const AddCharPlan& plan,
                                                     const formdata::PeImage& pe);

// buildPatchedCopy, then the result written into `out` in one pass. Nothing is committed.
[[nodiscard]] Expected<PatchedCopyReport> writePatchedCopy(StagedFile& out,
                                                           std::span<const std::uint8_t> working,
                                                           const AddCharPlan& plan,
                                                           const formdata::PeImage& pe);

// The failure to create or write the patched copy, naming its real cause (the system's
// text); the hint to check the disk space only when the disk is full.
[[nodiscard]] Error cannotCreatePatched(const Error& cause);

// planAddChar and writePatchedCopy into `patchedCopy`, committed when both succeed.
[[nodiscard]] Expected<std::size_t> addCharPass(std::span<const AsciiEntry> rows,
                                                std::span<const std::uint8_t> working,
                                                const formdata::FormData* forms,
                                                const std::filesystem::path& patchedCopy,
                                                bool formsMayResize = true);

}  // namespace varnelle
