#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/error.hpp"
#include "io/file_descriptor.hpp"

namespace varnelle {

// A file built at a temporary path beside its destination ("<name>.tmp-<pid>-<n>") and
// renamed into place only by commit(); dropped without commit, it is removed and the
// destination keeps its old content. commit() flushes the data to the disk before the
// rename and gives the new file the permission bits of the one it replaces, so a crash
// or a power cut leaves either the old file or the whole new one.
class StagedFile {
  public:
    [[nodiscard]] static Expected<StagedFile> create(const std::filesystem::path& destination);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    [[nodiscard]] const std::filesystem::path& destination() const { return destination_; }
    [[nodiscard]] Expected<void> writeAt(std::uint64_t at, std::span<const std::uint8_t> bytes);
    // Cuts the file at `size` bytes; later appends go there.
    [[nodiscard]] Expected<void> truncate(std::uint64_t size);
    // Appends after everything written so far.
    [[nodiscard]] Expected<void> append(std::span<const std::uint8_t> bytes);
    [[nodiscard]] Expected<void> readAt(std::uint64_t at, std::span<std::uint8_t> out) const;
    [[nodiscard]] Expected<std::uint64_t> size() const;
    // Flushes the data to the disk; commit() does it too.
    [[nodiscard]] Expected<void> sync();
    [[nodiscard]] Expected<void> commit();

    // "<destination>.tmp-<pid>-<n>": a name no other file of this process has used, which
    // removeStaleTemporaries recognises once this process no longer runs.
    [[nodiscard]] static std::filesystem::path temporaryPath(
        const std::filesystem::path& destination);

  private:
    StagedFile(std::filesystem::path destination, std::filesystem::path temporary,
               FileDescriptor fd)
        : destination_(std::move(destination)),
          temporary_(std::move(temporary)),
          fd_(std::move(fd)) {}
    [[nodiscard]] Error ioError(const platform::SystemError& err) const;
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    FileDescriptor fd_;
    std::uint64_t end_ = 0;
    bool synced_ = false;
};

// Commits `files` in their order so that either every one replaces its destination or none
// does: the file each destination held is kept under a temporary name beside it until every
// commit has succeeded, and put back when one fails. Returns the first failure.
[[nodiscard]] Expected<void> commitAll(std::span<StagedFile* const> files);

// Reads exactly `out.size()` bytes at `at` from an open file.
[[nodiscard]] Expected<void> readExactly(const platform::File& fd, std::uint64_t at,
                                         std::span<std::uint8_t> out,
                                         const std::filesystem::path& where);

// Removes the temporary files that processes which no longer run left in `folder` (a run
// killed between creating and renaming its files). Returns how many went.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder);

}  // namespace varnelle
