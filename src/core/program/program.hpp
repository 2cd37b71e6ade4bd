#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "common/error.hpp"
#include "formdata/form_data.hpp"
#include "formdata/pe_image.hpp"
#include "formdata/vb_header.hpp"
#include "io/file_digest.hpp"
#include "io/file_ops.hpp"

namespace varnelle {

// Which Visual Basic runtime a program was built for (the runtime DLL it imports).
enum class VbRuntime { Unknown, Vb5, Vb6 };

// One target, read once when it is opened: its bytes, what identifies them, its PE sections,
// its VB header (found by one rule for every reader and writer) and, for the deep scan, its
// forms. The scans, the checks and the patch run all work from this one model.
class Program {
  public:
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return image_.bytes(); }
    [[nodiscard]] const FileDigest& digest() const { return digest_; }
    [[nodiscard]] const std::optional<formdata::PeImage>& pe() const { return pe_; }
    [[nodiscard]] const std::optional<formdata::VbHeader>& header() const { return header_; }
    [[nodiscard]] bool isVbProgram() const { return header_.has_value(); }
    // Why the file is not taken for a VB5/6 program (UTF-8); empty when it is one.
    [[nodiscard]] const std::string& notVbReason() const { return notVbReason_; }
    [[nodiscard]] VbRuntime runtime() const { return runtime_; }

    // The forms (for the deep scan), read with the program so that the threads sharing one
    // program only ever read them; an error when the form data cannot be read.
    [[nodiscard]] Expected<const formdata::FormData*> forms() const;

    // Whether the file on the disk is still the one that was read (size and modification
    // time, and the bytes when the time moved); an error naming the change otherwise.
    [[nodiscard]] Expected<void> checkUnchanged() const;

    friend Expected<Program> readProgram(const std::filesystem::path& path);
    // A program from bytes already in memory (tests, benchmarks).
    friend Program programFromBytes(std::filesystem::path path,
                                    std::span<const std::uint8_t> bytes);

  private:
    void analyse();

    std::filesystem::path path_;
    FileImage image_;
    FileDigest digest_;
    std::filesystem::file_time_type modified_{};
    std::optional<formdata::PeImage> pe_;
    std::optional<formdata::VbHeader> header_;
    std::string notVbReason_;
    VbRuntime runtime_ = VbRuntime::Unknown;
    Expected<formdata::FormData> forms_ = formdata::FormData{};
};

// Reads the whole target (refusing anything that is not a regular file or is over the size
// limit, before anything else happens) and analyses it.
[[nodiscard]] Expected<Program> readProgram(const std::filesystem::path& path);
[[nodiscard]] Program programFromBytes(std::filesystem::path path,
                                       std::span<const std::uint8_t> bytes);

// The message of the open step for a file that is not a VB5/6 program (UTF-8).
[[nodiscard]] std::string notVbProgramMessage(const Program& program);

}  // namespace varnelle
