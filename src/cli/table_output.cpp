#include "table_output.hpp"

#include <algorithm>
#include <array>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tables/cells.hpp"
#include "usage/row_usage.hpp"

namespace varnelle::cli {

namespace {

std::string utf8(std::string_view gbk, const CodePage& codePage) {
    return codePage.toUtf8Lossy(gbk);
}

// One UTF-8 character at `i`: its length in bytes and the terminal cells it takes (two for
// CJK and full-width forms, which start at U+1100).
std::pair<std::size_t, std::size_t> utf8Char(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    if (n < 3 || i + n > s.size()) return {n, 1};
    char32_t cp = n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {n, cp >= 0x1100 ? 2u : 1u};
}

std::size_t displayWidth(std::string_view utf8Text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8Text.size();) {
        const auto [n, w] = utf8Char(utf8Text, i);
        width += w;
        i += n;
    }
    return width;
}

constexpr std::size_t kMaxCellWidth = 40;

// Control characters inside a text are shown escaped so that a row stays on one line, and
// a text wider than a column is cut with "…" (the JSON output carries every text whole).
std::string printable(std::string_view gbk, const CodePage& codePage) {
    std::string s;
    for (char c : utf8(gbk, codePage)) {
        if (c == '\r')
            s += "\\r";
        else if (c == '\n')
            s += "\\n";
        else if (c == '\t')
            s += "\\t";
        else
            s += c;
    }
    if (displayWidth(s) <= kMaxCellWidth) return s;
    std::string cut;
    std::size_t width = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto [n, w] = utf8Char(s, i);
        if (width + w > kMaxCellWidth - 1) break;
        cut.append(s, i, n);
        width += w;
        i += n;
    }
    return cut + "…";
}

// The columns 0..N-1, for tables whose headers name their leading columns in order.
template <typename Column, std::size_t N>
constexpr std::array<Column, N> leadingColumns() {
    std::array<Column, N> columns{};
    for (std::size_t c = 0; c < N; ++c) columns[c] = static_cast<Column>(c);
    return columns;
}

// `columns[i]` is the column headed `headers[i]`.
template <typename Row, typename Column, std::size_t N>
void printTextTable(const char* title, const EntryTable<Row>& table,
                    const std::array<std::string_view, N>& headers, const CodePage& codePage,
                    const std::array<Column, N>& columns = leadingColumns<Column, N>()) {
    std::vector<std::vector<std::string>> cells;
    cells.reserve(table.count() + 1);
    cells.emplace_back(headers.begin(), headers.end());
    for (const Row& row : table.rows()) {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < N; ++c)
            line.push_back(printable(cellText(row, columns[c], codePage), codePage));
        cells.push_back(std::move(line));
    }
    std::array<std::size_t, N> widths{};
    for (const auto& line : cells) {
        for (std::size_t c = 0; c < N; ++c) widths[c] = std::max(widths[c], displayWidth(line[c]));
    }
    std::cout << title << " (" << table.count() << ")\n";
    for (const auto& line : cells) {
        std::string out;
        for (std::size_t c = 0; c < N; ++c) {
            out += line[c];
            if (c + 1 < N)
                out.append(
                       widths[c] > displayWidth(line[c]) ? widths[c] - displayWidth(line[c]) : 0,
                       ' ')
                    .append("  ");
        }
        std::cout << out << '\n';
    }
    std::cout << '\n';
}

usage::RowUsage rowUsage(const AsciiEntry& row, const usage::FormNames& forms) {
    return usage::asciiRowUsage(row, forms);
}
usage::RowUsage rowUsage(const UnicodeEntry& row, const usage::FormNames&) {
    return usage::unicodeRowUsage(row);
}

// One JSON object per row, keyed by the field names, each cell as the table shows it: a
// number where the column holds one, else its text in UTF-8. `columns[i]` is the column
// named `names[i]`.
template <typename Row, typename Column, std::size_t N>
nlohmann::json jsonRows(const EntryTable<Row>& table, const std::array<std::string_view, N>& names,
                        const CodePage& codePage, const usage::FormNames& forms = {},
                        const std::array<Column, N>& columns = leadingColumns<Column, N>()) {
    auto rows = nlohmann::json::array();
    for (const Row& row : table.rows()) {
        nlohmann::json object = nlohmann::json::object();
        for (std::size_t c = 0; c < N; ++c) {
            const auto column = columns[c];
            const std::string text = cellText(row, column, codePage);
            const std::string key(names[c]);
            if (isNumberColumn(column)) {
                if (auto n = parseDecimal(text, UINT64_MAX)) {
                    object[key] = *n;
                    continue;
                }
            }
            object[key] = utf8(text, codePage);
        }
        // The translator's judgement and note travel with text rows.
        if constexpr (!std::is_same_v<Row, FontEntry>) {
            object["Status"] = std::string(statusName(row.status));
            if (!row.note.empty()) object["Note"] = row.note;
            // What the scan took the text for, and why, as the workbench shows it.
            const usage::RowUsage verdict = rowUsage(row, forms);
            object["Usage"] = std::string(usage::textUseName(verdict.use));
            object["UsageReason"] = verdict.reason;
        }
        rows.push_back(std::move(object));
    }
    return rows;
}

}  // namespace

void printTables(const ProjectTables& t, bool json, bool deep, const usage::FormNames& forms) {
    if (!json) {
        if (deep) {
            printTextTable<AsciiEntry, AsciiColumn>("ASCII", t.ascii, kAsciiDeepHeaders,
                                                    t.codePage);
        } else {
            printTextTable<AsciiEntry, AsciiColumn>("ASCII", t.ascii, kAsciiHeaders, t.codePage);
        }
        printTextTable<UnicodeEntry, UnicodeColumn>("Unicode", t.unicode, kUnicodeHeaders,
                                                    t.codePage);
        if (deep) {
            printTextTable<FontEntry, FontColumn>("字体", t.font, kFontDeepHeaders, t.codePage);
        } else {
            printTextTable<FontEntry, FontColumn>("字体", t.font, kFontHeaders, t.codePage,
                                                  kFontPatternColumns);
        }
        return;
    }
    using nlohmann::json;
    json out = {
        {"ascii",
         deep ? jsonRows<AsciiEntry, AsciiColumn>(t.ascii, kAsciiDeepFields, t.codePage, forms)
              : jsonRows<AsciiEntry, AsciiColumn>(t.ascii, kAsciiFields, t.codePage)},
        {"unicode", jsonRows<UnicodeEntry, UnicodeColumn>(t.unicode, kUnicodeFields, t.codePage)},
        {"font", deep ? jsonRows<FontEntry, FontColumn>(t.font, kFontDeepFields, t.codePage)
                      : jsonRows<FontEntry, FontColumn>(t.font, kFontFields, t.codePage, {},
                                                        kFontPatternColumns)}};
    std::cout << out.dump(2) << '\n';
}

}  // namespace varnelle::cli
