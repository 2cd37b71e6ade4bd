#include "session/project_session.hpp"

#include <algorithm>
#include <set>

#include "project/working_copy.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

fs::path earlierSessionName(const fs::path& file) {
    std::string stamp = localTimeText();
    for (char& c : stamp) {
        if (c == ' ') c = '_';
        if (c == ':') c = '-';
    }
    fs::path kept = file;
    kept += "." + stamp + ".old";
    std::error_code ec;
    for (int n = 2; fs::exists(kept, ec); ++n) {
        kept = file;
        kept += "." + stamp + "-" + std::to_string(n) + ".old";
    }
    return kept;
}

}  // namespace

Expected<ProjectSession> ProjectSession::open(const ProjectPaths& paths, const FileDigest& target,
                                              bool deep, ProjectTables& tables) {
    auto store = SessionStore::open(paths.sessionFile());
    if (!store) return std::unexpected(store.error());
    auto saved = store->load();
    if (!saved) return std::unexpected(saved.error());

    ProjectSession session(std::move(*store), target, deep);
    if (!*saved) {
        session.learn(tables);
        // A new project: its first state is the fresh scan.
        if (auto s = session.saveAll(tables); !s) return std::unexpected(s.error());
        return session;
    }
    SessionState& state = **saved;
    session.restored_ = true;
    session.settings_ = state.settings;
    const bool sameBuild = state.target == target;
    const CarryReport report = carryOver(tables, state);
    session.removed_ = std::move(state.removed);
    session.learn(tables);
    if (!sameBuild) {
        session.carried_ = report;
        const fs::path kept = earlierSessionName(paths.sessionFile());
        if (auto c = session.store_.copyTo(kept); !c) return std::unexpected(c.error());
        session.kept_ = kept;
    }
    if (!sameBuild || state.deep != deep) {
        if (auto s = session.saveAll(tables); !s) return std::unexpected(s.error());
    }
    return session;
}

std::string ProjectSession::summary() const {
    if (carried_) {
        return "这是程序的新版本，已沿用上一版本的翻译：" + carried_->text() +
               (kept_ ? "。上一版本的项目存为 " + kept_->filename().string() : std::string());
    }
    if (restored_) return "已恢复上次保存的项目";
    return {};
}

std::optional<std::string> ProjectSession::setting(const std::string& key) const {
    const auto it = settings_.find(key);
    if (it == settings_.end()) return std::nullopt;
    return it->second;
}

void ProjectSession::learn(const ProjectTables& tables) {
    for (const auto& r : tables.ascii.rows()) known_[{TableKind::Ascii, r.offset}] = removedRowOf(r);
    for (const auto& r : tables.unicode.rows())
        known_[{TableKind::Unicode, r.offset}] = removedRowOf(r);
    for (const auto& r : removed_) known_[{r.table, r.offset}] = r;
}

Expected<void> ProjectSession::saveAll(const ProjectTables& tables) {
    std::set<std::pair<TableKind, std::uint64_t>> listed;
    for (const auto& r : tables.ascii.rows()) listed.insert({TableKind::Ascii, r.offset});
    for (const auto& r : tables.unicode.rows()) listed.insert({TableKind::Unicode, r.offset});
    std::vector<RemovedRow> removed;
    for (const auto& [key, row] : known_) {
        if (!listed.contains(key)) removed.push_back(row);
    }
    if (auto s = store_.save(target_, deep_, tables, removed, settings_); !s) return s;
    removed_ = std::move(removed);
    return {};
}

Expected<void> ProjectSession::markRemoved(std::span<const RemovedRow> rows) {
    if (auto s = store_.saveRemoved(rows); !s) return s;
    removed_.insert(removed_.end(), rows.begin(), rows.end());
    for (const auto& r : rows) known_[{r.table, r.offset}] = r;
    return {};
}

void ProjectSession::unmarkRemoved(std::span<const RemovedRow> rows) {
    std::erase_if(removed_, [&](const RemovedRow& r) {
        return std::find(rows.begin(), rows.end(), r) != rows.end();
    });
}

Expected<void> ProjectSession::setSettings(std::map<std::string, std::string> settings) {
    if (settings == settings_) return {};
    if (auto s = store_.saveSettings(settings); !s) return s;
    settings_ = std::move(settings);
    return {};
}

}  // namespace varnelle
