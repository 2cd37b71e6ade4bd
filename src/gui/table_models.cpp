#include "table_models.hpp"

namespace varnelle::gui {

// The three models are instantiated once here rather than in every includer.
template class EntryTableModel<AsciiEntry, AsciiColumn, kAsciiDeepHeaders.size()>;
template class EntryTableModel<UnicodeEntry, UnicodeColumn, kUnicodeHeaders.size()>;
template class EntryTableModel<FontEntry, FontColumn, kFontDeepHeaders.size()>;

}  // namespace varnelle::gui
