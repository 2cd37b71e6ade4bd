#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "formdata/form_data.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// The deep scan: the ASCII and font tables filled from the forms' own structure (VB header,
// GUI table, form blobs, records, property streams) instead of byte patterns.
//
// ASCII rows: every ANSI text property and every item of a string list, except menu
// separators, empty values and the properties that hold names rather than text a user
// reads (isNameProperty). UTF-16 values (Tag, ...) are left out: their length counts
// characters, which the ASCII writers do not handle. `Offset` is the text's u16 length
// field, `Block` the form's number in the GUI table (from 1), `ControlName` the control
// with its array index ("Label2(3)"), `Form` and `Property` name where the text lives.
//
// ListView column headers inside a hosted control's stream are ASCII rows too (Property
// "ColumnHeader(1).Text"): their `Offset` is the u32 length the control reads (bytes + 1, the
// text and its NUL follow), see lengthPrefixedFieldOf in formdata/form_edits.hpp.
//
// Font rows: every StdFont value, also those inside a hosted control's stream, `Offset` at its
// charset byte (the version byte + 1), the size number when the size is in the size table, else the
// raw size (`RawSize`).
//
// Both tables are in ascending `Offset` order, whatever the order of the forms in the file.
struct DeepScanResult {
    std::vector<AsciiEntry> ascii;
    std::vector<FontEntry> fonts;
    // Forms that could not be read, each "窗体 … ：why" (UTF-8); their texts are missing.
    std::vector<std::string> skippedForms;
    // Hosted controls whose own data was not read, each "窗体 … 的控件 …（ProgID）：why";
    // texts and fonts inside them are missing.
    std::vector<std::string> skippedControls;
};

// Fails (Error::Code::Format) when the VB header or the GUI table cannot be read; a single
// form blob that cannot be walked only adds to skippedForms.
[[nodiscard]] Expected<DeepScanResult> deepScan(std::span<const std::uint8_t> image);
// The same over forms already read.
[[nodiscard]] DeepScanResult deepScan(const formdata::FormData& forms);

// True for properties whose value is a name (DDE topics and items, data bindings, access
// keys, property page names, ...), never translated. `property` may carry a list index,
// as in "PropertyPages(0)".
[[nodiscard]] bool isNameProperty(std::string_view property);

// The message shown when the deep scan cannot be used and the pattern scans run instead.
[[nodiscard]] std::string deepScanFallbackMessage(const Error& why);
// One message listing the forms the deep scan skipped; empty when none was skipped.
[[nodiscard]] std::string skippedFormsMessage(std::span<const std::string> skipped);
// One message listing the hosted controls whose data was not read; empty when none.
[[nodiscard]] std::string skippedControlsMessage(std::span<const std::string> skipped);

}  // namespace varnelle
