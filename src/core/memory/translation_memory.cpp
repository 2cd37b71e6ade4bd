/*
 * Keeps a translation memory in an SQLite file, or in RAM, as rows of source, target, language,
 * program, context and change time, unique per source, language and target. open chooses a
 * writable or read-only connection, falling back to an empty temporary memory, and prepare checks
 * the header and makes the schema once. addBatches records units in one transaction, renewing
 * stored rows before inserting new ones. fuzzy refreshes a trigram index held in State, narrows
 * candidates by shared trigrams and length, checks edit distance with KeyDistance, then reads,
 * scores, orders and deduplicates the survivors. exact, concordance, all and size query the table
 * directly.
 */
#include "memory/translation_memory.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/platform.hpp"
#include "session/sqlite_statement.hpp"
#include "text/language_tag.hpp"

namespace varnelle::memory {

namespace fs = std::filesystem;
using sqlite::Statement;

namespace {

// Written into the file's header so that another program's database is never taken over.
constexpr int kApplicationId = 0x564D454D;  // "VMEM"
// Stored as user_version; prepare refuses a file whose number is higher and reads one with an
// equal or lower number as it is.
constexpr int kFormatVersion = 1;

// One row per unit; the UNIQUE constraint is what lets the insert in addBatches do nothing for a
// unit already stored with the same source, language and target.
constexpr const char* kSchema =
    "CREATE TABLE unit("
    " id INTEGER PRIMARY KEY,"
    " source TEXT NOT NULL,"
    " target TEXT NOT NULL,"
    " language TEXT NOT NULL,"
    " program TEXT NOT NULL,"
    " context TEXT NOT NULL,"
    " changed INTEGER NOT NULL,"
    " UNIQUE(source, language, target));";

// The six columns in the order unitAt reads them; every query that feeds unitAt selects exactly
// these, starting at column 0.
constexpr const char* kColumns = "source, target, language, program, context, changed";

// Seconds since the Unix epoch, given to units recorded without a change time of their own.
std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Builds a unit from six consecutive columns starting at `first`, in kColumns order.
MemoryUnit unitAt(const Statement& s, int first = 0) {
    MemoryUnit u;
    u.source = s.bytes(first);
    u.target = s.bytes(first + 1);
    // Earlier versions stored tags as files spelled them ("ZH-CN").
    u.language = canonicalLanguageTag(s.bytes(first + 2));
    u.program = s.bytes(first + 3);
    u.context = s.bytes(first + 4);
    u.changed = s.integer(first + 5);
    return u;
}

// Masks off the extended result code so that the primary code alone decides; prepare then reports
// a format error for a non-database or corrupt file instead of an I/O error.
bool damaged(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Three code points in one number.
using Gram = std::uint64_t;
// Padding put around a key so that its first and last code points each begin or end a trigram of
// their own.
constexpr char32_t kStart = 0x02;
constexpr char32_t kEnd = 0x03;

// The distinct trigrams of a key, sorted. Padding makes n code points into n+2, giving n windows
// of three; e.g. "ab" pads to start,a,b,end and yields (start,a,b) and (a,b,end). An empty key
// yields none.
std::vector<Gram> gramsOf(const std::u32string& key) {
    std::vector<Gram> grams;
    if (key.empty()) return grams;
    std::u32string padded;
    padded.reserve(key.size() + 2);
    padded.push_back(kStart);
    padded += key;
    padded.push_back(kEnd);
    grams.reserve(key.size());
    for (std::size_t i = 0; i + 3 <= padded.size(); ++i) {
        // Each code point is cut to 21 bits, enough for any Unicode code point, so three pack into
        // 63 bits of one 64-bit number without overlapping.
        grams.push_back((static_cast<Gram>(padded[i] & 0x1FFFFF) << 42) |
                        (static_cast<Gram>(padded[i + 1] & 0x1FFFFF) << 21) |
                        static_cast<Gram>(padded[i + 2] & 0x1FFFFF));
    }
    // Sorting and then removing adjacent duplicates leaves each trigram once, so a repeated
    // trigram counts once in postings and in a unit's grams count.
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    return grams;
}

// The most edits two keys of these lengths may differ by for a similarity of `min`.
std::size_t allowedEdits(std::size_t longer, int min) {
    // Similarity is a percentage of the longer key: needed rounds min% of it up and the rest may
    // be edits. E.g. longer 7, min 80: needed = (560+99)/100 = 6, so 1 edit is allowed; the min()
    // keeps the subtraction from going below zero.
    const std::size_t needed = (static_cast<std::size_t>(min) * longer + 99) / 100;
    return longer - std::min(needed, longer);
}

// The edit distance of one key against many, bit-parallel (Myers, in Hyyrö's form for the
// distance between whole texts): a key of at most 64 code points is one machine word per
// column, so a candidate costs one step per code point instead of one per pair of them.
class KeyDistance {
  public:
    // Keys longer than 64 code points and the empty key stay unfit and are measured by
    // editDistance in to().
    explicit KeyDistance(const std::u32string& key) : key_(key) {
        if (key.size() > 64 || key.empty()) return;
        fits_ = true;
        // last_ is the bit of the key's final position, whose delta gives the change in whole-key
        // distance; a 64-long key needs a full mask because shifting by 64 is undefined.
        last_ = std::uint64_t{1} << (key.size() - 1);
        mask_ = key.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << key.size()) - 1;
        // For each code point of the key, a mask of the positions where it occurs: code points
        // under 128 in a flat table, the rest in a map.
        for (std::size_t i = 0; i < key.size(); ++i) {
            const char32_t c = key[i];
            if (c < 128)
                ascii_[c] |= std::uint64_t{1} << i;
            else
                other_[c] |= std::uint64_t{1} << i;
        }
    }

    // The distance to `text`, or more than `limit` when it exceeds it.
    [[nodiscard]] std::size_t to(const std::u32string& text, std::size_t limit) const {
        // Beyond one word the distance comes from editDistance with the limit; in the word case
        // the limit is not consulted and the full distance is returned.
        if (!fits_) return editDistance(key_, text, limit);
        // pv and mv are the positive and negative vertical deltas of the current column; all
        // positive makes column zero read 0,1,2,…, and score starts at the key's length, the
        // bottom of that column.
        std::uint64_t pv = mask_;
        std::uint64_t mv = 0;
        std::size_t score = key_.size();
        for (const char32_t c : text) {
            // eq has a bit at each key position equal to this code point of the text; a code point
            // absent from the key gives 0.
            std::uint64_t eq = 0;
            if (c < 128) {
                eq = ascii_[c];
            } else if (const auto found = other_.find(c); found != other_.end()) {
                eq = found->second;
            }
            // One column of the recurrence: xh and xv mark cells reached by a match or a carried
            // negative delta, and ph and mh are the horizontal deltas derived from them.
            const std::uint64_t xv = eq | mv;
            const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            std::uint64_t ph = mv | ~(xh | pv);
            std::uint64_t mh = pv & xh;
            // The horizontal delta in the last row is the change in distance between the whole key
            // and the text read so far.
            if (ph & last_)
                ++score;
            else if (mh & last_)
                --score;
            ph = (ph << 1) | 1;  // the first row grows by one per code point of the text
            mh <<= 1;
            // Masking drops bits shifted or complemented past the key's length, which would
            // otherwise leak into later columns.
            pv = (mh | ~(xv | ph)) & mask_;
            mv = ph & xv & mask_;
        }
        // E.g. key "ab" against text "b": eq = 0b10, mh gets the last bit, and score falls from 2
        // to 1, the distance of the two.
        return score;
    }

  private:
    // A reference, so the key handed to the constructor must outlive this object; fuzzy keeps both
    // in the same scope.
    const std::u32string& key_;
    bool fits_ = false;
    std::uint64_t last_ = 0;
    std::uint64_t mask_ = 0;
    std::uint64_t ascii_[128] = {};
    std::unordered_map<char32_t, std::uint64_t> other_;
};

}  // namespace

// Owns the connection and the lookup index; the index is built only by refresh and only grows,
// from the highest id it has seen.
struct TranslationMemory::State {
    fs::path file;
    sqlite3* db = nullptr;
    // Why nothing can be recorded, when the memory was opened for lookups only.
    std::optional<std::string> readOnly;

    // The trigram index of the sources.
    struct Indexed {
        // The row's id, used to read the full unit back once it passes the distance check.
        std::int64_t id = 0;
        std::u32string key;
        std::uint32_t grams = 0;  // distinct trigrams of the key
        // The number languageId gave the canonical tag, in order of first appearance.
        std::uint32_t language = 0;
    };
    // Positions in this vector are the uint32 indexes that postings and byLength hold.
    std::vector<Indexed> units;
    // For each trigram, the indexes of units whose keys contain it, ascending because refresh
    // appends units in id order.
    std::unordered_map<Gram, std::vector<std::uint32_t>> postings;
    // byLength[n] lists the units whose key has n code points; it grows to the longest key seen.
    std::vector<std::vector<std::uint32_t>> byLength;  // units by key length
    std::unordered_map<std::string, std::uint32_t> languages;
    // The highest id taken into the index; refresh reads only rows above it.
    std::int64_t lastId = 0;

    // sqlite3_close does nothing with a null handle, so a State whose open failed may still be
    // destroyed.
    ~State() { sqlite3_close(db); }

    // An I/O error naming the file, with this connection's last SQLite message appended when a
    // connection exists.
    Error error(std::string_view what) const {
        std::string text(what);
        if (db) text += std::string("：") + sqlite3_errmsg(db);
        return Error{Error::Code::Io, std::move(text), file.string()};
    }
    bool exec(const char* sql) const {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // A new tag gets the map's size before insertion as its number; a tag seen before keeps its
    // own.
    std::uint32_t languageId(const std::string& tag) {
        return languages.try_emplace(tag, static_cast<std::uint32_t>(languages.size()))
            .first->second;
    }

    // Takes the units added since the last look (by this process or another) into the index.
    Expected<void> refresh() {
        // Ordering by id leaves lastId at the largest id read, so the next call resumes right
        // after it.
        Statement s(db, "SELECT id, source, language FROM unit WHERE id > ? ORDER BY id");
        if (!s.ok()) return std::unexpected(error("无法读取记忆库"));
        s.bind(lastId);
        while (s.next()) {
            Indexed u;
            u.id = s.integer(0);
            u.key = matchKey(s.bytes(1));
            u.language = languageId(canonicalLanguageTag(s.bytes(2)));
            const auto grams = gramsOf(u.key);
            u.grams = static_cast<std::uint32_t>(grams.size());
            const auto index = static_cast<std::uint32_t>(units.size());
            for (const Gram g : grams) postings[g].push_back(index);
            if (byLength.size() <= u.key.size()) byLength.resize(u.key.size() + 1);
            byLength[u.key.size()].push_back(index);
            lastId = u.id;
            units.push_back(std::move(u));
        }
        // A failure part way leaves the units read so far indexed and lastId at the last of them,
        // so a later call continues from there.
        if (s.failed()) return std::unexpected(error("无法读取记忆库"));
        return {};
    }
};

TranslationMemory::TranslationMemory(std::unique_ptr<State> state) : state_(std::move(state)) {}
TranslationMemory::TranslationMemory(TranslationMemory&&) noexcept = default;
TranslationMemory& TranslationMemory::operator=(TranslationMemory&&) noexcept = default;
TranslationMemory::~TranslationMemory() = default;

const fs::path& TranslationMemory::file() const {
    return state_->file;
}

namespace {

constexpr std::string_view kNotAMemory = "记忆库文件已损坏或不是 Varnelle 记忆库";
constexpr std::string_view kOpenedToRead = "记忆库只为查找而打开，译文无法存入";

// Writable files are switched to WAL; ReadOnly files are only checked; Temporary connections live
// in RAM and get their schema at once.
enum class Kind { Writable, ReadOnly, Temporary };

Expected<void> prepare(TranslationMemory::State& s, Kind kind);

// Why the memory cannot be written, when the system says so beforehand: SQLite would only
// say that it is "unable to open database file".
std::optional<std::string> whyNotWritable(const fs::path& file, bool exists) {
    // Checked ahead so the user gets a reason: an existing file that can't be written, or a folder
    // where the side files cannot be made.
    if (exists && !platform::canWrite(file)) return "记忆库文件是只读的，译文无法存入";
    // A bare file name lies in the current folder.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    if (fs::is_directory(folder, ec) && !platform::canWrite(folder))
        return "记忆库所在的文件夹不可写（记忆库要在其中建立 -wal、-shm 文件），译文无法存入";
    return std::nullopt;
}

// The file as an SQLite URI, so that it can be opened read-only and, where need be, without
// the side files a reader of a WAL database otherwise makes.
std::string uriOf(const fs::path& file, bool immutable) {
    const std::u8string name = file.generic_u8string();
    std::string uri = "file:";
    if (file.is_absolute()) uri += name.starts_with(u8"/") ? "//" : "///";
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char8_t c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || c == u8'%' || c == u8'?' || c == u8'#') {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        } else {
            uri += static_cast<char>(byte);
        }
    }
    // immutable=1 tells SQLite the file cannot change, so it takes no locks and makes no side
    // files.
    return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

}  // namespace

// ReadWrite fails when whyNotWritable gives a reason; other access that isn't ReadOnly falls back
// to reading and keeps the reason, which addBatches later returns as its error.
Expected<TranslationMemory> TranslationMemory::open(const fs::path& file, MemoryAccess access) {
    auto state = std::make_unique<State>();
    state->file = file;
    std::error_code ec;
    const auto status = fs::status(file, ec);
    // A status error is not fatal here: exists then reads false and the open below reports any
    // trouble.
    if (!ec && fs::exists(status) && !fs::is_regular_file(status))
        return fail(Error::Code::Io, "记忆库不是普通文件", file.string());
    const bool exists = fs::exists(status);
    std::optional<std::string> readOnly;
    if (access == MemoryAccess::ReadOnly) {
        readOnly = std::string(kOpenedToRead);
    } else if (auto why = whyNotWritable(file, exists)) {
        if (access == MemoryAccess::ReadWrite) return fail(Error::Code::Io, *why, file.string());
        readOnly = std::move(why);
    }
    if (readOnly) {
        if (!exists) {
            // Nothing to look up: an empty memory, and no file made for it.
            auto empty = openTemporary();
            if (empty) {
                empty->state_->file = file;
                empty->state_->readOnly = std::move(readOnly);
            }
            return empty;
        }
        // Read-only; a reader of a WAL database makes its side files unless it is told the
        // file cannot change, which a file nobody here may write cannot.
        for (const bool immutable : {false, true}) {
            const std::string uri = uriOf(file, immutable);
            if (sqlite3_open_v2(uri.c_str(), &state->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                nullptr) != SQLITE_OK)
                return std::unexpected(state->error("无法打开记忆库"));
            auto ok = prepare(*state, Kind::ReadOnly);
            if (ok) {
                state->readOnly = std::move(readOnly);
                return TranslationMemory(std::move(state));
            }
            const int rc = sqlite3_errcode(state->db) & 0xFF;
            if (immutable || (rc != SQLITE_CANTOPEN && rc != SQLITE_READONLY))
                return std::unexpected(ok.error());
            sqlite3_close(state->db);
            state->db = nullptr;
        }
    }
    // SQLite creates the file but not its folders, so those are made first for a new memory.
    if (!exists && file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec)
            return fail(Error::Code::Io, "无法建立记忆库所在的文件夹：" + ec.message(),
                        file.parent_path().string());
    }
    const std::u8string name = file.u8string();
    // SQLite takes file names as UTF-8, hence the u8string.
    if (sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &state->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return std::unexpected(state->error("无法打开记忆库"));
    if (auto ok = prepare(*state, Kind::Writable); !ok) return std::unexpected(ok.error());
    return TranslationMemory(std::move(state));
}

// An empty memory in RAM with its schema; nothing reaches disk and it ends with the object.
Expected<TranslationMemory> TranslationMemory::openTemporary() {
    auto state = std::make_unique<State>();
    if (sqlite3_open_v2(":memory:", &state->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        return std::unexpected(state->error("无法打开记忆库"));
    if (auto ok = prepare(*state, Kind::Temporary); !ok) return std::unexpected(ok.error());
    return TranslationMemory(std::move(state));
}

namespace {

Expected<void> prepare(TranslationMemory::State& s, Kind kind) {
    // Waits up to five seconds for a lock held by another connection before a statement reports
    // busy.
    sqlite3_busy_timeout(s.db, 5000);
    // A database with no tables counts as new, reported as id 0 whatever its header says; with
    // tables, an id other than kApplicationId is refused and the file left alone.
    const auto header = [&]() -> Expected<std::pair<int, int>> {
        Statement app(s.db, "PRAGMA application_id");
        Statement version(s.db, "PRAGMA user_version");
        Statement tables(s.db, "SELECT count(*) FROM sqlite_master");
        if (!(app.ok() && app.next() && version.ok() && version.next() && tables.ok() &&
              tables.next())) {
            if (damaged(sqlite3_errcode(s.db)))
                return fail(Error::Code::Format, std::string(kNotAMemory), s.file.string());
            return std::unexpected(s.error("无法读取记忆库"));
        }
        const bool empty = tables.integer(0) == 0;
        if (empty) return std::pair{0, 0};
        if (app.integer(0) != kApplicationId)
            return fail(Error::Code::Format,
                        std::string(kNotAMemory) + "：这是另一个程序的数据库，没有改动它",
                        s.file.string());
        return std::pair{kApplicationId, static_cast<int>(version.integer(0))};
    };
    auto found = header();
    if (!found) return std::unexpected(found.error());
    if (found->second > kFormatVersion)
        return fail(Error::Code::InvalidValue,
                    "记忆库由较新版本的 Varnelle 保存（格式 " + std::to_string(found->second) +
                        "），本版本只能读取格式 " + std::to_string(kFormatVersion),
                    s.file.string());
    // A read-only file with no tables is swapped for an empty database in RAM, which then takes
    // the Temporary path below and gets the schema.
    if (kind == Kind::ReadOnly) {
        if (found->first != 0) return {};
        // A file without a memory in it yet: looked up as an empty memory.
        sqlite3_close(s.db);
        s.db = nullptr;
        if (sqlite3_open_v2(":memory:", &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            return std::unexpected(s.error("无法打开记忆库"));
        kind = Kind::Temporary;
    }
    if (kind == Kind::Writable) {
        // Returns 1 when the main database came up read-only despite the read-write request.
        if (sqlite3_db_readonly(s.db, "main") == 1)
            return fail(Error::Code::Io, "记忆库只能读不能写，译文无法存入", s.file.string());
        // WAL: lookups of one process never wait for another's writing.
        if (!s.exec("PRAGMA journal_mode=WAL") || !s.exec("PRAGMA synchronous=NORMAL")) {
            if (damaged(sqlite3_errcode(s.db)))
                return fail(Error::Code::Format, std::string(kNotAMemory), s.file.string());
            return std::unexpected(s.error("无法打开记忆库"));
        }
    }
    // The header is read again under BEGIN IMMEDIATE: a process that made the schema meanwhile
    // holds the write lock until it commits, so the second read sees its tables and the schema is
    // not made twice.
    if (found->first == 0) {
        // A new memory; another process may be making it at the same moment.
        if (!s.exec("BEGIN IMMEDIATE")) return std::unexpected(s.error("无法写入记忆库"));
        auto again = header();
        if (!again) {
            (void)s.exec("ROLLBACK");
            return std::unexpected(again.error());
        }
        if (again->first == 0) {
            const std::string setup =
                std::string(kSchema) + "PRAGMA application_id=" + std::to_string(kApplicationId) +
                ";PRAGMA user_version=" + std::to_string(kFormatVersion) + ";";
            if (!s.exec(setup.c_str())) {
                auto e = s.error("无法写入记忆库");
                (void)s.exec("ROLLBACK");
                return std::unexpected(std::move(e));
            }
        }
        if (!s.exec("COMMIT")) return std::unexpected(s.error("无法写入记忆库"));
    }
    // The lookup index waits for the first lookup: recording alone never needs it.
    return {};
}

}  // namespace

// Hands the whole span over as the only batch; the callback's second call returns an empty span,
// which ends addBatches.
Expected<AddReport> TranslationMemory::add(std::span<const MemoryUnit> units) {
    bool given = false;
    return addBatches([&]() -> Expected<std::span<const MemoryUnit>> {
        if (given) return std::span<const MemoryUnit>();
        given = true;
        return units;
    });
}

// Records every batch in one transaction: an error from the callback or from SQLite rolls all of
// them back, so an import is kept whole or not at all.
Expected<AddReport> TranslationMemory::addBatches(const UnitBatches& next) {
    State& s = *state_;
    if (s.readOnly) return fail(Error::Code::Io, *s.readOnly, s.file.string());
    AddReport report;
    // The write lock is taken at the start, so another writer waits up to the busy timeout instead
    // of failing mid-import.
    if (!s.exec("BEGIN IMMEDIATE")) return std::unexpected(s.error("无法写入记忆库"));
    const auto abandon = [&](std::string_view what) -> Expected<AddReport> {
        auto e = s.error(what);
        (void)s.exec("ROLLBACK");
        return std::unexpected(std::move(e));
    };
    Statement insert(s.db,
                     "INSERT INTO unit(source, target, language, program, context, changed) "
                     "VALUES(?,?,?,?,?,?) ON CONFLICT DO NOTHING");
    // A stored unit renewed: its program and place are never replaced by none, nor by an
    // older copy's. Its language may be stored in another letter case by an earlier version.
    Statement update(s.db,
                     "UPDATE unit SET"
                     " program=CASE WHEN ?1<>'' AND (?3>=changed OR program='') THEN ?1"
                     " ELSE program END,"
                     " context=CASE WHEN ?2<>'' AND (?3>=changed OR context='') THEN ?2"
                     " ELSE context END,"
                     " changed=max(changed, ?3)"
                     " WHERE source=?4 AND target=?5 AND language=?6 COLLATE NOCASE");
    if (!insert.ok() || !update.ok()) return abandon("无法写入记忆库");
    const std::int64_t present = now();
    for (;;) {
        auto batch = next();
        if (!batch) {
            (void)s.exec("ROLLBACK");
            return std::unexpected(std::move(batch.error()));
        }
        if (batch->empty()) break;
        for (const MemoryUnit& u : *batch) {
            // Units without a source or target, or whose target repeats the source, are counted as
            // skipped and not stored.
            if (u.source.empty() || u.target.empty() || u.target == u.source) {
                ++report.skipped;
                continue;
            }
            // A unit without a time takes the call's start time, the same for every batch.
            const std::int64_t changed = u.changed ? u.changed : present;
            const std::string language = canonicalLanguageTag(u.language);
            // Update first: program and context are replaced only when given and the renewal is as
            // new or the stored value empty; changed keeps the later time. E.g. stored program "x"
            // at 200, renewed with "y" at 100: program stays "x", changed stays 200.
            if (!update.bindText(u.program)
                     .bindText(u.context)
                     .bind(changed)
                     .bindText(u.source)
                     .bindText(u.target)
                     .bindText(language)
                     .run())
                return abandon("无法写入记忆库");
            // A row matched, in any letter case of its language, so nothing is inserted.
            if (sqlite3_changes(s.db) > 0) {
                ++report.updated;
                continue;
            }
            if (!insert.bindText(u.source)
                     .bindText(u.target)
                     .bindText(language)
                     .bindText(u.program)
                     .bindText(u.context)
                     .bind(changed)
                     .run())
                return abandon("无法写入记忆库");
            // When the insert changes nothing because of the conflict clause, the unit is counted
            // as updated.
            ++(sqlite3_changes(s.db) == 1 ? report.added : report.updated);
        }
    }
    if (!s.exec("COMMIT")) return abandon("无法写入记忆库");
    return report;
}

// Builds or extends the index ahead of time, so the first fuzzy call doesn't pay for it.
Expected<void> TranslationMemory::prepareLookups() const {
    return state_->refresh();
}

// Counts only what the index holds, which lags the table until the next refresh.
std::size_t TranslationMemory::indexedUnits() const {
    return state_->units.size();
}

// Uses no index. An empty language matches any; otherwise it is compared ignoring letter case.
// Among several targets for one source, the latest change, then the highest id, wins.
Expected<std::optional<MemoryUnit>> TranslationMemory::exact(std::string_view source,
                                                             std::string_view language) const {
    const State& s = *state_;
    Statement q(s.db, (std::string("SELECT ") + kColumns +
                       " FROM unit WHERE source=? AND (?='' OR language=? COLLATE NOCASE) "
                       "ORDER BY changed DESC, id DESC LIMIT 1")
                          .c_str());
    if (!q.ok()) return std::unexpected(s.error("无法读取记忆库"));
    q.bindText(source).bindText(language).bindText(language);
    if (q.next()) return std::optional<MemoryUnit>(unitAt(q));
    if (q.failed()) return std::unexpected(s.error("无法读取记忆库"));
    return std::optional<MemoryUnit>();
}

Expected<std::vector<MemoryMatch>> TranslationMemory::fuzzy(std::string_view source,
                                                            std::string_view language,
                                                            int minSimilarity,
                                                            std::size_t limit) const {
    // Refreshing first finds units added by any process since the last lookup.
    State& s = *state_;
    if (auto ok = s.refresh(); !ok) return std::unexpected(ok.error());
    // Thresholds outside 1..100 are pulled to the nearer bound.
    const int min = std::clamp(minSimilarity, 1, 100);
    const std::u32string key = matchKey(source);
    const auto grams = gramsOf(key);
    const std::size_t queryGrams = grams.size();
    std::optional<std::uint32_t> wanted;
    // A language never indexed can match nothing, so the search ends with no matches.
    if (!language.empty()) {
        const auto found = s.languages.find(canonicalLanguageTag(language));
        if (found == s.languages.end()) return std::vector<MemoryMatch>();
        wanted = found->second;
    }

    // Shared trigrams per unit. A key that differs by d edits keeps all but at most 3d of
    // its distinct trigrams, so a unit sharing fewer cannot be similar enough.
    std::vector<std::uint32_t> shared(s.units.size(), 0);
    // Each unit with at least one shared trigram, listed once, so only those are checked instead
    // of the whole index.
    std::vector<std::uint32_t> touched;
    for (const Gram g : grams) {
        const auto found = s.postings.find(g);
        if (found == s.postings.end()) continue;
        for (const std::uint32_t u : found->second) {
            if (shared[u]++ == 0) touched.push_back(u);
        }
    }
    std::vector<std::uint32_t> verify;
    // A candidate must have the wanted language, a length difference within the allowed edits, and
    // shared trigrams plus three per edit reaching the larger trigram count. E.g. two
    // 10-code-point keys with 10 distinct trigrams each, min 80: 2 edits, so at least 4 shared.
    const auto worthTrying = [&](std::uint32_t u) {
        const State::Indexed& unit = s.units[u];
        if (wanted && unit.language != *wanted) return false;
        const std::size_t longer = std::max(key.size(), unit.key.size());
        const std::size_t edits = allowedEdits(longer, min);
        const std::size_t apart = key.size() > unit.key.size() ? key.size() - unit.key.size()
                                                               : unit.key.size() - key.size();
        if (apart > edits) return false;
        const std::size_t most = std::max<std::size_t>(queryGrams, unit.grams);
        return shared[u] + 3 * edits >= most;
    };
    for (const std::uint32_t u : touched) {
        if (worthTrying(u)) verify.push_back(u);
    }
    // Short keys may be similar enough without sharing a trigram: those lengths are read whole.
    for (std::size_t length = 0; length < s.byLength.size(); ++length) {
        const std::size_t longer = std::max(key.size(), length);
        const std::size_t edits = allowedEdits(longer, min);
        const std::size_t apart = key.size() > length ? key.size() - length : length - key.size();
        if (apart > edits || 3 * edits < queryGrams) continue;
        for (const std::uint32_t u : s.byLength[length]) {
            // shared[u] == 0 keeps units already weighed from touched from being added twice.
            if (shared[u] == 0 && worthTrying(u)) verify.push_back(u);
        }
    }

    struct Scored {
        std::uint32_t unit;
        int similarity;
        MemoryUnit stored;
    };
    std::vector<Scored> scored;
    Statement read(s.db, (std::string("SELECT ") + kColumns + " FROM unit WHERE id=?").c_str());
    if (!read.ok()) return std::unexpected(s.error("无法读取记忆库"));
    // The position masks are built once for the query and used for every candidate.
    const KeyDistance distance(key);
    for (const std::uint32_t u : verify) {
        const State::Indexed& unit = s.units[u];
        const std::size_t edits = allowedEdits(std::max(key.size(), unit.key.size()), min);
        // The exact distance on keys rules a unit out before its row is read.
        if (distance.to(unit.key, edits) > edits) continue;
        read.bind(unit.id);
        // A row gone since indexing is skipped; reset lets the statement be bound again.
        if (!read.next()) {
            if (read.failed()) return std::unexpected(s.error("无法读取记忆库"));
            read.reset();
            continue;
        }
        MemoryUnit stored = unitAt(read);
        read.reset();
        // The final score comes from similarity on the original texts, not the keys, so it is
        // checked against min once more.
        const int score = similarity(source, stored.source, min);
        if (score >= min) scored.push_back({u, score, std::move(stored)});
    }
    // Best first: higher similarity, then later change, then the later indexed unit.
    std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.similarity != b.similarity) return a.similarity > b.similarity;
        if (a.stored.changed != b.stored.changed) return a.stored.changed > b.stored.changed;
        return a.unit > b.unit;
    });
    std::vector<MemoryMatch> matches;
    for (Scored& c : scored) {
        if (matches.size() >= limit) break;
        // Keeps only the best of units with equal source and target, such as one pair stored under
        // two languages; the limit counts kept matches.
        const bool seen = std::any_of(matches.begin(), matches.end(), [&](const MemoryMatch& m) {
            return m.unit.source == c.stored.source && m.unit.target == c.stored.target;
        });
        if (seen) continue;
        MemoryMatch m;
        m.differences = textDifferences(source, c.stored.source);
        m.similarity = c.similarity;
        m.unit = std::move(c.stored);
        matches.push_back(std::move(m));
    }
    return matches;
}

// Units whose source or target contains the text after lower(), latest change first, up to limit;
// SQLite's built-in lower() folds only ASCII letters. An empty text returns nothing without a
// query.
Expected<std::vector<MemoryUnit>> TranslationMemory::concordance(std::string_view text,
                                                                 std::size_t limit) const {
    const State& s = *state_;
    std::vector<MemoryUnit> found;
    if (text.empty()) return found;
    Statement q(s.db,
                (std::string("SELECT ") + kColumns +
                 " FROM unit WHERE instr(lower(source), lower(?1)) > 0 OR "
                 "instr(lower(target), lower(?1)) > 0 ORDER BY changed DESC, id DESC LIMIT ?2")
                    .c_str());
    if (!q.ok()) return std::unexpected(s.error("无法读取记忆库"));
    q.bindText(text).bind(static_cast<std::int64_t>(limit));
    while (q.next()) found.push_back(unitAt(q));
    if (q.failed()) return std::unexpected(s.error("无法读取记忆库"));
    return found;
}

// Every unit, earliest change first with id breaking ties, loaded at once.
Expected<std::vector<MemoryUnit>> TranslationMemory::all() const {
    const State& s = *state_;
    std::vector<MemoryUnit> units;
    Statement q(s.db,
                (std::string("SELECT ") + kColumns + " FROM unit ORDER BY changed, id").c_str());
    if (!q.ok()) return std::unexpected(s.error("无法读取记忆库"));
    while (q.next()) units.push_back(unitAt(q));
    if (q.failed()) return std::unexpected(s.error("无法读取记忆库"));
    return units;
}

// Counts table rows, which can exceed indexedUnits until the index is refreshed.
Expected<std::size_t> TranslationMemory::size() const {
    const State& s = *state_;
    Statement q(s.db, "SELECT count(*) FROM unit");
    if (!q.ok() || !q.next()) return std::unexpected(s.error("无法读取记忆库"));
    return static_cast<std::size_t>(q.integer(0));
}

}  // namespace varnelle::memory
