#pragma once

#include "entry_table_model.hpp"

namespace varnelle::gui {

using AsciiTableModel = EntryTableModel<AsciiEntry, AsciiColumn, kAsciiHeaders.size()>;
using UnicodeTableModel = EntryTableModel<UnicodeEntry, UnicodeColumn, kUnicodeHeaders.size()>;
using FontTableModel = EntryTableModel<FontEntry, FontColumn, kFontHeaders.size()>;

}  // namespace varnelle::gui

namespace varnelle::gui {
extern template class EntryTableModel<AsciiEntry, AsciiColumn, kAsciiHeaders.size()>;
extern template class EntryTableModel<UnicodeEntry, UnicodeColumn, kUnicodeHeaders.size()>;
extern template class EntryTableModel<FontEntry, FontColumn, kFontHeaders.size()>;
}  // namespace varnelle::gui
