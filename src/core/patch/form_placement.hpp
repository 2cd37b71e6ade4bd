#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "formdata/form_data.hpp"
#include "formdata/pe_image.hpp"

namespace varnelle {

// A rebuilt form blob waiting for its place.
struct RebuiltForm {
    const formdata::Form* form = nullptr;  // as walked from the working copy
    std::vector<std::uint8_t> bytes;
};

// Where a rebuilt blob went, smallest change first.
enum class PlacementKind {
    InPlace,  // no longer than before: at its old place, zeros after its new end
    Padding,  // into the zero padding up to the next 4-byte boundary after it
    // into the zero bytes between a section's VirtualSize and SizeOfRawData (a readable,
    // not discardable section other than the resources')
    SectionSlack,
    // where a form that moved away lay (the smallest such place that holds it)
    FreedPlace,
    NewSection,  // into a section appended at the end of the file
    // grown where it lies: the unchanged forms right after it moved away instead, as they
    // are smaller together than it is
    FollowersMoved,
};

struct FormPlacement {
    int number = 0;
    std::string form;
    PlacementKind kind = PlacementKind::InPlace;
    std::string section;  // the section it now lies in
    std::size_t offset = 0;
    std::uint32_t va = 0;
    std::size_t oldSize = 0;
    std::size_t newSize = 0;
};

struct ByteWrite {
    std::size_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

// The file edits that put the rebuilt blobs in place: writes into the existing bytes (blobs,
// GUI entries, section headers, optional header fields), then the file cut at `cutAt` and
// `tail` appended (the new section's data with the alignment padding before it, then the
// overlay that was after the sections). The checksum is not among the writes: it can only be
// computed over the finished file (`checksumOffset`).
struct PlacementPlan {
    std::vector<FormPlacement> forms;
    std::vector<ByteWrite> writes;
    std::size_t fileSize = 0;  // the file's size before the plan
    std::size_t cutAt = 0;     // the file's size when nothing is cut
    std::vector<std::uint8_t> tail;
    bool boundImportCleared = false;
    bool signatureRemoved = false;  // the certificate table and its directory entry went
    std::size_t overlayMoved = 0;   // bytes of data after the sections moved behind the new one
    std::string newSection;                     // its name; empty when none was added
    std::optional<std::size_t> checksumOffset;  // set when the image carries a checksum

    // The finished file's size.
    [[nodiscard]] std::size_t newSize() const { return cutAt + tail.size(); }
    // The bytes of the blobs that left their place.
    [[nodiscard]] std::size_t movedBytes() const {
        std::size_t moved = 0;
        for (const auto& f : forms) {
            if (f.kind == PlacementKind::SectionSlack || f.kind == PlacementKind::FreedPlace ||
                f.kind == PlacementKind::NewSection)
                moved += f.newSize;
        }
        return moved;
    }
};

// The new section's name.
inline constexpr std::string_view kMovedFormsSection = ".vfrm";

// Plans where each rebuilt blob goes in `image` (whose sections `pe` describes): in place
// when it is no longer than before; else into the zero padding after it when that is enough;
// else into the raw slack at the end of a section, its own first (that section's VirtualSize
// raised, within its file data and its address range, clear of what data directories point
// at); else into one new section at the end of the file
// that holds every blob that did not fit elsewhere. A new section header needs 40 free bytes
// after the section table inside the headers; when the bound-import table lies there, its
// directory entry and bytes are cleared to make room. The new section follows the last
// section's file data: a signature (the certificate table, whose directory entry holds a file
// offset) could no longer match the file and is removed with its entry, and any other data
// after the sections (an overlay: installer payloads, appended resources) is moved behind the
// new section unchanged, so that it stays at the end of the file where its readers look. With
// the file alignment equal to a section alignment below 4 KiB the loader maps the file as it
// lies, so the new section's file offset must equal its address: the file is padded up to it,
// and the move is refused when the sections' file data already reaches past it. Fails, naming
// the forms, when no place is found. Each moved form's GUI entry gets its new address (+0x48) and
// size (+0x40); the old bytes of a moved blob stay where they were unless another blob takes
// their place.
//
// Moving copies a whole blob (a form holding a picture may be hundreds of kilobytes for a few
// bytes of growth), so two things keep the copies small: a later blob may take the place an
// earlier one left (the largest move first), and a growing form may stay where it lies while
// the unchanged `movable` forms right after it, smaller together, move instead. Of the plans
// with and without such help, the one with the smaller file wins, then the one moving fewer
// bytes.
[[nodiscard]] Expected<PlacementPlan> placeForms(std::span<const std::uint8_t> image,
                                                 const formdata::PeImage& pe,
                                                 std::span<const RebuiltForm> forms,
                                                 std::span<const formdata::Form> movable = {});

// Sets the checksum of a finished image when the plan says it carries one; the new value.
std::optional<std::uint32_t> updateChecksum(std::span<std::uint8_t> image,
                                            const PlacementPlan& plan);

// One line per form that left its place, and how much the file grew (UTF-8); empty when
// every form stayed where it was.
[[nodiscard]] std::string placementSummary(const PlacementPlan& plan);

}  // namespace varnelle
