#include "interchange/project_exchange.hpp"

#include <optional>
#include <string>
#include <unordered_set>

#include "edit/entry_editor.hpp"
#include "edit/translation_limits.hpp"
#include "interchange/xml_support.hpp"
#include "text/code_page.hpp"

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
            if (!row.note.empty()) unit.notes.emplace_back("note", row.note);
        }
        doc.units.push_back(std::move(unit));
    }
    if (leftOut) *leftOut = left;
    return doc;
}

}  // namespace varnelle::interchange
