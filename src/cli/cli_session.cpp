#include "cli_session.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "project/working_copy.hpp"
#include "scan/scan_run.hpp"
#include "session/project_language.hpp"
#include "tables/cells.hpp"
#include "text/code_page.hpp"

namespace varnelle::cli {

namespace fs = std::filesystem;

namespace {
// The --lang of the command being run (one command per process).
std::optional<std::string> requestedLanguage;
}  // namespace

namespace {

constexpr std::uint64_t kProgressThreshold = 8u << 20;

// Files the scan's rows into the tables and shows its progress on a terminal; the project
// keeps the messages.
class CollectingObserver final : public ScanObserver {
  public:
    CollectingObserver(ProjectTables& tables, bool showProgress)
        : tables_(tables), showProgress_(showProgress) {}
    ~CollectingObserver() override {
        if (shown_) std::fputs("\r\033[K", stderr);
    }
    CollectingObserver(const CollectingObserver&) = delete;
    CollectingObserver& operator=(const CollectingObserver&) = delete;

    void status(std::string_view text) override { status_ = std::string(text); }
    void message(std::string_view) override {}
    void asciiRows(std::vector<AsciiEntry>&& rows) override {
        tables_.ascii.append(std::span<const AsciiEntry>(rows));
    }
    void clearUnicode() override { tables_.unicode.clear(); }
    void unicodeRows(std::vector<UnicodeEntry>&& rows) override {
        tables_.unicode.append(std::span<const UnicodeEntry>(rows));
    }
    void fontRows(std::vector<FontEntry>&& rows) override {
        tables_.font.append(std::span<const FontEntry>(rows));
    }
    void progress(ScanPhase, std::uint64_t done, std::uint64_t total) override {
        if (!showProgress_ || total == 0) return;
        std::fprintf(stderr, "\r%s %3u%%", status_.c_str(),
                     static_cast<unsigned>(done * 100 / total));
        std::fflush(stderr);
        shown_ = true;
    }

  private:
    ProjectTables& tables_;
    bool showProgress_;
    bool shown_ = false;
    std::string status_;
};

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

template <typename Row, typename Column, std::size_t N>
void printTextTable(const char* title, const EntryTable<Row>& table,
                    const std::array<std::string_view, N>& headers, const CodePage& codePage) {
    std::vector<std::vector<std::string>> cells;
    cells.reserve(table.count() + 1);
    cells.emplace_back(headers.begin(), headers.end());
    for (const Row& row : table.rows()) {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < N; ++c)
            line.push_back(printable(cellText(row, static_cast<Column>(c), codePage), codePage));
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

template <typename Column>
constexpr auto fieldNames() {
    if constexpr (std::is_same_v<Column, AsciiColumn>)
        return kAsciiDeepFields;
    else if constexpr (std::is_same_v<Column, UnicodeColumn>)
        return kUnicodeFields;
    else
        return kFontDeepFields;
}

// One JSON object per row, keyed by the field names, each cell as the table shows it: a
// number where the column holds one, else its text in UTF-8.
template <typename Row, typename Column>
nlohmann::json jsonRows(const EntryTable<Row>& table, std::size_t columns,
                        const CodePage& codePage) {
    const auto names = fieldNames<Column>();
    auto rows = nlohmann::json::array();
    for (const Row& row : table.rows()) {
        nlohmann::json object = nlohmann::json::object();
        for (std::size_t c = 0; c < columns; ++c) {
            const auto column = static_cast<Column>(c);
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
        }
        rows.push_back(std::move(object));
    }
    return rows;
}

}  // namespace

Expected<Project> openAndScan(const fs::path& target, OpenOptions options) {
    auto project = Project::prepare(
        {.target = target, .language = requestedLanguage, .deep = options.deep, .renew = options.renew});
    if (!project) return std::unexpected(project.error());
    if (const auto& stale = project->staleWorkingCopy()) {
        return fail(Error::Code::InvalidValue,
                    *stale + "。用 --renew 重新做一个工作副本（旧的会改名保留）",
                    project->paths().workingCopy().string());
    }
    const bool showProgress =
        project->program().digest().size >= kProgressThreshold && platform::stderrIsTerminal();
    {
        CollectingObserver observer(project->tables(), showProgress);
        project->scan(&observer);
    }
    if (auto restored = project->restore(); !restored) return std::unexpected(restored.error());
    return project;
}

void saveProject(Project& project) {
    auto taken = project.save();
    if (!taken) {
        printError(taken.error());
        throw CLI::RuntimeError(1);
    }
    if (*taken != 0) {
        std::cout << "另一个程序在此期间保存了这个项目的 " << *taken
                  << " 行，已一并保留（两边都改的行以本次为准）\n";
    }
}

void addScanModeFlags(CLI::App& command, bool& deep) {
    deep = true;
    auto* pattern = command.add_flag_callback(
        "--pattern", [&deep] { deep = false; },
        "Find the ASCII strings and fonts by byte patterns instead of reading the forms' own "
        "structure");
    command
        .add_flag_callback(
            "--deep", [&deep] { deep = true; },
            "Read the forms' own structure (the default; programs whose forms cannot be read are "
            "scanned by patterns)")
        ->excludes(pattern);
}

TargetLanguage projectLanguageOf(const fs::path& target) {
    auto language = projectLanguage(ProjectPaths(resolvedTargetPath(target)), requestedLanguage);
    if (!language) {
        printError(language.error());
        throw CLI::RuntimeError(1);
    }
    return *language;
}

void addProjectFlags(CLI::App& command, bool& renew) {
    command.add_option_function<std::string>(
        "--lang", [](const std::string& tag) { requestedLanguage = tag; },
        "Target language of the project: zh-CN (default), zh-TW, ja, ko, de, fr, it, es; kept "
        "in the project");
    command.add_flag(
        "--renew", renew,
        "When the working copy was made from another build of the target, keep it as a dated "
        ".old file and make a new one");
}

void printTables(const ProjectTables& t, bool json, bool deep) {
    if (!json) {
        if (deep) {
            printTextTable<AsciiEntry, AsciiColumn>("ASCII", t.ascii, kAsciiDeepHeaders, t.codePage);
        } else {
            printTextTable<AsciiEntry, AsciiColumn>("ASCII", t.ascii, kAsciiHeaders, t.codePage);
        }
        printTextTable<UnicodeEntry, UnicodeColumn>("Unicode", t.unicode, kUnicodeHeaders, t.codePage);
        if (deep) {
            printTextTable<FontEntry, FontColumn>("字体", t.font, kFontDeepHeaders, t.codePage);
        } else {
            printTextTable<FontEntry, FontColumn>("字体", t.font, kFontHeaders, t.codePage);
        }
        return;
    }
    using nlohmann::json;
    json out = {
        {"ascii", jsonRows<AsciiEntry, AsciiColumn>(
                      t.ascii, deep ? kAsciiDeepFields.size() : kAsciiFields.size(), t.codePage)},
        {"unicode", jsonRows<UnicodeEntry, UnicodeColumn>(t.unicode, kUnicodeFields.size(), t.codePage)},
        {"font", jsonRows<FontEntry, FontColumn>(
                     t.font, deep ? kFontDeepFields.size() : kFontFields.size(), t.codePage)}};
    std::cout << out.dump(2) << '\n';
}

void printError(const Error& e) {
    printError(e.describe());
}
void printError(const std::string& text) {
    std::cerr << "varnelle-cli: " << text << '\n';
}

fs::path programFolder() {
    const fs::path self = platform::executablePath();
    return self.empty() ? fs::current_path() : self.parent_path();
}

}  // namespace varnelle::cli
