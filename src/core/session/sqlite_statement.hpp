#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnelle::sqlite {

// A prepared statement, finalized when it goes. Texts and bytes are copied when bound: a
// row's field may be a temporary (a flag's text) that is gone by the time the statement runs.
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
        sqlite3_bind_blob(s_, ++column_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindText(std::string_view v) {
        sqlite3_bind_text(s_, ++column_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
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
    [[nodiscard]] bool next() {
        step_ = sqlite3_step(s_);
        return step_ == SQLITE_ROW;
    }
    // True when reading rows stopped on an error rather than at the end.
    [[nodiscard]] bool failed() const { return step_ != SQLITE_ROW && step_ != SQLITE_DONE; }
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
    int step_ = SQLITE_DONE;
    int column_ = 0;
};

}  // namespace varnelle::sqlite
