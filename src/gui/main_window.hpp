#pragma once

#include <QMainWindow>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "edit_mode.hpp"
#include "memory/translation_memory.hpp"
#include "project_controller.hpp"
#include "row_fit_check.hpp"
#include "table_models.hpp"
#include "terminology/term_index.hpp"
#include "workbench_project.hpp"

class QAction;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QThread;
class QStackedWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeView;

namespace varnelle {
class SkinData;
}

namespace varnelle::gui {

// The client area the controls were laid out for; the window opens at this size.
inline constexpr QSize kDesignedClientSize{797, 531};

struct ChangeScope;
class ColumnChoice;
class EditorPane;
class EntryFilterModel;
class EntryTablePage;
class FilterBar;
class FormViewWindow;
class FolderPage;
class InfoPanel;
class HelpWindow;
class PopupMenus;
class BalanceListDialog;
class EntryEditorDialog;
class TableHistory;
class Prompts;
class UpDown;
struct ChangeScope;

// The main window: the three entry tables on a page area switched by the command
// column, the information panel, the toolbar, the menus, and the folder browser.
// It owns the open project. Which rows are selected lives in the tables' views.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(Prompts& prompts, ProjectController& controller, QWidget* parent = nullptr);

    // The dialogs the main window drives itself: the entry editor (row after row) and the
    // balance list (filled from the open project); the others are asked for by signals.
    void setEntryEditor(EntryEditorDialog* editor) { entryEditor_ = editor; }
    void setBalanceList(BalanceListDialog* list) { balanceList_ = list; }
    [[nodiscard]] ProjectController& controller() { return controller_; }

    [[nodiscard]] WorkbenchProject& project() { return project_; }
    [[nodiscard]] Prompts& prompts() { return prompts_; }
    [[nodiscard]] AsciiTableModel& asciiModel() { return *asciiModel_; }
    [[nodiscard]] UnicodeTableModel& unicodeModel() { return *unicodeModel_; }
    [[nodiscard]] FontTableModel& fontModel() { return *fontModel_; }
    // Every change the user makes to the tables goes through this history (undo, redo).
    [[nodiscard]] TableHistory& history() { return *history_; }

    // The open project's glossary (the user's with the program's own over it), read when the
    // project opens, after a glossary is loaded, and again when one of its files changed on
    // disk since (another program or a command line wrote it); empty without a project.
    [[nodiscard]] const TermIndex& glossary() { return controller_.glossary(); }
    // Whether a typed ASCII translation fits its control, for the editors.
    [[nodiscard]] RowFitCheck& rowFitCheck() { return rowFitCheck_; }
    // The glossary's terms in an original (UTF-8), each with its translations and note, in
    // the order they appear: what an editor shows beside the row it edits.
    [[nodiscard]] std::vector<TermHit> termsInSource(std::string_view utf8) {
        return glossary().termsIn(utf8);
    }

    // The current row of a table: the first row selected in its view.
    [[nodiscard]] std::optional<std::size_t> currentAsciiRow() const;
    [[nodiscard]] std::optional<std::size_t> currentUnicodeRow() const;

    [[nodiscard]] EditMode editMode() const { return editMode_; }
    // Empties the ASCII, the Unicode and the font table, in this order.
    void clearTables();
    // Makes `opened` the open project, its (empty) tables shown in the views; the history of
    // the project open before goes with it.
    void adoptProject(varnelle::Project&& opened);
    // The views' side of another project: before its tables replace the old ones, and after.
    void leaveProject();
    void showOpenedProject();
    // The open commands are disabled while a scan fills the tables.
    void setOpenEnabled(bool on);
    // The command column is locked until a target has been opened.
    void setCommandColumnEnabled(bool on);
    // Gives every table column its share of the list width.
    void applyColumnWidths();
    // Shows or hides the form and property (control) columns of the deep scan.
    void showDeepColumns(bool on);
    // While a patch run is under way, the commands that would change its input (open,
    // restore, the dictionary commands, a second run) are off.
    void setPatchRunning(bool running);

    // Applies the skin stored in the user's settings; called on the first activation.
    // The application sets it (see useStoredSkin); tests leave it empty.
    std::function<void()> applyStoredSkin;
    // Hands a file or an address to the system, like the shell's "open" verb. Tests
    // replace it to see what would be opened.
    std::function<bool(const QString&)> shellOpen;
    // Starts the patched program for a test run; tests replace it to see what would be
    // started. Empty: launchTestProgram.
    std::function<void(const QString&)> runTestProgram;
    // Makes the first activation apply the skin stored in the user's settings, with skins
    // read from the "skin" folder beside the executable.
    void useStoredSkin();

    // Toolbar and menu commands.
    void openTarget();
    void showBalanceList();
    void startTestRun();
    // "还原" and "还原为未修改的原程序": asked of the project controller.
    void restoreWorkingCopy();
    void restoreOriginalProgram();
    // Starts `path` (under Wine where it is needed) and reports when it cannot start or
    // Wine ends with an error.
    void launchTestProgram(const QString& path);
    void showHelp();
    void showAbout();
    // Translators' files (main_window_exchange.cpp): the tables out as XLIFF, PO or TMX, and
    // such a file's translations back into the tables.
    void exportTranslationFile();
    void importTranslationFile();

    // The translation memory (main_window_memory.cpp): the user's, in the application's data
    // folder. It is opened and indexed on a worker thread when a project opens (or something
    // first needs it): null while it is being read, and when it cannot be opened (said once).
    [[nodiscard]] memory::TranslationMemory* translationMemory();
    // Starts reading the memory unless it is read, being read or could not be opened.
    void loadTranslationMemory();
    [[nodiscard]] bool translationMemoryLoading() const { return memoryLoader_ != nullptr; }
    // How the worker opens the memory's file: TranslationMemory::open unless another is set.
    using MemoryOpener =
        std::function<Expected<memory::TranslationMemory>(const std::filesystem::path&)>;
    void setMemoryOpener(MemoryOpener opener) { memoryOpener_ = std::move(opener); }
    // The best `count` matches of the memory for a source text (UTF-8) in the project's
    // language, at the default lowest similarity; none without a memory.
    [[nodiscard]] std::vector<memory::MemoryMatch> memoryMatches(std::string_view source,
                                                                 std::size_t count = 3);
    // Stores an accepted edit of one row as one step of the history; when propagation to
    // repetitions is on, the rows of the table with the same original that are still to
    // translate take the translation in the same step.
    void acceptRow(const QString& label, std::size_t row,
                   const std::function<void(AsciiEntry&)>& accept) {
        controller_.acceptRow(label, row, accept);
    }
    void acceptRow(const QString& label, std::size_t row,
                   const std::function<void(UnicodeEntry&)>& accept) {
        controller_.acceptRow(label, row, accept);
    }
    [[nodiscard]] bool propagatesToRepetitions() const {
        return controller_.propagatesToRepetitions();
    }
    // "从记忆库填入译文": exact matches into the rows still to translate, one step.
    void fillFromTranslationMemory();
    // "语料检索" (Ctrl+K).
    void showConcordance();
    // Command column.
    void showAsciiPage();
    void showUnicodePage();
    void showFontPage();
    void showDictionary();
    void showReplaceOptions();
    void showFolderPage();
    void showTutorial();
    // The shipped HTML help page `page` in the workbench's own help window.
    void showHelpPage(const QString& page);

    // Editing (main_window_editing.cpp): the string information page, the entry editor
    // and the lending of spare bytes.
    void editAsciiRow();
    void editUnicodeRow();
    void lendBytes();
    // Fills the string information page from the current ASCII row.
    void showStringInfo();
    // Removes the rows selected in the view of the ASCII or the Unicode table, as one step
    // of the history.
    void deleteSelectedRows(EditMode table);
    // The Delete key: asks first how many rows will go.
    void confirmDeleteSelectedRows(EditMode table);
    // The untranslated row after table row `row` in the view's order; `fromViewRow` is the
    // view row `row` had before it was accepted (it may have left the view since).
    [[nodiscard]] std::optional<std::size_t> nextUntranslatedRow(EditMode mode, std::size_t row,
                                                                 int fromViewRow) const;

    // The editor pane beside the tables (main_window_pane.cpp).
    [[nodiscard]] EditorPane& editorPane() { return *editorPane_; }
    // Whether a double-click or Enter on a table row goes to the editor pane (else the entry
    // editor dialog opens); kept in the user's settings.
    [[nodiscard]] bool editsInPane() const { return controller_.editsInPane(); }
    void setEditsInPane(bool on);
    // Shows the current row of the page shown in the editor pane (none on other pages).
    void updateEditorPane();
    // The view row of table row `row` on its page; none when it is filtered out.
    [[nodiscard]] std::optional<int> viewRowOf(EditMode mode, std::size_t row) const;
    // Selects the row after table row `row` in the view's order (the next untranslated one when
    // `untranslatedOnly`); `fromViewRow` is the view row `row` had before it was changed.
    // False when there is none: the selection stays.
    bool moveOn(EditMode mode, std::size_t row, int fromViewRow, bool untranslatedOnly);
    // Double-click or Enter on a row: the editor pane or the dialog, as the user chose.
    void editCurrentRow(EditMode mode);

    // Filter bar (main_window_filter.cpp).
    void showFilterBar();
    void hideFilterBar();
    // Shows only the ASCII rows of block (form) `block`, as the balance list asks.
    void filterToBlock(std::uint32_t block);
    // Applies the filter bar's criteria to the three views.
    void applyFilter();
    // Sizes every column to its widest value (texts capped), cheaply for long tables.
    void fitColumnsToContents();
    // While a patch run reads the tables, nothing may change them: the editor's accept
    // buttons, the popup commands and the lend button are disabled until unlocked.
    void setEditingLocked(bool locked);
    [[nodiscard]] bool editingLocked() const { return controller_.editingLocked(); }
    // While a scan appends rows, undo and redo are off: a step that restores a whole table
    // would drop the rows that arrived after it. The history starts anew when the scan ends.
    void setScanRunning(bool running);
    [[nodiscard]] PopupMenus& popupMenus() { return *popupMenus_; }

    // The saved project (main_window_session.cpp). Opening it puts the saved work onto
    // the scanned tables; every change is then saved at once.
    void restoreSession();
    // Saves the whole state; the rows named (by table) alone when `rows` is given.
    void saveSession();
    void saveSessionRows(TableKind table, const std::vector<std::size_t>& rows);
    // Keeps the replace options and the language in the saved project.
    void saveReplaceSettings();
    // Puts onto the tables the rows another program (a command line run) saved into the
    // project meanwhile, as the last save found them, and says how many in the status bar.
    void takeExternalChanges();
    // The status bar's line about the current table: counts, percentage, bytes.
    void updateProgressLine();
    // "检查…": the checks' findings over the whole project; a chosen line shows its row.
    void showCheckList();
    // "自动配平" of the balance list: proposes give-ups, applies them as one undoable step.
    void autoBalance();
    // "伪翻译" / "清除伪翻译": marked stand-ins in every row still to translate, or taken away.
    void pseudoTranslateRows(bool remove);
    // "保存检查报告…": the project's checks and counts as an HTML page.
    void saveReport();
    // The form view, opened on the form of the current ASCII row.
    void showFormView();
    // Shows table row `row` on its page, selected (a line of the check list or the import's
    // refusals leads there).
    void showTableRow(varnelle::TableKind table, std::size_t row);
    // "载入程序术语表…" / "载入用户术语表…": a TSV or TBX file merged into the program's or
    // the user's glossary.
    void loadGlossary(bool user);
    // Reads the open project's glossary again; says on the status line when it cannot.
    void reloadGlossary() { controller_.reloadGlossary(); }

    ~MainWindow() override;

  signals:
    // Commands that open the workbench's other windows.
    void openDialogRequested();
    void aboutRequested();
    void dictionaryRequested(bool replaceOptions);
    // The table being edited changed (the entry editor's buttons follow).
    void editModeChanged(varnelle::gui::EditMode mode);
    void editingLockChanged(bool locked);
    // The memory was read: its matches and the commands waiting for it follow.
    void translationMemoryReady();

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void buildLayout();
    void buildToolBar(QWidget* client);
    void buildCommandColumn(QWidget* client);
    void buildPages(QWidget* client);
    void buildInfoPanel(QWidget* client);
    void buildMenus();
    void addExchangeActions(QMenu* file);
    // "检查…" in the edit menu (main_window_checks.cpp).
    void addCheckActions(QMenu* edit);
    void addGlossaryActions(QMenu* edit);
    // The translation memory's commands in the edit menu (main_window_memory.cpp).
    void addMemoryActions(QMenu* edit);
    // Records the accepted translations among the rows a change touched into the memory.
    void recordIntoMemory(const ChangeScope& scope);
    // The worker read the memory (or could not): what waited for it goes on.
    void memoryLoaded(Expected<memory::TranslationMemory> opened);
    // Runs `command` now when the memory is read; while it is being read, once it is.
    void whenMemoryReady(std::function<void()> command);
    // The memory's matches and the glossary's terms for the row the editor pane shows.
    void lookUpForPane(std::optional<std::size_t> row, const QString& source);
    void showPaneMatches();
    void buildFilterBar(QWidget* client);
    // Places the controls for the client area's size: the tables take the room left.
    void layoutClient();
    void connectFilter();
    void connectSession();
    void connectKeys();
    void restoreWindowState();
    void saveWindowState() const;
    void connectCommands();
    void connectEditing();
    void connectEditorPane();
    // After an undo or a redo: the page of the table changed, its first changed row selected.
    void showReplayedRows(const ChangeScope& scope);
    void connectAppearance();
    void buildProgressLine();
    // The stored skin and the entry editor's mode are set on the first activation only.
    void handleActivation();
    // The link labels of the newcomer guide and of the frame beside the information panel.
    bool linkClicked(QObject* label);
    void openAddress(const QString& address);
    void setEditMode(EditMode mode);
    void showEditingLock(bool locked);
    void showPatchRunning(bool running);
    // The entry editor on the current row of the ASCII or Unicode view, moving on to the
    // next untranslated row while the user accepts with Ctrl+Enter.
    void editRows(EditMode mode);
    // The toolbar commands that depend on the page: the balance list is for ASCII only.
    void setPageCommands(bool balanceList);

    Prompts& prompts_;
    ProjectController& controller_;
    WorkbenchProject& project_;
    RowFitCheck& rowFitCheck_;
    EntryEditorDialog* entryEditor_ = nullptr;
    BalanceListDialog* balanceList_ = nullptr;
    AsciiTableModel* asciiModel_;
    UnicodeTableModel* unicodeModel_;
    FontTableModel* fontModel_;
    TableHistory* history_;
    EditMode editMode_ = EditMode::Ascii;
    bool activatedOnce_ = false;
    PopupMenus* popupMenus_ = nullptr;
    bool scanRunning_ = false;
    varnelle::SkinData* skinData_ = nullptr;
    bool shownOnce_ = false;
    bool restoredGeometry_ = false;
    bool restoredColumns_ = false;
    HelpWindow* helpWindow_ = nullptr;
    FormViewWindow* formView_ = nullptr;
    // Redraws the form view when it is open: the tables or the project changed.
    void refreshFormView();
    // How much taller than designed the toolbar is under the skin in use.
    int toolBarGrowth_ = 0;
    QLabel* progressLine_ = nullptr;
    bool sessionErrorShown_ = false;
    std::shared_ptr<memory::TranslationMemory> memory_;
    bool memoryErrorShown_ = false;
    QThread* memoryLoader_ = nullptr;
    // What the worker opened, taken over when it ends.
    std::shared_ptr<std::optional<Expected<memory::TranslationMemory>>> memoryLoad_;
    MemoryOpener memoryOpener_;
    // Accepted translations saved while the memory was being read, and the commands waiting
    // for it.
    std::vector<memory::MemoryUnit> unrecordedUnits_;
    std::vector<std::function<void()>> waitingForMemory_;
    // The source of the row the editor pane shows, when it shows one.
    std::optional<QString> paneSource_;
    QAction* propagateAction_ = nullptr;
    EditorPane* editorPane_ = nullptr;
    // Moving, hiding and the kept choice of the three views' columns.
    ColumnChoice* asciiColumns_ = nullptr;
    ColumnChoice* unicodeColumns_ = nullptr;
    ColumnChoice* fontColumns_ = nullptr;

    // Toolbar.
    QFrame* toolBarFrame_;
    QToolBar* toolBar_;
    QToolButton* openButton_;
    QToolButton* balanceButton_;
    QToolButton* testRunButton_;
    QToolButton* restoreButton_;
    QToolButton* aboutButton_;
    QToolButton* helpButton_;
    // Command column.
    QGroupBox* commandColumn_;
    QToolButton* asciiPageButton_;
    QToolButton* unicodePageButton_;
    QToolButton* fontPageButton_;
    QToolButton* dictionaryButton_;
    QToolButton* replaceButton_;
    QToolButton* folderPageButton_;
    QToolButton* tutorialButton_;
    QWidget* client_;
    // Filter bar.
    FilterBar* filterBar_;
    // Page area.
    QStackedWidget* pageStack_;
    FolderPage* folderPage_;
    EntryTablePage* asciiPage_;
    EntryTablePage* unicodePage_;
    EntryTablePage* fontPage_;
    InfoPanel* infoPanel_;
    QGroupBox* linkFrame_;
    QLabel* homePageLink_;
    QLabel* feedbackLink_;
    // Main menu.
    QAction* openAction_;
    QAction* quitAction_;
    QAction* restoreAction_;
    QAction* undoAction_;
    QAction* redoAction_;
    QAction* findAction_;
    QAction* editsInPaneAction_;
    QAction* editInDialogAction_;
    QAction* restoreOriginalAction_;
    QAction* testRunAction_;
    QMenu* skinMenu_;
    QAction* helpAction_;
    QAction* aboutAction_;
};

}  // namespace varnelle::gui
