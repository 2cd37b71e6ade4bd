#include "session/project_session.hpp"

#include <algorithm>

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

Expected<void> ProjectSession::saveAll(const ProjectTables& tables) {
    return store_.save(target_, deep_, tables, removed_, settings_);
}

Expected<void> ProjectSession::markRemoved(std::span<const RemovedRow> rows) {
    if (auto s = store_.saveRemoved(rows); !s) return s;
    removed_.insert(removed_.end(), rows.begin(), rows.end());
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
