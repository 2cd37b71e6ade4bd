#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/error.hpp"

namespace varnelle {

// A file built at a temporary path beside its destination and renamed into place only by
// commit(); dropped without commit, it is removed and the destination keeps its old content.
class StagedFile {
public:
    [[nodiscard]] static Expected<StagedFile> create(const std::filesystem::path& destination);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] Expected<void> writeAt(std::uint64_t at, std::span<const std::uint8_t> bytes);
    // Copies `length` bytes of the open file `source` from `from` to `to` in this file, in
    // large blocks (inside the kernel where the file system allows it).
    [[nodiscard]] Expected<void> copyFrom(int source, std::uint64_t from, std::uint64_t to, std::uint64_t length);
    [[nodiscard]] Expected<void> readAt(std::uint64_t at, std::span<std::uint8_t> out) const;
    [[nodiscard]] Expected<std::uint64_t> size() const;
    [[nodiscard]] Expected<void> commit();

private:
    StagedFile(std::filesystem::path destination, std::filesystem::path temporary, int fd)
        : destination_(std::move(destination)), temporary_(std::move(temporary)), fd_(fd) {}
    [[nodiscard]] Error ioError(int err) const;
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};

// Reads exactly `out.size()` bytes at `at` from an open file.
[[nodiscard]] Expected<void> readExactly(int fd, std::uint64_t at, std::span<std::uint8_t> out,
                                         const std::filesystem::path& where);

}  // namespace varnelle
