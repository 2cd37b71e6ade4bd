#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "session/session_state.hpp"

namespace varnelle {

// What one save writes over the saved project: rows written whole (added when new; an
// ASCII or Unicode row written again leaves the removed list), rows leaving their table,
// and settings set or dropped. Everything else in the file stays as it is.
struct SessionChanges {
    std::vector<AsciiEntry> ascii;
    std::vector<UnicodeEntry> unicode;
    std::vector<FontEntry> font;
    std::vector<RemovedRow> removed;
    std::vector<ControlEdit> controls;           // control bounds set (written whole)
    std::vector<std::uint64_t> droppedControls;  // offsets of control bounds set back
    std::map<std::string, std::string> settings;
    std::vector<std::string> droppedSettings;

    [[nodiscard]] bool empty() const {
        return ascii.empty() && unicode.empty() && font.empty() && removed.empty() &&
               controls.empty() && droppedControls.empty() && settings.empty() &&
               droppedSettings.empty();
    }
};

// A project saved in one SQLite file. Every save is one transaction, so the file always
// holds either the state before or the state after a change, never a mix. The file counts
// its saves, so that a writer can tell that another process saved since it last looked.
// The file carries a format number; a file from a newer Varnelle, another program's
// database and a damaged project are refused and left as they are.
class SessionStore {
  public:
    static constexpr int kFormatVersion = 4;

    // One step of the format: SQL that turns a project of format `from` into one of format
    // `from + 1`.
    struct FormatStep {
        int from = 0;
        std::string_view sql;
    };
    // A format and the steps that lead to it from every older one.
    struct FormatHistory {
        int version = kFormatVersion;
        std::span<const FormatStep> steps;
    };

    // The steps from every older format to this build's.
    [[nodiscard]] static std::span<const FormatStep> formatSteps();

    // Opens the file, creating an empty project when there is none (or it is empty). A
    // project of an older format is brought up to this one, all steps in one transaction.
    [[nodiscard]] static Expected<SessionStore> open(const std::filesystem::path& file);
    // The same against another format history (tests run steps of their own this way).
    [[nodiscard]] static Expected<SessionStore> open(const std::filesystem::path& file,
                                                     const FormatHistory& history);

    SessionStore(SessionStore&&) noexcept;
    SessionStore& operator=(SessionStore&&) noexcept;
    ~SessionStore();

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    // The saved state, read in one snapshot; none when nothing was saved yet. A row that
    // cannot be read back as it was saved refuses the load, naming the row.
    [[nodiscard]] Expected<std::optional<SessionState>> load() const;

    // Replaces the whole saved state; returns the file's new save count.
    [[nodiscard]] Expected<std::uint64_t> save(const SessionState& state);
    [[nodiscard]] Expected<std::uint64_t> save(const FileDigest& target, bool deep,
                                               const ProjectTables& tables,
                                               std::span<const RemovedRow> removed,
                                               const std::map<std::string, std::string>& settings);

    struct WriteResult {
        std::uint64_t changes = 0;  // the file's save count after this write
        // The saved state just before this write, when the file had been saved by someone
        // else since `seen` (none when the count was still `seen`).
        std::optional<SessionState> before;
    };
    // Writes `changes` over the saved state in one transaction. `seen` is the save count
    // the writer last read or wrote.
    [[nodiscard]] Expected<WriteResult> write(const SessionChanges& changes, std::uint64_t seen);

    // One saved setting without loading the rows; none when it was never saved.
    [[nodiscard]] std::optional<std::string> setting(const std::string& key) const;
    // True when a saved row holds a translation (its texts are in the project's code page).
    [[nodiscard]] bool holdsTranslations() const;
    // Writes a consistent copy of the saved project to `target` (which must not exist).
    [[nodiscard]] Expected<void> copyTo(const std::filesystem::path& target) const;

    struct Db;

  private:
    // Runs `body` (true on success) in one transaction that also counts the save; the error
    // names the project file and SQLite's reason. Returns the new save count.
    template <typename Body>
    Expected<std::uint64_t> saveInTransaction(Body&& body);
    SessionStore(std::filesystem::path file, std::unique_ptr<Db> db);
    std::filesystem::path file_;
    std::unique_ptr<Db> db_;
};

}  // namespace varnelle
