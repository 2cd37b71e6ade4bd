/*
 * Turns what the user typed into a row's stored translation, and converts between a row's stored
 * text and a plain-text editor. storeTypedTranslation is the only writer here: it stops while
 * editing is locked, converts the typed UTF-16 through the project's code page (acceptedText), and
 * checks the row's limits. An ASCII row may then ask before growing, and a Unicode row refuses a
 * text too long for its constant. Finally it hands the change to acceptRow as one step named by
 * translationStepName. editorLineBreak, shownInEditor and storableText serve the editors while the
 * user types, and typedFindings collects what the editors show as warnings.
 */
#include "translation_accept.hpp"

#include "check/text_checks.hpp"
#include "edit/entry_editor.hpp"
#include "edit/translation_limits.hpp"
#include "project_controller.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "row_fit_check.hpp"
#include "table_history.hpp"
#include "terminology/term_check.hpp"

namespace varnelle::gui {

namespace {

// The typed text as the row will hold it; none (the user was told why) when the code page cannot
// hold it or the row's place cannot take it.
template <typename Row>
std::optional<std::string> acceptedText(Prompts& prompts, QWidget* parent, const Row& row,
                                        std::u16string_view typed, const CodePage& codePage) {
    auto text = editorText(typed, codePage);
    // Each refusal shows its reason under `parent` and yields none, so every early exit below is a
    // single return.
    const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        prompts.error(parent, fromUtf8(why));
        return std::nullopt;
    };
    if (!text) return refuse(text.error().text);
    // The Unicode length is refused with both counts by the caller.
    if (auto breach = translationLimitBreach(row, *text, codePage);
        breach && breach->kind != LimitBreach::Kind::TooManyUnits)
        return refuse(breach->reason);
    return std::move(*text);
}

// Makes an undo step name readable: line breaks become spaces and anything over 16 UTF-16 units is
// cut, with "…" added. For example, a 20-unit text keeps its first 16 units plus "…", while a
// 16-unit text is left unchanged.
QString shortened(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    constexpr qsizetype kLongest = 16;
    if (text.size() > kLongest) text = text.left(kLongest) + QStringLiteral("…");
    return text;
}

}  // namespace

// CR LF is tested first because a CR LF text also contains "\n" and "\r": "a\r\nb" gives "\r\n",
// not "\n". A text with no break gives the empty string.
QString editorLineBreak(const std::string& text) {
    if (text.find("\r\n") != std::string::npos) return QStringLiteral("\r\n");
    if (text.find('\n') != std::string::npos) return QStringLiteral("\n");
    if (text.find('\r') != std::string::npos) return QStringLiteral("\r");
    return {};
}

// CR LF must be folded before lone CRs; in the other order "a\r\nb" would become "a\n\nb", two
// breaks instead of one.
QString shownInEditor(const std::string& gbk, const CodePage& codePage) {
    QString text = fromCodePage(gbk, codePage);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The whole text is converted in one call when the code page can hold all of it. Otherwise each
// character is converted alone, a surrogate pair counting as one character, and the ones that fail
// are dropped. For example, "a", an emoji and then "b" gives the code-page bytes of "ab" when the
// emoji cannot be held.
std::string storableText(const std::u16string& text, const CodePage& codePage) {
    if (auto all = editorText(text, codePage)) return std::move(*all);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = i + 1 < text.size() && QChar::isHighSurrogate(text[i]) &&
                          QChar::isLowSurrogate(text[i + 1]);
        const std::size_t units = pair ? 2 : 1;
        if (auto one = editorText(std::u16string_view(text).substr(i, units), codePage))
            out += *one;
        i += units;
    }
    return out;
}

namespace {

// Glossary terms are checked only once the text differs from the original; an untouched original
// has no translated terms to compare.
template <typename Row>
std::vector<CheckFinding> rowFindings(ProjectController& window, const Row& row, const std::string& gbk,
                                      bool edited) {
    const CodePage& codePage = window.project().codePage();
    auto findings = editorFindings(row, gbk, codePage, edited);
    if (gbk != row.original) {
        for (auto& f : checkTerms(row.original, gbk, codePage, window.glossary()))
            findings.push_back(std::move(f));
    }
    return findings;
}

}  // namespace

// A row index at or past the table's count gives no findings. Only ASCII rows add the row-fit
// finding, and only when rowFitCheck returns one.
std::vector<CheckFinding> typedFindings(ProjectController& window, EditMode table, std::size_t row,
                                        const std::string& gbk, bool edited) {
    if (table == EditMode::Ascii) {
        const auto& rows = window.asciiModel().table();
        if (row >= rows.count()) return {};
        auto findings = rowFindings(window, rows.at(row), gbk, edited);
        if (auto fit = window.rowFitCheck().check(row, gbk)) findings.push_back(std::move(*fit));
        return findings;
    }
    const auto& rows = window.unicodeModel().table();
    if (row >= rows.count()) return {};
    return rowFindings(window, rows.at(row), gbk, edited);
}

// The question is skipped only for a row from form data whose form may move. Any other row asks; a
// row not from form data always does.
bool asksBeforeGrowing(const ProjectController& window, const AsciiEntry& row) {
    return !(row.fromFormData() && window.formsMayMove());
}

bool storeTypedTranslation(ProjectController& window, Prompts& prompts, QWidget* parent, EditMode table,
                           std::size_t row, std::u16string_view typed,
                           std::optional<FillCode> fill) {
    // While a patch runs (setPatchRunning locks editing), nothing is stored and no message is
    // shown.
    if (window.editingLocked()) return false;
    const CodePage codePage = window.project().codePage();
    if (table == EditMode::Ascii) {
        AsciiTableModel& model = window.asciiModel();
        if (row >= model.table().count()) return false;
        const AsciiEntry& r = model.table().at(row);
        auto text = acceptedText(prompts, parent, r, typed, codePage);
        if (!text) return false;
        // The conditions short-circuit, so the user is asked only when the text needs confirmation
        // and asksBeforeGrowing holds.
        if (checkAsciiTranslation(r, *text).needsConfirmation && asksBeforeGrowing(window, r) &&
            !prompts.ask(parent, fromUtf8(kGrowQuestion), fromUtf8(kGrowQuestionTitle))) {
            return false;  // the user shortens the text or leaves it
        }
        // No fill choice given means the row keeps its own fill code.
        const FillCode chosen = fill.value_or(r.fill);
        // The step name is built from the row as it stands before the change.
        window.acceptRow(translationStepName(r, codePage), row, [&](AsciiEntry& target) {
            acceptAsciiTranslation(target, std::move(*text), chosen);
        });
        return true;
    }
    UnicodeTableModel& model = window.unicodeModel();
    if (row >= model.table().count()) return false;
    const UnicodeEntry& r = model.table().at(row);
    auto text = acceptedText(prompts, parent, r, typed, codePage);
    if (!text) return false;
    // A constant's place in the code cannot grow: a longer text is refused here, where it can
    // still be shortened, rather than left out of the patched program.
    for (const auto& f : checkTranslation(r, *text, codePage)) {
        if (f.kind != CheckFinding::Kind::TooLong) continue;
        prompts.error(parent, fromUtf8(f.message));
        return false;
    }
    const FillCode chosen = fill.value_or(r.fill);
    window.acceptRow(translationStepName(r, codePage), row, [&](UnicodeEntry& target) {
        acceptUnicodeTranslation(target, std::move(*text), chosen);
    });
    return true;
}

// A form-data row is named by its form, then "/control" when the control name is set and differs
// from the form, then ".property" unless the property is "Caption". For example, form "frmMain",
// control "btnOK" and property "Caption" give "翻译 frmMain/btnOK"; property "Hint" gives "翻译
// frmMain/btnOK.Hint". Other rows use the control name. With no place at all, the shortened
// original is quoted.
QString translationStepName(const AsciiEntry& row, const CodePage& codePage) {
    QString place;
    if (row.fromFormData()) {
        place = fromCodePage(row.form, codePage);
        if (!row.controlName.empty() && row.controlName != row.form)
            place += QLatin1Char('/') + fromCodePage(row.controlName, codePage);
        if (!row.property.empty() && row.property != "Caption")
            place += QLatin1Char('.') + fromCodePage(row.property, codePage);
    } else if (!row.controlName.empty()) {
        place = fromCodePage(row.controlName, codePage);
    }
    if (place.isEmpty())
        place = QStringLiteral("“%1”").arg(shortened(fromCodePage(row.original, codePage)));
    return QStringLiteral("翻译 ") + place;
}

QString translationStepName(const UnicodeEntry& row, const CodePage& codePage) {
    return QStringLiteral("翻译 “%1”").arg(shortened(fromCodePage(row.original, codePage)));
}

}  // namespace varnelle::gui
