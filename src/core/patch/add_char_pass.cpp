#include "patch/add_char_pass.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "patch/form_data_fixups.hpp"
#include "patch/patch_messages.hpp"
#include "project/file_ops.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

struct MarkedField {
    const AsciiEntry* row;
    bool growing;
    std::uint32_t n;
    std::int64_t newLength;  // may be out of range until checked
};

std::vector<MarkedField> markedFields(std::span<const AsciiEntry> rows) {
    std::vector<MarkedField> fields;
    for (const auto& row : rows) {
        if (row.flag.isNone()) continue;
        const bool growing = row.flag.kind() == LengthFlag::Kind::Grow;
        const std::uint32_t n = row.flag.amount();
        const std::int64_t length = growing ? static_cast<std::int64_t>(row.translation.size())
                                            : static_cast<std::int64_t>(row.original.size()) - n;
        fields.push_back({&row, growing, n, length});
    }
    return fields;
}

std::vector<std::uint8_t> fieldBytes(const MarkedField& f, std::uint8_t fill) {
    const auto length = static_cast<std::uint32_t>(f.newLength);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 + length);
    bytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
    bytes.push_back(length >= 256 ? 1 : 0);
    bytes.insert(bytes.end(), f.row->translation.begin(), f.row->translation.end());
    if (!f.growing && bytes.size() < 2 + length) bytes.resize(2 + length, fill);
    return bytes;
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const fs::path& p) : fd_(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] Expected<std::uint64_t> size(const fs::path& where) const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return fail(Error::Code::Io, std::generic_category().message(errno), where.string());
        return static_cast<std::uint64_t>(st.st_size);
    }

private:
    int fd_;
};

std::vector<FieldChange> changesOf(const std::vector<MarkedField>& fields) {
    std::vector<FieldChange> changes;
    changes.reserve(fields.size());
    for (const auto& f : fields) {
        auto bytes = fieldBytes(f, fillByte(f.row->fill));
        changes.push_back({f.row, f.row->offset, static_cast<std::uint32_t>(f.row->original.size()),
                           std::vector<std::uint8_t>(bytes.begin() + 2, bytes.end())});
    }
    return changes;
}

bool anyFromFormData(const std::vector<MarkedField>& fields) {
    for (const auto& f : fields) {
        if (f.row->fromFormData()) return true;
    }
    return false;
}

// Rows of the deep scan also move the size fields of their forms; plans them from the
// working copy's form data (an empty plan for rows of the pattern scan).
Expected<FormDataPlan> planFor(const std::vector<MarkedField>& fields, const std::vector<FieldChange>& changes,
                               const fs::path& workingCopy) {
    if (!anyFromFormData(fields)) return FormDataPlan{};
    auto image = readFileImage(workingCopy);
    if (!image) return std::unexpected(image.error());
    return planFormDataChanges(image->bytes(), changes);
}

std::string rowName(const AsciiEntry& row) { return "偏移量 " + std::to_string(row.offset) + "（" + row.flag.text() + "）"; }

// Checks the marked fields against each other and against the working copy; on success
// returns the form-data size updates that go with them (none for pattern-scan rows).
Expected<FormDataPlan> checkedPlan(const std::vector<MarkedField>& fields, const fs::path& workingCopy) {
    if (fields.empty()) return FormDataPlan{};
    ReadOnlyFile file(workingCopy);
    if (file.fd() < 0) return fail(Error::Code::Io, std::generic_category().message(errno), workingCopy.string());
    auto size = file.size(workingCopy);
    if (!size) return std::unexpected(size.error());

    std::vector<std::string> problems;
    std::int64_t shift = 0;
    std::uint64_t previousEnd = 0;
    for (const auto& f : fields) {
        const AsciiEntry& r = *f.row;
        const std::uint64_t olen = r.original.size();
        const std::uint64_t tlen = r.translation.size();
        if (f.growing && tlen != olen + f.n) {
            problems.push_back(rowName(r) + "：译文实际增长 " + std::to_string(static_cast<std::int64_t>(tlen - olen)) +
                               " 字节，与标志不符");
        }
        if (!f.growing && (f.n > olen || tlen > olen - f.n)) {
            problems.push_back(rowName(r) + "：译文 " + std::to_string(tlen) + " 字节，放不进让出后的 " +
                               std::to_string(static_cast<std::int64_t>(olen) - f.n) + " 字节");
        }
        if (f.newLength < 0 || f.newLength > kMaxFieldLength) {
            problems.push_back(rowName(r) + "：新长度 " + std::to_string(f.newLength) + " 超出 0 到 511");
        }
        if (r.offset < previousEnd) {
            problems.push_back(rowName(r) + "：与前一个加减字字串重叠或顺序颠倒");
        }
        previousEnd = r.offset + 2 + olen;
        if (r.offset > *size || *size - r.offset < 2 + olen) {
            problems.push_back(rowName(r) + "：超出工作副本的范围");
        } else {
            std::uint8_t len[2];
            if (auto rd = readExactly(file.fd(), r.offset, len, workingCopy); !rd) return std::unexpected(rd.error());
            if (len[0] + 256u * len[1] != olen) {
                problems.push_back(rowName(r) + "：工作副本中该处的长度不是 " + std::to_string(olen));
            }
        }
        shift += f.growing ? static_cast<std::int64_t>(f.n) : -static_cast<std::int64_t>(f.n);
    }
    if (shift != 0) problems.push_back("加字与减字总数相差 " + std::to_string(shift) + " 字节");
    if (problems.empty()) return planFor(fields, changesOf(fields), workingCopy);
    std::string text = "加字调整条件不满足，未写入任何文件：";
    for (const auto& p : problems) text += "\n" + p;
    return fail(Error::Code::InvalidValue, text, workingCopy.string());
}

}  // namespace

Expected<void> checkAddCharPreconditions(std::span<const AsciiEntry> rows, const fs::path& workingCopy) {
    auto plan = checkedPlan(markedFields(rows), workingCopy);
    if (!plan) return std::unexpected(plan.error());
    return {};
}

Expected<void> rewriteField(RewriteFiles& files, std::uint64_t sourcePosition, std::uint64_t targetPosition,
                            std::uint32_t n, std::string_view original, std::string_view translation,
                            std::uint8_t fill, bool growing, std::uint64_t nextPosition) {
    const AsciiEntry row{.original = std::string(original), .translation = std::string(translation)};
    const std::int64_t length = growing ? static_cast<std::int64_t>(translation.size())
                                        : static_cast<std::int64_t>(original.size()) - n;
    const auto bytes = fieldBytes({&row, growing, n, length}, fill);
    if (auto w = files.target->writeAt(targetPosition, bytes); !w) return w;
    const std::uint64_t from = sourcePosition + 2 + original.size();
    const std::uint64_t end = nextPosition != 0 ? nextPosition : files.sourceSize;
    if (end <= from) return {};
    return files.target->copyFrom(files.source, from, targetPosition + bytes.size(), end - from);
}

Expected<AddCharResult> addCharPass(std::span<const AsciiEntry> rows, const fs::path& workingCopy,
                                    const fs::path& patchedCopy) {
    std::error_code ec;
    if (!fs::exists(workingCopy, ec)) return AddCharResult{std::string(PatchMessages::kWorkingCopyMissing), 0};
    const auto fields = markedFields(rows);
    auto plan = checkedPlan(fields, workingCopy);
    if (!plan) return std::unexpected(plan.error());

    const auto cannotCreate = [&](const Error& e) {
        return fail(Error::Code::Io, std::string(PatchMessages::kCannotCreatePatched) + "\n" + e.text, e.where);
    };
    ReadOnlyFile source(workingCopy);
    if (source.fd() < 0) return fail(Error::Code::Io, std::generic_category().message(errno), workingCopy.string());
    auto sourceSize = source.size(workingCopy);
    if (!sourceSize) return std::unexpected(sourceSize.error());
    auto staged = StagedFile::create(patchedCopy);
    if (!staged) return cannotCreate(staged.error());
    RewriteFiles files{source.fd(), *sourceSize, &*staged};

    const auto changes = changesOf(fields);
    const std::uint64_t head = fields.empty() ? *sourceSize : fields.front().row->offset;
    if (auto c = staged->copyFrom(source.fd(), 0, 0, head); !c) return cannotCreate(c.error());

    std::int64_t byteShift = 0;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> expected;
    expected.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        const auto& r = *f.row;
        const std::uint64_t next = i + 1 < fields.size() ? fields[i + 1].row->offset : 0;
        const auto target = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.offset) + byteShift);
        if (auto w = rewriteField(files, r.offset, target, f.n, r.original, r.translation, fillByte(r.fill), f.growing, next);
            !w) {
            return cannotCreate(w.error());
        }
        expected.emplace_back(target, fieldBytes(f, fillByte(r.fill)));
        byteShift += f.growing ? static_cast<std::int64_t>(f.n) : -static_cast<std::int64_t>(f.n);
    }

    // The size fields of the changed forms follow their texts.
    for (const auto& u : plan->updates) {
        std::vector<std::uint8_t> bytes(u.width);
        for (std::size_t i = 0; i < u.width; ++i) bytes[i] = static_cast<std::uint8_t>(u.value >> (8 * i));
        if (auto w = staged->writeAt(shiftedOffset(changes, u.offset), bytes); !w) return cannotCreate(w.error());
    }

    // Read the new file back before it replaces the earlier one.
    auto builtSize = staged->size();
    if (!builtSize) return cannotCreate(builtSize.error());
    if (*builtSize != *sourceSize) {
        return fail(Error::Code::Format, "加字调整后的文件大小 " + std::to_string(*builtSize) + " 与工作副本的 " +
                                             std::to_string(*sourceSize) + " 不同，未替换目标文件",
                    patchedCopy.string());
    }
    std::vector<std::uint8_t> back;
    for (const auto& [at, bytes] : expected) {
        back.resize(bytes.size());
        if (auto rd = staged->readAt(at, back); !rd || back != bytes) {
            return fail(Error::Code::Format, "加字调整后偏移量 " + std::to_string(at) + " 处的字串与预期不符，未替换目标文件",
                        patchedCopy.string());
        }
    }
    if (auto v = verifyPatchedForms(*plan, changes,
                                    [&](std::uint64_t at, std::span<std::uint8_t> out) { return staged->readAt(at, out); });
        !v) {
        return std::unexpected(Error{v.error().code, v.error().text, patchedCopy.string()});
    }
    if (auto c = staged->commit(); !c) return cannotCreate(c.error());
    return AddCharResult{std::nullopt, fields.size()};
}

}  // namespace varnelle
