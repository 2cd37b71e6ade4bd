/*
 * Writes and reads backup files laid out as a magic line, key=value header lines, an empty line
 * and then the raw content. writeBackup appends the header and then the content to a StagedFile.
 * readBackup parses the header, requires both digests, and checks the content against its digest
 * before returning the bytes.
 */
#include "project/backup_file.hpp"

#include <string_view>

#include "io/file_ops.hpp"

namespace varnelle {

namespace {

constexpr std::string_view kMagic = "VARNELLE BACKUP 1\n";

std::span<const std::uint8_t> asBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

Expected<void> writeBackup(StagedFile& out, const BackupRecord& r,
                           std::span<const std::uint8_t> content) {
    std::string head(kMagic);
    head += "target=" + r.targetName + "\n";
    head += "target-digest=" + r.target.text() + "\n";
    head += "content-digest=" + r.content.text() + "\n";
    head += "taken=" + r.takenAt + "\n\n";
    // If the header cannot be appended, the content is not written and the error is returned.
    if (auto w = out.append(asBytes(head)); !w) return w;
    return out.append(content);
}

Expected<Backup> readBackup(const std::filesystem::path& path) {
    auto image = readFileImage(path);
    if (!image) return std::unexpected(image.error());
    const std::string_view all(reinterpret_cast<const char*>(image->bytes().data()), image->size());
    const auto notOurs = [&] {
        return fail(Error::Code::Format, "不是 Varnelle 的备份文件", path.string());
    };
    if (!all.starts_with(kMagic)) return notOurs();
    // The search starts at the magic's own final newline so that a header with no fields is still
    // found. For the 18-character magic followed at once by "\n", end is 17, the header is empty
    // and the content starts at byte 19.
    const auto end = all.find("\n\n", kMagic.size() - 1);
    if (end == std::string_view::npos) return notOurs();
    Backup backup;
    bool target = false;
    bool content = false;
    std::string_view head = all.substr(kMagic.size(), end + 1 - kMagic.size());
    while (!head.empty()) {
        const auto nl = head.find('\n');
        const std::string_view line = head.substr(0, nl);
        head.remove_prefix(nl == std::string_view::npos ? head.size() : nl + 1);
        const auto eq = line.find('=');
        // Lines without '=' and unknown keys are skipped, and a repeated key keeps its last value.
        // The value is everything after the first '=', so it may itself contain '='.
        if (eq == std::string_view::npos) continue;
        const auto key = line.substr(0, eq);
        const auto value = line.substr(eq + 1);
        if (key == "target") backup.record.targetName = value;
        if (key == "taken") backup.record.takenAt = value;
        if (key == "target-digest") {
            if (auto d = FileDigest::parse(value)) backup.record.target = *d, target = true;
        }
        if (key == "content-digest") {
            if (auto d = FileDigest::parse(value)) backup.record.content = *d, content = true;
        }
    }
    // Both digests must be present and parse; a name or time alone does not make a file a backup.
    if (!target || !content) return notOurs();
    const auto bytes = image->bytes().subspan(end + 2);
    // The content is checked against its recorded digest before it is copied out.
    if (digestOf(bytes) != backup.record.content) {
        return fail(Error::Code::Format, "备份文件已损坏（内容与记录不符）", path.string());
    }
    backup.content.assign(bytes.begin(), bytes.end());
    return backup;
}

}  // namespace varnelle
