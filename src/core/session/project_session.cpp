#include "session/project_session.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>

#include "project/working_copy.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

// The same font row but for the face, which projects of older formats do not hold.
bool sameStoredBesidesFace(FontEntry saved, const FontEntry& fresh) {
    saved.face = fresh.face;
    return saved == fresh;
}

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
                                              bool deep, ProjectTables& tables,
                                              const ControlFinder& findControl) {
    auto store = SessionStore::open(paths.sessionFile());
    if (!store) return std::unexpected(store.error());
    auto saved = store->load();
    if (!saved) return std::unexpected(saved.error());

    ProjectSession session(std::move(*store), target, deep);
    // The whole state written at once: the first state of a new project, the carry-over to
    // a new build.
    const auto saveWhole = [&]() -> Expected<void> {
        auto s = session.store_.save(target, deep, tables, session.removed_, session.settings_);
        if (!s) return std::unexpected(s.error());
        session.seen_ = *s;
        session.setBase(tables, session.removed_, session.settings_);
        return {};
    };
    if (!*saved) {
        session.learn(tables);
        // A new project: its first state is the fresh scan.
        if (auto s = saveWhole(); !s) return std::unexpected(s.error());
        return session;
    }
    SessionState& state = **saved;
    session.restored_ = true;
    session.settings_ = state.settings;
    session.seen_ = state.changes;
    session.setBase(state.tables, state.removed, state.settings);
    const bool sameBuild = state.target == target;
    CarryReport report = carryOver(tables, state);
    // Moved and resized controls are found by the offsets of their fields, which only this
    // build has: in a new build by their form, name and field, where it still has them.
    if (sameBuild) {
        tables.controls = state.tables.controls;
    } else {
        std::vector<ControlEdit> found;
        for (const ControlEdit& e : state.tables.controls.rows()) {
            auto now = findControl ? findControl(e) : std::nullopt;
            if (!now || !boundsValueFits(now->field, now->value, now->size)) {
                ++report.gone;
                ++report.goneWithWork;
                continue;
            }
            ++report.carried;
            if (now->value != now->original) found.push_back(*now);
        }
        std::ranges::sort(found, {}, &ControlEdit::offset);
        tables.controls.clear();
        tables.controls.append(std::span<const ControlEdit>(found));
    }
    session.removed_ = std::move(state.removed);
    session.learn(tables);
    if (!sameBuild) {
        session.carried_ = report;
        const fs::path kept = earlierSessionName(paths.sessionFile());
        if (auto c = session.store_.copyTo(kept); !c) return std::unexpected(c.error());
        session.kept_ = kept;
    }
    if (!sameBuild || state.deep != deep) {
        if (auto s = saveWhole(); !s) return std::unexpected(s.error());
    } else {
        // A project saved before face names were kept: the scan's faces are written now.
        SessionChanges faces;
        for (const FontEntry& r : tables.font.rows()) {
            const auto it = session.base_.font.find(r.offset);
            if (it != session.base_.font.end() && it->second.face.empty() && !r.face.empty() &&
                sameStoredBesidesFace(it->second, r))
                faces.font.push_back(r);
        }
        if (auto s = session.commit(faces); !s) return std::unexpected(s.error());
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
    known_.reserve(known_.size() + tables.ascii.count() + tables.unicode.count() + removed_.size());
    const auto learnRows = [this](const auto& rows, TableKind kind, const auto& base) {
        for (const auto& r : rows) {
            known_.insert({kind, r.offset});
            if (!base.contains(r.offset))
                knownUnsaved_.insert_or_assign({kind, r.offset}, removedRowOf(r));
        }
    };
    learnRows(tables.ascii.rows(), TableKind::Ascii, base_.ascii);
    learnRows(tables.unicode.rows(), TableKind::Unicode, base_.unicode);
    for (const auto& r : removed_) know(r);
}

void ProjectSession::know(const RemovedRow& row) {
    known_.insert({row.table, row.offset});
    knownUnsaved_.insert_or_assign({row.table, row.offset}, row);
}

std::optional<RemovedRow> ProjectSession::knownRow(const RowKey& key) const {
    if (key.first == TableKind::Ascii) {
        if (const auto it = base_.ascii.find(key.second); it != base_.ascii.end())
            return removedRowOf(it->second);
    } else if (key.first == TableKind::Unicode) {
        if (const auto it = base_.unicode.find(key.second); it != base_.unicode.end())
            return removedRowOf(it->second);
    }
    if (const auto it = knownUnsaved_.find(key); it != knownUnsaved_.end()) return it->second;
    return std::nullopt;
}

namespace {

// Equal as saved: the fields the scan derives and the file does not keep are left out.
bool sameStored(const AsciiEntry& a, const AsciiEntry& b) {
    const auto stored = [](const AsciiEntry& r) {
        return std::tie(r.offset, r.original, r.translation, r.controlName, r.block,
                        r.originalLength, r.currentLength, r.fill, r.flag, r.status, r.form,
                        r.property, r.note);
    };
    return stored(a) == stored(b);
}
bool sameStored(const UnicodeEntry& a, const UnicodeEntry& b) {
    return a == b;
}
bool sameStored(const FontEntry& a, const FontEntry& b) {
    return a == b;
}
bool sameStored(const ControlEdit& a, const ControlEdit& b) {
    return a == b;
}

template <typename Row>
void changedRows(std::span<const Row> rows, const ProjectSession::RowsByOffset<Row>& base,
                 std::vector<Row>& out) {
    for (const Row& r : rows) {
        const auto it = base.find(r.offset);
        if (it == base.end() || !sameStored(it->second, r)) out.push_back(r);
    }
}

void settingChanges(const std::map<std::string, std::string>& wanted,
                    const std::map<std::string, std::string>& base, SessionChanges& out) {
    for (const auto& [k, v] : wanted) {
        const auto it = base.find(k);
        if (it == base.end() || it->second != v) out.settings[k] = v;
    }
    for (const auto& [k, v] : base) {
        if (!wanted.contains(k)) out.droppedSettings.push_back(k);
    }
}

template <typename Row>
ProjectSession::RowsByOffset<Row> byOffset(std::span<const Row> rows) {
    ProjectSession::RowsByOffset<Row> map;
    map.reserve(rows.size());
    for (const Row& r : rows) map.emplace(r.offset, r);
    return map;
}

}  // namespace

void ProjectSession::setBase(const ProjectTables& tables, std::span<const RemovedRow> removed,
                             const std::map<std::string, std::string>& settings) {
    base_.ascii = byOffset(tables.ascii.rows());
    base_.unicode = byOffset(tables.unicode.rows());
    base_.font = byOffset(tables.font.rows());
    base_.controls = byOffset(tables.controls.rows());
    base_.removed.clear();
    for (const RemovedRow& r : removed) base_.removed.emplace(RowKey{r.table, r.offset}, r);
    base_.settings = settings;
}

Expected<void> ProjectSession::saveAll(const ProjectTables& tables) {
    std::unordered_set<RowKey, RowKeyHash> listed;
    listed.reserve(tables.ascii.count() + tables.unicode.count());
    for (const auto& r : tables.ascii.rows()) listed.insert({TableKind::Ascii, r.offset});
    for (const auto& r : tables.unicode.rows()) listed.insert({TableKind::Unicode, r.offset});
    SessionChanges changes;
    changedRows(tables.ascii.rows(), base_.ascii, changes.ascii);
    changedRows(tables.unicode.rows(), base_.unicode, changes.unicode);
    changedRows(tables.font.rows(), base_.font, changes.font);
    changedRows(tables.controls.rows(), base_.controls, changes.controls);
    for (const auto& [offset, row] : base_.controls) {
        if (std::ranges::find(tables.controls.rows(), offset, &ControlEdit::offset) ==
            tables.controls.rows().end())
            changes.droppedControls.push_back(offset);
    }
    for (const RowKey& key : known_) {
        if (listed.contains(key) || base_.removed.contains(key)) continue;
        if (auto row = knownRow(key)) changes.removed.push_back(std::move(*row));
    }
    // In table and offset order, as the rows were known.
    std::ranges::sort(changes.removed, {}, [](const RemovedRow& r) {
        return RowKey{r.table, r.offset};
    });
    settingChanges(settings_, base_.settings, changes);
    return commit(changes);
}

Expected<void> ProjectSession::saveRows(std::span<const AsciiEntry> rows) {
    SessionChanges changes;
    changes.ascii.assign(rows.begin(), rows.end());
    return commit(changes);
}

Expected<void> ProjectSession::saveRows(std::span<const UnicodeEntry> rows) {
    SessionChanges changes;
    changes.unicode.assign(rows.begin(), rows.end());
    return commit(changes);
}

Expected<void> ProjectSession::saveRows(std::span<const FontEntry> rows) {
    SessionChanges changes;
    changes.font.assign(rows.begin(), rows.end());
    return commit(changes);
}

Expected<void> ProjectSession::commit(const SessionChanges& changes) {
    if (changes.empty()) return {};
    auto written = store_.write(changes, seen_);
    if (!written) return std::unexpected(written.error());
    // What the other process saved is judged against what this session knew before its
    // own write; the rows written now are this session's.
    if (written->before) takeOver(*written->before, changes);
    for (const AsciiEntry& r : changes.ascii) {
        base_.ascii[r.offset] = r;
        base_.removed.erase({TableKind::Ascii, r.offset});
    }
    for (const UnicodeEntry& r : changes.unicode) {
        base_.unicode[r.offset] = r;
        base_.removed.erase({TableKind::Unicode, r.offset});
    }
    for (const FontEntry& r : changes.font) base_.font[r.offset] = r;
    for (const ControlEdit& r : changes.controls) base_.controls[r.offset] = r;
    for (const std::uint64_t offset : changes.droppedControls) base_.controls.erase(offset);
    for (const RemovedRow& r : changes.removed) {
        if (r.table == TableKind::Ascii) base_.ascii.erase(r.offset);
        if (r.table == TableKind::Unicode) base_.unicode.erase(r.offset);
        base_.removed[{r.table, r.offset}] = r;
        know(r);
    }
    for (const auto& [k, v] : changes.settings) base_.settings[k] = v;
    for (const auto& k : changes.droppedSettings) base_.settings.erase(k);
    seen_ = written->changes;
    removed_.clear();
    for (const auto& [key, row] : base_.removed) removed_.push_back(row);
    return {};
}

namespace {

// The rows of one table that another process changed: written or brought back (`rows`),
// or removed (`removed`). `base` and `removedBase` follow the file.
template <typename Row>
void otherRows(TableKind kind, std::span<const Row> fileRows,
               const std::map<std::pair<TableKind, std::uint64_t>, RemovedRow>& fileRemoved,
               const std::set<std::pair<TableKind, std::uint64_t>>& ours,
               ProjectSession::RowsByOffset<Row>& base,
               std::map<std::pair<TableKind, std::uint64_t>, RemovedRow>& removedBase,
               std::vector<Row>& rows, std::vector<RemovedRow>& removed) {
    std::set<std::uint64_t> inFile;
    for (const Row& r : fileRows) {
        inFile.insert(r.offset);
        if (ours.contains({kind, r.offset})) continue;
        const auto it = base.find(r.offset);
        if (it != base.end() && sameStored(it->second, r)) continue;
        rows.push_back(r);
        base[r.offset] = r;
        removedBase.erase({kind, r.offset});
    }
    for (const auto& [key, r] : fileRemoved) {
        if (key.first != kind || ours.contains(key) || inFile.contains(key.second)) continue;
        if (removedBase.contains(key)) continue;
        removed.push_back(r);
        removedBase[key] = r;
        base.erase(key.second);
    }
}

}  // namespace

void ProjectSession::takeOver(const SessionState& other, const SessionChanges& ours) {
    std::set<RowKey> mine;
    for (const auto& r : ours.ascii) mine.insert({TableKind::Ascii, r.offset});
    for (const auto& r : ours.unicode) mine.insert({TableKind::Unicode, r.offset});
    for (const auto& r : ours.font) mine.insert({TableKind::Font, r.offset});
    for (const auto& r : ours.removed) mine.insert({r.table, r.offset});
    std::map<RowKey, RemovedRow> fileRemoved;
    for (const RemovedRow& r : other.removed) fileRemoved.emplace(RowKey{r.table, r.offset}, r);

    otherRows(TableKind::Ascii, other.tables.ascii.rows(), fileRemoved, mine, base_.ascii,
              base_.removed, pending_.ascii, pending_.removed);
    otherRows(TableKind::Unicode, other.tables.unicode.rows(), fileRemoved, mine, base_.unicode,
              base_.removed, pending_.unicode, pending_.removed);
    for (const FontEntry& r : other.tables.font.rows()) {
        if (mine.contains({TableKind::Font, r.offset})) continue;
        const auto it = base_.font.find(r.offset);
        if (it != base_.font.end() && it->second == r) continue;
        pending_.font.push_back(r);
        base_.font[r.offset] = r;
    }
    for (const RemovedRow& r : pending_.removed) know(r);
    // Controls: the other process's bounds, unless this save set or took back the same field.
    std::set<std::uint64_t> ourControls(ours.droppedControls.begin(), ours.droppedControls.end());
    for (const auto& r : ours.controls) ourControls.insert(r.offset);
    for (const ControlEdit& r : other.tables.controls.rows()) {
        if (ourControls.contains(r.offset)) continue;
        const auto it = base_.controls.find(r.offset);
        if (it != base_.controls.end() && it->second == r) continue;
        pending_.controls.push_back(r);
        base_.controls[r.offset] = r;
    }
    for (auto it = base_.controls.begin(); it != base_.controls.end();) {
        if (!ourControls.contains(it->first) &&
            std::ranges::find(other.tables.controls.rows(), it->first, &ControlEdit::offset) ==
                other.tables.controls.rows().end()) {
            pending_.droppedControls.push_back(it->first);
            it = base_.controls.erase(it);
        } else {
            ++it;
        }
    }

    // Settings: the other process's choices, except those saved now.
    for (const auto& [k, v] : other.settings) {
        if (ours.settings.contains(k) || std::ranges::find(ours.droppedSettings, k) != ours.droppedSettings.end()) continue;
        const auto it = base_.settings.find(k);
        if (it != base_.settings.end() && it->second == v) continue;
        base_.settings[k] = v;
        settings_[k] = v;
    }
    for (auto it = base_.settings.begin(); it != base_.settings.end();) {
        const std::string& k = it->first;
        if (!other.settings.contains(k) && !ours.settings.contains(k)) {
            settings_.erase(k);
            it = base_.settings.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// Puts rows onto a table by offset: a listed row is replaced (keeping what the scan derived
// and the file does not hold), a row the table lacks is put in at its place.
template <typename Row>
std::size_t putRows(EntryTable<Row>& table, std::vector<Row>& rows) {
    if (rows.empty()) return 0;
    std::map<std::uint64_t, std::size_t> at;
    for (std::size_t i = 0; i < table.count(); ++i) at.emplace(table.at(i).offset, i);
    std::vector<Row> added;
    for (Row& r : rows) {
        if (const auto it = at.find(r.offset); it != at.end()) {
            Row& listed = table.at(it->second);
            if constexpr (std::is_same_v<Row, AsciiEntry>) r.accessKeyGroup = listed.accessKeyGroup;
            // A font row saved before faces were kept keeps the face the scan read.
            if constexpr (std::is_same_v<Row, FontEntry>) {
                if (r.face.empty()) r.face = listed.face;
            }
            listed = std::move(r);
        } else {
            added.push_back(std::move(r));
        }
    }
    if (!added.empty()) {
        std::vector<Row> all(table.rows().begin(), table.rows().end());
        all.insert(all.end(), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
        std::ranges::stable_sort(all, {}, &Row::offset);
        table.clear();
        table.append(std::span<const Row>(all));
    }
    return rows.size();
}

template <typename Row>
void dropRows(EntryTable<Row>& table, TableKind kind, const std::vector<RemovedRow>& removed) {
    std::set<std::uint64_t> gone;
    for (const RemovedRow& r : removed) {
        if (r.table == kind) gone.insert(r.offset);
    }
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < table.count(); ++i) {
        if (gone.contains(table.at(i).offset)) indexes.push_back(i);
    }
    table.removeRows(indexes);
}

}  // namespace

std::size_t ProjectSession::takeExternalChanges(ProjectTables& tables) {
    ExternalChanges changes = std::exchange(pending_, {});
    const std::size_t count = changes.count();
    putRows(tables.ascii, changes.ascii);
    putRows(tables.unicode, changes.unicode);
    putRows(tables.font, changes.font);
    putRows(tables.controls, changes.controls);
    if (!changes.droppedControls.empty()) {
        std::vector<std::size_t> indexes;
        for (std::size_t i = 0; i < tables.controls.count(); ++i) {
            if (std::ranges::find(changes.droppedControls, tables.controls.at(i).offset) !=
                changes.droppedControls.end())
                indexes.push_back(i);
        }
        tables.controls.removeRows(indexes);
    }
    dropRows(tables.ascii, TableKind::Ascii, changes.removed);
    dropRows(tables.unicode, TableKind::Unicode, changes.removed);
    learn(tables);
    return count;
}

Expected<void> ProjectSession::markRemoved(std::span<const RemovedRow> rows) {
    SessionChanges changes;
    changes.removed.assign(rows.begin(), rows.end());
    return commit(changes);
}

void ProjectSession::unmarkRemoved(std::span<const RemovedRow> rows) {
    std::erase_if(removed_, [&](const RemovedRow& r) {
        return std::find(rows.begin(), rows.end(), r) != rows.end();
    });
}

Expected<void> ProjectSession::setSettings(std::map<std::string, std::string> settings) {
    if (settings == settings_) return {};
    SessionChanges changes;
    settingChanges(settings, base_.settings, changes);
    auto saved = commit(changes);
    if (!saved) return saved;
    // Now what the file holds: the settings given here, and any other key another process
    // saved meanwhile.
    settings_ = base_.settings;
    return {};
}

}  // namespace varnelle
