#include "patch/control_bounds_pass.hpp"

#include <algorithm>
#include <string>

namespace varnelle {

Expected<bool> writeControlBoundsPass(std::span<std::uint8_t> image,
                                      std::span<const ControlEdit> edits,
                                      std::span<const std::uint8_t> target,
                                      std::span<const formlayout::Field> fields) {
    for (const ControlEdit& e : edits) {
        const std::string where =
            e.form + "/" + e.control + " " + std::string(boundsFieldName(e.field));
        if ((e.size != 2 && e.size != 4) || e.offset > image.size() ||
            image.size() - e.offset < e.size)
            return fail(Error::Code::Format, "控件的位置字段超出工作副本的范围", where);
        if (!boundsValueFits(e.field, e.value, e.size))
            return fail(Error::Code::InvalidValue,
                        "控件的" + std::string(boundsFieldName(e.field)) + "值 " +
                            std::to_string(e.value) + " 超出字段能存的范围",
                        where);
    }
    bool changed = false;
    const auto put = [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
        auto at = image.subspan(offset, bytes.size());
        if (std::ranges::equal(at, bytes)) return;
        std::ranges::copy(bytes, at.begin());
        changed = true;
    };
    for (const auto& f : fields) {
        if (f.offset > image.size() || f.offset > target.size() ||
            std::min(image.size(), target.size()) - f.offset < f.size)
            continue;
        put(f.offset, target.subspan(f.offset, f.size));
    }
    for (const ControlEdit& e : edits) {
        std::uint8_t bytes[4];
        const auto v = static_cast<std::uint32_t>(e.value);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
        put(e.offset, std::span<const std::uint8_t>(bytes, e.size));
    }
    return changed;
}

}  // namespace varnelle
