#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patch/patch_options.hpp"
#include "row_fit_check.hpp"
#include "table_models.hpp"
#include "terminology/term_index.hpp"
#include "workbench_project.hpp"

class QWidget;

namespace varnelle {
class Project;
}

namespace varnelle::gui {

class Prompts;

class TableHistory;

// What the open dialog hands over when the translator opens a target.
struct OpenChoice {
    std::filesystem::path target;
    std::string languageTag;  // "zh-CN", "zh-TW", ...
    bool deep = true;         // the deep scan was asked for
};

// The workbench's model: owns the open project, its three tables' models, the history every
// change goes through, the project's glossary and the settings that are the project's or the
// user's (forms may move, propagation to repetitions, where rows are edited). It runs the
// project's long steps (opening a target with the question about a stale working copy, the
// saved work put back after the scan, a patch run, the way back to an earlier working copy)
// and tells the windows what changed through signals. Windows only ask; the controller
// refuses what cannot run now (a scan still filling the tables, a run under way, options that
// cannot be written) with the message the translator needs, before anything changes.
class ProjectController : public QObject {
    Q_OBJECT
  public:
    explicit ProjectController(Prompts& prompts, QObject* parent = nullptr);
    ~ProjectController() override;

    [[nodiscard]] WorkbenchProject& project() { return project_; }
    [[nodiscard]] const WorkbenchProject& project() const { return project_; }
    [[nodiscard]] Prompts& prompts() { return prompts_; }
    [[nodiscard]] AsciiTableModel& asciiModel() { return *asciiModel_; }
    [[nodiscard]] UnicodeTableModel& unicodeModel() { return *unicodeModel_; }
    [[nodiscard]] FontTableModel& fontModel() { return *fontModel_; }
    [[nodiscard]] const AsciiTableModel& asciiModel() const { return *asciiModel_; }
    [[nodiscard]] const UnicodeTableModel& unicodeModel() const { return *unicodeModel_; }
    // Every change the user makes to the tables goes through this history (undo, redo).
    [[nodiscard]] TableHistory& history() { return *history_; }
    // Whether a typed ASCII translation fits its control, for the editors.
    [[nodiscard]] RowFitCheck& rowFitCheck() { return rowFitCheck_; }

    // The open project's glossary (the user's with the program's own over it), read when the
    // project opens, after a glossary is loaded, and again when one of its files changed on
    // disk since (another program or a command line wrote it); empty without a project.
    [[nodiscard]] const TermIndex& glossary();
    // Reads the open project's glossary again; says on the status line when it cannot.
    void reloadGlossary();
    // The glossary's terms in an original (UTF-8), each with its translations and note.
    [[nodiscard]] std::vector<TermHit> termsInSource(std::string_view utf8) {
        return glossary().termsIn(utf8);
    }

    // Whether the patch run may move forms to make room: the replace options' choice, and only
    // for a project scanned deeply (the forms are known).
    [[nodiscard]] bool formsMayMove() const { return formsMayMove_ && project_.deep(); }
    // The choice itself, whatever the scan.
    [[nodiscard]] bool formsMayMoveChosen() const { return formsMayMove_; }
    void setFormsMayMove(bool on);
    // The replace options as the project keeps them (name to value): the dictionary dialog's
    // choices, saved with the project and put back when it opens.
    using ReplaceSettings = std::map<std::string, std::string>;
    [[nodiscard]] const ReplaceSettings& replaceSettings() const { return replaceSettings_; }
    void setReplaceSettings(ReplaceSettings settings) { replaceSettings_ = std::move(settings); }
    // The saved project's options: the windows that show them take them.
    void restoreReplaceSettings(const ReplaceSettings& settings);
    // Whether an accepted translation goes to the rows with the same original still to
    // translate (the user's setting, kept).
    [[nodiscard]] bool propagatesToRepetitions() const { return propagates_; }
    void setPropagatesToRepetitions(bool on);
    // Whether a double-click or Enter on a row goes to the editor pane (else the entry editor
    // dialog opens); the user's setting, kept.
    [[nodiscard]] bool editsInPane() const { return editsInPane_; }
    void setEditsInPane(bool on);

    // While a patch run reads the tables, nothing may change them.
    void setEditingLocked(bool locked);
    [[nodiscard]] bool editingLocked() const { return editingLocked_; }
    // While a scan appends rows, undo and redo are off.
    void setScanRunning(bool running);
    [[nodiscard]] bool scanRunning() const { return scanRunning_; }
    void setPatchRunning(bool running);
    [[nodiscard]] bool patchRunning() const { return patchRunning_; }

    // Stores an accepted edit of one row as one step of the history; when propagation to
    // repetitions is on, the rows of the table with the same original that are still to
    // translate take the translation in the same step.
    void acceptRow(const QString& label, std::size_t row,
                   const std::function<void(AsciiEntry&)>& accept);
    void acceptRow(const QString& label, std::size_t row,
                   const std::function<void(UnicodeEntry&)>& accept);

    // The steps the windows ask for.
    void open(const OpenChoice& choice);
    // Makes `opened` the open project, its (empty) tables shown by the models; the history of
    // the project open before goes with it.
    void adopt(varnelle::Project&& opened);
    // The window the controller's questions and messages belong to.
    void setPromptParent(QWidget* parent) { promptParent_ = parent; }
    // After a scan that ran to its end: the saved work onto the tables.
    void restoreSavedWork();
    void patch(const PatchOptions& options);
    // "还原" (original: false) or "还原为未修改的原程序" (original: true).
    void restore(bool original);

  signals:
    // Another project is about to replace the open one (the views let go of its tables).
    void aboutToOpenProject();
    // Another project is open: its (empty) tables are shown; the scan follows.
    void projectOpened();
    // The open project wants its scan, and a patch run its run (the progress windows show it).
    void scanRequested();
    void patchRequested(const varnelle::ProjectPaths& paths, const varnelle::PatchOptions& options);
    // The scan ran to its end: the saved work goes onto the tables.
    void savedWorkRequested();
    void editingLockChanged(bool locked);
    void patchRunningChanged(bool running);
    void scanRunningChanged(bool running);
    void formsMayMoveChanged(bool on);
    void replaceSettingsRestored(const std::map<std::string, std::string>& settings);
    void editsInPaneChanged(bool on);
    // A line for the status bar, shown for `timeoutMs` (0: until replaced).
    void statusMessage(const QString& text, int timeoutMs);

  private:
    void offerToRenewWorkingCopy(varnelle::Project& project);
    // The glossary's files as they were when it was read: whether each exists, its time and
    // size.
    struct FileStamp {
        bool exists = false;
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    [[nodiscard]] std::vector<FileStamp> glossaryFileStamps() const;
    template <typename Row>
    void acceptWithRepetitions(const QString& label, std::size_t row,
                               const std::function<void(Row&)>& accept);

    Prompts& prompts_;
    QWidget* promptParent_ = nullptr;
    WorkbenchProject project_;
    RowFitCheck rowFitCheck_{project_};
    AsciiTableModel* asciiModel_;
    UnicodeTableModel* unicodeModel_;
    FontTableModel* fontModel_;
    TableHistory* history_;
    TermIndex glossary_;
    std::vector<FileStamp> glossaryStamps_;
    ReplaceSettings replaceSettings_;
    bool formsMayMove_ = true;
    bool propagates_ = true;
    bool editsInPane_ = false;
    bool editingLocked_ = false;
    bool scanRunning_ = false;
    bool patchRunning_ = false;
};

}  // namespace varnelle::gui
