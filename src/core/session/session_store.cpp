#include "session/session_store.hpp"

#include <sqlite3.h>

#include <string_view>
#include <utility>

namespace varnelle {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ascii(
  offset INTEGER PRIMARY KEY, original BLOB NOT NULL, translation BLOB NOT NULL,
  control BLOB NOT NULL, block INTEGER NOT NULL, original_length INTEGER NOT NULL,
  current_length INTEGER NOT NULL, fill INTEGER NOT NULL, flag TEXT NOT NULL,
  status INTEGER NOT NULL, form BLOB NOT NULL, property BLOB NOT NULL, note TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS unicode(
  offset INTEGER PRIMARY KEY, original BLOB NOT NULL, translation BLOB NOT NULL,
  fill INTEGER NOT NULL, prefix_length INTEGER, status INTEGER NOT NULL,
  usage TEXT NOT NULL, note TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS font(
  offset INTEGER PRIMARY KEY, original_style INTEGER, original_size INTEGER NOT NULL,
  new_style INTEGER, new_size INTEGER NOT NULL, new_raw_size INTEGER,
  change_style INTEGER NOT NULL, change_size INTEGER NOT NULL, raw_size INTEGER,
  form BLOB NOT NULL, control BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS removed(
  kind INTEGER NOT NULL, offset INTEGER NOT NULL, original BLOB NOT NULL,
  form BLOB NOT NULL, control BLOB NOT NULL, property BLOB NOT NULL,
  PRIMARY KEY(kind, offset));
)sql";

constexpr const char* kAsciiInsert =
    "INSERT OR REPLACE INTO ascii VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)";
constexpr const char* kUnicodeInsert = "INSERT OR REPLACE INTO unicode VALUES(?,?,?,?,?,?,?,?)";
constexpr const char* kFontInsert = "INSERT OR REPLACE INTO font VALUES(?,?,?,?,?,?,?,?,?,?,?)";
constexpr const char* kRemovedInsert = "INSERT OR REPLACE INTO removed VALUES(?,?,?,?,?,?)";

// A prepared statement, finalized when it goes.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    [[nodiscard]] bool ok() const { return rc_ == SQLITE_OK; }
    void reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
        column_ = 0;
    }
    Statement& bind(std::int64_t v) {
        sqlite3_bind_int64(s_, ++column_, v);
        return *this;
    }
    Statement& bind(std::string_view v) {
        sqlite3_bind_blob(s_, ++column_, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& bindText(std::string_view v) {
        sqlite3_bind_text(s_, ++column_, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        return *this;
    }
    template <typename T>
    Statement& bind(const std::optional<T>& v) {
        if (v) return bind(static_cast<std::int64_t>(*v));
        sqlite3_bind_null(s_, ++column_);
        return *this;
    }
    // Runs a statement that returns no rows.
    [[nodiscard]] bool run() {
        const int rc = sqlite3_step(s_);
        reset();
        return rc == SQLITE_DONE;
    }
    [[nodiscard]] bool next() { return sqlite3_step(s_) == SQLITE_ROW; }
    [[nodiscard]] std::int64_t integer(int c) const { return sqlite3_column_int64(s_, c); }
    [[nodiscard]] bool isNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    [[nodiscard]] std::string bytes(int c) const {
        const void* p = sqlite3_column_blob(s_, c);
        const int n = sqlite3_column_bytes(s_, c);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
                 : std::string();
    }
    template <typename T>
    [[nodiscard]] std::optional<T> optional(int c) const {
        if (isNull(c)) return std::nullopt;
        return static_cast<T>(integer(c));
    }

  private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = SQLITE_ERROR;
    int column_ = 0;
};

void bindRow(Statement& s, const AsciiEntry& r) {
    s.bind(static_cast<std::int64_t>(r.offset))
        .bind(r.original)
        .bind(r.translation)
        .bind(r.controlName)
        .bind(std::int64_t{r.block})
        .bind(std::int64_t{r.originalLength})
        .bind(std::int64_t{r.currentLength})
        .bind(static_cast<std::int64_t>(r.fill))
        .bindText(r.flag.text())
        .bind(static_cast<std::int64_t>(r.status))
        .bind(r.form)
        .bind(r.property)
        .bindText(r.note);
}

void bindRow(Statement& s, const UnicodeEntry& r) {
    s.bind(static_cast<std::int64_t>(r.offset))
        .bind(r.original)
        .bind(r.translation)
        .bind(static_cast<std::int64_t>(r.fill))
        .bind(r.prefixLength)
        .bind(static_cast<std::int64_t>(r.status))
        .bindText(r.usage)
        .bindText(r.note);
}

void bindRow(Statement& s, const FontEntry& r) {
    s.bind(static_cast<std::int64_t>(r.offset))
        .bind(r.originalStyle)
        .bind(std::int64_t{r.originalSize})
        .bind(r.newStyle)
        .bind(std::int64_t{r.newSize})
        .bind(r.newRawSize)
        .bind(std::int64_t{r.changeStyle})
        .bind(std::int64_t{r.changeSize})
        .bind(r.rawSize)
        .bind(r.form)
        .bind(r.control);
}

void bindRow(Statement& s, const RemovedRow& r) {
    s.bind(static_cast<std::int64_t>(r.table))
        .bind(static_cast<std::int64_t>(r.offset))
        .bind(r.original)
        .bind(r.form)
        .bind(r.control)
        .bind(r.property);
}

FillCode fillOf(std::int64_t v) {
    return v == static_cast<std::int64_t>(FillCode::Space) ? FillCode::Space : FillCode::Zero;
}

RowStatus statusOf(std::int64_t v) {
    return rowStatusFromNumber(static_cast<unsigned>(v)).value_or(RowStatus::Untranslated);
}

}  // namespace

struct SessionStore::Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close(handle); }

    [[nodiscard]] Error error(std::string_view what) const {
        return Error{Error::Code::Io,
                     std::string(what) + "：" + (handle ? sqlite3_errmsg(handle) : "SQLite"), {}};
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

Expected<SessionStore> SessionStore::open(const fs::path& file) {
    auto db = std::make_unique<Db>();
    const auto failed = [&](std::string_view what) -> Expected<SessionStore> {
        Error e = db->error(what);
        e.where = file.string();
        return std::unexpected(std::move(e));
    };
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status))
        return fail(Error::Code::Io, "项目文件不是普通文件", file.string());
    if (sqlite3_open_v2(file.string().c_str(), &db->handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
        return failed("无法打开项目文件");
    sqlite3_busy_timeout(db->handle, 3000);

    int version = 0;
    {
        Statement s(db->handle, "PRAGMA user_version");
        if (!s.ok() || !s.next()) return failed("项目文件已损坏或不是 Varnelle 项目");
        version = static_cast<int>(s.integer(0));
    }
    if (version > kFormatVersion) {
        return fail(Error::Code::InvalidValue,
                    "这个项目由较新版本的 Varnelle 保存（格式 " + std::to_string(version) +
                        "），本版本只能读取格式 " + std::to_string(kFormatVersion) +
                        "。请用新版本打开，或把项目文件移走后重新开始",
                    file.string());
    }
    // WAL keeps a save of one row cheap; each transaction stays atomic.
    if (!db->exec("PRAGMA journal_mode=WAL") || !db->exec("PRAGMA synchronous=NORMAL"))
        return failed("无法打开项目文件");
    if (version == 0) {
        const std::string create = "BEGIN;" + std::string(kSchema) + "PRAGMA user_version=" +
                                   std::to_string(kFormatVersion) + ";COMMIT;";
        if (!db->exec(create.c_str())) return failed("无法写入项目文件");
    }
    return SessionStore(file, std::move(db));
}

namespace {

// Runs `body` inside one transaction; rolls back when it fails.
template <typename Body>
bool inTransaction(sqlite3* db, Body&& body) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    if (!body()) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

template <typename Row>
bool insertRows(sqlite3* db, const char* sql, std::span<const Row> rows) {
    Statement s(db, sql);
    if (!s.ok()) return false;
    for (const Row& row : rows) {
        bindRow(s, row);
        if (!s.run()) return false;
    }
    return true;
}

bool putMeta(sqlite3* db, std::string_view key, std::string_view value) {
    Statement s(db, "INSERT OR REPLACE INTO meta VALUES(?,?)");
    return s.ok() && s.bindText(key).bindText(value).run();
}

bool putSettings(sqlite3* db, const std::map<std::string, std::string>& settings) {
    if (sqlite3_exec(db, "DELETE FROM settings", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    Statement s(db, "INSERT INTO settings VALUES(?,?)");
    if (!s.ok()) return false;
    for (const auto& [k, v] : settings) {
        if (!s.bindText(k).bindText(v).run()) return false;
    }
    return true;
}

}  // namespace

Expected<void> SessionStore::save(const SessionState& state) {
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

Expected<void> SessionStore::save(const FileDigest& target, bool deep, const ProjectTables& tables,
                                  std::span<const RemovedRow> removed,
                                  const std::map<std::string, std::string>& settings) {
    sqlite3* db = db_->handle;
    return saveInTransaction([&] {
        return db_->exec("DELETE FROM ascii; DELETE FROM unicode; DELETE FROM font; DELETE FROM "
                         "removed;") &&
               putMeta(db, "target", target.text()) && putMeta(db, "deep", deep ? "1" : "0") &&
               insertRows(db, kAsciiInsert, tables.ascii.rows()) &&
               insertRows(db, kUnicodeInsert, tables.unicode.rows()) &&
               insertRows(db, kFontInsert, tables.font.rows()) &&
               insertRows(db, kRemovedInsert, removed) && putSettings(db, settings);
    });
}

namespace {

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

}  // namespace

template <typename Body>
Expected<void> SessionStore::saveInTransaction(Body&& body) {
    if (inTransaction(db_->handle, std::forward<Body>(body))) return {};
    Error e = db_->error("无法保存项目");
    e.where = file_.string();
    return std::unexpected(std::move(e));
}

Expected<void> SessionStore::saveRows(std::span<const AsciiEntry> rows) {
    return saveInTransaction([&] {
        return insertRows(db_->handle, kAsciiInsert, rows) &&
               forgetRemoved(db_->handle, TableKind::Ascii, rows);
    });
}

Expected<void> SessionStore::saveRows(std::span<const UnicodeEntry> rows) {
    return saveInTransaction([&] {
        return insertRows(db_->handle, kUnicodeInsert, rows) &&
               forgetRemoved(db_->handle, TableKind::Unicode, rows);
    });
}

Expected<void> SessionStore::saveRows(std::span<const FontEntry> rows) {
    return saveInTransaction([&] { return insertRows(db_->handle, kFontInsert, rows); });
}

Expected<void> SessionStore::saveRemoved(std::span<const RemovedRow> rows) {
    sqlite3* db = db_->handle;
    return saveInTransaction([&] {
        Statement ascii(db, "DELETE FROM ascii WHERE offset=?");
        Statement unicode(db, "DELETE FROM unicode WHERE offset=?");
        for (const RemovedRow& r : rows) {
            Statement& s = r.table == TableKind::Unicode ? unicode : ascii;
            if (r.table != TableKind::Font && !s.bind(static_cast<std::int64_t>(r.offset)).run())
                return false;
        }
        return insertRows(db, kRemovedInsert, rows);
    });
}

Expected<void> SessionStore::saveSettings(const std::map<std::string, std::string>& settings) {
    return saveInTransaction([&] { return putSettings(db_->handle, settings); });
}

Expected<std::optional<SessionState>> SessionStore::load() const {
    sqlite3* db = db_->handle;
    SessionState state;
    bool any = false;
    const auto broken = [&]() -> Expected<std::optional<SessionState>> {
        Error e = db_->error("无法读取项目文件");
        e.where = file_.string();
        return std::unexpected(std::move(e));
    };
    {
        Statement s(db, "SELECT key, value FROM meta");
        if (!s.ok()) return broken();
        while (s.next()) {
            const std::string key = s.bytes(0);
            const std::string value = s.bytes(1);
            if (key == "target") {
                if (auto d = FileDigest::parse(value)) state.target = *d;
                any = true;
            } else if (key == "deep") {
                state.deep = value == "1";
            }
        }
    }
    if (!any) return std::optional<SessionState>{};
    {
        Statement s(db,
                    "SELECT offset, original, translation, control, block, original_length, "
                    "current_length, fill, flag, status, form, property, note FROM ascii ORDER "
                    "BY offset");
        if (!s.ok()) return broken();
        while (s.next()) {
            AsciiEntry r;
            r.offset = static_cast<std::uint64_t>(s.integer(0));
            r.original = s.bytes(1);
            r.translation = s.bytes(2);
            r.controlName = s.bytes(3);
            r.block = static_cast<std::uint32_t>(s.integer(4));
            r.originalLength = static_cast<std::uint32_t>(s.integer(5));
            r.currentLength = static_cast<std::uint32_t>(s.integer(6));
            r.fill = fillOf(s.integer(7));
            r.flag = LengthFlag::parse(s.bytes(8)).value_or(LengthFlag::none());
            r.status = statusOf(s.integer(9));
            r.form = s.bytes(10);
            r.property = s.bytes(11);
            r.note = s.bytes(12);
            state.tables.ascii.append(std::move(r));
        }
    }
    {
        Statement s(db,
                    "SELECT offset, original, translation, fill, prefix_length, status, usage, "
                    "note FROM unicode ORDER BY offset");
        if (!s.ok()) return broken();
        while (s.next()) {
            UnicodeEntry r;
            r.offset = static_cast<std::uint64_t>(s.integer(0));
            r.original = s.bytes(1);
            r.translation = s.bytes(2);
            r.fill = fillOf(s.integer(3));
            r.prefixLength = s.optional<std::uint32_t>(4);
            r.status = statusOf(s.integer(5));
            r.usage = s.bytes(6);
            r.note = s.bytes(7);
            state.tables.unicode.append(std::move(r));
        }
    }
    {
        Statement s(db,
                    "SELECT offset, original_style, original_size, new_style, new_size, "
                    "new_raw_size, change_style, change_size, raw_size, form, control FROM font "
                    "ORDER BY offset");
        if (!s.ok()) return broken();
        while (s.next()) {
            FontEntry r;
            r.offset = static_cast<std::uint64_t>(s.integer(0));
            r.originalStyle = s.optional<std::uint8_t>(1);
            r.originalSize = static_cast<std::uint8_t>(s.integer(2));
            r.newStyle = s.optional<std::uint8_t>(3);
            r.newSize = static_cast<std::uint8_t>(s.integer(4));
            r.newRawSize = s.optional<std::uint32_t>(5);
            r.changeStyle = s.integer(6) != 0;
            r.changeSize = s.integer(7) != 0;
            r.rawSize = s.optional<std::uint32_t>(8);
            r.form = s.bytes(9);
            r.control = s.bytes(10);
            state.tables.font.append(std::move(r));
        }
    }
    {
        Statement s(db,
                    "SELECT kind, offset, original, form, control, property FROM removed ORDER "
                    "BY kind, offset");
        if (!s.ok()) return broken();
        while (s.next()) {
            RemovedRow r;
            r.table = s.integer(0) == 1 ? TableKind::Unicode : TableKind::Ascii;
            r.offset = static_cast<std::uint64_t>(s.integer(1));
            r.original = s.bytes(2);
            r.form = s.bytes(3);
            r.control = s.bytes(4);
            r.property = s.bytes(5);
            state.removed.push_back(std::move(r));
        }
    }
    {
        Statement s(db, "SELECT key, value FROM settings");
        if (!s.ok()) return broken();
        while (s.next()) state.settings[s.bytes(0)] = s.bytes(1);
    }
    return std::optional<SessionState>{std::move(state)};
}

RemovedRow removedRowOf(const AsciiEntry& row) {
    return RemovedRow{TableKind::Ascii, row.offset, row.original, row.form, row.controlName,
                      row.property};
}

RemovedRow removedRowOf(const UnicodeEntry& row) {
    return RemovedRow{TableKind::Unicode, row.offset, row.original, {}, {}, {}};
}

}  // namespace varnelle
