#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formdata/pe_image.hpp"
#include "usage/code_references.hpp"
#include "usage/constant_verdict.hpp"
#include "usage/pcode_references.hpp"
#include "usage/version_resource.hpp"

namespace varnelle::usage {

// Tells text a user reads from identifiers the program depends on among the UTF-16
// constants of one program. Evidence decides in this order: what the native code does
// with the constant, where the row lies (version resource, bytes that are no string),
// and last the shape of the text, which is only a suggestion.
//
// Built once per program image, which must outlive the classifier (it reads the bytes
// around a row when it classifies it), from the PE headers read when the program was
// opened. A file that is no readable 32-bit PE image (`pe` empty) gets the shape rules only.
class ConstantClassifier {
  public:
    [[nodiscard]] static ConstantClassifier build(std::span<const std::uint8_t> image,
                                                  const std::optional<formdata::PeImage>& pe);

    // The verdict on the Unicode-table row whose text `text` starts at `byteOffset`.
    [[nodiscard]] ConstantVerdict classify(std::uint64_t byteOffset, std::string_view text) const;

    // True when the image imports the p-code engine: its constants are followed through
    // the objects' constant pools to the runtime calls of the p-code.
    [[nodiscard]] bool isPcode() const { return pcode_; }
    // True when the image is native VB code: the calls its code makes are followed.
    [[nodiscard]] bool isNative() const { return native_; }
    [[nodiscard]] bool hasImage() const { return pe_.has_value(); }

  private:
    // Byte offset of the first character of the length-prefixed string holding the row
    // at `byteOffset`, if it is one.
    [[nodiscard]] std::optional<std::size_t> stringStart(std::size_t byteOffset) const;
    // The constant that starts at byte `start`, as UTF-8, up to its terminating zero word.
    [[nodiscard]] std::string constantText(std::size_t start) const;

    std::span<const std::uint8_t> image_;  // the program's bytes, owned by the caller
    std::optional<formdata::PeImage> pe_;
    std::vector<bool> resourceSection_;  // per section: holds the resource directory
    bool pcode_ = false;
    bool native_ = false;
    CodeReferences references_;
    PcodeReferences pcodeReferences_;
    VersionResource version_;
};

}  // namespace varnelle::usage
