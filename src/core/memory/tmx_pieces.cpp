/*
 * Reads a TMX file in pieces that can each be parsed as a small document of their own. open reads
 * up to the end of the <body> start tag and keeps that as the head. Each call to next reads on,
 * and scan finds the last complete </tu> end in the buffer that lies outside comments, CDATA and
 * processing instructions. A piece is the head, the units up to that end, and an added
 * "</body></tmx>"; at end of file the last piece carries the rest of the file with its own closing
 * tags. Call open once, then next until it yields no piece.
 */
#include "memory/tmx_pieces.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "io/file_ops.hpp"

namespace varnelle::memory {

namespace {

// A single unit larger than this is refused rather than read on without end.
constexpr std::size_t kLargestRun = std::size_t{256} << 20;
// The head (the header and its notes) lies within this.
constexpr std::size_t kLargestHead = std::size_t{64} << 20;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What starts at `at` in markup: a comment, CDATA or a processing instruction (whose end is
// `close`), or nothing to skip.
std::string_view skippedUntil(std::string_view rest) {
    if (rest.starts_with("<!--")) return "-->";
    if (rest.starts_with("<![CDATA[")) return "]]>";
    if (rest.starts_with("<?")) return "?>";
    return {};
}

// The longest opening skippedUntil needs to see ("<![CDATA[").
constexpr std::size_t kLongestOpening = 9;

}  // namespace

Expected<std::optional<TmxPieces>> TmxPieces::open(const std::filesystem::path& file,
                                                   std::size_t pieceSize) {
    auto input = openInputFile(file);
    if (!input) return std::unexpected(input.error());
    TmxPieces pieces;
    pieces.file_ = file;
    // Piece sizes below 16 bytes are raised to 16; next doubles its read size when a unit does not
    // fit.
    pieces.pieceSize_ = std::max<std::size_t>(pieceSize, 16);
    pieces.input_ = std::move(*input);
    const auto size = platform::size(pieces.input_);
    if (!size) return fail(Error::Code::Io, size.error().text, file.string());
    pieces.size_ = *size;

    // The head: up to the end of the <body> start tag, outside comments and the like.
    std::size_t at = 0;
    bool more = true;
    // An empty optional means the file cannot be read in pieces, which is kept apart from an I/O
    // error.
    const auto unreadable = [] { return std::optional<TmxPieces>(); };
    for (;;) {
        // more asks for another piece-sized read; each read adds to buffer_, so the head search
        // sees everything read so far and resumes from at.
        if (more && !pieces.atEnd_) {
            // A head that has grown past kLargestHead without a <body> tag ends the attempt
            // instead of reading the whole file.
            if (pieces.buffer_.size() > kLargestHead) return unreadable();
            const bool first = pieces.buffer_.empty();
            if (auto ok = pieces.readMore(pieces.pieceSize_); !ok)
                return std::unexpected(ok.error());
            // The first four bytes are enough to catch either UTF-16 byte order mark, or the NULs
            // that wider encodings put next to ASCII characters.
            const std::string_view start(pieces.buffer_.data(),
                                         std::min<std::size_t>(pieces.buffer_.size(), 4));
            // Markup in two or four bytes a character cannot be split byte by byte.
            if (first && (start.starts_with("\xFE\xFF") || start.starts_with("\xFF\xFE") ||
                          start.find('\0') != std::string_view::npos))
                return unreadable();
            more = false;
        }
        const std::string_view text = pieces.buffer_;
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) {
            // No '<' at all by end of file means there is no <body>; otherwise the search resumes
            // after what was read.
            if (pieces.atEnd_) return unreadable();
            at = text.size();
            more = true;
            continue;
        }
        // A '<' this close to the buffer's end might open "<![CDATA[" or "<body" still being read,
        // so the search waits at it for more bytes.
        if (text.size() - open <= kLongestOpening && !pieces.atEnd_) {
            at = open;
            more = true;
            continue;
        }
        const std::string_view rest = text.substr(open);
        if (const std::string_view close = skippedUntil(rest); !close.empty()) {
            const std::size_t end = text.find(close, open + 2);
            // An unclosed comment, CDATA section or instruction waits for more input, or ends the
            // attempt at end of file.
            if (end == std::string_view::npos) {
                if (pieces.atEnd_) return unreadable();
                at = open;
                more = true;
                continue;
            }
            at = end + close.size();
            continue;
        }
        // The name must end at white space, '>' or '/', so a tag such as <bodyx> is passed over.
        if (rest.size() > 5 && rest.starts_with("<body") &&
            (isSpace(rest[5]) || rest[5] == '>' || rest[5] == '/')) {
            // The tag's end; quoted values may hold a '>'.
            char quote = 0;
            std::size_t end = open + 5;
            for (; end < text.size(); ++end) {
                if (quote) {
                    if (text[end] == quote) quote = 0;
                } else if (text[end] == '"' || text[end] == '\'') {
                    quote = text[end];
                } else if (text[end] == '>') {
                    break;
                }
            }
            // A start tag not closed yet waits for more bytes, searching again from its '<'.
            if (end == text.size()) {
                if (pieces.atEnd_) return unreadable();
                at = open;
                more = true;
                continue;
            }
            if (text[end - 1] == '/') return unreadable();  // <body/>: no units to read in pieces
            // The head keeps everything up to and including the tag, and buffer_ keeps what
            // follows, so the first piece starts right after the tag.
            pieces.head_ = text.substr(0, end + 1);
            // Starting lineBreaksBefore_ at the head's line breaks makes the first firstLine the
            // line the <body> tag ends on, where the first run begins.
            pieces.headBreaks_ = static_cast<std::size_t>(
                std::count(pieces.head_.begin(), pieces.head_.end(), '\n'));
            pieces.lineBreaksBefore_ = pieces.headBreaks_;
            pieces.buffer_.erase(0, end + 1);
            return std::optional<TmxPieces>(std::move(pieces));
        }
        // Any other '<' is stepped over by one byte.
        at = open + 1;
    }
}

// Appends up to bytes to buffer_, looping because a read may return fewer than asked; a zero-byte
// read marks end of file, and on a read error buffer_ keeps only the bytes actually received.
Expected<void> TmxPieces::readMore(std::size_t bytes) {
    const std::size_t had = buffer_.size();
    buffer_.resize(had + bytes);
    std::size_t got = 0;
    while (got < bytes) {
        const auto r = platform::read(
            input_, {reinterpret_cast<std::uint8_t*>(buffer_.data()) + had + got, bytes - got});
        if (!r) {
            buffer_.resize(had + got);
            return fail(Error::Code::Io, r.error().text, file_.string());
        }
        if (*r == 0) {
            atEnd_ = true;
            break;
        }
        got += *r;
    }
    buffer_.resize(had + got);
    // read_ totals every byte taken from the file.
    read_ += got;
    return {};
}

// Finds the ends of <tu> elements ("</tu>", "</tu >") in what is read, outside comments, CDATA
// and processing instructions; stops before a construct not read whole yet.
void TmxPieces::scan() {
    const std::string_view text = buffer_;
    // Scanning resumes at scanned_, so bytes already checked are not checked again after next
    // reads more.
    std::size_t i = scanned_;
    while (i < text.size()) {
        const void* found = std::memchr(text.data() + i, '<', text.size() - i);
        if (!found) {
            i = text.size();
            break;
        }
        i = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        const std::string_view rest = text.substr(i);
        // Fewer than kLongestOpening bytes after '<' may be a cut-off opening, so the scan stops
        // there until more is read, unless the file has ended.
        if (rest.size() < kLongestOpening && !atEnd_) break;
        if (const std::string_view close = skippedUntil(rest); !close.empty()) {
            const std::size_t end = text.find(close, i + 2);
            if (end == std::string_view::npos) {
                // At end of file an unclosed construct ends the scan, and its bytes are left for
                // the last piece.
                if (atEnd_) i = text.size();
                break;
            }
            i = end + close.size();
            continue;
        }
        // "</tuv" also starts with "</tu"; only white space and then '>' after the name count as a
        // unit's end.
        if (rest.starts_with("</tu")) {
            std::size_t k = i + 4;
            while (k < text.size() && isSpace(text[k])) ++k;
            if (k == text.size()) {
                if (atEnd_) i = text.size();
                break;
            }
            if (text[k] == '>') {
                // runEnd_ keeps the latest end found, so a piece takes every complete unit read so
                // far, and closings_ counts them.
                runEnd_ = k + 1;
                ++closings_;
                i = k + 1;
                continue;
            }
        }
        ++i;
    }
    scanned_ = i;
}

Expected<std::optional<TmxPieces::Piece>> TmxPieces::next() {
    // Once the last piece is out, every call yields no piece.
    if (finished_) return std::optional<Piece>();
    std::size_t wanted = pieceSize_;
    for (;;) {
        // Reads only enough to bring buffer_ up to wanted, so bytes left over from the last piece
        // count toward it.
        if (!atEnd_ && buffer_.size() < wanted) {
            if (auto ok = readMore(wanted - buffer_.size()); !ok)
                return std::unexpected(ok.error());
        }
        scan();
        Piece piece;
        piece.firstLine = lineBreaksBefore_ + 1;
        // At end of file the rest needs no added closing tags, and closings_ holds the units scan
        // found in it.
        if (atEnd_) {
            // The rest, with the file's own closing tags (or what stands in their place).
            piece.document = head_ + buffer_;
            piece.units = closings_;
            finished_ = true;
            buffer_.clear();
            return std::optional<Piece>(std::move(piece));
        }
        // With no complete unit in buffer_, the read target doubles, for example from a pieceSize
        // of 1000 to 2000 and then 4000, until kLargestRun, after which the unit is refused.
        if (runEnd_ == 0) {
            if (wanted >= kLargestRun)
                return fail(Error::Code::TooLarge, "翻译单元（<tu>）太大，无法读入",
                            file_.string());
            wanted *= 2;
            continue;
        }
        const std::string_view run(buffer_.data(), runEnd_);
        piece.document.reserve(head_.size() + run.size() + 16);
        piece.document.append(head_).append(run).append("</body></tmx>");
        piece.units = closings_;
        // firstLine was taken before this run's line breaks were added, so it names the line where
        // this run begins, and the next piece starts where this one ends.
        lineBreaksBefore_ += static_cast<std::size_t>(std::count(run.begin(), run.end(), '\n'));
        buffer_.erase(0, runEnd_);
        // scanned_ is an offset into buffer_ and shifts with the erased run; scan has always moved
        // it past runEnd_.
        scanned_ -= runEnd_;
        // Zero means no unit end was found, since a real end always follows a "</tu" and a '>'.
        runEnd_ = 0;
        closings_ = 0;
        return std::optional<Piece>(std::move(piece));
    }
}

}  // namespace varnelle::memory
