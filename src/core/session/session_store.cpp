#include "session/session_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/platform.hpp"
#include "project/project_paths.hpp"
#include "session/session_format.hpp"
#include "session/sqlite_statement.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

using sqlite::Statement;
using namespace session_format;

// The steps that bring a project of an older format up to the current one, one for each
// older format. Format 2 keeps the controls' moved and resized bounds, format 3 the fonts'
// face names, format 4 which control edits were fitted to pseudo stand-ins. A step's new columns
// are declared exactly as in session_format.hpp, so that an upgraded project and a new one have the
// same tables.
constexpr std::array kFormatSteps = {
    SessionStore::FormatStep{
        1,
        "CREATE TABLE IF NOT EXISTS controls(offset INTEGER PRIMARY KEY, size INTEGER NOT NULL, "
        "form BLOB NOT NULL, control BLOB NOT NULL, field INTEGER NOT NULL, original INTEGER "
        "NOT NULL, value INTEGER NOT NULL);"},
    SessionStore::FormatStep{2, "ALTER TABLE font ADD COLUMN face BLOB NOT NULL DEFAULT x'';"},
    SessionStore::FormatStep{3,
                             "ALTER TABLE controls ADD COLUMN standIn INTEGER NOT NULL DEFAULT 0;"},
};

}  // namespace

struct SessionStore::Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close(handle); }

    // SQLite's reason, with the system's where the file system refused.
    [[nodiscard]] std::string reason() const {
        if (!handle) return "SQLite";
        std::string text = sqlite3_errmsg(handle);
        if (const int e = sqlite3_system_errno(handle); e != 0)
            text += "（" + platform::systemErrorText(e) + "）";
        return text;
    }
    [[nodiscard]] Error error(std::string_view what) const {
        return Error{Error::Code::Io, std::string(what) + "：" + reason(), {}};
    }
    [[nodiscard]] bool exec(const char* sql) const {
        return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

SessionStore::SessionStore(fs::path file, std::unique_ptr<Db> db)
    : file_(std::move(file)), db_(std::move(db)) {}
SessionStore::SessionStore(SessionStore&&) noexcept = default;
SessionStore& SessionStore::operator=(SessionStore&&) noexcept = default;
SessionStore::~SessionStore() = default;

namespace {

constexpr std::string_view kNotAProject = "项目文件已损坏或不是 Varnelle 项目";
constexpr std::string_view kLeftAlone =
    "。文件保持原样，没有打开：请把它移走（或换回一份好的）后再打开程序";

bool damagedFile(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

}  // namespace

std::span<const SessionStore::FormatStep> SessionStore::formatSteps() {
    return kFormatSteps;
}

Expected<SessionStore> SessionStore::open(const fs::path& file) {
    return open(file, FormatHistory{kFormatVersion, kFormatSteps});
}

Expected<SessionStore> SessionStore::open(const fs::path& file, const FormatHistory& history) {
    auto db = std::make_unique<Db>();
    const auto failed = [&](std::string_view what) -> Expected<SessionStore> {
        Error e = db->error(what);
        e.where = file.string();
        return std::unexpected(std::move(e));
    };
    std::error_code ec;
    const auto link = fs::symlink_status(file, ec);
    if (!ec && fs::is_symlink(link)) {
        return fail(Error::Code::Io, std::string(kSessionFileIsLink), file.string());
    }
    const auto status = fs::status(file, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status))
        return fail(Error::Code::Io, "项目文件不是普通文件", file.string());
    // SQLite takes the name in UTF-8 on every system.
    const std::u8string name = file.u8string();
    if (sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db->handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
        return failed("无法打开项目文件");
    sqlite3_busy_timeout(db->handle, 3000);

    // The format number and whether the file holds anything, read in one transaction: a
    // command creating this project in another process commits both at once.
    struct Format {
        int version = 0;
        bool empty = true;
    };
    const auto readFormat = [&]() -> Expected<Format> {
        Format format;
        Statement v(db->handle, "PRAGMA user_version");
        Statement c(db->handle, "SELECT count(*) FROM sqlite_master");
        const bool read = v.ok() && v.next() && c.ok() && c.next();
        if (!read) {
            if (damagedFile(sqlite3_errcode(db->handle)))
                return fail(Error::Code::Format, std::string(kNotAProject), file.string());
            Error e = db->error("无法读取项目文件");
            e.where = file.string();
            return std::unexpected(std::move(e));
        }
        format.version = static_cast<int>(v.integer(0));
        format.empty = c.integer(0) == 0;
        return format;
    };
    const auto checkFormat = [&](const Format& format) -> Expected<void> {
        if (format.version > history.version) {
            return fail(Error::Code::InvalidValue,
                        "这个项目由较新版本的 Varnelle 保存（格式 " +
                            std::to_string(format.version) + "），本版本只能读取格式 " +
                            std::to_string(history.version) +
                            "。请用新版本打开，或把项目文件移走后重新开始",
                        file.string());
        }
        // No format number: an empty file becomes a new project, a database that already
        // holds something is another program's and is not taken over.
        if (format.version == 0 && !format.empty) {
            return fail(Error::Code::Format,
                        "这个文件是另一个程序的数据库，不是 Varnelle 项目" + std::string(kLeftAlone),
                        file.string());
        }
        return {};
    };
    if (!db->exec("BEGIN")) return failed("无法读取项目文件");
    auto format = readFormat();
    (void)db->exec("COMMIT");
    if (!format) return std::unexpected(format.error());
    if (auto ok = checkFormat(*format); !ok) return std::unexpected(ok.error());
    if (sqlite3_db_readonly(db->handle, "main") == 1) {
        return fail(Error::Code::Io,
                    "项目文件只能读不能写（文件只读，或它所在的文件系统只读），译文无法保存",
                    file.string());
    }
    // WAL keeps a save of one row cheap; each transaction stays atomic.
    if (!db->exec("PRAGMA journal_mode=WAL") || !db->exec("PRAGMA synchronous=NORMAL"))
        return failed("无法打开项目文件");
    if (format->version < history.version) {
        // A new project, or one of an older format. Another process may have made or
        // brought it up since the look above, so the look is repeated under the write lock
        // before anything is written.
        const auto abandon = [&](std::string_view what) -> Expected<SessionStore> {
            Error e = db->error(what);
            e.where = file.string();
            (void)db->exec("ROLLBACK");
            return std::unexpected(std::move(e));
        };
        if (!db->exec("BEGIN IMMEDIATE")) return abandon("无法写入项目文件");
        format = readFormat();
        if (!format) {
            (void)db->exec("ROLLBACK");
            return std::unexpected(format.error());
        }
        if (auto ok = checkFormat(*format); !ok) {
            (void)db->exec("ROLLBACK");
            return std::unexpected(ok.error());
        }
        if (format->version == 0) {
            if (!db->exec(schemaSql().c_str())) return abandon("无法写入项目文件");
        } else {
            for (int from = format->version; from < history.version; ++from) {
                const auto step = std::ranges::find(history.steps, from, &FormatStep::from);
                if (step == history.steps.end()) {
                    (void)db->exec("ROLLBACK");
                    return fail(Error::Code::InvalidValue,
                                "本版本无法把项目从格式 " + std::to_string(from) + " 升级" +
                                    std::string(kLeftAlone),
                                file.string());
                }
                if (!db->exec(std::string(step->sql).c_str())) {
                    return abandon("无法把项目从格式 " + std::to_string(from) + " 升级到格式 " +
                                   std::to_string(from + 1));
                }
            }
        }
        if (format->version < history.version) {
            const std::string version = "PRAGMA user_version=" + std::to_string(history.version);
            if (!db->exec(version.c_str())) return abandon("无法写入项目文件");
        }
        if (!db->exec("COMMIT")) return abandon("无法写入项目文件");
    }
    return SessionStore(file, std::move(db));
}

namespace {

template <typename Row>
bool insertRows(sqlite3* db, const RowTable<Row>& table,
                std::type_identity_t<std::span<const Row>> rows) {
    Statement s(db, insertSql(table).c_str());
    if (!s.ok()) return false;
    for (const Row& row : rows) {
        for (const Column<Row>& c : table.columns) c.bind(s, row);
        if (!s.run()) return false;
    }
    return true;
}

bool putMeta(sqlite3* db, std::string_view key, std::string_view value) {
    Statement s(db, "INSERT OR REPLACE INTO meta VALUES(?,?)");
    return s.ok() && s.bindText(key).bindText(value).run();
}

constexpr std::string_view kChangesKey = "changes";

// The file's save count (0 for a file saved before it was counted).
std::optional<std::uint64_t> changeCount(sqlite3* db) {
    Statement s(db, "SELECT value FROM meta WHERE key='changes'");
    if (!s.ok()) return std::nullopt;
    if (!s.next()) return 0;
    return static_cast<std::uint64_t>(std::strtoull(s.bytes(0).c_str(), nullptr, 10));
}

bool replaceSettings(sqlite3* db, const std::map<std::string, std::string>& settings) {
    if (sqlite3_exec(db, "DELETE FROM settings", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    Statement s(db, "INSERT INTO settings VALUES(?,?)");
    if (!s.ok()) return false;
    for (const auto& [k, v] : settings) {
        if (!s.bindText(k).bindText(v).run()) return false;
    }
    return true;
}

// Rows written again are rows again: they leave the removed list of their table.
template <typename Row>
bool forgetRemoved(sqlite3* db, TableKind kind, std::span<const Row> rows) {
    Statement s(db, "DELETE FROM removed WHERE kind=? AND offset=?");
    if (!s.ok()) return false;
    for (const Row& r : rows) {
        if (!s.bind(static_cast<std::int64_t>(kind)).bind(static_cast<std::int64_t>(r.offset)).run())
            return false;
    }
    return true;
}

bool putRemoved(sqlite3* db, std::span<const RemovedRow> rows) {
    Statement ascii(db, "DELETE FROM ascii WHERE offset=?");
    Statement unicode(db, "DELETE FROM unicode WHERE offset=?");
    if (!ascii.ok() || !unicode.ok()) return false;
    for (const RemovedRow& r : rows) {
        Statement& s = r.table == TableKind::Unicode ? unicode : ascii;
        if (r.table != TableKind::Font && !s.bind(static_cast<std::int64_t>(r.offset)).run())
            return false;
    }
    return insertRows(db, kRemoved, rows);
}

bool dropControls(sqlite3* db, std::span<const std::uint64_t> offsets) {
    Statement s(db, "DELETE FROM controls WHERE offset=?");
    if (!s.ok()) return false;
    for (const std::uint64_t offset : offsets) {
        if (!s.bind(static_cast<std::int64_t>(offset)).run()) return false;
    }
    return true;
}

bool putSettings(sqlite3* db, const SessionChanges& c) {
    Statement set(db, "INSERT OR REPLACE INTO settings VALUES(?,?)");
    Statement drop(db, "DELETE FROM settings WHERE key=?");
    if (!set.ok() || !drop.ok()) return false;
    for (const auto& [k, v] : c.settings) {
        if (!set.bindText(k).bindText(v).run()) return false;
    }
    for (const auto& k : c.droppedSettings) {
        if (!drop.bindText(k).run()) return false;
    }
    return true;
}

std::string rowName(std::string_view table, std::uint64_t offset) {
    return std::string(table) + " 表偏移 " + std::to_string(offset) + " 的行";
}

Expected<std::optional<SessionState>> readState(sqlite3* db, const SessionStore::Db& handle,
                                                const fs::path& file);

}  // namespace

Expected<std::uint64_t> SessionStore::save(const SessionState& state) {
    return save(state.target, state.deep, state.tables, state.removed, state.settings);
}

std::optional<std::string> SessionStore::setting(const std::string& key) const {
    Statement s(db_->handle, "SELECT value FROM settings WHERE key=?");
    if (!s.ok()) return std::nullopt;
    s.bindText(key);
    if (!s.next()) return std::nullopt;
    return s.bytes(0);
}

bool SessionStore::holdsTranslations() const {
    Statement s(db_->handle,
                "SELECT 1 FROM ascii WHERE translation != original UNION ALL "
                "SELECT 1 FROM unicode WHERE translation != original LIMIT 1");
    return s.ok() && s.next();
}

Expected<void> SessionStore::copyTo(const fs::path& target) const {
    Statement s(db_->handle, "VACUUM INTO ?");
    if (s.ok() && s.bindText(target.string()).run()) return {};
    Error e = db_->error("无法复制项目文件");
    e.where = target.string();
    return std::unexpected(std::move(e));
}

template <typename Body>
Expected<std::uint64_t> SessionStore::saveInTransaction(Body&& body) {
    sqlite3* db = db_->handle;
    const auto failed = [&] {
        // The reason is read before ROLLBACK, which would replace it by its own success.
        Error e = db_->error("无法保存项目");
        e.where = file_.string();
        if (!sqlite3_get_autocommit(db)) (void)db_->exec("ROLLBACK");
        return std::unexpected(std::move(e));
    };
    if (!db_->exec("BEGIN IMMEDIATE")) return failed();
    const auto before = changeCount(db);
    if (!before) return failed();
    const std::uint64_t after = *before + 1;
    if (!body(*before) || !putMeta(db, kChangesKey, std::to_string(after))) return failed();
    if (!db_->exec("COMMIT")) return failed();
    return after;
}

Expected<std::uint64_t> SessionStore::save(const FileDigest& target, bool deep,
                                           const ProjectTables& tables,
                                           std::span<const RemovedRow> removed,
                                           const std::map<std::string, std::string>& settings) {
    sqlite3* db = db_->handle;
    return saveInTransaction([&](std::uint64_t) {
        return db_->exec(
                   "DELETE FROM ascii; DELETE FROM unicode; DELETE FROM font; DELETE FROM "
                   "removed; DELETE FROM controls;") &&
               putMeta(db, "target", target.text()) && putMeta(db, "deep", deep ? "1" : "0") &&
               insertRows(db, kAscii, tables.ascii.rows()) &&
               insertRows(db, kUnicode, tables.unicode.rows()) &&
               insertRows(db, kFont, tables.font.rows()) && insertRows(db, kRemoved, removed) &&
               insertRows(db, kControls, tables.controls.rows()) && replaceSettings(db, settings);
    });
}

Expected<SessionStore::WriteResult> SessionStore::write(const SessionChanges& c,
                                                        std::uint64_t seen) {
    sqlite3* db = db_->handle;
    WriteResult result;
    std::optional<Error> unreadable;
    auto saved = saveInTransaction([&](std::uint64_t count) {
        if (count != seen) {
            // Another process saved since: what it saved is read in this same transaction,
            // so nothing can come between reading it and writing over it.
            auto state = readState(db, *db_, file_);
            if (!state) {
                unreadable = state.error();
                return false;
            }
            if (*state) result.before = std::move(**state);
        }
        return insertRows(db, kAscii, c.ascii) &&
               forgetRemoved(db, TableKind::Ascii, std::span<const AsciiEntry>(c.ascii)) &&
               insertRows(db, kUnicode, c.unicode) &&
               forgetRemoved(db, TableKind::Unicode, std::span<const UnicodeEntry>(c.unicode)) &&
               insertRows(db, kFont, c.font) && putRemoved(db, c.removed) &&
               insertRows(db, kControls, c.controls) && dropControls(db, c.droppedControls) &&
               putSettings(db, c);
    });
    if (unreadable) return std::unexpected(std::move(*unreadable));
    if (!saved) return std::unexpected(saved.error());
    result.changes = *saved;
    return result;
}

Expected<std::optional<SessionState>> SessionStore::load() const {
    // One read transaction: the rows and the save count come from one snapshot of the file.
    if (!db_->exec("BEGIN")) {
        Error e = db_->error("无法读取项目文件");
        e.where = file_.string();
        return std::unexpected(std::move(e));
    }
    auto state = readState(db_->handle, *db_, file_);
    (void)db_->exec("COMMIT");  // a read transaction: nothing to lose
    return state;
}

namespace {

Expected<std::optional<SessionState>> readState(sqlite3* db, const SessionStore::Db& handle,
                                                const fs::path& file) {
    SessionState state;
    bool any = false;
    const auto broken = [&]() -> Expected<std::optional<SessionState>> {
        if (damagedFile(sqlite3_errcode(db)))
            return fail(Error::Code::Format, std::string(kNotAProject), file.string());
        Error e = handle.error("无法读取项目文件");
        e.where = file.string();
        return std::unexpected(std::move(e));
    };
    // A saved value this version cannot read: the project is refused as it is rather than
    // read with that value replaced by a default (a lost flag unbalances its block).
    const auto damaged = [&](const std::string& what) -> Expected<std::optional<SessionState>> {
        return fail(Error::Code::Format, "项目文件已损坏：" + what + std::string(kLeftAlone),
                    file.string());
    };
    {
        Statement s(db, "SELECT key, value FROM meta");
        if (!s.ok()) return broken();
        while (s.next()) {
            const std::string key = s.bytes(0);
            const std::string value = s.bytes(1);
            if (key == "target") {
                auto d = FileDigest::parse(value);
                if (!d) return damaged("程序记录“" + value + "”无法读取");
                state.target = *d;
                any = true;
            } else if (key == "deep") {
                state.deep = value == "1";
            } else if (key == kChangesKey) {
                state.changes = std::strtoull(value.c_str(), nullptr, 10);
            }
        }
    }
    if (!any) {
        // No target record: a project made but never saved holds no rows either. Rows
        // without the record mean a damaged file, never a new project to write over.
        Statement s(db,
                    "SELECT (SELECT count(*) FROM ascii) + (SELECT count(*) FROM unicode) + "
                    "(SELECT count(*) FROM font) + (SELECT count(*) FROM removed) + "
                    "(SELECT count(*) FROM controls)");
        if (!s.ok() || !s.next()) return broken();
        if (s.integer(0) != 0) {
            return damaged("缺少程序记录，却保存着 " + std::to_string(s.integer(0)) + " 行");
        }
        return std::optional<SessionState>{};
    }
    // Every row of a table, in its order; false when reading stopped, with `fault` naming
    // the row when it holds a value this version cannot read back.
    std::string fault;
    const auto readRows = [&]<typename Row>(const RowTable<Row>& table, auto&& add) {
        Statement s(db, selectSql(table).c_str());
        if (!s.ok()) return false;
        while (s.next()) {
            Row r;
            for (int c = 0; c < static_cast<int>(table.columns.size()); ++c) {
                if (auto f = table.columns[static_cast<std::size_t>(c)].read(s, c, r)) {
                    fault = rowName(table.label, r.offset) + *f;
                    return false;
                }
            }
            add(std::move(r));
        }
        return !s.failed();
    };
    if (!readRows(kAscii, [&](AsciiEntry&& r) { state.tables.ascii.append(std::move(r)); }) ||
        !readRows(kUnicode, [&](UnicodeEntry&& r) { state.tables.unicode.append(std::move(r)); }) ||
        !readRows(kFont, [&](FontEntry&& r) { state.tables.font.append(std::move(r)); }) ||
        !readRows(kRemoved, [&](RemovedRow&& r) { state.removed.push_back(std::move(r)); }) ||
        !readRows(kControls,
                  [&](ControlEdit&& r) { state.tables.controls.append(std::move(r)); })) {
        return fault.empty() ? broken() : damaged(fault);
    }
    {
        Statement s(db, "SELECT key, value FROM settings");
        if (!s.ok()) return broken();
        while (s.next()) state.settings[s.bytes(0)] = s.bytes(1);
        if (s.failed()) return broken();
    }
    return std::optional<SessionState>{std::move(state)};
}

}  // namespace

RemovedRow removedRowOf(const AsciiEntry& row) {
    return RemovedRow{TableKind::Ascii, row.offset, row.original, row.form, row.controlName,
                      row.property};
}

RemovedRow removedRowOf(const UnicodeEntry& row) {
    return RemovedRow{TableKind::Unicode, row.offset, row.original, {}, {}, {}};
}

}  // namespace varnelle
