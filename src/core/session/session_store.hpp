#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "common/error.hpp"
#include "session/session_state.hpp"

namespace varnelle {

// A project saved in one SQLite file. Every save is one transaction, so the file always
// holds either the state before or the state after a change, never a mix; saving one
// edited row writes that row only. The file carries a format number; a file from a newer
// Varnelle is refused rather than misread.
class SessionStore {
  public:
    static constexpr int kFormatVersion = 1;

    // Opens the file, creating an empty project when there is none.
    [[nodiscard]] static Expected<SessionStore> open(const std::filesystem::path& file);

    SessionStore(SessionStore&&) noexcept;
    SessionStore& operator=(SessionStore&&) noexcept;
    ~SessionStore();

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    // The saved state; none when nothing was saved yet.
    [[nodiscard]] Expected<std::optional<SessionState>> load() const;

    // Replaces the whole saved state.
    [[nodiscard]] Expected<void> save(const SessionState& state);
    [[nodiscard]] Expected<void> save(const FileDigest& target, bool deep,
                                      const ProjectTables& tables,
                                      std::span<const RemovedRow> removed,
                                      const std::map<std::string, std::string>& settings);
    // Writes these rows (found by offset) over their saved state, adding them when new.
    [[nodiscard]] Expected<void> saveRows(std::span<const AsciiEntry> rows);
    [[nodiscard]] Expected<void> saveRows(std::span<const UnicodeEntry> rows);
    [[nodiscard]] Expected<void> saveRows(std::span<const FontEntry> rows);
    // Records rows as removed (they leave their table), or brings them back as rows.
    [[nodiscard]] Expected<void> saveRemoved(std::span<const RemovedRow> rows);
    [[nodiscard]] Expected<void> saveSettings(const std::map<std::string, std::string>& settings);
    // One saved setting without loading the rows; none when it was never saved.
    [[nodiscard]] std::optional<std::string> setting(const std::string& key) const;
    // True when a saved row holds a translation (its texts are in the project's code page).
    [[nodiscard]] bool holdsTranslations() const;
    // Writes a consistent copy of the saved project to `target` (which must not exist).
    [[nodiscard]] Expected<void> copyTo(const std::filesystem::path& target) const;

    struct Db;

  private:
    // Runs `body` (true on success) in one transaction; the error names the project file.
    template <typename Body>
    Expected<void> saveInTransaction(Body&& body);
    SessionStore(std::filesystem::path file, std::unique_ptr<Db> db);
    std::filesystem::path file_;
    std::unique_ptr<Db> db_;
};

}  // namespace varnelle
