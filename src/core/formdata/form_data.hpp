#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "formdata/pe_image.hpp"
#include "formdata/property_table.hpp"
#include "formdata/vb_header.hpp"

namespace varnelle::formdata {

// One value in a record's property stream.
struct Property {
    std::uint8_t opcode = 0;
    ValueKind kind = ValueKind::Byte;
    std::string_view name;      // empty when unnamed
    std::size_t offset = 0;     // file offset of the opcode byte
    std::size_t valueSize = 0;  // bytes after the opcode byte
};

// A record: the object's own record (index 0 of Form::records) or a control / menu.
struct Record {
    std::size_t offset = 0;          // file offset of the u32 size field
    std::uint32_t declaredSize = 0;  // size field with the control-array bit masked off
    std::size_t walkedSize = 0;      // bytes from the size field through the terminating 0xFF
    std::uint8_t cid = 0;
    std::optional<std::uint16_t> index;  // control-array index
    std::string name;
    std::uint8_t type = 0;
    std::string progId;      // hosted ActiveX / UserControl instances only
    int parent = -1;         // index in Form::records; -1 for the own record
    int depth = 0;           // 0 own record, 1 its direct controls and top-level menus, ...
    bool menu = false;       // read in the menu section
    bool separator = false;  // a menu separator (its Caption is "-")
    bool hasItems = false;   // a menu with sub-items
    std::vector<Property> properties;

    // "Label2(3)" for control-array members, else the name.
    [[nodiscard]] std::string displayName() const;
};

enum class TextKind {
    Ansi,      // u16 length, ANSI bytes, NUL
    ListItem,  // one item of a list: u16 length, ANSI bytes, no NUL
    Utf16,     // u16 length in characters, UTF-16LE bytes
    // A ListView column header inside a hosted control's stream: u32 length = bytes + 1,
    // ANSI bytes, NUL; a second copy of the length (the control's buffer size) lies before it.
    StreamText,
};

// The u32 length of a hosted control's stream (the 0x2D value), for texts and fonts that
// lie inside it: the control skips exactly this many bytes, so it follows their changes.
struct StreamLength {
    std::size_t offset = 0;  // file offset of the u32
    std::uint32_t value = 0;
};

// One text value found in the property streams and in the hosted controls' streams.
struct FormText {
    std::size_t lengthOffset = 0;  // file offset of the text's length field (u32 for StreamText)
    TextKind kind = TextKind::Ansi;
    std::string bytes;       // as stored (UTF-16LE bytes for Utf16)
    std::string property;    // "Caption", "ToolTipText", "List(2)", ...
    std::string control;     // Record::displayName(); the form's name for its own properties
    std::size_t record = 0;  // index in Form::records
    std::optional<std::size_t> maxItemLengthOffset;  // list items: the list's u16 max item length
    bool menuSeparator = false;                      // the Caption of a menu separator
    std::optional<StreamLength> stream;              // texts inside a control's stream
    std::optional<std::size_t> bufferLengthOffset;   // StreamText: the length's second copy
    std::uint32_t bufferLength = 0;                  // its value (bytes + 1 when pristine)
};

// One font (StdFont) value.
struct FormFont {
    std::size_t versionOffset = 0;  // file offset of the version byte; the charset follows
    std::uint16_t charset = 0;
    std::uint8_t flags = 0;  // 0x02 italic, 0x04 underline, 0x08 strikethrough
    std::uint16_t weight = 0;
    std::uint32_t size = 0;  // in 1/10000 pt
    std::string faceName;
    std::string property;  // "Font"
    std::string control;
    std::size_t record = 0;
    std::optional<StreamLength> stream;  // fonts inside a control's stream
};

// A hosted control whose stream was not decoded (unknown library, or a layout that did not
// check out); texts and fonts inside it are not listed.
struct SkippedControl {
    std::string control;  // Record::displayName()
    std::string progId;
    std::size_t record = 0;  // index in Form::records
    std::size_t offset = 0;  // where the decoding stopped (the stream start when unknown)
    std::string why;         // UTF-8
};

// One walked form blob (form, MDI form, UserControl, PropertyPage, ...).
struct Form {
    std::string name;               // the own record's name
    int number = 0;                 // position in the GUI table, from 1
    std::uint32_t objectFlags = 0;  // GUI entry type flags; low 4 bits: 0 form, 1 MDI form, ...
    std::size_t guiEntryOffset = 0;
    std::uint32_t blobVa = 0;
    std::size_t blobOffset = 0;
    std::uint32_t declaredSize = 0;  // blob size in the GUI entry
    std::size_t walkedSize = 0;      // bytes through the end marker
    std::vector<Record> records;     // in file order; records[0] is the own record
    std::vector<FormText> texts;     // in file order
    std::vector<FormFont> fonts;     // in file order
    std::vector<SkippedControl> skippedControls;

    // How messages name the form: "窗体 frmMain（块 1）" (UTF-8 words, the name as stored).
    [[nodiscard]] std::string label() const;
};

// A GUI entry whose blob could not be walked; the blob is skipped.
struct FormProblem {
    int number = 0;
    std::string formName;    // empty when the own record could not be read
    std::size_t offset = 0;  // where the walk stopped (the GUI entry when the blob was not found)
    std::string why;         // UTF-8
};

struct FormData {
    VbHeader header;
    std::vector<Form> forms;  // GUI table order, without the skipped ones
    std::vector<FormProblem> problems;
};

// Reads the PE sections, the VB header, the GUI table and every form blob of `image`.
// Fails (Error::Code::Format) when the file is not a PE image, has no VB header or its
// GUI table lies outside the file; a single blob that cannot be walked only adds a
// FormProblem.
[[nodiscard]] Expected<FormData> readFormData(std::span<const std::uint8_t> image);
// The same with the PE sections and the VB header already read.
[[nodiscard]] Expected<FormData> readFormData(std::span<const std::uint8_t> image,
                                              const PeImage& pe, const VbHeader& header);

// Walks the form blob at file offset `blobOffset`; reads stop at `limit` (exclusive).
// Fills name, records, texts, fonts, walkedSize and blobOffset of the result. Used by
// readFormData and to re-read a blob after it was rewritten.
[[nodiscard]] Expected<Form> readFormBlob(std::span<const std::uint8_t> image,
                                          std::size_t blobOffset, std::size_t limit);
// The same walk into `form`, which keeps what was read when the walk fails.
[[nodiscard]] Expected<void> walkFormBlob(std::span<const std::uint8_t> image,
                                          std::size_t blobOffset, std::size_t limit, Form& form);

}  // namespace varnelle::formdata
