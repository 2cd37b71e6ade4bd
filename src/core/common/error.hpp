#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace varnelle {

// What went wrong in a core operation. Front ends turn it into the generic error
// message at their boundary; `text` is the system's (or our own) explanation and
// `where` names the file or the offset concerned.
struct Error {
    enum class Code {
        Io,              // a file could not be opened, read, written or renamed
        NotFound,        // a file that must exist does not
        Unrepresentable, // text the code page cannot hold
        InvalidValue,    // a cell or option value that is out of range or malformed
        TooLarge,        // input beyond what the engine accepts
        Format,          // input bytes that do not have the expected layout
        Cancelled,       // a stop request ended the operation
    };

    Code code = Code::Io;
    std::string text;   // UTF-8
    std::string where;  // path or offset, UTF-8; may be empty

    [[nodiscard]] std::string describe() const {
        return where.empty() ? text : where + ": " + text;
    }
};

template <typename T>
using Expected = std::expected<T, Error>;

[[nodiscard]] inline std::unexpected<Error> fail(Error::Code code, std::string text,
                                                 std::string where = {}) {
    return std::unexpected(Error{code, std::move(text), std::move(where)});
}

}  // namespace varnelle
