#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "platform/platform.hpp"

namespace varnelle::memory {

// A TMX file read a piece at a time, so that a memory of any size is imported with little
// memory: its head (everything up to and including the <body> start tag), then runs of whole
// <tu> elements. The head before each run, and "</body></tmx>" after it, make the run a
// document of its own; the last run keeps the file's own end.
class TmxPieces {
  public:
    // Opens the file and reads its head. None, without an error, when the file cannot be
    // read in pieces: its text is not in an encoding that writes markup in single bytes
    // (UTF-16 or UTF-32), or it has no <body> with content.
    // A run is handed out once about `pieceSize` bytes are read.
    [[nodiscard]] static Expected<std::optional<TmxPieces>> open(
        const std::filesystem::path& file, std::size_t pieceSize = kDefaultPieceSize);
    static constexpr std::size_t kDefaultPieceSize = std::size_t{4} << 20;

    struct Piece {
        std::string document;
        std::size_t units = 0;      // the <tu> elements it closes
        std::size_t firstLine = 1;  // the file's line at which the run starts
    };
    // The next document; none at the end of the file.
    [[nodiscard]] Expected<std::optional<Piece>> next();

    [[nodiscard]] std::uint64_t bytesRead() const { return read_; }
    [[nodiscard]] std::uint64_t size() const { return size_; }
    // The line breaks in the head, to find a document's line in the file.
    [[nodiscard]] std::size_t headLineBreaks() const { return headBreaks_; }

  private:
    TmxPieces() = default;
    [[nodiscard]] Expected<void> readMore(std::size_t bytes);
    void scan();

    std::filesystem::path file_;
    platform::File input_;
    std::size_t pieceSize_ = kDefaultPieceSize;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    bool atEnd_ = false;
    bool finished_ = false;
    std::string head_;
    std::size_t headBreaks_ = 0;
    std::string buffer_;                // read, not yet handed out
    std::size_t lineBreaksBefore_ = 0;  // in the file before buffer_
    std::size_t scanned_ = 0;           // buffer_ is scanned up to here
    std::size_t runEnd_ = 0;            // after the last "</tu>" found in buffer_
    std::size_t closings_ = 0;          // "</tu>"s before runEnd_
};

}  // namespace varnelle::memory
