#pragma once

#include <QDialog>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit_mode.hpp"
#include "tables/fill_code.hpp"
#include "text/code_page.hpp"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace varnelle::gui {

class ProjectController;

class Prompts;

// The entry editor: the original over the translation being typed, the fill choice
// and both lengths. It has two pairs of buttons at one place, one for ASCII rows and
// one for Unicode rows; exactly one pair is visible, chosen with the editing mode,
// which also decides how the typed text is counted.
class EntryEditorDialog : public QDialog {
    Q_OBJECT
  public:
    EntryEditorDialog(Prompts& prompts, ProjectController& controller, QWidget* parent = nullptr);

    void setButtonPair(EditMode mode);
    [[nodiscard]] EditMode buttonPair() const { return pair_; }

    // The result of a showing accepted with Ctrl+Enter: the user wants the next
    // untranslated row.
    static constexpr int AcceptedMoveOn = 2;

    // Opens the dialog modally for row `row` of the ASCII or the Unicode table. Returns
    // Accepted, AcceptedMoveOn or Rejected.
    int editAscii(std::size_t row);
    int editUnicode(std::size_t row);

    // The accept buttons are disabled while a patch run reads the tables.
    void setAcceptEnabled(bool on);

    // The accept buttons of the ASCII and the Unicode pair: store the typed translation
    // in the row being edited and close the dialog.
    void acceptAscii();
    void acceptUnicode();
    // Ctrl+Enter: accepts like the visible accept button, and asks for the next row.
    void acceptAndMoveOn();

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // The code page of the open project's texts.
    [[nodiscard]] CodePage codePage() const;
    enum class Editing { None, Ascii, Unicode };

    // Recounts the typed translation into the length label.
    void recount();
    void showChecks(const std::string& gbk);

    void buildLayout();
    // Shows a row's texts; `originalLength` is the length shown for the original.
    void load(const std::string& original, const std::string& translation,
              std::uint32_t originalLength);
    // `untranslated`: the text shown is the original, selected whole.
    int run(Editing editing, std::size_t row, bool untranslated);
    // The typed translation as UTF-16, with the row's own line breaks.
    [[nodiscard]] std::u16string typed() const;
    [[nodiscard]] FillCode fillChoice() const;
    // Stores the typed text in the row being edited and closes the dialog; stays open when the
    // text is refused or the user declines.
    void acceptTyped(EditMode table);

    EditMode pair_ = EditMode::Ascii;
    Editing editing_ = Editing::None;
    std::size_t row_ = 0;
    // The forms as the patched program will lay them out, for the fit of an ASCII row's text;
    // made when the editor opens on such a row of a deep-scanned project.
    std::uint32_t originalLength_ = 0;
    QString lineBreak_ = QStringLiteral("\r\n");
    bool acceptEnabled_ = true;
    bool moveOn_ = false;
    // The user changed the text since the row was shown.
    bool edited_ = false;

    Prompts& prompts_;
    ProjectController& controller_;
    QPlainTextEdit* originalEdit_;  // read-only
    QPlainTextEdit* translationEdit_;
    QGroupBox* fillGroup_;           // 填充类型
    QRadioButton* fillZeroButton_;   // 空串, fill code "00"
    QRadioButton* fillSpaceButton_;  // 空格, fill code "32"
    QLabel* originalLengthCaption_;
    QLabel* originalLengthLabel_;
    QLabel* typedLengthCaption_;
    QLabel* typedLengthLabel_;
    QLabel* checkLine_ = nullptr;
    QPushButton* acceptAsciiButton_;
    QPushButton* closeAsciiButton_;
    QPushButton* acceptUnicodeButton_;
    QPushButton* closeUnicodeButton_;
};

}  // namespace varnelle::gui
