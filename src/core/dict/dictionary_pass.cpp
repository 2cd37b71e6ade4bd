#include "dict/dictionary_pass.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "dict/dictionary_match.hpp"

namespace varnelle {

namespace {

// Untranslated rows with the same `Original`, byte for byte. They react to every line in
// the same way, so a line's effect is recorded once for the variant and written to its
// rows when the pass ends.
struct Variant {
    std::string_view original;  // the rows' Original; the table is not changed during the pass
    std::vector<std::uint32_t> rows;
    std::optional<std::uint32_t> currentLength;
    std::optional<LengthFlag> flag;
    std::optional<std::string> translation;  // set once, when a line translates the rows
};

// Variants whose originals fold to the same key: a line with that key reaches all of
// the group's variants that are still untranslated.
struct Group {
    std::vector<std::uint32_t> pending;
};

template <typename Row>
class Pass {
public:
    static constexpr bool kAscii = std::is_same_v<Row, AsciiEntry>;

    explicit Pass(EntryTable<Row>& table) : table_(table) { index(); }

    PassOutcome run(std::string_view bytes) {
        PassOutcome outcome;
        DictionaryLineReader reader(bytes);
        std::string line;
        while (reader.next(line)) {
            const auto parts = splitDictionaryLine(line);
            if (!parts) {
                outcome.badLine = BadLine{reader.lineNumber(), line};
                break;
            }
            ++outcome.lines;
            if (!groups_.empty()) apply(parts->source, parts->translation);
        }
        outcome.rowsTranslated = store();
        return outcome;
    }

private:
    void index() {
        const auto rows = table_.rows();
        std::unordered_map<std::string_view, std::uint32_t> variantOf;
        std::string key;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (!row.isUntranslated()) continue;
            auto [it, added] = variantOf.try_emplace(row.Original, static_cast<std::uint32_t>(variants_.size()));
            if (added) {
                variants_.push_back(Variant{row.Original, {}, {}, {}, {}});
                foldDictionaryKey(row.Original, key);
                auto [group, fresh] = groupOf_.try_emplace(key, static_cast<std::uint32_t>(groups_.size()));
                if (fresh) groups_.emplace_back();
                groups_[group->second].pending.push_back(it->second);
            }
            variants_[it->second].rows.push_back(static_cast<std::uint32_t>(i));
        }
    }

    void apply(std::string_view source, std::string_view translation) {
        foldDictionaryKey(source, key_);
        const auto found = groupOf_.find(key_);
        if (found == groupOf_.end()) return;
        auto& pending = groups_[found->second].pending;
        // Every pending variant takes the line; only one whose Original equals the
        // translation stays untranslated, so a group shrinks to at most one variant.
        std::size_t kept = 0;
        for (const std::uint32_t v : pending) {
            Variant& variant = variants_[v];
            if constexpr (kAscii) {
                variant.currentLength = static_cast<std::uint32_t>(translation.size());
                if (translation.size() > source.size()) {
                    variant.flag = LengthFlag::grow(static_cast<std::uint32_t>(translation.size() - source.size()));
                }
            }
            if (translation == variant.original) {
                pending[kept++] = v;
            } else {
                variant.translation.emplace(translation);
            }
        }
        pending.resize(kept);
    }

    // Writes the recorded effects into the rows; returns how many rows were translated.
    std::size_t store() {
        std::size_t translated = 0;
        for (Variant& variant : variants_) {
            for (const std::uint32_t i : variant.rows) {
                Row& row = table_.at(i);
                if constexpr (kAscii) {
                    if (variant.currentLength) row.CurrentLength = *variant.currentLength;
                    if (variant.flag) row.Flag = *variant.flag;
                }
                if (variant.translation) {
                    row.Translation = *variant.translation;
                    ++translated;
                }
            }
        }
        return translated;
    }

    EntryTable<Row>& table_;
    std::vector<Variant> variants_;
    std::vector<Group> groups_;
    std::unordered_map<std::string, std::uint32_t> groupOf_;
    std::string key_;
};

}  // namespace

PassOutcome translateAsciiTable(AsciiTable& table, std::string_view dictionaryBytes) {
    return Pass<AsciiEntry>(table).run(dictionaryBytes);
}

PassOutcome translateUnicodeTable(UnicodeTable& table, std::string_view dictionaryBytes) {
    return Pass<UnicodeEntry>(table).run(dictionaryBytes);
}

}  // namespace varnelle
