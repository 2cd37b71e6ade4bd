#pragma once

#include "entry_table_model.hpp"

namespace varnelle::gui {

// The ASCII and font models carry the deep scan's extra columns; the main window hides
// them for tables filled by the pattern scans.
using AsciiTableModel = EntryTableModel<AsciiEntry, AsciiColumn, kAsciiDeepHeaders.size()>;
using UnicodeTableModel = EntryTableModel<UnicodeEntry, UnicodeColumn, kUnicodeHeaders.size()>;
using FontTableModel = EntryTableModel<FontEntry, FontColumn, kFontDeepHeaders.size()>;

}  // namespace varnelle::gui

namespace varnelle::gui {
extern template class EntryTableModel<AsciiEntry, AsciiColumn, kAsciiDeepHeaders.size()>;
extern template class EntryTableModel<UnicodeEntry, UnicodeColumn, kUnicodeHeaders.size()>;
extern template class EntryTableModel<FontEntry, FontColumn, kFontDeepHeaders.size()>;
}  // namespace varnelle::gui
