#include "patch/form_placement.hpp"

#include <algorithm>

namespace varnelle {

namespace {

using formdata::PeImage;

constexpr std::size_t kGuiBlobSize = 0x40;
constexpr std::size_t kGuiBlobVa = 0x48;
constexpr std::size_t kDirectoriesField = 96;
constexpr std::size_t kResourceDirectory = 2;
// Below the page size, equal file and section alignments make the loader map the file as
// it lies: every section's file offset is its address.
constexpr std::uint32_t kPageSize = 0x1000;
constexpr std::uint32_t kMemRead = 0x40000000;
constexpr std::uint32_t kMemDiscardable = 0x02000000;
// Initialized data, readable.
constexpr std::uint32_t kNewSectionCharacteristics = 0x40000040;

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

bool isPowerOfTwo(std::uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

std::vector<std::uint8_t> le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

bool allZero(std::span<const std::uint8_t> bytes, std::uint64_t from, std::uint64_t to) {
    if (to > bytes.size() || from > to) return false;
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t b) { return b == 0; });
}

struct Range {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// The file bytes the data directories point at: zeros there may still mean something.
std::vector<Range> directoryRanges(const PeImage& pe) {
    std::vector<Range> ranges;
    for (std::size_t i = 0; i < pe.directories.size(); ++i) {
        const auto& d = pe.directories[i];
        if (d.size == 0) continue;
        if (i == formdata::kCertificateDirectory) {
            ranges.push_back({d.rva, std::uint64_t{d.rva} + d.size});
            continue;
        }
        for (const auto& s : pe.sections) {
            const std::uint32_t extent = std::max(s.virtualSize, s.rawSize);
            if (d.rva < s.virtualAddress || d.rva - s.virtualAddress >= extent) continue;
            const std::uint64_t at = std::uint64_t{s.rawOffset} + (d.rva - s.virtualAddress);
            ranges.push_back({at, at + d.size});
        }
    }
    return ranges;
}

bool overlaps(std::span<const Range> ranges, std::uint64_t begin, std::uint64_t end) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const Range& r) { return r.begin < end && begin < r.end; });
}

// A section whose slack may take a blob: mapped readable and kept for the program's whole
// life, and not the resource section, which resource tools rebuild without our bytes.
bool slackUsable(const PeImage& pe, const formdata::PeSection& s) {
    if ((s.characteristics & kMemRead) == 0 || (s.characteristics & kMemDiscardable) != 0)
        return false;
    if (pe.directories.size() > kResourceDirectory) {
        const std::uint32_t rva = pe.directories[kResourceDirectory].rva;
        if (pe.directories[kResourceDirectory].size != 0 && rva >= s.virtualAddress &&
            rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize))
            return false;
    }
    return true;
}

std::string hex(std::uint64_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    return text;
}

std::string sectionHolding(const PeImage& pe, std::size_t offset) {
    for (const auto& s : pe.sections) {
        if (offset >= s.rawOffset && offset - s.rawOffset < s.rawSize) return s.name;
    }
    return {};
}

}  // namespace

namespace {

// A form blob the plan may put elsewhere: a rebuilt one, or an unchanged one that may give way
// to a growing form before it.
struct Blob {
    const formdata::Form* form = nullptr;
    std::span<const std::uint8_t> bytes;  // what goes to its place
    bool rebuilt = false;
    std::size_t plan = 0;  // its entry in plan.forms, once it has one
    bool gaveWay = false;  // moves so that the form before it can grow where it lies
};

// Free bytes at an old place of a blob that moved away: they lie in a section the program
// maps and nothing points at them any more.
struct FreedRange {
    std::size_t offset = 0;
    std::uint32_t va = 0;
    std::size_t size = 0;
};

// The blob's old place, through the zero padding up to the next 4-byte boundary.
std::size_t paddedEnd(const formdata::Form& f) {
    return f.blobOffset +
           static_cast<std::size_t>(alignUp(std::uint64_t{f.blobVa} + f.walkedSize, 4) - f.blobVa);
}

// Where each blob goes, the unchanged `movable` forms giving way where that helps. The phases
// try the smallest change first, each handing the blobs it could not place to the next: where
// they lie, grown where they lie while the forms after them move, a place an earlier move
// freed or a section's slack, and last one new section.
class PlacementPlanner {
  public:
    PlacementPlanner(std::span<const std::uint8_t> image, const PeImage& pe,
                     std::span<const RebuiltForm> forms, std::span<const formdata::Form> movable)
        : image_(image), pe_(pe), rebuiltCount_(forms.size()), reserved_(directoryRanges(pe)) {
        plan_.fileSize = image.size();
        plan_.cutAt = image.size();
        if (pe.checkSum != 0)
            plan_.checksumOffset = pe.optionalHeaderOffset + formdata::kCheckSumField;
        for (const auto& s : pe.sections) virtualSize_.push_back(s.virtualSize);
        for (const RebuiltForm& r : forms) blobs_.push_back({r.form, r.bytes, true});
        for (const formdata::Form& f : movable) {
            // Only a blob whose GUI entry names exactly the bytes walked is moved unchanged.
            if (f.declaredSize != f.walkedSize || f.blobOffset + f.walkedSize > image.size())
                continue;
            blobs_.push_back({&f, image.subspan(f.blobOffset, f.walkedSize), false});
        }
        // By place in the file, to find the blobs that follow one another.
        byOffset_.resize(blobs_.size());
        for (std::size_t i = 0; i < blobs_.size(); ++i) byOffset_[i] = i;
        std::ranges::sort(byOffset_, {}, [&](std::size_t i) { return blobs_[i].form->blobOffset; });
    }

    Expected<PlacementPlan> run() {
        const auto pending = placeInFreedPlacesOrSlack(letFollowersGiveWay(placeWhereTheyLie()));
        if (pending.empty()) return std::move(plan_);
        if (auto added = placeInNewSection(pending); !added) return std::unexpected(added.error());
        return std::move(plan_);
    }

  private:
    // In place when no longer than before, else into the zero padding after it when that is
    // enough; the rebuilt blobs that must move (indexes into blobs_).
    std::vector<std::size_t> placeWhereTheyLie() {
        std::vector<std::size_t> toMove;
        for (std::size_t n = 0; n < rebuiltCount_; ++n) {
            Blob& b = blobs_[n];
            const formdata::Form& f = *b.form;
            const std::size_t oldSize = f.walkedSize;
            const std::size_t newSize = b.bytes.size();
            b.plan = plan_.forms.size();
            plan_.forms.push_back(placementOf(b));
            FormPlacement& p = plan_.forms.back();
            if (newSize <= oldSize) {
                putBytes(f.blobOffset, b.bytes);
                put(f.blobOffset + newSize, std::vector<std::uint8_t>(oldSize - newSize, 0));
                setGuiEntry(f, newSize, f.blobVa);
                continue;
            }
            // Only the 0-3 zero bytes up to the next 4-byte boundary belong to no one.
            const std::size_t padEnd = paddedEnd(f);
            if (f.blobOffset + newSize <= padEnd &&
                padEnd <= pe_.sectionEnd(f.blobOffset).value_or(0) &&
                allZero(image_, f.blobOffset + oldSize, padEnd)) {
                putBytes(f.blobOffset, b.bytes);
                setGuiEntry(f, newSize, f.blobVa);
                p.kind = PlacementKind::Padding;
                continue;
            }
            toMove.push_back(n);
        }
        return toMove;
    }

    // A growing form followed, blob after blob, by forms that move anyway or by unchanged
    // forms smaller together than itself grows where it lies, and they move instead: the file
    // takes fewer bytes. The blobs still to move, those giving way among them.
    std::vector<std::size_t> letFollowersGiveWay(std::vector<std::size_t> toMove) {
        std::ranges::sort(toMove, {}, [&](std::size_t i) { return blobs_[i].form->blobOffset; });
        const auto mustMove = [&](std::size_t i) {
            return std::ranges::find(toMove, i) != toMove.end();
        };
        std::vector<std::size_t> stillToMove;
        for (const std::size_t n : toMove) {
            Blob& b = blobs_[n];
            if (b.gaveWay) continue;  // moves for the form before it, already listed
            const formdata::Form& f = *b.form;
            const std::size_t wanted = f.blobOffset + b.bytes.size();
            const std::size_t sectionEnd = pe_.sectionEnd(f.blobOffset).value_or(0);
            std::vector<std::size_t> followers;
            std::size_t copied = 0;
            std::size_t end = paddedEnd(f);
            bool room = allZero(image_, f.blobOffset + f.walkedSize, end);
            while (room && end < wanted && copied < b.bytes.size()) {
                const auto next = blobAt(end);
                // A rebuilt form in the way is one that must move anyway; an unchanged one
                // costs its bytes.
                if (!next || blobs_[*next].gaveWay || (blobs_[*next].rebuilt && !mustMove(*next))) {
                    room = false;
                    break;
                }
                const formdata::Form& g = *blobs_[*next].form;
                followers.push_back(*next);
                if (!blobs_[*next].rebuilt) copied += g.walkedSize;
                end = paddedEnd(g);
                room = allZero(image_, g.blobOffset + g.walkedSize, end);
            }
            if (!room || end < wanted || copied >= b.bytes.size() || end > sectionEnd ||
                overlaps(reserved_, f.blobOffset + f.walkedSize, end)) {
                stillToMove.push_back(n);
                continue;
            }
            putBytes(f.blobOffset, b.bytes);
            put(wanted, std::vector<std::uint8_t>(end - wanted, 0));
            setGuiEntry(f, b.bytes.size(), f.blobVa);
            plan_.forms[b.plan].kind = PlacementKind::FollowersMoved;
            for (const std::size_t i : followers) {
                blobs_[i].gaveWay = true;
                if (!blobs_[i].rebuilt) {
                    blobs_[i].plan = plan_.forms.size();
                    plan_.forms.push_back(placementOf(blobs_[i]));
                }
                stillToMove.push_back(i);
            }
        }
        return stillToMove;
    }

    // The largest first: the place it leaves may take a smaller one. The blobs left for a new
    // section.
    std::vector<std::size_t> placeInFreedPlacesOrSlack(std::vector<std::size_t> stillToMove) {
        std::ranges::stable_sort(stillToMove, std::ranges::greater{},
                                 [&](std::size_t i) { return blobs_[i].bytes.size(); });
        std::vector<FreedRange> freed;
        std::vector<std::size_t> pending;
        for (const std::size_t n : stillToMove) {
            Blob& b = blobs_[n];
            const formdata::Form& f = *b.form;
            if (!placeInFreedPlace(b, freed) && !placeInSectionSlack(b)) pending.push_back(n);
            // Its old place is free now, unless the form before it grew into it.
            if (!b.gaveWay) freed.push_back({f.blobOffset, f.blobVa, paddedEnd(f) - f.blobOffset});
        }
        return pending;
    }

    // The smallest place an earlier move left that holds the blob.
    bool placeInFreedPlace(const Blob& b, std::vector<FreedRange>& freed) {
        const std::size_t newSize = b.bytes.size();
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < freed.size(); ++i) {
            if (freed[i].size >= newSize && (!best || freed[i].size < freed[*best].size)) best = i;
        }
        if (!best) return false;
        const FreedRange r = freed[*best];
        freed.erase(freed.begin() + static_cast<std::ptrdiff_t>(*best));
        putBytes(r.offset, b.bytes);
        put(r.offset + newSize, std::vector<std::uint8_t>(r.size - newSize, 0));
        setGuiEntry(*b.form, newSize, r.va);
        FormPlacement& p = plan_.forms[b.plan];
        p.kind = PlacementKind::FreedPlace;
        p.section = sectionHolding(pe_, r.offset);
        p.offset = r.offset;
        p.va = r.va;
        return true;
    }

    // The raw slack at the end of a section, the blob's own section first, then the others
    // in table order; the section's VirtualSize is raised over it.
    bool placeInSectionSlack(const Blob& b) {
        const formdata::Form& f = *b.form;
        const std::size_t newSize = b.bytes.size();
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < pe_.sections.size(); ++i) {
            const auto& own = pe_.sections[i];
            if (f.blobOffset >= own.rawOffset && f.blobOffset - own.rawOffset < own.rawSize)
                order.insert(order.begin(), i);
            else
                order.push_back(i);
        }
        for (const std::size_t i : order) {
            const auto& s = pe_.sections[i];
            if (virtualSize_[i] == 0 || s.rawSize == 0 || s.rawOffset >= image_.size() ||
                !slackUsable(pe_, s))
                continue;
            const std::uint64_t fileEnd =
                std::min<std::uint64_t>(std::uint64_t{s.rawOffset} + s.rawSize, image_.size());
            // The raised VirtualSize must stay inside the section's own address range.
            std::uint64_t vaLimit =
                std::uint64_t{s.virtualAddress} + alignUp(virtualSize_[i], pe_.sectionAlignment);
            for (const auto& other : pe_.sections) {
                if (other.virtualAddress > s.virtualAddress)
                    vaLimit = std::min<std::uint64_t>(vaLimit, other.virtualAddress);
            }
            const std::uint64_t startRva =
                alignUp(std::uint64_t{s.virtualAddress} + virtualSize_[i], 4);
            const std::uint64_t start = s.rawOffset + (startRva - s.virtualAddress);
            const std::uint64_t end = start + newSize;
            if (end > fileEnd || startRva + newSize > vaLimit) continue;
            const std::uint64_t slackStart = std::uint64_t{s.rawOffset} + virtualSize_[i];
            if (!allZero(image_, slackStart, end) || overlaps(reserved_, slackStart, end)) continue;
            if (std::uint64_t{pe_.imageBase} + startRva > 0xFFFFFFFFu) continue;
            virtualSize_[i] = static_cast<std::uint32_t>(end - s.rawOffset);
            put(pe_.sectionTableOffset + formdata::kSectionHeaderSize * i + 8,
                le32(virtualSize_[i]));
            putBytes(static_cast<std::size_t>(start), b.bytes);
            const auto va = static_cast<std::uint32_t>(pe_.imageBase + startRva);
            setGuiEntry(f, newSize, va);
            FormPlacement& p = plan_.forms[b.plan];
            p.kind = PlacementKind::SectionSlack;
            p.section = s.name;
            p.offset = static_cast<std::size_t>(start);
            p.va = va;
            return true;
        }
        return false;
    }

    // One section appended at the end of the file for every blob still without a place, with
    // the overlay moved behind it and the signature removed.
    Expected<void> placeInNewSection(const std::vector<std::size_t>& pending) {
        std::string names;
        for (const auto n : pending) names += (names.empty() ? "" : "、") + blobs_[n].form->label();
        const auto refuse = [&](const std::string& why) {
            return fail(Error::Code::InvalidValue,
                        names + " 的数据变长后放不下：" + why + "；未写入任何文件");
        };
        const auto& pe = pe_;
        const auto image = image_;
        if (!isPowerOfTwo(pe.sectionAlignment) || !isPowerOfTwo(pe.fileAlignment) ||
            pe.sizeOfHeaders == 0)
            return refuse("程序的 PE 可选头缺少节的对齐方式，无法添加新节");
        const std::size_t tableEnd =
            pe.sectionTableOffset + formdata::kSectionHeaderSize * pe.sections.size();
        if (auto slot = makeRoomForSectionHeader(tableEnd); !slot) return refuse(slot.error().text);

        std::uint64_t imageEnd = pe.sizeOfImage;
        for (const auto& s : pe.sections) {
            imageEnd = std::max(
                imageEnd,
                std::uint64_t{s.virtualAddress} +
                    alignUp(s.virtualSize != 0 ? s.virtualSize : s.rawSize, pe.sectionAlignment));
        }
        const std::uint64_t newRva = alignUp(imageEnd, pe.sectionAlignment);

        std::uint64_t dataEnd = pe.sizeOfHeaders;
        for (const auto& s : pe.sections) {
            if (s.rawSize != 0) dataEnd = std::max(dataEnd, std::uint64_t{s.rawOffset} + s.rawSize);
        }
        dataEnd = std::min<std::uint64_t>(dataEnd, image.size());
        const std::vector<std::uint8_t> overlay = overlayWithoutSignature(dataEnd);

        std::uint64_t rawStart = alignUp(dataEnd, pe.fileAlignment);
        if (pe.fileAlignment == pe.sectionAlignment && pe.sectionAlignment < kPageSize) {
            if (rawStart > newRva) {
                return refuse(
                    "程序的文件对齐与节对齐相同（小于 4 KB），新节的文件位置必须等于它的地址 0x" +
                    hex(newRva) + "，而节的文件数据已到 0x" + hex(rawStart));
            }
            rawStart = newRva;
        }
        std::vector<std::uint8_t> data;
        for (const auto n : pending) {
            data.resize(static_cast<std::size_t>(alignUp(data.size(), 4)), 0);
            FormPlacement& p = plan_.forms[blobs_[n].plan];
            p.kind = PlacementKind::NewSection;
            p.section = std::string(kMovedFormsSection);
            p.offset = static_cast<std::size_t>(rawStart + data.size());
            const std::uint64_t va = pe.imageBase + newRva + data.size();
            if (va + blobs_[n].bytes.size() > 0xFFFFFFFFu) return refuse("程序的地址空间已用完");
            p.va = static_cast<std::uint32_t>(va);
            setGuiEntry(*blobs_[n].form, blobs_[n].bytes.size(), p.va);
            data.insert(data.end(), blobs_[n].bytes.begin(), blobs_[n].bytes.end());
        }
        const std::uint64_t rawSize = alignUp(data.size(), pe.fileAlignment);
        const std::uint64_t sizeOfImage = alignUp(newRva + data.size(), pe.sectionAlignment);
        if (rawStart + rawSize > 0xFFFFFFFFu ||
            std::uint64_t{pe.imageBase} + sizeOfImage > 0xFFFFFFFFu)
            return refuse("文件或地址空间超出 4 GB");
        if (rawStart + rawSize + overlay.size() > 0xFFFFFFFFu) return refuse("文件超出 4 GB");
        plan_.cutAt = static_cast<std::size_t>(dataEnd);
        plan_.tail.assign(static_cast<std::size_t>(rawStart - dataEnd), 0);
        plan_.tail.insert(plan_.tail.end(), data.begin(), data.end());
        plan_.tail.resize(static_cast<std::size_t>(rawStart + rawSize - dataEnd), 0);
        plan_.tail.insert(plan_.tail.end(), overlay.begin(), overlay.end());
        plan_.overlayMoved = overlay.size();

        std::vector<std::uint8_t> header(formdata::kSectionHeaderSize, 0);
        std::copy(kMovedFormsSection.begin(), kMovedFormsSection.end(), header.begin());
        const auto set = [&](std::size_t at, std::uint64_t v) {
            const auto b = le32(static_cast<std::uint32_t>(v));
            std::copy(b.begin(), b.end(), header.begin() + static_cast<std::ptrdiff_t>(at));
        };
        set(8, data.size());
        set(12, newRva);
        set(16, rawSize);
        set(20, rawStart);
        set(36, kNewSectionCharacteristics);
        put(tableEnd, std::move(header));
        const auto count = static_cast<std::uint16_t>(pe.sections.size() + 1);
        put(pe.peHeaderOffset + 6,
            {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)});
        put(pe.optionalHeaderOffset + formdata::kSizeOfImageField,
            le32(static_cast<std::uint32_t>(sizeOfImage)));
        plan_.newSection = std::string(kMovedFormsSection);
        return {};
    }

    // 40 free bytes after the section table, inside the headers, for the new section's
    // header; the error's text says why there are none.
    Expected<void> makeRoomForSectionHeader(std::size_t tableEnd) {
        const auto& pe = pe_;
        std::size_t headerLimit = std::min<std::size_t>(pe.sizeOfHeaders, image_.size());
        for (const auto& s : pe.sections) {
            if (s.rawSize != 0) headerLimit = std::min<std::size_t>(headerLimit, s.rawOffset);
        }
        if (tableEnd + formdata::kSectionHeaderSize > headerLimit)
            return fail(Error::Code::InvalidValue, "节表之后没有放新节头的空间");
        std::vector<std::uint8_t> headers(
            image_.begin(), image_.begin() + static_cast<std::ptrdiff_t>(headerLimit));
        const std::size_t slotEnd = tableEnd + formdata::kSectionHeaderSize;
        if (!allZero(headers, tableEnd, slotEnd)) {
            // The linker puts the bound-import table right after the section table; the loader
            // does without it, so it gives way to the new header.
            if (pe.directories.size() > formdata::kBoundImportDirectory) {
                const auto& bound = pe.directories[formdata::kBoundImportDirectory];
                const std::uint64_t begin = bound.rva;
                const std::uint64_t end = begin + bound.size;
                if (bound.size != 0 && begin < slotEnd && tableEnd < end && end <= headerLimit) {
                    put(pe.optionalHeaderOffset + kDirectoriesField +
                            8 * formdata::kBoundImportDirectory,
                        std::vector<std::uint8_t>(8, 0));
                    put(static_cast<std::size_t>(begin), std::vector<std::uint8_t>(bound.size, 0));
                    std::fill(headers.begin() + static_cast<std::ptrdiff_t>(begin),
                              headers.begin() + static_cast<std::ptrdiff_t>(end), 0);
                    plan_.boundImportCleared = true;
                }
            }
            if (!allZero(headers, tableEnd, slotEnd))
                return fail(Error::Code::InvalidValue, "节表之后放新节头的位置已被占用");
        }
        return {};
    }

    // What follows the sections' file data from `dataEnd`: an overlay, and normally last the
    // certificate table. The new section goes right after the sections; the signature could
    // not match the changed file any more and goes (with its directory entry), the rest of
    // the overlay moves behind the section.
    std::vector<std::uint8_t> overlayWithoutSignature(std::uint64_t dataEnd) {
        const auto& pe = pe_;
        Range certificate{dataEnd, dataEnd};
        if (pe.directories.size() > formdata::kCertificateDirectory &&
            pe.directories[formdata::kCertificateDirectory].size != 0) {
            const auto& d = pe.directories[formdata::kCertificateDirectory];
            put(pe.optionalHeaderOffset + kDirectoriesField + 8 * formdata::kCertificateDirectory,
                std::vector<std::uint8_t>(8, 0));
            const std::uint64_t end =
                std::min<std::uint64_t>(std::uint64_t{d.rva} + d.size, image_.size());
            if (d.rva >= dataEnd && d.rva < end) certificate = {d.rva, end};
            plan_.signatureRemoved = true;
        }
        std::vector<std::uint8_t> overlay(
            image_.begin() + static_cast<std::ptrdiff_t>(dataEnd),
            image_.begin() + static_cast<std::ptrdiff_t>(certificate.begin));
        overlay.insert(overlay.end(), image_.begin() + static_cast<std::ptrdiff_t>(certificate.end),
                       image_.end());
        return overlay;
    }

    void put(std::size_t at, std::vector<std::uint8_t> bytes) {
        plan_.writes.push_back({at, std::move(bytes)});
    }
    void putBytes(std::size_t at, std::span<const std::uint8_t> bytes) {
        put(at, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    void setGuiEntry(const formdata::Form& f, std::size_t size, std::uint32_t va) {
        put(f.guiEntryOffset + kGuiBlobSize, le32(static_cast<std::uint32_t>(size)));
        if (va != f.blobVa) put(f.guiEntryOffset + kGuiBlobVa, le32(va));
    }
    FormPlacement placementOf(const Blob& b) const {
        const formdata::Form& f = *b.form;
        return FormPlacement{
            f.number,     f.name,   PlacementKind::InPlace, sectionHolding(pe_, f.blobOffset),
            f.blobOffset, f.blobVa, f.walkedSize,           b.bytes.size()};
    }
    std::optional<std::size_t> blobAt(std::size_t offset) const {
        for (const std::size_t i : byOffset_) {
            if (blobs_[i].form->blobOffset == offset) return i;
        }
        return std::nullopt;
    }

    std::span<const std::uint8_t> image_;
    const PeImage& pe_;
    std::size_t rebuiltCount_;  // the first blobs_ are the rebuilt forms
    std::vector<Range> reserved_;
    PlacementPlan plan_;
    std::vector<std::uint32_t> virtualSize_;  // each section's, as raised so far
    std::vector<Blob> blobs_;
    std::vector<std::size_t> byOffset_;  // indexes into blobs_ by place in the file
};

Expected<PlacementPlan> planPlacement(std::span<const std::uint8_t> image, const PeImage& pe,
                                      std::span<const RebuiltForm> forms,
                                      std::span<const formdata::Form> movable) {
    return PlacementPlanner(image, pe, forms, movable).run();
}

}  // namespace

Expected<PlacementPlan> placeForms(std::span<const std::uint8_t> image, const PeImage& pe,
                                   std::span<const RebuiltForm> forms,
                                   std::span<const formdata::Form> movable) {
    auto alone = planPlacement(image, pe, forms, {});
    if (movable.empty()) return alone;
    // Forms giving way may cost more than they save (a growing form that had room at the end
    // of its section), or find no place themselves: the smaller file wins, then the fewer
    // bytes moved.
    auto helped = planPlacement(image, pe, forms, movable);
    if (!helped) return alone;
    if (!alone) return helped;
    const auto cost = [](const PlacementPlan& p) { return std::pair{p.newSize(), p.movedBytes()}; };
    return cost(*helped) < cost(*alone) ? std::move(helped) : std::move(alone);
}

std::optional<std::uint32_t> updateChecksum(std::span<std::uint8_t> image,
                                            const PlacementPlan& plan) {
    if (!plan.checksumOffset || *plan.checksumOffset + 4 > image.size()) return std::nullopt;
    const std::uint32_t sum = formdata::peChecksum(image);
    const auto b = le32(sum);
    std::copy(b.begin(), b.end(),
              image.begin() + static_cast<std::ptrdiff_t>(*plan.checksumOffset));
    return sum;
}

std::string placementSummary(const PlacementPlan& plan) {
    std::string lines;
    for (const auto& p : plan.forms) {
        const std::string label = "\n窗体 " + p.form + "（块 " + std::to_string(p.number) + "）：";
        const std::string sizes =
            p.oldSize == p.newSize
                ? "（" + std::to_string(p.newSize) + " 字节，未改动）"
                : "（" + std::to_string(p.oldSize) + " → " + std::to_string(p.newSize) + " 字节）";
        switch (p.kind) {
            case PlacementKind::InPlace:
                break;
            case PlacementKind::Padding:
                lines += label + "在原处用上其后的填充字节" + sizes;
                break;
            case PlacementKind::SectionSlack:
                lines += label + "移到节 " + p.section + " 末尾的空余处" + sizes;
                break;
            case PlacementKind::FreedPlace:
                lines += label + "移到另一个窗体腾出的位置" + sizes;
                break;
            case PlacementKind::NewSection:
                lines += label + "移到新节 " + p.section + sizes + "，文件因此增大约 " +
                         std::to_string(p.newSize) + " 字节";
                break;
            case PlacementKind::FollowersMoved:
                lines += label + "在原处变长，其后的窗体让出了位置" + sizes;
                break;
        }
    }
    if (lines.empty()) return {};
    std::string text = "变长的窗体数据换了位置：" + lines;
    const bool grows = plan.newSize() >= plan.fileSize;
    text +=
        (grows ? "\n文件增大 " : "\n文件减小 ") +
        std::to_string(grows ? plan.newSize() - plan.fileSize : plan.fileSize - plan.newSize()) +
        " 字节";
    if (plan.boundImportCleared) text += "（为放下新节头清除了绑定导入表）";
    if (plan.overlayMoved != 0) {
        text += "\n原来位于各节之后的附加数据（" + std::to_string(plan.overlayMoved) +
                " 字节）移到了新节之后，仍在文件末尾";
    }
    if (plan.signatureRemoved) text += "\n程序原有的数字签名已移除：修补后的程序不再带有签名";
    return text;
}

}  // namespace varnelle
