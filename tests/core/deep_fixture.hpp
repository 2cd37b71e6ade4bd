/*
 * Shared helpers for the deep-scan and deep-patch tests: they find a scanned row by control and
 * property, set a row's translation together with its length flag, read a file into bytes, and
 * describe a three-object form program for the fixture builder to turn into an executable image.
 * The edit helpers read only controlName, property and original, so they are meant for rows a deep
 * scan produced. deepProgram sets blobOrder so the blobs sit in the file in a different order from
 * the forms list, which lets tests tell file order apart from table order.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "form_blob_builder.hpp"
#include "io/file_ops.hpp"
#include "tables/entries.hpp"

namespace varnelle::test {

// Row helpers of the tests that patch deep-scan rows.
inline AsciiEntry& rowOf(std::vector<AsciiEntry>& rows, std::string_view control, std::string_view property) {
    // Linear search where the first row matching both names wins. Control-array members must
    // therefore be asked for by their indexed display name, such as "Label2(0)", not by the bare
    // control name.
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const AsciiEntry& r) {
        return r.controlName == control && r.property == property;
    });
    // Throwing, rather than handing back a reference to end(), makes a wrong control or property
    // name fail the test with the name in the message.
    if (it == rows.end()) throw std::logic_error("no row " + std::string(control) + "." + std::string(property));
    return *it;
}

// A longer translation with its growth flag.
inline void grow(AsciiEntry& row, std::string translation) {
    // The growth amount is the byte difference, taken before the translation is moved into the
    // row. Example: "Main Window" (11 bytes) to "Main Window XL" (14 bytes) gives grow(3).
    row.flag = LengthFlag::grow(static_cast<std::uint32_t>(translation.size() - row.original.size()));
    row.translation = std::move(translation);
    // currentLength follows the translation's byte count, while originalLength keeps the scanned
    // length.
    row.currentLength = static_cast<std::uint32_t>(row.translation.size());
}

// A shorter translation that gives up `n` bytes.
inline void giveUp(AsciiEntry& row, std::string translation, std::uint32_t n) {
    row.translation = std::move(translation);
    row.currentLength = static_cast<std::uint32_t>(row.translation.size());
    // n is passed in, not derived, so the caller supplies the intended give-up. Example: "Hello"
    // to "He" with n = 3.
    row.flag = LengthFlag::giveUp(n);
}

inline std::vector<std::uint8_t> readAll(const std::filesystem::path& p) {
    auto image = readFileImage(p);
    // The read result carries either the image or an error. An error becomes a runtime_error with
    // its description, so a failing read stops the test and shows the reason.
    if (!image) throw std::runtime_error(image.error().describe());
    return {image->bytes().begin(), image->bytes().end()};
}

inline std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
    // Little-endian 32-bit read. The top byte is cast to uint32 before the shift by 24 so the
    // shift is done in an unsigned type. Example: bytes 01 00 00 80 give 0x80000001. The caller
    // keeps at + 3 inside the span.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}


// Pairs an opcode with its already encoded value bytes, in the shape the fixture builder takes.
inline fixture::BlobProperty prop(std::uint8_t opcode, std::vector<std::uint8_t> value) {
    return {opcode, std::move(value)};
}

// A menu record; array members carry their Index, separators their separator byte.
inline fixture::BlobControl menu(std::string name, std::string caption,
                                 std::vector<fixture::BlobControl> items = {},
                                 std::optional<std::uint16_t> index = {}) {
    using namespace fixture;
    BlobControl m{std::move(name), 19, index, {}, {}, std::move(items)};
    if (index) m.properties.push_back(prop(0x01, wordValue(*index)));
    m.properties.push_back(prop(0x03, ansiValue(caption)));
    // A caption of exactly "-" gets the extra 0x06 byte. The deep scan lists no row for this
    // separator, so the fixture gives the scanner a caption it must skip.
    if (caption == "-") m.properties.push_back(prop(0x06, byteValue(0xFF)));
    return m;
}

// Three objects whose blobs lie in the file in another order than the GUI table's:
// the UserControl (2), the MDI form (3), then the main form (1).
inline fixture::FormProgram deepProgram() {
    using namespace fixture;
    // The main form mixes a caption the scan must list with values it must leave out: a topic
    // string, a UTF-16 tag and a font. The font size 120000 is in ten-thousandths of a point, so
    // it is 12 pt.
    BlobForm main{.name = "frmMain"};
    main.properties = {prop(0x01, ansiValue("Main Window")), prop(0x24, ansiValue("frmMainTopic")),
                       prop(0x2F, utf16Value(u"FormTag")),
                       prop(0x40, fontValue(134, 0x02, 700, 120000, "SimSun"))};
    // Label2 appears twice, with indices 0 and 3, and scans as "Label2(0)" and "Label2(3)". Combo1
    // has an empty 0x0C value, which the scan skips. Combo1 and List1 each carry a list, so each
    // gets a max-item-length field.
    main.controls = {
        {"Text1",
         2,
         {},
         {},
         {prop(0x0B, ansiValue("Hello")), prop(0x22, ansiValue("*")),
          prop(0x33, ansiValue("Type here")), prop(0x2E, fontValue(0, 0x0C, 400, 105000, "Arial"))},
         {}},
        {"Label2", 1, 0, {}, {prop(0x01, ansiValue("First"))}, {}},
        {"Label2", 1, 3, {}, {prop(0x01, ansiValue("Third")), prop(0x2A, ansiValue("Tip"))}, {}},
        {"Combo1",
         7,
         {},
         {},
         {prop(0x01, byteValue(2)), prop(0x0C, {}), prop(0x16, listValue({"Red", "Green"}))},
         {}},
        {"Combo2", 7, {}, {}, {prop(0x01, byteValue(0)), prop(0x0C, ansiValue("Editable"))}, {}},
        {"List1", 8, {}, {}, {prop(0x14, listValue({"Alpha", "Beta"}))}, {}},
    };
    main.menus = {menu("mnuFile", "&File",
                       {menu("mnuOpen", "&Open"), menu("mnuSep", "-"),
                        menu("mnuItem", "One", {}, 0), menu("mnuItem", "Two", {}, 1)})};

    // The UserControl adds a font row at 9 pt (90000) and a one-item list whose max-item-length
    // field the patch test also counts. Its 0x5B string is one the scan leaves out.
    BlobForm control{.name = "ucGauge", .type = 40, .objectFlags = 3};
    control.properties = {prop(0x40, fontValue(0, 0, 400, 90000, "Tahoma")),
                          prop(0x4E, listValue({"General"})), prop(0x5B, ansiValue("gk"))};

    BlobForm mdi{.name = "MDIForm1", .type = 20, .objectFlags = 1};
    mdi.properties = {prop(0x01, ansiValue("Workspace")), prop(0x24, ansiValue("MDIForm1"))};
    mdi.menus = {menu("mnuWin", "&Window")};

    FormProgram p;
    p.forms = {main, control, mdi};
    // blobOrder indexes into forms, so the blobs are written as control, MDI form, then main form.
    // The GUI table keeps the order main, control, MDI form.
    p.blobOrder = {1, 2, 0};
    return p;
}

}  // namespace varnelle::test
