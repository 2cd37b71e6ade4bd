/*
 * Sorts each UTF-16 constant of a program into user text or identifier, using evidence in a fixed
 * order. build() reads the imports once to tell native from p-code images, marks the sections that
 * hold the resource directory, finds the version resource, and indexes the code references of
 * whichever kind of code the image has. classify() then finds the section of a row, grows the row
 * to its whole length-prefixed constant, and tries the version resource, then the code references,
 * then whether the row is a prefixed string at all, and last the text's shape.
 */
#include "usage/constant_classifier.hpp"

#include <algorithm>
#include <string>

#include "text/code_page.hpp"
#include "usage/name_shape.hpp"
#include "usage/pe_imports.hpp"
#include "usage/runtime_arguments.hpp"

namespace varnelle::usage {

namespace {

// Counted in two-byte steps, so stringStart() looks at most 513 positions back from the row.
constexpr std::size_t kMaxWalkBack = 512;  // characters before a row inside a longer constant
// Caps every forward scan for a terminator, so a missing zero word cannot make a scan run through
// the whole image.
constexpr std::size_t kMaxStringBytes = 1u << 20;

// Little-endian read; the caller must keep at + 4 within the span.
std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A zero UTF-16 unit ends a constant; the caller must keep at + 2 within the span.
bool zeroWord(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] == 0 && b[at + 1] == 0;
}

// The shape never sets `use`, which stays Unknown; it only sets doNotTranslate for an Identifier
// rule and undecided for an Unknown rule that matched. When no rule matched, the evidence is a
// fixed text and the row is neither left alone nor undecided.
ConstantVerdict shapeVerdict(std::string_view text, std::string_view note = {}) {
    const ShapeVerdict shape = classifyNameShape(text);
    ConstantVerdict v;
    v.use = ConstantUse::Unknown;
    v.basis = ConstantVerdict::Basis::NameShape;
    v.doNotTranslate = shape.use == ConstantUse::Identifier;
    v.undecided = shape.use == ConstantUse::Unknown && !shape.rule.empty();
    if (shape.rule.empty())
        v.evidence = "没有依据";
    else if (v.undecided)
        v.evidence = std::string(kUndecidedUsage) + std::string(shape.rule);
    else
        v.evidence = "形状：" + std::string(shape.rule);
    if (!note.empty()) v.evidence += "；" + std::string(note);
    return v;
}

// doNotTranslate follows from the use alone, so every decided Identifier verdict keeps the row out
// of dictionary translation.
ConstantVerdict decided(ConstantUse use, ConstantVerdict::Basis basis, std::string evidence) {
    return {.use = use,
            .doNotTranslate = use == ConstantUse::Identifier,
            .basis = basis,
            .evidence = std::move(evidence)};
}

}  // namespace

ConstantClassifier ConstantClassifier::build(std::span<const std::uint8_t> image,
                                             const std::optional<formdata::PeImage>& pe) {
    ConstantClassifier c;
    // Without PE headers the classifier keeps no image, and classify() falls back to shape
    // verdicts for every row.
    if (!pe) return c;
    c.image_ = image;
    c.pe_ = *pe;
    const std::span<const std::uint8_t> bytes(c.image_);

    ImportSlots imports = readImports(bytes, *c.pe_, directoryOf(*c.pe_, kImportDirectory));
    for (const auto& [slot, f] : imports) {
        if (!isVbRuntime(f.dll)) continue;
        // Any VB runtime import marks the image as native, but an import of either call engine
        // marks it as p-code.
        if (f.name == "ProcCallEngine" || f.name == "MethCallEngine") c.pcode_ = true;
        c.native_ = true;
    }
    // The two flags never both hold, so at most one of the reference indexes below is built.
    c.native_ = c.native_ && !c.pcode_;

    c.resourceSection_.assign(c.pe_->sections.size(), false);
    const std::uint32_t rsrc = directoryOf(*c.pe_, kResourceDirectory).rva;
    for (std::size_t s = 0; s < c.pe_->sections.size(); ++s) {
        const formdata::PeSection& section = c.pe_->sections[s];
        const std::uint64_t size = std::max(section.virtualSize, section.rawSize);
        // A section holds the resource directory when the directory's RVA lies in [virtualAddress,
        // virtualAddress + the larger of virtual and raw size). An RVA of zero means no directory,
        // and no section is marked.
        if (rsrc == 0 || rsrc < section.virtualAddress || rsrc - section.virtualAddress >= size)
            continue;
        c.resourceSection_[s] = true;
        const std::size_t begin = section.rawOffset;
        // Every marked section is searched, so when more than one holds the directory the last one
        // searched sets version_.
        if (const auto end = c.pe_->sectionEnd(begin))
            c.version_ = VersionResource::find(bytes, begin, *end);
    }
    // The p-code index takes `imports` before the native one could move it away.
    if (c.pcode_) c.pcodeReferences_ = PcodeReferences::build(bytes, *c.pe_, imports);
    if (c.native_) c.references_ = CodeReferences::build(bytes, *c.pe_, std::move(imports));
    // The code index is all that the verdicts need from the code itself; the bytes stay
    // for the length-prefix checks.
    return c;
}

std::string ConstantClassifier::constantText(std::size_t start) const {
    std::u16string units;
    // Bounded by the image end rather than the section end. The loop stops once more than
    // kMaxStringBytes have been scanned, returning what has been read.
    for (std::size_t at = start; at + 2 <= image_.size() && !zeroWord(image_, at); at += 2) {
        if (at - start > kMaxStringBytes) break;
        units += static_cast<char16_t>(image_[at] | (image_[at + 1] << 8));
    }
    return utf16ToUtf8(units);
}

std::optional<std::size_t> ConstantClassifier::stringStart(std::size_t byteOffset) const {
    const auto sectionEnd = pe_->sectionEnd(byteOffset);
    // Odd offsets and offsets outside every section give no string, since a UTF-16 constant starts
    // on an even offset.
    if (!sectionEnd || (byteOffset & 1) != 0) return std::nullopt;
    std::size_t end = byteOffset;
    while (end + 2 <= *sectionEnd && !zeroWord(image_, end)) {
        end += 2;
        if (end - byteOffset > kMaxStringBytes) return std::nullopt;
    }
    // A constant whose terminator would cross the section end is no string.
    if (end + 2 > *sectionEnd) return std::nullopt;
    std::size_t p = byteOffset;
    for (std::size_t walked = 0; walked <= kMaxWalkBack; ++walked) {
        if (p < 4) return std::nullopt;
        // The four bytes before p must equal the byte length from p to the terminator, which is
        // not counted. Example: "AB" at p has its zero word at p + 4, so the prefix must read 4. A
        // row at "B" (p + 2) fails this check, steps back once and matches at p.
        if (u32At(image_, p - 4) == end - p) return p;
        // A zero unit just before p ends an earlier string, so the walk would leave this constant.
        if (zeroWord(image_, p - 2)) return std::nullopt;
        p -= 2;
    }
    return std::nullopt;
}

ConstantVerdict ConstantClassifier::classify(std::uint64_t byteOffset,
                                             std::string_view text) const {
    if (!pe_ || byteOffset >= image_.size()) return shapeVerdict(text);
    const auto offset = static_cast<std::size_t>(byteOffset);
    std::optional<std::size_t> section;
    // The first section whose raw range holds the offset wins.
    for (std::size_t s = 0; s < pe_->sections.size() && !section; ++s) {
        const std::size_t begin = pe_->sections[s].rawOffset;
        const auto end = pe_->sectionEnd(begin);
        if (end && offset >= begin && offset < *end) section = s;
    }
    if (!section) return shapeVerdict(text);

    if (resourceSection_[*section]) {
        // Inside the resource section only the version resource decides; every other row there
        // gets a shape verdict.
        if (version_.isKey(offset))
            return decided(ConstantUse::Identifier, ConstantVerdict::Basis::Region,
                           "版本资源的键");
        if (const auto key = version_.keyOf(offset)) {
            // The file's own name and version numbers are what tools and installers compare.
            if (*key == u"FileVersion" || *key == u"ProductVersion")
                return decided(ConstantUse::Identifier, ConstantVerdict::Basis::Region,
                               "版本资源中的版本号（" + utf16ToUtf8(*key) + "）");
            if (*key == u"OriginalFilename" || *key == u"InternalName")
                return decided(ConstantUse::Identifier, ConstantVerdict::Basis::Region,
                               "版本资源中的文件名（" + utf16ToUtf8(*key) + "）");
            return decided(ConstantUse::Text, ConstantVerdict::Basis::Region, "版本资源的值");
        }
        return shapeVerdict(text);
    }

    const auto start = stringStart(offset);
    // The shape of the whole constant, not of the row: a row holds only the ASCII part of
    // a constant written in another script.
    std::string whole;
    if (start) {
        whole = constantText(*start);
        // `text` then views `whole`, which lives until the function returns.
        text = whole;
    }
    if (native_ || pcode_) {
        // The constant's address is that of its first character when a prefix was found, otherwise
        // that of the row.
        const auto va = pe_->virtualAddress(start.value_or(offset));
        ConstantUses uses;
        if (va) uses = native_ ? references_.usesOf(*va) : pcodeReferences_.usesOf(*va);
        if (uses.verdict == SinkKind::Identifier)
            return decided(ConstantUse::Identifier, ConstantVerdict::Basis::CodeReference,
                           uses.evidence);
        if (uses.verdict == SinkKind::Text)
            return decided(ConstantUse::Text, ConstantVerdict::Basis::CodeReference, uses.evidence);
        // For a prefixed string, a code verdict or the shape decides, and the note tells whether
        // the code referred to it at all.
        if (start && uses.references == 0) return shapeVerdict(text, "代码中没有引用");
        if (start) return shapeVerdict(text, "未能识别代码中的用法");
        // Referenced bytes without a prefix get a shape verdict. Unreferenced ones fall through
        // and are treated as data.
        if (uses.references > 0) return shapeVerdict(text, "有引用，但没有长度前缀");
    }
    if (!start) {
        return decided(ConstantUse::Identifier, ConstantVerdict::Basis::Region,
                       "不是带长度前缀的字符串（数据或程序结构）");
    }
    // Reached only for a prefixed string in an image with neither kind of code index.
    return shapeVerdict(text);
}

}  // namespace varnelle::usage
