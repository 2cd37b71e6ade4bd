#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/text_checks.hpp"
#include "edit_mode.hpp"
#include "tables/entries.hpp"
#include "tables/fill_code.hpp"
#include "text/code_page.hpp"

class QWidget;

namespace varnelle::gui {

class ProjectController;
class Prompts;

// The one road by which a translation the user typed (in the entry editor dialog or in the
// editor pane) reaches its row: the text must be text of the code page and within the limits
// of the row's place; an ASCII text longer than its original is stored only after the user
// agreed (not asked where the row's form may move to make room); a Unicode text longer than its
// constant's place is refused. The change is one undoable step named after the row.
// `fill`: the fill choice to store; none keeps the row's own. Returns false when nothing was
// stored because the user was told why (or declined); `parent` owns the messages.
bool storeTypedTranslation(ProjectController& window, Prompts& prompts, QWidget* parent, EditMode table,
                           std::size_t row, std::u16string_view typed,
                           std::optional<FillCode> fill);

// A text editor shows every line break as "\n"; a row's texts use CR LF, or a lone LF or CR.
// The row's own break ("" when it has none).
[[nodiscard]] QString editorLineBreak(const std::string& gbk);
// A row's text (code page) as the editor shows it.
[[nodiscard]] QString shownInEditor(const std::string& gbk, const CodePage& codePage);
// The code-page text of the typed characters it can hold; the others are left out, so that a
// length shown while typing counts what would be stored once they are removed.
[[nodiscard]] std::string storableText(const std::u16string& typed, const CodePage& codePage);

// What the checks find in a text being typed for `row`. A text equal to the original is worth a
// word on a row already marked translated, or once the user changed the text (`edited`): an
// untranslated row shows its original until the user types.
template <typename Row>
[[nodiscard]] std::vector<CheckFinding> editorFindings(const Row& row, std::string_view gbk,
                                                       const CodePage& codePage, bool edited) {
    return checkTranslation(row, gbk, codePage, edited || row.status == RowStatus::Translated);
}

// Everything the editors check in a text being typed for row `row` of `table`: the text checks
// (editorFindings), the glossary's terms once the text differs from the original, and for an
// ASCII row of a deep scan whether the text fits its control. Empty when there is no such row.
[[nodiscard]] std::vector<CheckFinding> typedFindings(ProjectController& window, EditMode table,
                                                      std::size_t row, const std::string& gbk,
                                                      bool edited);

// What an ASCII row's growth question is about: false where nothing is to be decided (the
// row's form may move, so the growth needs no bytes of another row).
[[nodiscard]] bool asksBeforeGrowing(const ProjectController& window, const AsciiEntry& row);

// The name of a translation step in the undo menu: "翻译 frmMain/btnOK" for a form's control,
// "翻译 “Hello…”" for a constant.
[[nodiscard]] QString translationStepName(const AsciiEntry& row, const CodePage& codePage);
[[nodiscard]] QString translationStepName(const UnicodeEntry& row, const CodePage& codePage);

}  // namespace varnelle::gui
