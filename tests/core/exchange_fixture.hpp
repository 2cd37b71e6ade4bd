#pragma once

// Rows, scanned programs and a scripted translator for the tests of translators' files.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "edit/entry_editor.hpp"
#include "interchange/project_exchange.hpp"
#include "program/program.hpp"
#include "scan/scan_run.hpp"
#include "target_builder.hpp"
#include "text/code_page.hpp"

namespace varnelle::test {

inline std::string gbk(std::string_view utf8) {
    auto text = CodePage::defaultOne().fromUtf8(utf8);
    EXPECT_TRUE(text.has_value());
    return text.value_or(std::string());
}

inline AsciiEntry patternRow(std::uint64_t offset, std::string original, std::uint32_t block) {
    AsciiEntry row;
    row.offset = offset;
    row.original = original;
    row.translation = original;
    row.block = block;
    row.originalLength = row.currentLength = static_cast<std::uint32_t>(original.size());
    return row;
}

inline AsciiEntry deepRow(std::uint64_t offset, std::string form, std::string control,
                          std::string property, std::string original, std::uint32_t block) {
    AsciiEntry row = patternRow(offset, std::move(original), block);
    row.form = std::move(form);
    row.controlName = std::move(control);
    row.property = std::move(property);
    return row;
}

inline UnicodeEntry unicodeRow(std::uint64_t offset, std::string original) {
    UnicodeEntry row;
    row.offset = offset;
    row.original = original;
    row.translation = std::move(original);
    return row;
}

class TableCollector final : public ScanObserver {
  public:
    ProjectTables tables;
    void status(std::string_view) override {}
    void message(std::string_view) override {}
    void asciiRows(std::vector<AsciiEntry>&& rows) override { tables.ascii.append(rows); }
    void clearUnicode() override { tables.unicode.clear(); }
    void unicodeRows(std::vector<UnicodeEntry>&& rows) override { tables.unicode.append(rows); }
    void fontRows(std::vector<FontEntry>&& rows) override { tables.font.append(rows); }
};

// The bundled sample program, scanned as the workbench opens it (deep scan).
inline ProjectTables scanSample() {
    const auto bytes = fixture::buildSampleProgram();
    const Program program = programFromBytes("Demo.exe", bytes);
    TableCollector collector;
    runScan(program, collector, nullptr, {.deep = true});
    return std::move(collector.tables);
}

inline ProjectTables scanFile(const std::filesystem::path& path) {
    TableCollector collector;
    runScan(path, collector, nullptr, {.deep = true});
    return std::move(collector.tables);
}

// A scripted translator's choice for one unit, from its id alone: every fourth unit is left
// for later, every third is marked for review, the rest are translated. Texts keep within
// what the rows allow: Unicode texts keep their number of characters (the first becomes 汉),
// pattern rows keep their length (letters upper-cased), deep rows grow ("汉" in front).
struct ScriptedTranslation {
    std::string target;  // empty: left untranslated
    bool review = false;
};

inline ScriptedTranslation scriptedTranslation(std::string_view id, std::string_view source) {
    std::size_t hash = 0;
    for (const char c : id) hash = hash * 31 + static_cast<unsigned char>(c);
    if (hash % 4 == 3 || source.empty()) return {};
    std::string target;
    if (id.starts_with("unicode:")) {
        std::size_t first = 1;
        while (first < source.size() && (static_cast<unsigned char>(source[first]) & 0xC0) == 0x80)
            ++first;
        target = "汉" + std::string(source.substr(first));
    } else if (id.starts_with("ascii:")) {
        target = source;
        for (char& c : target) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
        target = "汉" + std::string(source);
    }
    return {target, hash % 3 == 2};
}

// What a translator does in the file: the scripted translation of every unit to translate.
inline void translateUnits(interchange::ExchangeDocument& doc) {
    for (interchange::ExchangeUnit& unit : doc.units) {
        if (!unit.translate) continue;
        const ScriptedTranslation t = scriptedTranslation(unit.id, unit.source);
        unit.target = t.target;
        unit.state = t.target.empty() ? interchange::ExchangeUnit::State::New
                     : t.review       ? interchange::ExchangeUnit::State::NeedsReview
                                      : interchange::ExchangeUnit::State::Translated;
    }
}

// The same translations typed into the entry editor, row by row.
inline ProjectTables translateDirectly(const ProjectTables& scanned) {
    ProjectTables t = scanned;
    const auto apply = [](auto& row, const std::string& id, auto accept) {
        if (row.status == RowStatus::DoNotTranslate) return;
        auto source = CodePage::defaultOne().toUtf8(row.original);
        if (!source) return;
        for (const char c : *source) {
            // Control characters cannot travel in an XML file: such rows are not exported.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') return;
        }
        const ScriptedTranslation s = scriptedTranslation(id, *source);
        if (s.target.empty()) return;
        accept(row, gbk(s.target));
        row.status = s.review ? RowStatus::NeedsReview : RowStatus::Translated;
    };
    for (const interchange::ExchangeRowId& ref : interchange::exchangeRowIds(scanned)) {
        if (ref.table == interchange::ExchangeTable::Ascii) {
            apply(t.ascii.at(ref.index), ref.id, [](AsciiEntry& row, std::string text) {
                acceptAsciiTranslation(row, std::move(text), row.fill);
            });
        } else {
            apply(t.unicode.at(ref.index), ref.id, [](UnicodeEntry& row, std::string text) {
                acceptUnicodeTranslation(row, std::move(text), row.fill);
            });
        }
    }
    return t;
}

}  // namespace varnelle::test
