#pragma once

#include <QDialog>
#include <filesystem>
#include <map>
#include <string>

#include "dict/dictionary_options.hpp"
#include "patch/patch_options.hpp"
#include "text/target_language.hpp"
#include "workspace/project.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace varnelle::gui {

class ProjectController;

class Prompts;

// The dictionary and replace-options dialog: two pages behind hidden tabs, chosen by
// the command that shows the dialog. It lives for the
// whole run, so its check boxes, radio buttons and combo boxes keep their state from one
// showing to the next.
class DictionaryDialog : public QDialog {
    Q_OBJECT
  public:
    DictionaryDialog(Prompts& prompts, ProjectController& controller, QWidget* parent = nullptr);

    enum class Page { Dictionary, ReplaceOptions };

    // Selects a page, fills its file labels and shows the dialog modally.
    void showOnPage(Page page);

    // The folder the basic dictionary lies in; the program's own folder unless set.
    void setProgramFolder(const std::filesystem::path& folder) { programFolder_ = folder; }
    [[nodiscard]] std::filesystem::path basicDictionary() const;

    // The replace options as they stand.
    [[nodiscard]] PatchOptions patchOptions() const;
    // While a patch run is under way, the commands that change the tables, the
    // dictionaries or the project files are off.
    void setRunLocked(bool locked);
    // Whether grown forms may be moved where there is room (the deep scan's rows only).
    [[nodiscard]] bool formsMayMove() const;
    // The language DLL offered for the program just opened (after its runtime).
    void setLanguageDllChoice(const QString& name);
    // The defaults of the project just opened: the language DLLs its language offers, its
    // default DLL and font character set, and the face the fonts may get.
    void setProjectDefaults(const varnelle::Project& project);
    // The replace options as the saved project keeps them (control name → value), and back.
    [[nodiscard]] std::map<std::string, std::string> replaceSettings() const;
    void applyReplaceSettings(const std::map<std::string, std::string>& settings);

  signals:
    // The user changed a replace option: the project keeps it.
    void replaceOptionsChanged();
    // "替换" with the options as set.
    void patchRequested(const varnelle::PatchOptions& options);

  public:

    // "汉化": translates the tables from the chosen dictionary.
    void translateTables();
    // "导出": writes the project's dictionaries from the translated rows.
    void exportProjectDictionaries();
    // "替换": checks the balance and the options, then shows the patch progress window.
    void startPatch();

  private:
    // Selects a page and fills its file labels.
    void preparePage(Page page);
    void buildDictionaryPage();
    void buildReplacePage();
    void fillDictionaryLabels();
    void fillReplaceLabels();
    [[nodiscard]] DictionaryScope scope() const;

    Prompts& prompts_;
    ProjectController& controller_;
    std::filesystem::path programFolder_;

    QStackedWidget* pageStack_;
    QWidget* dictionaryPage_;
    QWidget* replacePage_;

    // Dictionary page.
    QLabel* dictionaryTitle_;
    QGroupBox* scopeGroup_;
    QCheckBox* asciiScopeBox_;
    QCheckBox* unicodeScopeBox_;
    QGroupBox* dictionaryChoiceGroup_;
    QRadioButton* basicDictionaryButton_;
    QRadioButton* projectDictionaryButton_;
    QPushButton* translateButton_;
    QPushButton* exportButton_;
    QPushButton* closeButton_;
    QGroupBox* filesGroup_;
    QLabel* basicFileLabel_;
    QLabel* asciiFileLabel_;
    QLabel* unicodeFileLabel_;
    QCheckBox* exportUntranslatedBox_;

    // Replace page.
    QLabel* replaceTitle_;
    QGroupBox* replaceScopeGroup_;
    QCheckBox* replaceAsciiBox_;
    QCheckBox* replaceUnicodeBox_;
    QGroupBox* passGroup_;
    QCheckBox* normalPassBox_;
    QCheckBox* addCharPassBox_;
    QCheckBox* fontPassBox_;
    QLabel* sourceFileLabel_;
    QLabel* workingFileLabel_;
    QGroupBox* languageGroup_;
    QComboBox* languageDllBox_;
    QLabel* charsetCaption_;
    QComboBox* charsetBox_;
    QCheckBox* fallbackBox_;
    QCheckBox* moveFormsBox_ = nullptr;
    QCheckBox* chineseFacesBox_ = nullptr;
    QPushButton* replaceButton_;
    QPushButton* replaceCloseButton_;
};

}  // namespace varnelle::gui
