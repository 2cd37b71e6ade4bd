#pragma once

// The stored form of a saved project's rows: one column list per row type, from which the
// table's schema, its insert and its select are all made. Read and written by the session store.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "session/session_state.hpp"
#include "session/sqlite_statement.hpp"
#include "tables/entries.hpp"

namespace varnelle::session_format {

using sqlite::Statement;

// What a column could not read back: the fault, worded to follow the row's name.
using Fault = std::optional<std::string>;

// One column of a row table: its name, its SQL type with constraints, and how the row's
// field is bound into an insert and read back from a select. Every table of rows is one list
// of these, from which its CREATE TABLE, its insert and its select are all made, so a column
// is declared in this one place.
template <typename Row>
struct Column {
    std::string_view name;
    std::string_view declaration;
    void (*bind)(Statement&, const Row&);
    Fault (*read)(const Statement&, int column, Row&);
};

// A table of rows: its columns in stored order, a key over several columns when there is
// one, the order rows are read back in, and the table's name in messages.
template <typename Row>
struct RowTable {
    std::string_view name;
    std::span<const Column<Row>> columns;
    std::string_view key;
    std::string_view order;
    std::string_view label;
};

template <auto Member>
struct FieldOf;
template <typename R, typename F, F R::*Member>
struct FieldOf<Member> {
    using Row = R;
    using Type = F;
};
template <auto Member>
using RowOf = typename FieldOf<Member>::Row;

// An integer field of any width, or a yes/no stored as 0 and 1.
template <auto Member>
constexpr Column<RowOf<Member>> integerColumn(std::string_view name, std::string_view declaration) {
    using Row = RowOf<Member>;
    using Type = typename FieldOf<Member>::Type;
    return {name, declaration,
            [](Statement& s, const Row& r) { s.bind(static_cast<std::int64_t>(r.*Member)); },
            [](const Statement& s, int c, Row& r) -> Fault {
                r.*Member = static_cast<Type>(s.integer(c));
                return std::nullopt;
            }};
}

// An optional integer field, NULL when it has no value.
template <auto Member>
constexpr Column<RowOf<Member>> nullableColumn(std::string_view name,
                                               std::string_view declaration) {
    using Row = RowOf<Member>;
    using Value = typename FieldOf<Member>::Type::value_type;
    return {name, declaration, [](Statement& s, const Row& r) { s.bind(r.*Member); },
            [](const Statement& s, int c, Row& r) -> Fault {
                r.*Member = s.optional<Value>(c);
                return std::nullopt;
            }};
}

// Bytes in the program's code page, kept as they are.
template <auto Member>
constexpr Column<RowOf<Member>> blobColumn(std::string_view name, std::string_view declaration) {
    using Row = RowOf<Member>;
    return {name, declaration,
            [](Statement& s, const Row& r) { s.bind(std::string_view(r.*Member)); },
            [](const Statement& s, int c, Row& r) -> Fault {
                r.*Member = s.bytes(c);
                return std::nullopt;
            }};
}

// UTF-8 text.
template <auto Member>
constexpr Column<RowOf<Member>> textColumn(std::string_view name, std::string_view declaration) {
    using Row = RowOf<Member>;
    return {name, declaration, [](Statement& s, const Row& r) { s.bindText(r.*Member); },
            [](const Statement& s, int c, Row& r) -> Fault {
                r.*Member = s.bytes(c);
                return std::nullopt;
            }};
}

inline std::optional<FillCode> fillOf(std::int64_t v) {
    if (v == static_cast<std::int64_t>(FillCode::Space)) return FillCode::Space;
    if (v == static_cast<std::int64_t>(FillCode::Zero)) return FillCode::Zero;
    return std::nullopt;
}

inline std::optional<RowStatus> statusOf(std::int64_t v) {
    if (v < 0 || v > 255) return std::nullopt;
    return rowStatusFromNumber(static_cast<unsigned>(v));
}

// A fill code; any other number is refused rather than read as a default.
template <auto Member>
constexpr Column<RowOf<Member>> fillColumn(std::string_view name) {
    using Row = RowOf<Member>;
    return {name, "INTEGER NOT NULL",
            [](Statement& s, const Row& r) { s.bind(static_cast<std::int64_t>(r.*Member)); },
            [](const Statement& s, int c, Row& r) -> Fault {
                const auto fill = fillOf(s.integer(c));
                if (!fill) return "填充码 " + std::to_string(s.integer(c)) + " 无效";
                r.*Member = *fill;
                return std::nullopt;
            }};
}

// A row status; any other number is refused.
template <auto Member>
constexpr Column<RowOf<Member>> statusColumn(std::string_view name) {
    using Row = RowOf<Member>;
    return {name, "INTEGER NOT NULL",
            [](Statement& s, const Row& r) { s.bind(static_cast<std::int64_t>(r.*Member)); },
            [](const Statement& s, int c, Row& r) -> Fault {
                const auto status = statusOf(s.integer(c));
                if (!status) return "状态 " + std::to_string(s.integer(c)) + " 无效";
                r.*Member = *status;
                return std::nullopt;
            }};
}

inline constexpr std::array kAsciiColumns = {
    integerColumn<&AsciiEntry::offset>("offset", "INTEGER PRIMARY KEY"),
    blobColumn<&AsciiEntry::original>("original", "BLOB NOT NULL"),
    blobColumn<&AsciiEntry::translation>("translation", "BLOB NOT NULL"),
    blobColumn<&AsciiEntry::controlName>("control", "BLOB NOT NULL"),
    integerColumn<&AsciiEntry::block>("block", "INTEGER NOT NULL"),
    integerColumn<&AsciiEntry::originalLength>("original_length", "INTEGER NOT NULL"),
    integerColumn<&AsciiEntry::currentLength>("current_length", "INTEGER NOT NULL"),
    fillColumn<&AsciiEntry::fill>("fill"),
    Column<AsciiEntry>{"flag", "TEXT NOT NULL",
                       [](Statement& s, const AsciiEntry& r) { s.bindText(r.flag.text()); },
                       [](const Statement& s, int c, AsciiEntry& r) -> Fault {
                           const std::string flag = s.bytes(c);
                           auto parsed = LengthFlag::parse(flag);
                           if (!parsed) return "长度标志“" + flag + "”无法读取";
                           r.flag = *parsed;
                           return std::nullopt;
                       }},
    statusColumn<&AsciiEntry::status>("status"),
    blobColumn<&AsciiEntry::form>("form", "BLOB NOT NULL"),
    blobColumn<&AsciiEntry::property>("property", "BLOB NOT NULL"),
    textColumn<&AsciiEntry::note>("note", "TEXT NOT NULL"),
};
inline constexpr RowTable<AsciiEntry> kAscii{"ascii", kAsciiColumns, {}, "offset", "ASCII"};

inline constexpr std::array kUnicodeColumns = {
    integerColumn<&UnicodeEntry::offset>("offset", "INTEGER PRIMARY KEY"),
    blobColumn<&UnicodeEntry::original>("original", "BLOB NOT NULL"),
    blobColumn<&UnicodeEntry::translation>("translation", "BLOB NOT NULL"),
    fillColumn<&UnicodeEntry::fill>("fill"),
    nullableColumn<&UnicodeEntry::prefixLength>("prefix_length", "INTEGER"),
    statusColumn<&UnicodeEntry::status>("status"),
    textColumn<&UnicodeEntry::usage>("usage", "TEXT NOT NULL"),
    textColumn<&UnicodeEntry::note>("note", "TEXT NOT NULL"),
};
// A row that cannot be read back is named by its offset, so the offset is read first.
static_assert(kAsciiColumns[0].name == "offset" && kUnicodeColumns[0].name == "offset");

inline constexpr RowTable<UnicodeEntry> kUnicode{
    "unicode", kUnicodeColumns, {}, "offset", "Unicode"};

inline constexpr std::array kFontColumns = {
    integerColumn<&FontEntry::offset>("offset", "INTEGER PRIMARY KEY"),
    nullableColumn<&FontEntry::originalStyle>("original_style", "INTEGER"),
    integerColumn<&FontEntry::originalSize>("original_size", "INTEGER NOT NULL"),
    nullableColumn<&FontEntry::newStyle>("new_style", "INTEGER"),
    integerColumn<&FontEntry::newSize>("new_size", "INTEGER NOT NULL"),
    nullableColumn<&FontEntry::newRawSize>("new_raw_size", "INTEGER"),
    integerColumn<&FontEntry::changeStyle>("change_style", "INTEGER NOT NULL"),
    integerColumn<&FontEntry::changeSize>("change_size", "INTEGER NOT NULL"),
    nullableColumn<&FontEntry::rawSize>("raw_size", "INTEGER"),
    blobColumn<&FontEntry::form>("form", "BLOB NOT NULL"),
    blobColumn<&FontEntry::control>("control", "BLOB NOT NULL"),
    // Added by format 3: older projects hold no face, which the next scan fills in.
    blobColumn<&FontEntry::face>("face", "BLOB NOT NULL DEFAULT x''"),
};
inline constexpr RowTable<FontEntry> kFont{"font", kFontColumns, {}, "offset", "字体"};

inline constexpr std::array kRemovedColumns = {
    // Stored as 0 (ASCII) and 1 (Unicode); font rows are not removed.
    Column<RemovedRow>{
        "kind", "INTEGER NOT NULL",
        [](Statement& s, const RemovedRow& r) { s.bind(static_cast<std::int64_t>(r.table)); },
        [](const Statement& s, int c, RemovedRow& r) -> Fault {
            r.table = s.integer(c) == 1 ? TableKind::Unicode : TableKind::Ascii;
            return std::nullopt;
        }},
    integerColumn<&RemovedRow::offset>("offset", "INTEGER NOT NULL"),
    blobColumn<&RemovedRow::original>("original", "BLOB NOT NULL"),
    blobColumn<&RemovedRow::form>("form", "BLOB NOT NULL"),
    blobColumn<&RemovedRow::control>("control", "BLOB NOT NULL"),
    blobColumn<&RemovedRow::property>("property", "BLOB NOT NULL"),
};
inline constexpr RowTable<RemovedRow> kRemoved{
    "removed", kRemovedColumns, "PRIMARY KEY(kind, offset)", "kind, offset", "移除记录"};

inline constexpr std::array kControlColumns = {
    integerColumn<&ControlEdit::offset>("offset", "INTEGER PRIMARY KEY"),
    Column<ControlEdit>{"size", "INTEGER NOT NULL",
                        [](Statement& s, const ControlEdit& r) { s.bind(std::int64_t{r.size}); },
                        [](const Statement& s, int c, ControlEdit& r) -> Fault {
                            const auto size = s.integer(c);
                            if (size != 2 && size != 4)
                                return "字段长度 " + std::to_string(size) + " 无效";
                            r.size = static_cast<std::uint8_t>(size);
                            return std::nullopt;
                        }},
    blobColumn<&ControlEdit::form>("form", "BLOB NOT NULL"),
    blobColumn<&ControlEdit::control>("control", "BLOB NOT NULL"),
    Column<ControlEdit>{
        "field", "INTEGER NOT NULL",
        [](Statement& s, const ControlEdit& r) { s.bind(static_cast<std::int64_t>(r.field)); },
        [](const Statement& s, int c, ControlEdit& r) -> Fault {
            const auto field = s.integer(c);
            if (field < 0 || field > 3) return "字段 " + std::to_string(field) + " 无效";
            r.field = static_cast<BoundsField>(field);
            return std::nullopt;
        }},
    integerColumn<&ControlEdit::original>("original", "INTEGER NOT NULL"),
    integerColumn<&ControlEdit::value>("value", "INTEGER NOT NULL"),
    integerColumn<&ControlEdit::forStandIn>("standIn", "INTEGER NOT NULL DEFAULT 0"),
};
static_assert(kControlColumns[0].name == "offset");
inline constexpr RowTable<ControlEdit> kControls{
    "controls", kControlColumns, {}, "offset", "控件位置"};

// Tables of names and values: the file's own records (meta) and the saved options.
inline constexpr std::array<std::string_view, 2> kKeyValueTables = {"meta", "settings"};
inline constexpr std::string_view kKeyValueColumns = "key TEXT PRIMARY KEY, value TEXT NOT NULL";

template <typename Row>
std::string columnList(const RowTable<Row>& table) {
    std::string list;
    for (const Column<Row>& c : table.columns) {
        if (!list.empty()) list += ", ";
        list += c.name;
    }
    return list;
}

template <typename Row>
std::string createSql(const RowTable<Row>& table) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + std::string(table.name) + "(";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += std::string(table.columns[i].name) + " " + std::string(table.columns[i].declaration);
    }
    if (!table.key.empty()) sql += ", " + std::string(table.key);
    return sql + ");\n";
}

template <typename Row>
std::string insertSql(const RowTable<Row>& table) {
    std::string marks;
    for (std::size_t i = 0; i < table.columns.size(); ++i) marks += i == 0 ? "?" : ",?";
    return "INSERT OR REPLACE INTO " + std::string(table.name) + "(" + columnList(table) +
           ") VALUES(" + marks + ")";
}

template <typename Row>
std::string selectSql(const RowTable<Row>& table) {
    return "SELECT " + columnList(table) + " FROM " + std::string(table.name) + " ORDER BY " +
           std::string(table.order);
}

// Every table of a project of the current format.
inline std::string schemaSql() {
    std::string sql;
    for (const std::string_view name : kKeyValueTables) {
        sql += "CREATE TABLE IF NOT EXISTS " + std::string(name) + "(" +
               std::string(kKeyValueColumns) + ");\n";
    }
    return sql + createSql(kAscii) + createSql(kUnicode) + createSql(kFont) + createSql(kRemoved) +
           createSql(kControls);
}

}  // namespace varnelle::session_format
