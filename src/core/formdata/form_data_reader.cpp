/*
 * Reads the form data of a 32-bit image. The first overload parses the PE headers and the VB
 * header, then hands both to the main overload, which walks the GUI table that header points to.
 * Each table entry is checked, and its blob is located through the PE section map and walked by
 * walkFormBlob. Forms that walk through go into FormData::forms. Entries that fail go into
 * FormData::problems with their 1-based number, so one broken entry does not stop the others. In
 * the main overload, only an unmapped table fails the whole call.
 */
#include "formdata/byte_reader.hpp"
#include "formdata/form_data.hpp"

namespace varnelle::formdata {

namespace {

// Every GUI table entry takes this many bytes. The table's extent and each entry's place are
// derived from it, and an entry whose own size field differs is reported and skipped.
constexpr std::size_t kGuiEntrySize = 0x50;

}  // namespace

// Either step's error is passed through unchanged; with both parsed, the work goes to the overload
// below.
Expected<FormData> readFormData(std::span<const std::uint8_t> image) {
    auto pe = readPeImage(image);
    if (!pe) return std::unexpected(pe.error());
    auto header = readVbHeader(image, *pe);
    if (!header) return std::unexpected(header.error());
    return readFormData(image, *pe, *header);
}

Expected<FormData> readFormData(std::span<const std::uint8_t> image, const PeImage& peImage,
                                const VbHeader& header) {
    const PeImage* pe = &peImage;
    FormData data;
    data.header = header;
    const VbHeader& h = data.header;
    // With no GUI entries the result holds only the header, and no table address is checked.
    if (h.guiCount == 0) return data;
    // The whole table must lie in one section's file data; for example, 3 entries need 0xF0 bytes
    // from guiTableVa.
    const auto table = pe->fileOffset(h.guiTableVa, std::size_t{h.guiCount} * kGuiEntrySize);
    if (!table) {
        // The error is reported at the header's offset plus 0x4C and names the entry count and the
        // table address.
        return ByteReader::failAt(h.offset + 0x4C, "窗体表（" + std::to_string(h.guiCount) +
                                                       " 项，地址 " + hexOffset(h.guiTableVa) +
                                                       "）不在文件中");
    }

    for (std::uint16_t i = 0; i < h.guiCount; ++i) {
        // Numbers shown in problems and forms count from 1.
        const int number = i + 1;
        const std::size_t entryAt = *table + std::size_t{i} * kGuiEntrySize;
        // The reader covers just this entry and is given entryAt with it, so the seeks below use
        // file offsets: entryAt plus 0x28, 0x40 and 0x48.
        ByteReader entry(image.subspan(entryAt, kGuiEntrySize), entryAt);
        // The entry lies inside the mapped table, so these reads cannot fail.
        const std::uint32_t entrySize = entry.u32().value();
        (void)entry.seek(entryAt + 0x28);
        const std::uint32_t flags = entry.u32().value();
        (void)entry.seek(entryAt + 0x40);
        const std::uint32_t blobSize = entry.u32().value();
        (void)entry.seek(entryAt + 0x48);
        const std::uint32_t blobVa = entry.u32().value();

        if (entrySize != kGuiEntrySize) {
            data.problems.push_back(
                {number, {}, entryAt, "窗体表第 " + std::to_string(number) + " 项的大小不是 0x50"});
            continue;
        }
        // Two bytes at the blob address must be backed by file data before the walk starts.
        const auto blobAt = pe->fileOffset(blobVa, 2);
        if (!blobAt) {
            data.problems.push_back(
                {number, {}, entryAt, "窗体数据地址 " + hexOffset(blobVa) + " 不在文件中"});
            continue;
        }
        Form form;
        form.number = number;
        form.objectFlags = flags;
        form.guiEntryOffset = entryAt;
        form.blobVa = blobVa;
        form.declaredSize = blobSize;
        // The blob is walked up to its end marker; its declared size is not trusted as a
        // bound because the runtime does not rely on it either.
        const std::size_t limit = pe->sectionEnd(*blobAt).value_or(*blobAt);
        if (auto walked = walkFormBlob(image, *blobAt, limit, form); !walked) {
            const Error& e = walked.error();
            // The problem names the form by its first record when the walk got that far, and
            // leaves the name empty otherwise.
            const std::string name =
                form.records.empty() ? std::string{} : form.records.front().name;
            // The error's own offset is preferred, falling back to the blob's start.
            data.problems.push_back({number, name, errorOffset(e).value_or(*blobAt), e.text});
            continue;
        }
        // Only forms walked to their end are kept.
        data.forms.push_back(std::move(form));
    }
    return data;
}

}  // namespace varnelle::formdata
