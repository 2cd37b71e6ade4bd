#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "platform/platform.hpp"

namespace varnelle {

// A whole file held in memory, read once. The buffer is not value-initialised before
// reading, so loading a large target costs one read and no extra pass.
class FileImage {
  public:
    struct Release {
        void operator()(std::uint8_t* p) const;
    };
    using Buffer = std::unique_ptr<std::uint8_t[], Release>;

    FileImage() = default;
    FileImage(Buffer data, std::size_t size) : data_(std::move(data)), size_(size) {}

    // A buffer of `size` bytes, left uninitialised; large ones are backed by huge pages
    // where the system offers them, which makes filling them several times cheaper.
    [[nodiscard]] static Buffer allocate(std::size_t size);

    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
    [[nodiscard]] std::span<std::uint8_t> bytes() { return {data_.get(), size_}; }
    [[nodiscard]] std::size_t size() const { return size_; }

  private:
    Buffer data_;
    std::size_t size_ = 0;
};

// The largest file the engine loads. VB5/6 programs are far smaller; anything bigger
// is refused with a clear message rather than exhausting memory.
inline constexpr std::uint64_t kMaxImageSize = std::uint64_t{2} << 30;  // 2 GiB

// Reads a whole file for reading only (the user's original is never opened for writing).
[[nodiscard]] Expected<FileImage> readFileImage(const std::filesystem::path& path,
                                                std::uint64_t maxSize = kMaxImageSize);

// The largest file a user hands in to be read whole as text: a translator's file, an edits
// file or a dictionary. Real ones are a few megabytes; this leaves room for any of them.
inline constexpr std::uint64_t kMaxInputFileSize = std::uint64_t{256} << 20;  // 256 MiB

// Reads such a file whole. A folder, a device, a pipe or a file above `maxSize` is refused
// with a message that says which, instead of hanging or exhausting memory.
[[nodiscard]] Expected<std::string> readInputFile(const std::filesystem::path& path,
                                                  std::uint64_t maxSize = kMaxInputFileSize);

// Opens such a file to be read a piece at a time, refusing what readInputFile refuses but
// its size.
[[nodiscard]] Expected<platform::File> openInputFile(const std::filesystem::path& path);

// Writes `bytes` to a temporary file in the destination's folder and renames it into
// place, so a failure never leaves a half-written file where a good one was.
[[nodiscard]] Expected<void> writeFileAtomic(const std::filesystem::path& path,
                                             std::span<const std::uint8_t> bytes);

// Copies `from` over `to` the same way: temporary file, then rename.
[[nodiscard]] Expected<void> copyFileAtomic(const std::filesystem::path& from,
                                            const std::filesystem::path& to);

}  // namespace varnelle
