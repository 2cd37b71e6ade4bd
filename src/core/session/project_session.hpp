#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/error.hpp"
#include "project/project_paths.hpp"
#include "session/session_merge.hpp"
#include "session/session_store.hpp"

namespace varnelle {

// Rows another process (a command line run beside the workbench, or the workbench beside
// a command) saved into the project since this session last read or wrote it.
struct ExternalChanges {
    std::vector<AsciiEntry> ascii;  // rows written (or brought back) by the other process
    std::vector<UnicodeEntry> unicode;
    std::vector<FontEntry> font;
    std::vector<RemovedRow> removed;  // rows the other process removed
    std::vector<ControlEdit> controls;           // control bounds the other process set
    std::vector<std::uint64_t> droppedControls;  // and those it set back

    [[nodiscard]] std::size_t count() const {
        return ascii.size() + unicode.size() + font.size() + removed.size() + controls.size() +
               droppedControls.size();
    }
};

// The saved project of one target, open beside freshly scanned tables. Opening puts the
// saved work onto the tables (carrying it over by identity when the target is a new
// build); every later change is saved through it at once.
//
// Several processes may save one project: a save writes only what changed since this
// session last read or wrote the file (rows, removals, settings), never whole tables, so
// rows another process saved meanwhile stay. When the file was saved by someone else
// since, the rows that process changed are taken over (a row this session is saving
// keeps this session's version) and wait in takeExternalChanges for the caller's tables.
class ProjectSession {
  public:
    // Opens (or creates) the target's saved project and restores it onto `tables`, which
    // hold a fresh scan of the target whose digest is `target`. A new build's carry-over is
    // saved at once; the session of the earlier build is kept as "<name>.vnproj.<time>.old".
    // The working copy is not touched here: prepareWorkingCopy makes it.
    // `findControl` finds a moved or resized control's field in a new build by the form,
    // control and field it names (its new offset, size and original value), none when the
    // build no longer has it; without it a new build's forms keep their own layout.
    using ControlFinder = std::function<std::optional<ControlEdit>(const ControlEdit&)>;
    [[nodiscard]] static Expected<ProjectSession> open(const ProjectPaths& paths,
                                                       const FileDigest& target, bool deep,
                                                       ProjectTables& tables,
                                                       const ControlFinder& findControl = {});

    // Set when the saved session came from another build and was carried over.
    [[nodiscard]] const std::optional<CarryReport>& carried() const { return carried_; }
    // True when a saved session was found and restored.
    [[nodiscard]] bool restored() const { return restored_; }
    // Where the earlier build's session was kept (new builds only).
    [[nodiscard]] const std::optional<std::filesystem::path>& keptEarlierSession() const {
        return kept_;
    }
    // One line for the user about what opening did (UTF-8); empty for a new project.
    [[nodiscard]] std::string summary() const;

    [[nodiscard]] const std::vector<RemovedRow>& removed() const { return removed_; }
    [[nodiscard]] const std::map<std::string, std::string>& settings() const { return settings_; }
    [[nodiscard]] std::optional<std::string> setting(const std::string& key) const;

    // Saves everything: the tables, the removed rows and the settings. A row the project
    // knew (from the scan, or removed earlier) that is missing from `tables` is recorded as
    // removed; a removed row that is back (an undone deletion) is a row again.
    [[nodiscard]] Expected<void> saveAll(const ProjectTables& tables);
    // Saves rows that changed (cheap for an edit of one row).
    [[nodiscard]] Expected<void> saveRows(std::span<const AsciiEntry> rows);
    [[nodiscard]] Expected<void> saveRows(std::span<const UnicodeEntry> rows);
    [[nodiscard]] Expected<void> saveRows(std::span<const FontEntry> rows);
    // Records rows about to leave their table.
    [[nodiscard]] Expected<void> markRemoved(std::span<const RemovedRow> rows);
    // Forgets removed rows that came back (undo of a removal); their rows are saved by the
    // next saveAll or saveRows.
    void unmarkRemoved(std::span<const RemovedRow> rows);
    [[nodiscard]] Expected<void> setSettings(std::map<std::string, std::string> settings);

    [[nodiscard]] const std::filesystem::path& file() const { return store_.file(); }

    // True when a save found rows another process saved, not yet put onto the tables.
    [[nodiscard]] bool hasExternalChanges() const { return pending_.count() != 0; }
    // Puts the rows another process saved onto `tables` (the tables the saves were made
    // from) and returns how many rows changed. Call it after a save that found some: until
    // then the next save would write this session's older version of those rows again.
    std::size_t takeExternalChanges(ProjectTables& tables);

    // The rows as saved, by offset.
    template <typename Row>
    using RowsByOffset = std::unordered_map<std::uint64_t, Row>;

  private:
    ProjectSession(SessionStore store, FileDigest target, bool deep)
        : store_(std::move(store)), target_(target), deep_(deep) {}
    using RowKey = std::pair<TableKind, std::uint64_t>;
    // What the file held, as far as this session knows, when it last read or wrote it.
    struct Base {
        RowsByOffset<AsciiEntry> ascii;
        RowsByOffset<UnicodeEntry> unicode;
        RowsByOffset<FontEntry> font;
        std::map<RowKey, RemovedRow> removed;
        RowsByOffset<ControlEdit> controls;
        std::map<std::string, std::string> settings;
    };
    void setBase(const ProjectTables& tables, std::span<const RemovedRow> removed,
                 const std::map<std::string, std::string>& settings);
    [[nodiscard]] Expected<void> commit(const SessionChanges& changes);
    void takeOver(const SessionState& other, const SessionChanges& ours);
    Base base_;
    std::uint64_t seen_ = 0;  // the file's save count when this session last read or wrote it
    ExternalChanges pending_;
    SessionStore store_;
    FileDigest target_;
    bool deep_ = false;
    bool restored_ = false;
    std::optional<CarryReport> carried_;
    std::optional<std::filesystem::path> kept_;
    std::vector<RemovedRow> removed_;
    std::map<std::string, std::string> settings_;
    struct RowKeyHash {
        std::size_t operator()(const RowKey& k) const noexcept {
            return std::hash<std::uint64_t>{}(k.second * 4 + static_cast<std::uint64_t>(k.first));
        }
    };
    // Every ASCII and Unicode row the project knows, listed or removed, by table and offset.
    // What a row that leaves the tables is recorded as comes from the saved rows (base_)
    // where they hold it, else from knownUnsaved_: most rows are saved, and keeping a copy
    // of each would double the cost of opening a large project.
    std::unordered_set<RowKey, RowKeyHash> known_;
    std::map<RowKey, RemovedRow> knownUnsaved_;
    void learn(const ProjectTables& tables);
    void know(const RemovedRow& row);
    // The row `key` as a removed row, from what the session knows of it.
    [[nodiscard]] std::optional<RemovedRow> knownRow(const RowKey& key) const;
};

}  // namespace varnelle
