#include "session/session_merge.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace varnelle {

namespace {

// Saved rows grouped by an identity key, each group in offset order, so that a fresh row
// takes the nearest unused saved row with its key.
template <typename Key>
class NearestIndex {
  public:
    void add(Key key, std::uint64_t offset, std::size_t index) {
        groups_[std::move(key)].push_back({offset, index});
    }
    // The unused entry of `key` nearest to `offset`; marks it used.
    std::optional<std::size_t> take(const Key& key, std::uint64_t offset) {
        auto it = groups_.find(key);
        if (it == groups_.end()) return std::nullopt;
        auto& entries = it->second;
        std::size_t best = entries.size();
        std::uint64_t bestDistance = std::numeric_limits<std::uint64_t>::max();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].used) continue;
            const std::uint64_t d = entries[i].offset > offset ? entries[i].offset - offset
                                                               : offset - entries[i].offset;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        if (best == entries.size()) return std::nullopt;
        entries[best].used = true;
        return entries[best].index;
    }

  private:
    struct Entry {
        std::uint64_t offset;
        std::size_t index;
        bool used = false;
    };
    std::map<Key, std::vector<Entry>> groups_;
};

// Where a saved row's work goes: the index of a saved row, or of a removed row.
struct Source {
    bool removed = false;
    std::size_t index = 0;
};

using AsciiKey = std::tuple<std::string, std::string, std::string, std::string>;

// Deep rows are known by form, control and property (the original may change between
// builds); pattern rows by control and original.
AsciiKey asciiKey(bool deep, const std::string& form, const std::string& control,
                  const std::string& property, const std::string& original) {
    if (deep) return {form, control, property, {}};
    return {{}, control, {}, original};
}

bool holdsWork(const AsciiEntry& r) {
    return !r.isUntranslated() || !r.flag.isNone() || !r.note.empty() ||
           r.status == RowStatus::Translated || r.status == RowStatus::NeedsReview;
}
bool holdsWork(const UnicodeEntry& r) {
    return !r.isUntranslated() || !r.note.empty() || r.status == RowStatus::Translated ||
           r.status == RowStatus::NeedsReview;
}
bool holdsWork(const FontEntry& r) {
    return r.changeStyle || r.newRawSize.has_value();
}

// What a translator decided on a row, put onto a fresh row of the same original.
void takeWork(AsciiEntry& fresh, const AsciiEntry& saved) {
    fresh.translation = saved.translation;
    fresh.currentLength = saved.currentLength;
    fresh.fill = saved.fill;
    fresh.flag = saved.flag;
    fresh.status = saved.status;
    fresh.note = saved.note;
}
void takeWork(UnicodeEntry& fresh, const UnicodeEntry& saved) {
    fresh.translation = saved.translation;
    fresh.fill = saved.fill;
    fresh.prefixLength = saved.prefixLength;
    fresh.status = saved.status;
    fresh.note = saved.note;
}
void takeWork(FontEntry& fresh, const FontEntry& saved) {
    fresh.newStyle = saved.newStyle;
    fresh.newSize = saved.newSize;
    fresh.newRawSize = saved.newRawSize;
    fresh.changeStyle = saved.changeStyle;
    fresh.changeSize = saved.changeSize;
}

// A deep row whose original changed in the new build: the earlier translation is offered
// for review, its length flag recomputed against the new original (give-ups are dropped,
// the form's balance is the translator's to redo).
void takeChangedWork(AsciiEntry& fresh, const AsciiEntry& saved) {
    // A stand-in text was made for the old original: the fresh row stays untranslated.
    if (saved.status == RowStatus::Pseudo) {
        fresh.note = saved.note;
        return;
    }
    fresh.translation = saved.translation;
    fresh.currentLength = static_cast<std::uint32_t>(saved.translation.size());
    fresh.fill = saved.fill;
    fresh.flag = saved.translation.size() > fresh.originalLength
                     ? LengthFlag::grow(static_cast<std::uint32_t>(saved.translation.size() -
                                                                   fresh.originalLength))
                     : LengthFlag::none();
    fresh.status = RowStatus::NeedsReview;
    fresh.note = saved.note;
}

template <typename Row>
std::pair<std::uint64_t, std::string> exactKey(const Row& r) {
    return {r.offset, r.original};
}

}  // namespace

std::string CarryReport::text() const {
    std::string s = "沿用 " + std::to_string(carried) + " 行";
    if (changed) s += "，原文改变 " + std::to_string(changed) + " 行（待复查）";
    s += "，新增 " + std::to_string(added) + " 行，消失 " + std::to_string(gone) + " 行";
    if (goneWithWork) s += "（其中 " + std::to_string(goneWithWork) + " 行有译文或改动）";
    if (removed) s += "；已删除的 " + std::to_string(removed) + " 行仍不列出";
    return s;
}

CarryReport carryOver(ProjectTables& fresh, SessionState& saved) {
    CarryReport report;
    std::vector<RemovedRow> stillRemoved;

    // ASCII and Unicode rows: first the same offset and original, then by identity.
    const auto carryTexts = [&](auto& freshTable, const auto& savedTable, TableKind kind,
                                auto keyOf, auto savedKeyOf, auto removedKeyOf, auto changedWork) {
        using Row = std::decay_t<decltype(freshTable.at(0))>;
        using Key = decltype(keyOf(freshTable.at(0)));
        std::map<std::pair<std::uint64_t, std::string>, Source> exact;
        NearestIndex<Key> byKey;
        std::vector<bool> savedUsed(savedTable.count(), false);
        for (std::size_t i = 0; i < savedTable.count(); ++i) {
            const Row& r = savedTable.at(i);
            exact.emplace(exactKey(r), Source{false, i});
            byKey.add(savedKeyOf(r), r.offset, i);
        }
        std::vector<bool> removedUsed(saved.removed.size(), false);
        NearestIndex<Key> removedByKey;
        for (std::size_t i = 0; i < saved.removed.size(); ++i) {
            const RemovedRow& r = saved.removed[i];
            if (r.table != kind) continue;
            exact.insert_or_assign({r.offset, r.original}, Source{true, i});
            removedByKey.add(removedKeyOf(r), r.offset, i);
        }

        std::vector<std::size_t> drop;
        std::vector<bool> matched(freshTable.count(), false);
        const auto useRemoved = [&](std::size_t freshIndex, std::size_t removedIndex) {
            removedUsed[removedIndex] = true;
            RemovedRow r = saved.removed[removedIndex];
            const Row& row = freshTable.at(freshIndex);
            r.offset = row.offset;
            r.original = row.original;
            stillRemoved.push_back(std::move(r));
            drop.push_back(freshIndex);
            ++report.removed;
        };
        for (std::size_t i = 0; i < freshTable.count(); ++i) {
            Row& row = freshTable.at(i);
            const auto it = exact.find(exactKey(row));
            if (it == exact.end()) continue;
            if (it->second.removed) {
                if (removedUsed[it->second.index]) continue;
                useRemoved(i, it->second.index);
            } else {
                if (savedUsed[it->second.index]) continue;
                savedUsed[it->second.index] = true;
                takeWork(row, savedTable.at(it->second.index));
                ++report.carried;
            }
            matched[i] = true;
        }
        // Identity for what the offsets no longer find (a new build moves everything).
        // The key index does not know which entries the exact pass used: skip those.
        for (std::size_t i = 0; i < freshTable.count(); ++i) {
            if (matched[i]) continue;
            Row& row = freshTable.at(i);
            const Key key = keyOf(row);
            std::optional<std::size_t> s;
            while ((s = byKey.take(key, row.offset)) && savedUsed[*s]) {
            }
            if (s) {
                savedUsed[*s] = true;
                const Row& old = savedTable.at(*s);
                if (old.original == row.original) {
                    takeWork(row, old);
                    ++report.carried;
                } else {
                    changedWork(row, old);
                    ++report.changed;
                }
                matched[i] = true;
                continue;
            }
            std::optional<std::size_t> r;
            while ((r = removedByKey.take(key, row.offset)) && removedUsed[*r]) {
            }
            if (r) {
                useRemoved(i, *r);
                matched[i] = true;
                continue;
            }
            ++report.added;
        }
        for (std::size_t i = 0; i < savedTable.count(); ++i) {
            if (savedUsed[i]) continue;
            ++report.gone;
            if (holdsWork(savedTable.at(i))) ++report.goneWithWork;
        }
        freshTable.removeRows(drop);
    };

    carryTexts(
        fresh.ascii, saved.tables.ascii, TableKind::Ascii,
        [&](const AsciiEntry& r) {
            return asciiKey(r.fromFormData(), r.form, r.controlName, r.property, r.original);
        },
        [&](const AsciiEntry& r) {
            return asciiKey(r.fromFormData(), r.form, r.controlName, r.property, r.original);
        },
        [&](const RemovedRow& r) {
            return asciiKey(!r.form.empty(), r.form, r.control, r.property, r.original);
        },
        [](AsciiEntry& f, const AsciiEntry& s) { takeChangedWork(f, s); });
    carryTexts(
        fresh.unicode, saved.tables.unicode, TableKind::Unicode,
        [](const UnicodeEntry& r) { return r.original; },
        [](const UnicodeEntry& r) { return r.original; },
        [](const RemovedRow& r) { return r.original; },
        // A Unicode row is known by its text alone: a changed text is a new row.
        [](UnicodeEntry&, const UnicodeEntry&) {});

    // Fonts: the same offset, else the same form and control (deep) or the same style
    // and size (pattern) at the nearest offset.
    {
        using FontKey = std::tuple<std::string, std::string, int, int>;
        const auto keyOf = [](const FontEntry& r) -> FontKey {
            if (r.fromFormData()) return {r.form, r.control, -1, -1};
            return {{}, {}, r.originalStyle ? *r.originalStyle : -2, r.originalSize};
        };
        std::unordered_map<std::uint64_t, std::size_t> byOffset;
        NearestIndex<FontKey> byKey;
        const auto& savedFonts = saved.tables.font;
        std::vector<bool> used(savedFonts.count(), false);
        for (std::size_t i = 0; i < savedFonts.count(); ++i) {
            byOffset.emplace(savedFonts.at(i).offset, i);
            byKey.add(keyOf(savedFonts.at(i)), savedFonts.at(i).offset, i);
        }
        std::vector<bool> matched(fresh.font.count(), false);
        for (std::size_t i = 0; i < fresh.font.count(); ++i) {
            FontEntry& row = fresh.font.at(i);
            const auto it = byOffset.find(row.offset);
            if (it == byOffset.end() || used[it->second] || keyOf(savedFonts.at(it->second)) != keyOf(row))
                continue;
            used[it->second] = true;
            takeWork(row, savedFonts.at(it->second));
            matched[i] = true;
            ++report.carried;
        }
        for (std::size_t i = 0; i < fresh.font.count(); ++i) {
            if (matched[i]) continue;
            FontEntry& row = fresh.font.at(i);
            std::optional<std::size_t> s;
            while ((s = byKey.take(keyOf(row), row.offset)) && used[*s]) {
            }
            if (!s) {
                ++report.added;
                continue;
            }
            used[*s] = true;
            takeWork(row, savedFonts.at(*s));
            ++report.carried;
        }
        for (std::size_t i = 0; i < savedFonts.count(); ++i) {
            if (used[i]) continue;
            ++report.gone;
            if (holdsWork(savedFonts.at(i))) ++report.goneWithWork;
        }
    }

    // Removed rows the new scan no longer lists are forgotten with the rest of what is gone.
    saved.removed = std::move(stillRemoved);
    return report;
}

}  // namespace varnelle
