#include "edit/edits_file.hpp"

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "edit/entry_editor.hpp"
#include "edit/string_info.hpp"
#include "edit/table_commands.hpp"
#include "edit/translation_limits.hpp"
#include "tables/cells.hpp"

namespace varnelle {

namespace {

enum Column : std::size_t { kTable, kOffset, kTranslation, kFill, kFlag, kPrefixLength, kNewStyle, kNewSize,
                            kChangeStyle, kChangeSize, kColumnCount };
constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "table", "Offset", "Translation", "Fill", "Flag", "PrefixLength", "NewStyle", "NewSize", "ChangeStyle", "ChangeSize"};

using Cells = std::array<std::optional<std::string>, kColumnCount>;

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const auto tab = line.find('\t');
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

Expected<std::string> unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) return fail(Error::Code::InvalidValue, "译文以单个反斜杠结尾");
        switch (s[i]) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: return fail(Error::Code::InvalidValue, std::string("未知的转义 \\") + s[i]);
        }
    }
    return out;
}

Expected<void> refuseCells(const Cells& cells, std::initializer_list<Column> columns, std::string_view table) {
    for (Column c : columns) {
        if (cells[c]) {
            return fail(Error::Code::InvalidValue,
                        std::string(kColumnNames[c]) + " 不适用于 " + std::string(table) + " 表");
        }
    }
    return {};
}

template <typename Row>
Expected<Row*> findRow(EntryTable<Row>& table, std::unordered_map<std::uint64_t, std::size_t>& index,
                       std::uint64_t offset) {
    if (index.empty() && !table.empty()) {
        for (std::size_t i = 0; i < table.count(); ++i) index.emplace(table.at(i).offset, i);
    }
    const auto it = index.find(offset);
    if (it == index.end()) return fail(Error::Code::NotFound, "偏移量 " + std::to_string(offset) + " 处没有这一行");
    return &table.at(it->second);
}

Expected<std::optional<FillCode>> fillOf(const Cells& cells) {
    if (!cells[kFill]) return std::optional<FillCode>{};
    auto f = parseFillCode(*cells[kFill]);
    if (!f) return std::unexpected(f.error());
    return std::optional<FillCode>{*f};
}

// The Translation and Fill cells, which ASCII and Unicode rows share: a translation goes
// through the editor's accept rule with the row's fill unless the line gives one.
template <typename Row, typename Accept>
Expected<void> applyTextCells(Row& row, const Cells& cells, const CodePage& codePage, Accept accept) {
    auto fill = fillOf(cells);
    if (!fill) return std::unexpected(fill.error());
    if (cells[kTranslation]) {
        auto text = unescape(*cells[kTranslation]);
        if (!text) return std::unexpected(text.error());
        auto gbk = editorTextFromUtf8(*text, codePage);
        if (!gbk) return std::unexpected(gbk.error());
        if (auto breach = translationLimitBreach(row, *gbk, codePage))
            return fail(Error::Code::InvalidValue, breach->reason);
        accept(row, std::move(*gbk), fill->value_or(row.fill));
    } else if (*fill) {
        row.fill = **fill;
    }
    return {};
}

Expected<void> editAscii(AsciiEntry& row, const Cells& cells, const CodePage& codePage) {
    if (auto r = refuseCells(cells, {kPrefixLength, kNewStyle, kNewSize, kChangeStyle, kChangeSize}, "ascii"); !r) return r;
    if (auto r = applyTextCells(row, cells, codePage, [](AsciiEntry& r, std::string gbk, FillCode f) {
            acceptAsciiTranslation(r, std::move(gbk), f);
        });
        !r) {
        return r;
    }
    if (!cells[kFlag]) return {};
    auto flag = LengthFlag::parse(*cells[kFlag]);
    if (!flag) return std::unexpected(flag.error());
    switch (flag->kind()) {
        case LengthFlag::Kind::None: applyCommand(row, AsciiCommand::ClearFlag); return {};
        case LengthFlag::Kind::GiveUp: return applyBorrowedBytes(row, flag->amount());
        case LengthFlag::Kind::Grow: {
            // Growth follows from the translation; a stated "+N" must agree with it.
            const auto growth = static_cast<std::int64_t>(row.currentLength) - static_cast<std::int64_t>(row.originalLength);
            if (growth != static_cast<std::int64_t>(flag->amount())) {
                return fail(Error::Code::InvalidValue, "标志 " + flag->text() + " 与译文的实际增长 " +
                                                           std::to_string(growth) + " 字节不符");
            }
            row.flag = *flag;
            return {};
        }
    }
    return {};
}

Expected<void> editUnicode(UnicodeEntry& row, const Cells& cells, const CodePage& codePage) {
    if (auto r = refuseCells(cells, {kFlag, kNewStyle, kNewSize, kChangeStyle, kChangeSize}, "unicode"); !r) return r;
    if (auto r = applyTextCells(row, cells, codePage, [](UnicodeEntry& r, std::string gbk, FillCode f) {
            acceptUnicodeTranslation(r, std::move(gbk), f);
        });
        !r) {
        return r;
    }
    if (cells[kPrefixLength]) return setCell(row, UnicodeColumn::PrefixLength, *cells[kPrefixLength]);
    return {};
}

Expected<void> setSwitch(bool& field, const std::string& text, std::string_view name) {
    if (text != "Y" && text != "N") return fail(Error::Code::InvalidValue, std::string(name) + " 只能是 Y 或 N");
    field = text == "Y";
    return {};
}

Expected<void> editFont(FontEntry& row, const Cells& cells, const CodePage& codePage) {
    if (auto r = refuseCells(cells, {kTranslation, kFill, kFlag, kPrefixLength}, "font"); !r) return r;
    if (cells[kNewStyle]) {
        auto gbk = editorTextFromUtf8(*cells[kNewStyle], codePage);
        if (!gbk) return std::unexpected(gbk.error());
        auto style = parseFontStyle(*gbk, codePage);
        if (!style) return std::unexpected(style.error());
        if (!*style) return fail(Error::Code::InvalidValue, "调整字型不能为空");
        row.newStyle = *style;
        row.changeStyle = true;
    }
    if (cells[kNewSize]) {
        if (auto r = setCell(row, FontColumn::NewSize, *cells[kNewSize], codePage); !r) return r;
        row.changeSize = true;
    }
    if (cells[kChangeStyle]) {
        if (auto r = setSwitch(row.changeStyle, *cells[kChangeStyle], "ChangeStyle"); !r) return r;
    }
    if (cells[kChangeSize]) return setSwitch(row.changeSize, *cells[kChangeSize], "ChangeSize");
    return {};
}

// `control <form>/<name>[(<index>)] <Left|Top|Width|Height> <value>`.
Expected<ControlBoundsRequest> controlRequestOf(std::span<const std::string_view> cells) {
    if (cells.size() != 4)
        return fail(Error::Code::InvalidValue,
                    "control 行应为 4 列：control、窗体/控件、Left|Top|Width|Height、数值");
    ControlBoundsRequest r;
    std::string_view path = cells[1];
    const auto slash = path.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == path.size())
        return fail(Error::Code::InvalidValue,
                    "控件应写成 窗体/控件 或 窗体/控件(序号)，而不是 “" + std::string(path) + "”");
    r.form = std::string(path.substr(0, slash));
    std::string_view name = path.substr(slash + 1);
    if (const auto open = name.find('('); open != std::string_view::npos) {
        const std::string_view digits = name.substr(open + 1, name.size() - open - 2);
        unsigned index = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (!name.ends_with(')') || open == 0 || digits.empty() || ec != std::errc{} ||
            end != digits.data() + digits.size() || index > 0xFFFF)
            return fail(Error::Code::InvalidValue, "控件序号无效：“" + std::string(name) + "”");
        r.index = static_cast<std::uint16_t>(index);
        name = name.substr(0, open);
    }
    r.control = std::string(name);
    const auto field = boundsFieldNamed(cells[2]);
    if (!field)
        return fail(Error::Code::InvalidValue, "属性只能是 Left、Top、Width 或 Height，而不是 “" +
                                                   std::string(cells[2]) + "”");
    r.field = *field;
    const std::string_view value = cells[3];
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), r.value);
    if (value.empty() || ec != std::errc{} || end != value.data() + value.size())
        return fail(Error::Code::InvalidValue, "数值无效：“" + std::string(value) + "”");
    return r;
}

Error atLine(std::size_t line, Error e) {
    e.text = "第 " + std::to_string(line) + " 行：" + e.text;
    return e;
}

}  // namespace

Expected<std::size_t> applyEditsFile(ProjectTables& tables, std::string_view text,
                                     const ControlBoundsSetter& setControlBound) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    ProjectTables edited = tables;
    std::unordered_map<std::uint64_t, std::size_t> asciiIndex, unicodeIndex, fontIndex;
    std::vector<std::optional<Column>> layout;
    std::size_t applied = 0;
    std::size_t lineNo = 0;
    // The line that set each control field: a second line for it would silently override the
    // first, so the file is refused instead.
    std::map<std::tuple<std::string, std::string, std::optional<std::uint16_t>, BoundsField>,
             std::size_t>
        controlLines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNo;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (layout.empty()) {
            bool seen[kColumnCount] = {};
            for (auto name : splitTabs(line)) {
                std::optional<Column> col;
                for (std::size_t c = 0; c < kColumnCount; ++c) {
                    if (kColumnNames[c] == name) col = static_cast<Column>(c);
                }
                if (!col) return std::unexpected(atLine(lineNo, Error{Error::Code::InvalidValue, "未知的列 “" + std::string(name) + "”", {}}));
                if (seen[*col]) return std::unexpected(atLine(lineNo, Error{Error::Code::InvalidValue, "列 " + std::string(name) + " 重复", {}}));
                seen[*col] = true;
                layout.push_back(col);
            }
            if (!seen[kTable] || !seen[kOffset]) {
                return std::unexpected(atLine(lineNo, Error{Error::Code::InvalidValue, "表头必须含有 table 和 Offset 两列", {}}));
            }
            continue;
        }
        if (line.empty()) continue;
        const auto fields = splitTabs(line);
        if (fields.front() == "control") {
            auto result = [&]() -> Expected<void> {
                auto request = controlRequestOf(fields);
                if (!request) return std::unexpected(request.error());
                const auto [first, isNew] = controlLines.try_emplace(
                    {request->form, request->control, request->index, request->field}, lineNo);
                if (!isNew) {
                    std::string name = request->form + "/" + request->control;
                    if (request->index) name += "(" + std::to_string(*request->index) + ")";
                    return fail(Error::Code::InvalidValue,
                                name + " 的 " + std::string(boundsFieldName(request->field)) +
                                    " 已在第 " + std::to_string(first->second) +
                                    " 行给出，同一字段只能改一次");
                }
                if (!setControlBound)
                    return fail(Error::Code::InvalidValue, "这里不能修改控件的位置和大小");
                return setControlBound(edited.controls, *request);
            }();
            if (!result) return std::unexpected(atLine(lineNo, result.error()));
            ++applied;
            continue;
        }
        if (fields.size() > layout.size()) {
            return std::unexpected(atLine(lineNo, Error{Error::Code::InvalidValue, "列数多于表头", {}}));
        }
        Cells cells;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i].empty()) cells[*layout[i]] = std::string(fields[i]);
        }
        auto result = [&]() -> Expected<void> {
            if (!cells[kTable] || !cells[kOffset]) return fail(Error::Code::InvalidValue, "缺少 table 或 Offset");
            auto offset = parseDecimal(*cells[kOffset], UINT64_MAX);
            if (!offset) return std::unexpected(offset.error());
            const std::string& table = *cells[kTable];
            if (table == "ascii") {
                auto row = findRow(edited.ascii, asciiIndex, *offset);
                if (!row) return std::unexpected(row.error());
                return editAscii(**row, cells, tables.codePage);
            }
            if (table == "unicode") {
                auto row = findRow(edited.unicode, unicodeIndex, *offset);
                if (!row) return std::unexpected(row.error());
                return editUnicode(**row, cells, tables.codePage);
            }
            if (table == "font") {
                auto row = findRow(edited.font, fontIndex, *offset);
                if (!row) return std::unexpected(row.error());
                return editFont(**row, cells, tables.codePage);
            }
            return fail(Error::Code::InvalidValue, "table 只能是 ascii、unicode 或 font，而不是 “" + table + "”");
        }();
        if (!result) return std::unexpected(atLine(lineNo, result.error()));
        ++applied;
    }
    if (layout.empty()) return fail(Error::Code::InvalidValue, "修改文件是空的，缺少表头");
    tables = std::move(edited);
    return applied;
}

}  // namespace varnelle
