/*
 * Builds the Program model from a file's bytes. analyse takes the digest, then reads the PE image,
 * the VB header and the form data in that order, stopping with a recorded reason at the first of
 * the first two that fails; it then settles which runtime DLL the program uses. readProgram reads
 * from disk after noting the modification time, and programFromBytes copies bytes already in
 * memory. checkUnchanged later compares the file on disk with the stored size, time and digest.
 */
#include "program/program.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

#include "usage/pe_imports.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

// Whether `needle` (upper-case ASCII) occurs in `bytes` in any letter case. The import of
// the runtime DLL is searched over the whole file, so it must run at memory speed: only the
// positions of the needle's last letter are looked at.
bool containsNoCase(std::span<const std::uint8_t> bytes, std::string_view needle) {
    // needle must not be empty, since its last character is read. When that character is no
    // letter, both passes look for the same byte.
    const auto last = static_cast<unsigned char>(needle.back());
    const auto lastLower = static_cast<unsigned char>(std::tolower(last));
    const std::size_t n = needle.size();
    for (const unsigned char c : {last, lastLower}) {
        // A match ending before index n - 1 cannot fit, so the search starts there: at byte 11 for
        // the 12-character "MSVBVM60.DLL".
        std::size_t at = n - 1;
        while (at < bytes.size()) {
            const void* found = std::memchr(bytes.data() + at, c, bytes.size() - at);
            if (found == nullptr) break;
            const auto end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
            if (end >= n - 1) {
                std::size_t k = 0;
                while (k < n && std::toupper(bytes[end + 1 - n + k]) == static_cast<unsigned char>(needle[k])) ++k;
                if (k == n) return true;
            }
            at = end + 1;
        }
    }
    return false;
}

}  // namespace

void Program::analyse() {
    // The digest is taken before any parsing, so even a file that is no PE image has one for
    // checkUnchanged.
    digest_ = digestOf(image_.bytes());
    auto pe = formdata::readPeImage(image_.bytes());
    if (!pe) {
        notVbReason_ = "不是 Windows 程序文件（" + pe.error().text + "）";
        // pe_ and header_ stay empty and runtime_ stays Unknown.
        forms_ = fail(Error::Code::Format, notVbReason_);
        return;
    }
    pe_ = std::move(*pe);
    auto header = formdata::readVbHeader(image_.bytes(), *pe_);
    if (!header) {
        notVbReason_ = "没有 VB5/6 程序头（" + header.error().text + "）";
        forms_ = fail(Error::Code::Format, notVbReason_);
        return;
    }
    header_ = std::move(*header);
    forms_ = formdata::readFormData(image_.bytes(), *pe_, *header_);
    // The runtime DLL the program imports names its VB version. A file whose import
    // directory cannot be read is searched for the DLL's name instead.
    const auto imports = usage::directoryOf(*pe_, usage::kImportDirectory);
    for (const auto& [slot, function] : usage::readImports(image_.bytes(), *pe_, imports)) {
        std::string dll = function.dll;
        for (char& c : dll) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Names are compared upper-cased, so a lower-case import counts too. The first import
        // naming either DLL decides and ends the analysis.
        if (dll == "MSVBVM60.DLL") runtime_ = VbRuntime::Vb6;
        if (dll == "MSVBVM50.DLL") runtime_ = VbRuntime::Vb5;
        if (runtime_ != VbRuntime::Unknown) return;
    }
    // Reached whenever no import named either DLL, not only when the directory is unreadable. The
    // VB6 name is looked for first.
    if (containsNoCase(image_.bytes(), "MSVBVM60.DLL")) {
        runtime_ = VbRuntime::Vb6;
    } else if (containsNoCase(image_.bytes(), "MSVBVM50.DLL")) {
        runtime_ = VbRuntime::Vb5;
    }
}

Expected<const formdata::FormData*> Program::forms() const {
    if (!forms_) return std::unexpected(forms_.error());
    // The pointer points into this Program and is valid only while it lives.
    return &*forms_;
}

Expected<void> Program::checkUnchanged() const {
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    if (ec) return fail(Error::Code::NotFound, "找不到要提取的文件", path_.string());
    const auto changed = [&] {
        return fail(Error::Code::InvalidValue, "程序文件在打开之后被改动过，请重新打开它",
                    path_.string());
    };
    // Size is compared first because it needs no read.
    if (size != digest_.size) return changed();
    const auto time = fs::last_write_time(path_, ec);
    // An unchanged time is taken to mean an unchanged file, with no read. A changed time forces a
    // full reread, and a touched file whose bytes hash the same still passes.
    if (!ec && time == modified_) return {};
    auto again = readFileImage(path_);
    if (!again || digestOf(again->bytes()) != digest_) return changed();
    return {};
}

Expected<Program> readProgram(const fs::path& path) {
    if (path.empty()) return fail(Error::Code::NotFound, "没有选择要打开的程序");
    std::error_code ec;
    // The time is taken before the read, so a write landing during the read leaves the file newer
    // than modified_, and checkUnchanged then compares the bytes.
    const auto modified = fs::last_write_time(path, ec);
    auto image = readFileImage(path);
    if (!image) return std::unexpected(image.error());
    Program program;
    program.path_ = path;
    program.image_ = std::move(*image);
    program.modified_ = modified;
    program.analyse();
    return program;
}

Program programFromBytes(fs::path path, std::span<const std::uint8_t> bytes) {
    Program program;
    program.path_ = std::move(path);
    auto buffer = FileImage::allocate(bytes.size());
    // Copying is skipped for an empty span, whose data pointer may be null.
    if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
    program.image_ = FileImage(std::move(buffer), bytes.size());
    program.analyse();
    return program;
}

std::string notVbProgramMessage(const Program& program) {
    return "这个文件不是 VB5/6 程序：" + program.notVbReason() +
           "。仍然列出找到的字串，但不能进行加字调整。";
}

}  // namespace varnelle
