/*
 * Opens a target program as a project in three steps that callers may run together or apart:
 * prepare reads and checks the target, settles the language, takes the project lock and makes or
 * checks the working copy; scan fills the three tables; restore lays the saved work onto them. A
 * file-local observer sits between each scan and the front end: it either fills the tables itself
 * or passes rows on, and it keeps every message and summary for messages(). A project lock guards
 * each read of the saved project, either held for the project's lifetime or taken just for
 * restore. Later calls (save, restores) work through the session and tables that restore set up.
 */
#include "workspace/project.hpp"

#include <algorithm>
#include <span>
#include <system_error>
#include <utility>

#include "formlayout/control_bounds.hpp"
#include "formlayout/form_layout.hpp"
#include "patch/patch_options.hpp"
#include "platform/platform.hpp"
#include "project/working_copy.hpp"
#include "session/project_language.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

// Files the rows into the tables unless the front end's observer does, and keeps the
// messages for the front end to show when it likes.
class FilingObserver final : public ScanObserver {
  public:
    // `frontFiles`: the front end's observer files the rows; otherwise it only hears the rest.
    FilingObserver(ProjectTables& tables, std::vector<std::string>& messages, ScanObserver* front,
                   bool frontFiles = true)
        : tables_(tables),
          messages_(messages),
          front_(front),
          rowsTo_(frontFiles ? front : nullptr) {}

    // Status and progress are only passed on; nothing of them is kept.
    void status(std::string_view text) override {
        if (front_) front_->status(text);
    }
    // Kept even when a front end hears it too, so messages() holds every message whichever path
    // the rows take.
    void message(std::string_view text) override {
        messages_.emplace_back(text);
        if (front_) front_->message(text);
    }
    void summary(std::string_view text) override {
        messages_.emplace_back(text);
        if (front_) front_->summary(text);
    }
    void progress(ScanPhase phase, std::uint64_t done, std::uint64_t total) override {
        if (front_) front_->progress(phase, done, total);
    }
    // With rowsTo_ set the front end files the rows into the tables itself; otherwise they are
    // appended here, so each row lands in the tables exactly once.
    void asciiRows(std::vector<AsciiEntry>&& rows) override {
        if (rowsTo_) return rowsTo_->asciiRows(std::move(rows));
        tables_.ascii.append(std::span<const AsciiEntry>(rows));
    }
    // Asked for before Unicode rows are filled again, so the table is emptied wherever the rows
    // are being filed.
    void clearUnicode() override {
        if (rowsTo_) return rowsTo_->clearUnicode();
        tables_.unicode.clear();
    }
    void unicodeRows(std::vector<UnicodeEntry>&& rows) override {
        if (rowsTo_) return rowsTo_->unicodeRows(std::move(rows));
        tables_.unicode.append(std::span<const UnicodeEntry>(rows));
    }
    void fontRows(std::vector<FontEntry>&& rows) override {
        if (rowsTo_) return rowsTo_->fontRows(std::move(rows));
        tables_.font.append(std::span<const FontEntry>(rows));
    }

  private:
    ProjectTables& tables_;
    std::vector<std::string>& messages_;
    ScanObserver* front_;
    // Null when rows are filed here: no front end was given, or it was given with frontFiles false
    // (open's listener).
    ScanObserver* rowsTo_;
};

}  // namespace

Project::Project(ProjectPaths paths, std::shared_ptr<const Program> program, CodePage codePage,
                 bool deep)
    : paths_(std::move(paths)), program_(std::move(program)), deep_(deep) {
    // The language lives in the code page kept with the tables; language() and defaultCharset()
    // read it from there.
    tables_.codePage = codePage;
}
Project::Project(Project&&) noexcept = default;
Project& Project::operator=(Project&&) noexcept = default;
Project::~Project() = default;

// The checks run in this order so the message names the first thing wrong: missing, not a regular
// file, unreadable.
Expected<Project> Project::prepare(const OpenRequest& request) {
    const fs::path& target = request.target;
    std::error_code ec;
    if (!fs::exists(target, ec))
        return fail(Error::Code::NotFound, "找不到要提取的文件", target.string());
    if (!fs::is_regular_file(target, ec))
        return fail(Error::Code::Io, "不是普通文件", target.string());
    if (!platform::canRead(target)) return fail(Error::Code::Io, "无法读取该文件", target.string());

    auto program = readProgram(resolvedTargetPath(target));
    if (!program) return std::unexpected(program.error());
    return prepare(request, std::move(*program));
}

Expected<Project> Project::prepare(const OpenRequest& request, Program program) {
    std::error_code ec;
    // Project files are named from the folder the target really lies in.
    ProjectPaths paths(resolvedTargetPath(request.target));
    // A language that cannot be chosen is refused before anything is written.
    if (auto language = projectLanguage(paths, request.language); !language)
        return std::unexpected(language.error());
    // The error from is_directory is ignored; only a failed create_directories is reported.
    if (!fs::is_directory(paths.projectFolder(), ec)) {
        fs::create_directories(paths.projectFolder(), ec);
        if (ec) return fail(Error::Code::Io, ec.message(), paths.projectFolder().string());
    }
    // The lock before the saved project is read: another command saving between this one's
    // reading and its saving would lose its work or this one's.
    auto lock = ProjectLock::acquire(paths);
    if (!lock) return std::unexpected(lock.error());
    if (auto files = checkProjectFiles(paths); !files) return std::unexpected(files.error());
    // Asked again now that the lock is held, so the language comes from the saved project as it
    // stands under the lock.
    auto language = projectLanguage(paths, request.language);
    if (!language) return std::unexpected(language.error());

    // deep_ is the deep scan that can actually run; deepAsked_ keeps the request so the scan can
    // explain a fallback.
    const bool deep = request.deep && deepScanApplies(program);
    Project project(std::move(paths), std::make_shared<const Program>(std::move(program)),
                    CodePage(*language), deep);
    auto opened =
        prepareWorkingCopy(project.paths_, *project.program_, {.renewStale = request.renew});
    if (!opened) return std::unexpected(opened.error());
    // A stale working copy is recorded rather than refused here: open refuses it, while the
    // workbench may renew it later.
    project.stale_ = opened->staleWorkingCopy;
    if (opened->retiredWorkingCopy) {
        project.messages_.push_back("已重新做了工作副本，旧的存为 " +
                                    opened->retiredWorkingCopy->string());
    }
    project.deepAsked_ = request.deep;
    // Without holdLock the lock is released when `lock` goes out of scope as this returns.
    if (request.holdLock) project.lock_.emplace(std::move(*lock));
    return project;
}

// With the default frontFiles the observer, when given, files the rows; a null observer leaves
// rowsTo_ null and rows go straight into the tables.
void Project::scan(ScanObserver* observer, const std::atomic<bool>* stop) {
    FilingObserver filing(tables_, messages_, observer);
    runScan(*program_, filing, stop, {.deep = deepAsked_});
}

Expected<void> Project::restore() {
    // Without a lock of its own (the workbench), the project is locked while it is read.
    std::optional<ProjectLock> reading;
    // This temporary lock is released when `reading` goes out of scope at the end of restore.
    if (!lock_) {
        auto lock = ProjectLock::acquire(paths_);
        if (!lock) return std::unexpected(lock.error());
        reading.emplace(std::move(*lock));
    }
    // A new build keeps the controls the translator moved or resized where it still has them.
    std::vector<formlayout::FormLayout> layouts;
    // Only a deep project gets layouts; otherwise findControl matches no form and every saved
    // control edit yields none.
    if (deep_) {
        if (auto forms = program_->forms()) {
            for (const auto& form : (*forms)->forms)
                layouts.push_back(formlayout::layoutOf(form, program_->bytes()));
        }
    }
    // Re-places a saved control edit on this build: a Width or Height edit whose control is named
    // like its form maps to the form's client area; any other goes to the first control with
    // Bounds geometry and the same display name. For example, form "Form1", control "Form1", Width
    // takes the client width's offset, size and current width as original.
    const auto findControl = [&layouts](const ControlEdit& e) -> std::optional<ControlEdit> {
        const auto form = std::ranges::find(layouts, e.form, &formlayout::FormLayout::name);
        if (form == layouts.end()) return std::nullopt;
        if (e.control == form->name && form->client &&
            (e.field == BoundsField::Width || e.field == BoundsField::Height)) {
            const auto field = form->client->field(static_cast<std::size_t>(e.field));
            ControlEdit now = e;
            now.offset = field.offset;
            now.size = field.size;
            now.original =
                e.field == BoundsField::Width ? form->client->width : form->client->height;
            return now;
        }
        for (const auto& c : form->controls) {
            if (c.geometry != formlayout::GeometryState::Bounds || c.displayName() != e.control)
                continue;
            const auto& field = c.bounds.fields[static_cast<std::size_t>(e.field)];
            ControlEdit now = e;
            now.offset = field.offset;
            now.size = field.size;
            now.original = formlayout::boundsValue(c.bounds, e.field);
            return now;
        }
        return std::nullopt;
    };
    auto session = ProjectSession::open(paths_, program_->digest(), deep_, tables_, findControl);
    if (!session) return std::unexpected(session.error());
    const std::string tag(language().tag);
    // True only when the saved language setting equals this language's tag; otherwise the tag is
    // written, so the next open counts the settings as this language's.
    settingsOfThisLanguage_ = session->setting(std::string(kLanguageSetting)) == tag;
    if (!settingsOfThisLanguage_) {
        auto settings = session->settings();
        settings[std::string(kLanguageSetting)] = tag;
        if (auto s = session->setSettings(std::move(settings)); !s)
            return std::unexpected(s.error());
    }
    if (const std::string summary = session->summary(); !summary.empty())
        messages_.push_back(summary);
    session_.emplace(std::move(*session));
    return {};
}

std::expected<Project, OpenFailure> Project::open(const OpenRequest& request,
                                                  ScanObserver* listener) {
    auto project = prepare(request);
    if (!project) return std::unexpected(OpenFailure{project.error()});
    // Checked before the scan, so a stale copy costs no scan; staleWorkingCopy true tells the
    // caller that renewing gets past it.
    if (project->stale_) {
        return std::unexpected(OpenFailure{Error{Error::Code::InvalidValue, *project->stale_,
                                                 project->paths_.workingCopy().string()},
                                           true});
    }
    // frontFiles false: the listener hears status, messages and progress, but rows go into the
    // project's tables.
    FilingObserver filing(project->tables_, project->messages_, listener, false);
    runScan(*project->program_, filing, nullptr, {.deep = project->deepAsked_});
    if (auto restored = project->restore(); !restored)
        return std::unexpected(OpenFailure{restored.error()});
    return std::move(*project);
}

Expected<void> Project::renewWorkingCopy() {
    auto renewed = varnelle::renewWorkingCopy(paths_, *program_);
    if (!renewed) return std::unexpected(renewed.error());
    // Cleared only after a successful renewal; on failure the working copy stays marked stale.
    stale_.reset();
    messages_.push_back("已重新做了工作副本，旧的存为 " + renewed->string());
    return {};
}

Expected<std::size_t> Project::save() {
    // Before restore there is no session, so nothing is saved and zero rows are reported.
    if (!session_) return std::size_t{0};
    if (auto saved = session_->saveAll(tables_); !saved) return std::unexpected(saved.error());
    // The count is non-zero only when another process saved rows since this session last looked.
    if (!session_->hasExternalChanges()) return std::size_t{0};
    return session_->takeExternalChanges(tables_);
}

std::string_view Project::defaultLanguageDll() const {
    return varnelle::defaultLanguageDll(language(), program_->runtime());
}

std::vector<ByteRange> Project::writableRanges() const {
    return varnelle::writableRanges(tables_.ascii.rows(), tables_.unicode.rows(),
                                    tables_.font.rows(), *program_);
}

// The working copy is restored within the ranges the current rows' texts occupy.
Expected<RestoreResult> Project::restoreWorkingCopy() const {
    return varnelle::restoreWorkingCopy(paths_, *program_, writableRanges());
}

Expected<RestoreResult> Project::restoreOriginal() const {
    return varnelle::restoreOriginal(paths_, *program_);
}

}  // namespace varnelle
