#include "interchange/project_exchange.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "edit/entry_editor.hpp"
#include "edit/translation_limits.hpp"
#include "interchange/xml_support.hpp"
#include "text/code_page.hpp"
#include "usage/constant_verdict.hpp"

namespace varnelle::interchange {

namespace {

std::string baseIdOf(const AsciiEntry& row, const CodePage& codePage) {
    if (!row.fromFormData()) return "ascii:" + std::to_string(row.offset);
    return codePage.toUtf8Lossy(row.form) + "/" + codePage.toUtf8Lossy(row.controlName) + "/" +
           codePage.toUtf8Lossy(row.property);
}

std::string baseIdOf(const UnicodeEntry& row, const CodePage&) {
    return "unicode:" + std::to_string(row.offset);
}

// The row's text in UTF-8 for a file; none when it cannot travel.
std::optional<std::string> exchangeText(std::string_view gbk, const CodePage& codePage) {
    auto utf8 = codePage.toUtf8(gbk);
    if (!utf8 || !detail::xmlCanCarry(*utf8)) return std::nullopt;
    return std::move(*utf8);
}

// Fills source, target, state and translate from the row's texts and status.
template <typename Row>
bool fillUnit(ExchangeUnit& unit, const Row& row, const CodePage& codePage) {
    auto source = exchangeText(row.original, codePage);
    if (!source) return false;
    unit.source = std::move(*source);
    const bool handEdited = !row.isUntranslated();
    switch (row.status) {
        case RowStatus::Untranslated:
        case RowStatus::Pseudo:  // a stand-in text is nobody's translation
            unit.state = ExchangeUnit::State::New;
            return true;
        case RowStatus::FromDictionary:
        case RowStatus::FromMemory:
            unit.state = ExchangeUnit::State::Translated;
            break;
        case RowStatus::Translated:
            unit.state = ExchangeUnit::State::Final;
            break;
        case RowStatus::NeedsReview:
            unit.state = ExchangeUnit::State::NeedsReview;
            break;
        case RowStatus::DoNotTranslate:
            unit.translate = false;
            unit.state = handEdited ? ExchangeUnit::State::Final : ExchangeUnit::State::New;
            if (!handEdited) return true;
            break;
    }
    auto target = exchangeText(row.translation, codePage);
    if (!target) return false;
    unit.target = std::move(*target);
    return true;
}

}  // namespace

std::vector<ExchangeRowId> exchangeRowIds(const ProjectTables& tables) {
    std::vector<ExchangeRowId> ids;
    ids.reserve(tables.ascii.count() + tables.unicode.count());
    std::unordered_set<std::string> taken;
    const auto add = [&](ExchangeTable table, std::size_t index, std::string base) {
        std::string id = base;
        for (std::size_t n = 2; !taken.insert(id).second; ++n) id = base + "#" + std::to_string(n);
        ids.push_back({table, index, std::move(id)});
    };
    for (std::size_t i = 0; i < tables.ascii.count(); ++i)
        add(ExchangeTable::Ascii, i, baseIdOf(tables.ascii.at(i), tables.codePage));
    for (std::size_t i = 0; i < tables.unicode.count(); ++i)
        add(ExchangeTable::Unicode, i, baseIdOf(tables.unicode.at(i), tables.codePage));
    return ids;
}

namespace {

// What makes two rows of a table share a base id without building it: the offset for rows
// of the pattern scan and Unicode rows, the raw names for rows of the deep scan. Equal keys
// give equal base ids; for deep-scan rows the converse needs plain names (see plainName).
struct RowKey {
    bool form = false;
    std::uint64_t offset = 0;
    std::string_view formName, control, property;
    friend bool operator==(const RowKey&, const RowKey&) = default;
};

struct RowKeyHash {
    std::size_t operator()(const RowKey& k) const noexcept {
        if (!k.form) return std::hash<std::uint64_t>{}(k.offset);
        const std::hash<std::string_view> h;
        return h(k.formName) ^ (h(k.control) * 31) ^ (h(k.property) * 1000003);
    }
};

RowKey keyOf(const AsciiEntry& row) {
    if (!row.fromFormData()) return {.offset = row.offset};
    return {
        .form = true, .formName = row.form, .control = row.controlName, .property = row.property};
}

RowKey keyOf(const UnicodeEntry& row) {
    return {.offset = row.offset};
}

// ASCII names without the id's separators: their base ids are the names joined as they are,
// so rows share a base id exactly when they share the names, and no base id looks like
// another's "#n" form.
bool plainName(std::string_view name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '/' || c == '#') return false;
    return true;
}

bool plainKey(const RowKey& key) {
    return !key.form ||
           (plainName(key.formName) && plainName(key.control) && plainName(key.property));
}

template <typename Row>
std::optional<std::vector<ExchangeRowId>> idsByCounting(const EntryTable<Row>& table,
                                                        ExchangeTable kind,
                                                        const std::vector<std::size_t>& wanted,
                                                        const CodePage& codePage) {
    // Ids of the pattern scan and Unicode rows never meet those of the deep scan ("/"), nor
    // each other ("ascii:", "unicode:"), so only rows of the same table before the last
    // wanted one count. The ids are base, base#2, base#3, ... in table order as long as no
    // base id itself ends like a suffix.
    std::unordered_map<RowKey, std::size_t, RowKeyHash> seen;
    for (const std::size_t r : wanted) seen.emplace(keyOf(table.at(r)), 0);
    std::vector<ExchangeRowId> ids;
    ids.reserve(wanted.size());
    auto next = wanted.begin();
    for (std::size_t i = 0; next != wanted.end(); ++i) {
        const RowKey key = keyOf(table.at(i));
        if (!plainKey(key)) return std::nullopt;
        const auto it = seen.find(key);
        if (it == seen.end()) continue;
        const std::size_t earlier = it->second++;
        if (i != *next) continue;
        std::string id = baseIdOf(table.at(i), codePage);
        if (earlier > 0) id += "#" + std::to_string(earlier + 1);
        ids.push_back({kind, i, std::move(id)});
        ++next;
    }
    return ids;
}

}  // namespace

std::vector<ExchangeRowId> exchangeRowIds(const ProjectTables& tables, ExchangeTable table,
                                          std::span<const std::size_t> rows) {
    const std::size_t count =
        table == ExchangeTable::Ascii ? tables.ascii.count() : tables.unicode.count();
    std::vector<std::size_t> wanted;
    wanted.reserve(rows.size());
    for (const std::size_t r : rows)
        if (r < count) wanted.push_back(r);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    auto counted = table == ExchangeTable::Ascii
                       ? idsByCounting(tables.ascii, table, wanted, tables.codePage)
                       : idsByCounting(tables.unicode, table, wanted, tables.codePage);
    if (counted) return std::move(*counted);
    // Names with separators or other letters: the ids of every row, then the wanted ones.
    std::vector<ExchangeRowId> ids;
    ids.reserve(wanted.size());
    auto next = wanted.begin();
    for (ExchangeRowId& ref : exchangeRowIds(tables)) {
        if (next == wanted.end()) break;
        if (ref.table != table || ref.index != *next) continue;
        ids.push_back(std::move(ref));
        ++next;
    }
    return ids;
}

std::string exchangeOriginalName(const std::filesystem::path& target, const CodePage& codePage) {
    const std::string bytes = target.filename().string();
    std::string text = detail::xmlSafeText(bytes);
    if (text == bytes) return text;
    if (auto converted = codePage.toUtf8(bytes); converted && detail::xmlCanCarry(*converted))
        return std::move(*converted);
    return text;
}

ExchangeDocument exportProject(const ProjectTables& tables, const ExportOptions& options,
                               std::size_t* leftOut) {
    ExchangeDocument doc;
    doc.original = options.original;
    // Texts go out in the project's language, whose tag the tools file them under.
    doc.targetLanguage = std::string(tables.codePage.language().tag);
    std::size_t left = 0;
    for (const ExchangeRowId& ref : exchangeRowIds(tables)) {
        ExchangeUnit unit;
        unit.id = ref.id;
        unit.notes = {{std::string(kIdNote), ref.id}};
        if (ref.table == ExchangeTable::Ascii) {
            if (!options.ascii) continue;
            const AsciiEntry& row = tables.ascii.at(ref.index);
            if (!options.statuses.contains(row.status)) continue;
            if (!fillUnit(unit, row, tables.codePage)) {
                ++left;
                continue;
            }
            if (row.fromFormData()) {
                unit.notes.insert(unit.notes.end(),
                                  {{"form", tables.codePage.toUtf8Lossy(row.form)},
                                   {"control", tables.codePage.toUtf8Lossy(row.controlName)},
                                   {"property", tables.codePage.toUtf8Lossy(row.property)}});
            } else {
                unit.notes.emplace_back("block", std::to_string(row.block));
            }
            unit.notes.emplace_back("offset", std::to_string(row.offset));
            // A form that may move still holds each text behind two length bytes.
            unit.maxBytes = !row.fromFormData() || !options.allowGrowth
                                ? asciiEditLength(row.original)
                                : kMaxFormStringBytes;
            if (!row.note.empty()) unit.notes.emplace_back("note", row.note);
        } else {
            if (!options.unicode) continue;
            const UnicodeEntry& row = tables.unicode.at(ref.index);
            if (!options.statuses.contains(row.status)) continue;
            if (!fillUnit(unit, row, tables.codePage)) {
                ++left;
                continue;
            }
            unit.notes.emplace_back("offset", std::to_string(row.offset));
            unit.notes.emplace_back(kMaxUnitsNote,
                                    std::to_string(unicodeEditLength(row.original, tables.codePage) / 2));
            if (!row.usage.empty()) unit.notes.emplace_back("usage", row.usage);
            unit.undecided = usage::isUndecidedUsage(row.usage);
            if (!row.note.empty()) unit.notes.emplace_back("note", row.note);
        }
        doc.units.push_back(std::move(unit));
    }
    if (leftOut) *leftOut = left;
    return doc;
}

}  // namespace varnelle::interchange
