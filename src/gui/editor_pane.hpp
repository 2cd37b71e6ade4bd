#pragma once

#include <QDockWidget>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "edit_mode.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;

namespace varnelle::gui {

class ProjectController;
class Prompts;

// One unit of the translation memory offered for the row shown: how alike its source is to the
// row's (0 to 100), its source and its target.
struct MemoryMatch {
    int similarity = 0;
    QString source;
    QString target;
};

// One glossary term found in the row's source, with its translation and note.
struct TermMatch {
    QString term;
    QString translation;
    QString note;
};

// The editor docked beside the tables: the current row's source, its target being typed, its
// context (form, control, property; a constant's use in the code), note and checks, and the
// memory's matches and the glossary's terms for it, in resizable parts. Enter stores the target
// and moves to the next row, Ctrl+Enter to the next untranslated row, Shift+Enter breaks the
// line; Ctrl+1 to Ctrl+3 put a match's target in. A target is stored as the entry editor dialog
// stores it (storeTypedTranslation).
class EditorPane : public QDockWidget {
    Q_OBJECT
  public:
    EditorPane(ProjectController& controller, Prompts& prompts, QWidget* parent = nullptr);

    // How the pane reaches the tables' views, set by the window that shows them: the view row
    // of a table row (none when filtered out), and the move to the row after a table row in
    // the view's order (the next one to translate when asked); false when there is none.
    std::function<std::optional<int>(EditMode, std::size_t)> viewRowOf;
    std::function<bool(EditMode, std::size_t row, int fromViewRow, bool untranslatedOnly)> moveOn;

    // How the pane goes on after a target was stored.
    enum class Advance { Stay, NextRow, NextUntranslated };

    // Shows row `row` of the ASCII or the Unicode table; none empties the pane. Showing the row
    // already shown again takes its stored state (after an undo, say).
    void showRow(EditMode table, std::optional<std::size_t> row);
    [[nodiscard]] std::optional<std::size_t> shownRow() const { return row_; }
    [[nodiscard]] EditMode shownTable() const { return table_; }
    // Puts the keyboard into the target, all of it selected while the row is untranslated.
    void focusTarget();
    // Stores the target in the row shown, then goes on as `advance` says; false when the text
    // was refused (the user was told why) or there is no row.
    bool accept(Advance advance);
    // Ctrl+1..3: the target of match `index` (from 0) replaces the target's selection.
    void insertMatch(int index);
    // While a patch run reads the tables nothing is stored.
    void setAcceptEnabled(bool on);

    [[nodiscard]] const QList<MemoryMatch>& memoryMatches() const { return matches_; }

    // As narrow as it may be: a larger window gives its room to the tables; the user widens
    // the pane by its splitter.
    [[nodiscard]] QSize sizeHint() const override;

  public slots:
    // The memory's best matches for the row shown, best first.
    void setMemoryMatches(const QList<varnelle::gui::MemoryMatch>& matches);
    // No matches yet: the memory is still being read; a line saying so in their place.
    void showMemoryLoading();
    // The glossary's terms found in the row's source.
    void setTerms(const QList<varnelle::gui::TermMatch>& terms);

  signals:
    // Another row is shown (none: the pane is empty); its source text, for lookups.
    void rowShown(varnelle::gui::EditMode table, std::optional<std::size_t> row,
                  const QString& source);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void buildLayout();
    // Recounts the target and shows what the checks find in it.
    void recheck();
    // Whether the row at `row_` is still the one shown (rows may have been removed since).
    [[nodiscard]] bool rowStillShown() const;
    [[nodiscard]] std::u16string typed() const;

    ProjectController& controller_;
    Prompts& prompts_;
    EditMode table_ = EditMode::Ascii;
    std::optional<std::size_t> row_;
    // What identifies the row shown: its offset and original.
    std::uint64_t rowOffset_ = 0;
    std::string rowOriginal_;
    // The row's translation when the target was filled from it.
    std::string loadedTranslation_;
    QString lineBreak_ = QStringLiteral("\r\n");
    std::uint32_t originalLength_ = 0;
    bool acceptEnabled_ = true;
    QList<MemoryMatch> matches_;

    QSplitter* splitter_;
    QPlainTextEdit* source_;
    QPlainTextEdit* target_;
    QLabel* lengths_;
    QLabel* checks_;
    QPushButton* acceptButton_;
    QLabel* context_;
    QLabel* note_;
    QTreeWidget* matchList_;
    QTreeWidget* termList_;
};

// The source of a memory match as rich text: the characters that differ from `current` marked
// (those the match has in place of the current source's, and those it lacks, struck through).
[[nodiscard]] QString markedDifferences(const QString& current, const QString& match);

}  // namespace varnelle::gui

Q_DECLARE_METATYPE(varnelle::gui::MemoryMatch)
Q_DECLARE_METATYPE(varnelle::gui::TermMatch)
