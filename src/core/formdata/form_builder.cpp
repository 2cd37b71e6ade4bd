/*
 * Rebuilds one walked form blob with new texts: it checks that the changes are ordered,
 * non-overlapping and inside the walked bytes, copies the blob, writes each planned size field in
 * place, then splices each change's new length field and text over the old ones while copying the
 * bytes between unchanged. Changes and updates carry file offsets, turned into blob positions by
 * subtracting blobOffset.
 */
#include "formdata/form_builder.hpp"

#include <algorithm>
#include <string>

namespace varnelle::formdata {

Expected<std::vector<std::uint8_t>> buildFormBlob(std::span<const std::uint8_t> image,
                                                  const Form& form,
                                                  std::span<const FieldChange> changes,
                                                  std::span<const SizeFieldUpdate> updates) {
    // Written as a subtraction so a large walkedSize cannot wrap the sum.
    if (form.blobOffset > image.size() || image.size() - form.blobOffset < form.walkedSize)
        return fail(Error::Code::Format, "窗体 " + form.name + " 的数据超出文件");
    const auto original = image.subspan(form.blobOffset, form.walkedSize);
    // E.g. blobOffset 0x1000 and walkedSize 0x200: offset 0x11F0 with length 0x10 fits, length
    // 0x11 does not; the checks subtract instead of adding so they cannot overflow.
    const auto inBlob = [&](std::uint64_t offset, std::uint64_t length) {
        return offset >= form.blobOffset && offset - form.blobOffset <= form.walkedSize &&
               form.walkedSize - (offset - form.blobOffset) >= length;
    };
    std::uint64_t previousEnd = form.blobOffset;
    for (const auto& c : changes) {
        // End of the old text: the start of its text bytes plus its old length; the next change
        // must not begin before it.
        const std::uint64_t end = c.field.textOffset(c.offset) + c.oldLength;
        if (c.offset < previousEnd || !inBlob(c.offset, end - c.offset))
            return fail(Error::Code::Format,
                        "窗体 " + form.name + " 的改动不在窗体数据内或顺序颠倒");
        previousEnd = end;
    }

    // The size fields first, at their places in the original blob; no size field lies inside
    // a text, so the splice below carries them along.
    std::vector<std::uint8_t> patched(original.begin(), original.end());
    for (const auto& u : updates) {
        if (!inBlob(u.offset, u.width))
            return fail(Error::Code::Format, "窗体 " + form.name + " 的大小字段不在窗体数据内");
        // Little-endian, low byte first: value 0x0123 in a 2-byte field becomes 23 01.
        for (std::size_t i = 0; i < u.width; ++i)
            patched[u.offset - form.blobOffset + i] = static_cast<std::uint8_t>(u.value >> (8 * i));
    }

    std::vector<std::uint8_t> blob;
    std::int64_t delta = 0;
    for (const auto& c : changes) delta += c.delta();
    blob.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(patched.size()) + delta));
    std::size_t from = 0;
    // For each change: copy the untouched bytes up to its length field, write the new length and
    // text, then resume after the old text.
    for (const auto& c : changes) {
        const std::size_t at = c.offset - form.blobOffset;
        blob.insert(blob.end(), patched.begin() + static_cast<std::ptrdiff_t>(from),
                    patched.begin() + static_cast<std::ptrdiff_t>(at));
        const auto length = c.field.encodeLength(c.newText.size());
        blob.insert(blob.end(), length.begin(), length.end());
        blob.insert(blob.end(), c.newText.begin(), c.newText.end());
        from = c.field.textOffset(at) + c.oldLength;
    }
    // The bytes after the last change, or the whole patched blob when there are none.
    blob.insert(blob.end(), patched.begin() + static_cast<std::ptrdiff_t>(from), patched.end());
    return blob;
}

}  // namespace varnelle::formdata
