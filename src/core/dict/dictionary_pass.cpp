#include "dict/dictionary_pass.hpp"

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dict/dictionary_match.hpp"
#include "edit/translation_limits.hpp"
#include "usage/constant_verdict.hpp"

namespace varnelle {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::size_t hashText(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// Finds ids by text with open addressing over one flat array. The texts live with their
// owners and are reached through `textOf`; the number of ids is known in advance, so the
// array is sized once and never grows.
class TextIndex {
  public:
    explicit TextIndex(std::size_t maxIds) {
        const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, maxIds * 2));
        slots_.assign(capacity, Slot{kNone, 0});
        mask_ = capacity - 1;
    }

    // The id stored for `text`, or kNone.
    template <typename TextOf>
    [[nodiscard]] std::uint32_t find(std::string_view text, std::size_t hash, TextOf textOf) const {
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.id == kNone) return kNone;
            if (slot.hash == static_cast<std::uint32_t>(hash) && textOf(slot.id) == text)
                return slot.id;
        }
    }

    // The id stored for `text`, storing `fresh` first when there is none; true when stored.
    template <typename TextOf>
    std::pair<std::uint32_t, bool> findOrAdd(std::string_view text, std::size_t hash,
                                             std::uint32_t fresh, TextOf textOf) {
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.id == kNone) {
                slot = Slot{fresh, static_cast<std::uint32_t>(hash)};
                return {fresh, true};
            }
            if (slot.hash == static_cast<std::uint32_t>(hash) && textOf(slot.id) == text)
                return {slot.id, false};
        }
    }

  private:
    struct Slot {
        std::uint32_t id;
        std::uint32_t hash;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Untranslated rows with the same `Original`, byte for byte, whose places take the same
// texts (ASCII rows: whether line breaks may stand in them). They react to every line in
// the same way, so a line's effect is recorded once for the variant and written to its
// rows when the pass ends.
struct Variant {
    std::string_view original;  // the rows' Original; the table is not changed during the pass
    std::uint32_t group = 0;
    std::uint32_t firstRow = 0;   // one of its rows, in the table
    bool refused = false;         // a line's translation broke a limit of its rows
    std::uint32_t rowsBegin = 0;  // range in Pass::variantRows_
    std::uint32_t rowsEnd = 0;
    std::uint32_t translationAt = 0;  // range in Pass::translations_, when translated
    std::uint32_t translationSize = 0;
    bool translated = false;
    bool hasLength = false;
    std::uint32_t currentLength = 0;
    bool hasFlag = false;
    LengthFlag flag;
};

// Variants whose originals fold to the same key. Its still untranslated variants sit in
// Pass::groupVariants_ from `begin` to `end`; a line with that key reaches all of them.
struct Group {
    std::uint32_t keyAt = 0;  // folded key, in Pass::keys_
    std::uint32_t keySize = 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

template <typename Row>
class Pass {
  public:
    static constexpr bool kAscii = std::is_same_v<Row, AsciiEntry>;

    Pass(EntryTable<Row>& table, const CodePage& codePage, bool undecided = false)
        : table_(table), codePage_(codePage), undecided_(undecided), groupIndex_(table.count()) {
        index();
    }

    PassOutcome run(std::string_view bytes) {
        PassOutcome outcome;
        DictionaryLineReader reader(bytes, codePage_);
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
        outcome.rowsTranslated = store(outcome.rowsRefused);
        outcome.findings = reader.findings();
        return outcome;
    }

  private:
    [[nodiscard]] std::string_view groupKey(std::uint32_t g) const {
        return std::string_view(keys_).substr(groups_[g].keyAt, groups_[g].keySize);
    }

    void index() {
        const auto rows = table_.rows();
        // Rows whose places differ in what they take are different variants.
        TextIndex variantIndex[2] = {TextIndex(rows.size()), TextIndex(rows.size())};
        std::vector<std::pair<std::uint32_t, std::uint32_t>> members;  // (row, variant)
        members.reserve(rows.size());
        const auto originalOf = [this](std::uint32_t v) { return variants_[v].original; };
        const auto keyOf = [this](std::uint32_t g) { return groupKey(g); };
        std::string key;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            // Names the program depends on stay as they are, whatever a dictionary says.
            // A translator's own decision (an accepted row, even one kept as the original)
            // is never overwritten either.
            if (!row.isUntranslated() || row.status == RowStatus::DoNotTranslate ||
                row.status == RowStatus::Translated)
                continue;
            // A constant neither the code nor its shape decided only when the user asks.
            if constexpr (!kAscii) {
                if (!undecided_ && usage::isUndecidedUsage(row.usage)) continue;
            }
            const auto fresh = static_cast<std::uint32_t>(variants_.size());
            bool lineBreaks = true;
            if constexpr (kAscii) lineBreaks = allowsLineBreaks(row);
            const auto [v, added] = variantIndex[lineBreaks].findOrAdd(
                row.original, hashText(row.original), fresh, originalOf);
            if (added) {
                foldDictionaryKey(row.original, key, codePage_);
                const auto newGroup = static_cast<std::uint32_t>(groups_.size());
                const auto [g, newKey] = groupIndex_.findOrAdd(key, hashText(key), newGroup, keyOf);
                if (newKey) {
                    groups_.push_back(Group{static_cast<std::uint32_t>(keys_.size()),
                                            static_cast<std::uint32_t>(key.size()), 0, 0});
                    keys_ += key;
                }
                variants_.push_back(Variant{row.original, g, static_cast<std::uint32_t>(i)});
            }
            members.emplace_back(static_cast<std::uint32_t>(i), v);
        }

        // Lay out each variant's rows and each group's variants contiguously (counting sort).
        for (const auto& [row, v] : members) ++variants_[v].rowsEnd;
        std::uint32_t at = 0;
        for (Variant& v : variants_) {
            v.rowsBegin = at;
            at += v.rowsEnd;
            v.rowsEnd = v.rowsBegin;
        }
        variantRows_.resize(members.size());
        for (const auto& [row, v] : members) variantRows_[variants_[v].rowsEnd++] = row;

        for (const Variant& v : variants_) ++groups_[v.group].end;
        at = 0;
        for (Group& g : groups_) {
            g.begin = at;
            at += g.end;
            g.end = g.begin;
        }
        groupVariants_.resize(variants_.size());
        for (std::uint32_t v = 0; v < variants_.size(); ++v)
            groupVariants_[groups_[variants_[v].group].end++] = v;
    }

    void apply(std::string_view source, std::string_view translation) {
        foldDictionaryKey(source, key_, codePage_);
        const std::uint32_t g = groupIndex_.find(key_, hashText(key_),
                                                 [this](std::uint32_t id) { return groupKey(id); });
        if (g == kNone) return;
        Group& group = groups_[g];
        // Every pending variant takes the line; only one whose Original equals the
        // translation stays untranslated, so a group shrinks to at most one variant.
        std::uint32_t kept = group.begin;
        for (std::uint32_t i = group.begin; i < group.end; ++i) {
            Variant& variant = variants_[groupVariants_[i]];
            // A line its rows cannot take is skipped for them: a later line may still fit.
            if (translation != variant.original &&
                translationLimitBreach(table_.at(variant.firstRow), translation, codePage_)) {
                variant.refused = true;
                groupVariants_[kept++] = groupVariants_[i];
                continue;
            }
            if constexpr (kAscii) {
                variant.hasLength = true;
                variant.currentLength = static_cast<std::uint32_t>(translation.size());
                if (translation.size() > source.size()) {
                    variant.hasFlag = true;
                    variant.flag = LengthFlag::grow(
                        static_cast<std::uint32_t>(translation.size() - source.size()));
                }
            }
            if (translation == variant.original) {
                groupVariants_[kept++] = groupVariants_[i];
            } else {
                variant.translated = true;
                variant.translationAt = static_cast<std::uint32_t>(translations_.size());
                variant.translationSize = static_cast<std::uint32_t>(translation.size());
                translations_ += translation;
            }
        }
        group.end = kept;
    }

    // Writes the recorded effects into the rows; returns how many rows were translated.
    std::size_t store(std::size_t& refused) {
        std::size_t translated = 0;
        for (const Variant& variant : variants_) {
            const std::string_view text =
                std::string_view(translations_)
                    .substr(variant.translationAt, variant.translationSize);
            if (variant.refused && !variant.translated)
                refused += variant.rowsEnd - variant.rowsBegin;
            for (std::uint32_t r = variant.rowsBegin; r < variant.rowsEnd; ++r) {
                Row& row = table_.at(variantRows_[r]);
                if constexpr (kAscii) {
                    if (variant.hasLength) row.currentLength = variant.currentLength;
                    if (variant.hasFlag) row.flag = variant.flag;
                }
                if (variant.translated) {
                    row.translation.assign(text);
                    row.status = RowStatus::FromDictionary;
                    ++translated;
                }
            }
        }
        return translated;
    }

    EntryTable<Row>& table_;
    CodePage codePage_;
    bool undecided_;
    std::vector<Variant> variants_;
    std::vector<std::uint32_t> variantRows_;
    std::vector<Group> groups_;
    std::vector<std::uint32_t> groupVariants_;
    TextIndex groupIndex_;
    std::string keys_;          // the groups' folded keys, end to end
    std::string translations_;  // the translations given to variants, end to end
    std::string key_;
};

}  // namespace

PassOutcome translateAsciiTable(AsciiTable& table, std::string_view dictionaryBytes,
                                const CodePage& codePage) {
    return Pass<AsciiEntry>(table, codePage).run(dictionaryBytes);
}

PassOutcome translateUnicodeTable(UnicodeTable& table, std::string_view dictionaryBytes,
                                  const CodePage& codePage, bool undecided) {
    return Pass<UnicodeEntry>(table, codePage, undecided).run(dictionaryBytes);
}

}  // namespace varnelle
