#include "table_models.hpp"

namespace varnelle::gui {

// The three models are instantiated once here rather than in every includer.
template class EntryTableModel<AsciiEntry, AsciiColumn, kAsciiHeaders.size()>;
template class EntryTableModel<UnicodeEntry, UnicodeColumn, kUnicodeHeaders.size()>;
template class EntryTableModel<FontEntry, FontColumn, kFontHeaders.size()>;

}  // namespace varnelle::gui
