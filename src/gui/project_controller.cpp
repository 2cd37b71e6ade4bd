#include "project_controller.hpp"

#include <QSettings>
#include <system_error>
#include <type_traits>

#include "appearance/skin_settings.hpp"
#include "edit/balance.hpp"
#include "edit/repetitions.hpp"
#include "patch/patch_messages.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "scan/scan_run.hpp"
#include "table_history.hpp"
#include "terminology/glossary_store.hpp"
#include "workspace/project.hpp"

namespace varnelle::gui {

namespace {

constexpr auto kPropagateKey = "memory/propagateToRepetitions";
constexpr auto kEditsInPaneKey = "Editor/EditsInPane";

template <typename Row>
std::vector<std::size_t> rowsWithRepetitions(const EntryTable<Row>& table, std::size_t row) {
    std::vector<std::size_t> rows = repetitionsOf(table, row);
    rows.push_back(row);
    return rows;
}

}  // namespace

ProjectController::ProjectController(Prompts& prompts, QObject* parent)
    : QObject(parent),
      prompts_(prompts),
      asciiModel_(new AsciiTableModel(project_.tables().ascii, project_.tables().codePage,
                                      kAsciiDeepHeaders, this)),
      unicodeModel_(new UnicodeTableModel(project_.tables().unicode, project_.tables().codePage,
                                          kUnicodeHeaders, this)),
      fontModel_(new FontTableModel(project_.tables().font, project_.tables().codePage,
                                    kFontDeepHeaders, this)),
      history_(new TableHistory(project_, *asciiModel_, *unicodeModel_, *fontModel_, this)) {
    setObjectName(QStringLiteral("ProjectController"));
    const auto settings = openProductSettings();
    propagates_ = settings->value(kPropagateKey, true).toBool();
    editsInPane_ = settings->value(kEditsInPaneKey, false).toBool();
    // A change of a control, a font or whole tables moves the forms' layouts.
    connect(history_, &TableHistory::tablesChanged, this, [this](const ChangeScope& scope) {
        if (scope.controls || scope.font || (scope.ascii && scope.asciiRows.empty()))
            rowFitCheck_.invalidate();
    });
}

ProjectController::~ProjectController() = default;

void ProjectController::setFormsMayMove(bool on) {
    if (formsMayMove_ == on) return;
    formsMayMove_ = on;
    emit formsMayMoveChanged(on);
}

void ProjectController::restoreReplaceSettings(const ReplaceSettings& settings) {
    replaceSettings_ = settings;
    emit replaceSettingsRestored(settings);
}

void ProjectController::setPropagatesToRepetitions(bool on) {
    propagates_ = on;
    openProductSettings()->setValue(kPropagateKey, on);
}

void ProjectController::setEditsInPane(bool on) {
    if (editsInPane_ == on) return;
    editsInPane_ = on;
    openProductSettings()->setValue(kEditsInPaneKey, on);
    emit editsInPaneChanged(on);
}

void ProjectController::setEditingLocked(bool locked) {
    if (editingLocked_ == locked) return;
    editingLocked_ = locked;
    emit editingLockChanged(locked);
}

void ProjectController::setScanRunning(bool running) {
    if (scanRunning_ == running) return;
    scanRunning_ = running;
    emit scanRunningChanged(running);
}

void ProjectController::setPatchRunning(bool running) {
    if (patchRunning_ == running) return;
    patchRunning_ = running;
    setEditingLocked(running);
    emit patchRunningChanged(running);
}

std::vector<ProjectController::FileStamp> ProjectController::glossaryFileStamps() const {
    std::vector<FileStamp> stamps;
    const auto paths = project_.paths();
    if (!paths) return stamps;
    for (const auto& file :
         {paths->glossaryFile(), userGlossaryPath(project_.codePage().language())}) {
        FileStamp stamp;
        std::error_code ec;
        if (!file.empty() && std::filesystem::is_regular_file(file, ec)) {
            stamp.exists = true;
            stamp.time = std::filesystem::last_write_time(file, ec);
            stamp.size = std::filesystem::file_size(file, ec);
        }
        stamps.push_back(stamp);
    }
    return stamps;
}

const TermIndex& ProjectController::glossary() {
    // Two looks at the files' times and sizes: cheap enough for every row shown.
    if (project_.paths() && glossaryFileStamps() != glossaryStamps_) reloadGlossary();
    return glossary_;
}

void ProjectController::reloadGlossary() {
    const auto paths = project_.paths();
    // Taken before the files are read: a change while they are read is seen next time.
    glossaryStamps_ = glossaryFileStamps();
    if (!paths) {
        glossary_ = TermIndex();
        return;
    }
    auto glossary = projectGlossary(*paths, project_.codePage().language());
    if (!glossary) {
        glossary_ = TermIndex();
        emit statusMessage(
            QStringLiteral("术语表未能读入：%1").arg(fromUtf8(glossary.error().describe())), 15000);
        return;
    }
    glossary_ = TermIndex(std::move(*glossary));
}

// The accepted row and, when propagation is on, its repetitions still to translate: one step.
template <typename Row>
void ProjectController::acceptWithRepetitions(const QString& label, std::size_t row,
                                              const std::function<void(Row&)>& accept) {
    constexpr TableKind kind =
        std::is_same_v<Row, AsciiEntry> ? TableKind::Ascii : TableKind::Unicode;
    ProjectTables& tables = project_.tables();
    auto& table = [&]() -> EntryTable<Row>& {
        if constexpr (kind == TableKind::Ascii)
            return tables.ascii;
        else
            return tables.unicode;
    }();
    const bool propagate = propagates_;
    const auto rows = propagate ? rowsWithRepetitions(table, row) : std::vector<std::size_t>{row};
    Propagation spread;
    history_->applyRows(label, rows, [&](EntryTable<Row>& t) {
        accept(t.at(row));
        if (propagate) spread = propagateTranslation(tables, kind, row);
    });
    if (!spread.changed.empty() || !spread.refused.empty()) {
        emit statusMessage(QStringLiteral("译文已用于 %1 个重复字串；%2 个放不下，未改动")
                               .arg(spread.changed.size())
                               .arg(spread.refused.size()),
                           10000);
    }
}

void ProjectController::acceptRow(const QString& label, std::size_t row,
                                  const std::function<void(AsciiEntry&)>& accept) {
    acceptWithRepetitions(label, row, accept);
}

void ProjectController::acceptRow(const QString& label, std::size_t row,
                                  const std::function<void(UnicodeEntry&)>& accept) {
    acceptWithRepetitions(label, row, accept);
}

void ProjectController::open(const OpenChoice& choice) {
    QWidget* main = promptParent_;
    // A scan still filling the tables would mix its rows with the new target's.
    if (scanRunning_) return;
    // A target that is missing or cannot be read opens nothing: the tables, the project and
    // the commands stay as they were.
    std::error_code ec;
    if (choice.target.empty() || !std::filesystem::exists(choice.target, ec)) {
        prompts_.inform(main, fromUtf8(ScanText::kTargetMissingAtStart));
        return;
    }
    // Read once, here: the scans, the checks and later patch runs all use this image.
    auto read = readProgram(resolvedTargetPath(choice.target));
    if (!read) {
        prompts_.error(main, fromUtf8(ScanText::kTargetBusy) + QStringLiteral("\n\n") +
                                 fromUtf8(read.error().describe()));
        return;
    }
    // The language, the project folder and the working copy; a project whose translations
    // are held in another code page keeps its language, and nothing changes when the
    // choice is refused. The workbench saves row by row, so it holds the project lock only
    // while it reads or writes the project.
    auto prepared = varnelle::Project::prepare({.target = choice.target,
                                                .language = choice.languageTag,
                                                .deep = choice.deep,
                                                .holdLock = false},
                                               std::move(*read));
    if (!prepared) {
        prompts_.error(main, fromUtf8(prepared.error().describe()));
        return;
    }
    offerToRenewWorkingCopy(*prepared);
    adopt(std::move(*prepared));
    emit scanRequested();
}

void ProjectController::adopt(varnelle::Project&& opened) {
    emit aboutToOpenProject();
    // The steps of the history belong to the rows that go.
    history_->clear();
    asciiModel_->clear();
    unicodeModel_->clear();
    fontModel_->clear();
    // The views leave the tables of the project open before, which goes with the adoption.
    asciiModel_->resetAround([&](AsciiTable&) {
        unicodeModel_->resetAround([&](UnicodeTable&) {
            fontModel_->resetAround([&](FontTable&) {
                project_.adopt(std::move(opened));
                ProjectTables& t = project_.tables();
                asciiModel_->showTable(t.ascii, t.codePage);
                unicodeModel_->showTable(t.unicode, t.codePage);
                fontModel_->showTable(t.font, t.codePage);
            });
        });
    });
    rowFitCheck_.invalidate();
    reloadGlossary();
    emit projectOpened();
}

// A working copy made from another build of the target is renewed only when the user agrees
// (the old one is kept, dated); otherwise every patch run refuses until it is.
void ProjectController::offerToRenewWorkingCopy(varnelle::Project& project) {
    if (!project.staleWorkingCopy()) return;
    const QString question =
        fromUtf8(*project.staleWorkingCopy()) +
        QStringLiteral(
            "。\n\n要从现在的程序重新做一个工作副本吗？旧的工作副本会改名保留。\n"
            "不重新做，就不能进行替换。");
    if (!prompts_.ask(promptParent_, question, QStringLiteral("工作副本已过时"))) return;
    if (auto renewed = project.renewWorkingCopy(); !renewed)
        prompts_.error(promptParent_, fromUtf8(renewed.error().describe()));
}

void ProjectController::restoreSavedWork() {
    emit savedWorkRequested();
}

void ProjectController::patch(const PatchOptions& options) {
    QWidget* main = promptParent_;
    // A scan still filling the tables would hand the run half of them.
    if (scanRunning_) {
        prompts_.inform(main, QStringLiteral("正在搜索字串，请在搜索结束后再替换。"));
        return;
    }
    if (patchRunning_) return;
    // The blocks (forms) out of balance, named as the engine names them.
    if (const auto unbalanced =
            refusedUnbalancedBlocks(project_.tables().ascii.rows(), options.allowMove);
        !unbalanced.empty()) {
        prompts_.inform(main, fromUtf8(unbalancedMessage(unbalanced)));
        return;
    }
    // Options that cannot be written are refused before any file is touched.
    if (const auto checked = checkPatchOptions(options, project_.codePage()); !checked) {
        prompts_.error(main, fromUtf8(checked.error().describe()));
        return;
    }
    const auto paths = project_.paths();
    if (!paths) {
        prompts_.inform(main, QStringLiteral("还没有打开要汉化的程序。"));
        return;
    }
    emit patchRequested(*paths, options);
}

// Never while a run writes the project files.
void ProjectController::restore(bool original) {
    QWidget* main = promptParent_;
    if (patchRunning_) return;
    if (!project_.isOpen()) {
        prompts_.inform(main, fromUtf8(PatchMessages::kBackupMissing));
        return;
    }
    // Which state to go back to: before the last run, or the untouched program.
    const auto result =
        original ? project_.core().restoreOriginal() : project_.core().restoreWorkingCopy();
    if (!result) {
        prompts_.error(main, fromUtf8(result.error().describe()));
        return;
    }
    prompts_.inform(main, fromUtf8(result->message));
}

}  // namespace varnelle::gui
