/*
 * Builds a trie over glossary terms in folded UTF-16 and finds those terms in texts. The
 * constructor folds each entry's term with comparableKey and stores every trie edge in one hash
 * map keyed by parent node and code unit. Entries whose folded terms coincide merge into one Term
 * that gathers their distinct translations and notes. find walks the trie from each word-starting,
 * non-space position of the folded text and maps match bounds back to the input through origin.
 * termsIn decodes UTF-8 and lists each term once.
 */
#include "terminology/term_index.hpp"

#include <algorithm>
#include <set>

#include "terminology/term_text.hpp"

namespace varnelle {

namespace {

// Shifts the node index above the 16-bit unit so each (node, unit) pair gets its own key; e.g.
// node 2 with 'a' (0x61) gives 0x20061.
std::uint64_t edgeKey(std::uint32_t node, char16_t c) {
    return (static_cast<std::uint64_t>(node) << 16) | c;
}

std::u16string keyOf(std::string_view utf8) {
    std::u16string u16;
    (void)decodeUtf8(utf8, u16);
    return comparableKey(u16);
}

}  // namespace

TermIndex::TermIndex(Glossary glossary) : glossary_(std::move(glossary)) {
    std::vector<std::u16string> keys;
    keys.reserve(glossary_.entries.size());
    // The total key length bounds the number of non-root nodes, so both reserves below fit.
    std::size_t units = 0;
    for (const GlossaryEntry& e : glossary_.entries)
        units += keys.emplace_back(keyOf(e.term)).size();
    edges_.reserve(units);
    nodes_.reserve(units + 1);
    // Node 0 is the root, and every walk starts there.
    nodes_.emplace_back();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const GlossaryEntry& e = glossary_.entries[i];
        const std::u16string& key = keys[i];
        // A term that folds to nothing, such as only spaces or a lone access-key mark, could never
        // match, so it is dropped.
        if (key.empty()) continue;
        std::uint32_t node = 0;
        for (const char16_t c : key) {
            const auto [it, added] =
                edges_.try_emplace(edgeKey(node, c), static_cast<std::uint32_t>(nodes_.size()));
            if (added) nodes_.emplace_back();
            node = it->second;
        }
        // The first entry to end at this node creates the Term. Later entries with the same folded
        // term, e.g. "Open" and "&open", join it.
        if (nodes_[node].term < 0) {
            nodes_[node].term = static_cast<std::int32_t>(terms_.size());
            terms_.push_back({{e.term, {}, {}}, {}});
        }
        Term& term = terms_[static_cast<std::size_t>(nodes_[node].term)];
        // A repeated translation is kept once. Its key is added only if it is non-empty after
        // folding, so translations and translationKeys can differ in length.
        if (!e.translation.empty() && std::ranges::find(term.hit.translations, e.translation) ==
                                          term.hit.translations.end()) {
            term.hit.translations.push_back(e.translation);
            if (auto tk = keyOf(e.translation); !tk.empty())
                term.translationKeys.push_back(std::move(tk));
        }
        // A note already contained in the joined notes, even as part of a longer note, is not
        // appended again.
        if (!e.note.empty() && term.hit.note.find(e.note) == std::string::npos)
            term.hit.note += (term.hit.note.empty() ? "" : "; ") + e.note;
    }
}

std::int32_t TermIndex::child(std::uint32_t node, char16_t c) const {
    const auto it = edges_.find(edgeKey(node, c));
    return it == edges_.end() ? -1 : static_cast<std::int32_t>(it->second);
}

std::vector<TermMatch> TermIndex::find(std::u16string_view input) const {
    std::vector<TermMatch> matches;
    if (terms_.empty()) return matches;
    const ComparableText text = comparableText(input);
    const std::u16string& s = text.text;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Keys are trimmed, so no term starts with a space.
        if (s[i] == u' ') continue;
        // A spaced-script term starts a word, never inside one.
        const bool midWord = i > 0 && isSpacedWordChar(s[i]) && isSpacedWordChar(s[i - 1]);
        if (midWord) continue;
        std::uint32_t node = 0;
        // Matches from one start are pushed shortest first; reversing just that range puts the
        // longest first at each place.
        const std::size_t firstMatch = matches.size();
        for (std::size_t j = i; j < s.size(); ++j) {
            const std::int32_t next = child(node, s[j]);
            if (next < 0) break;
            node = static_cast<std::uint32_t>(next);
            const std::int32_t term = nodes_[node].term;
            if (term < 0) continue;
            // Skips a term that ends inside a word, e.g. "save" in "saved". The walk still
            // continues toward longer terms.
            const bool endsMidWord =
                j + 1 < s.size() && isSpacedWordChar(s[j]) && isSpacedWordChar(s[j + 1]);
            if (endsMidWord) continue;
            // origin[j + 1] is where the following unit stood in the input, or the input's length
            // after the last unit, so end is an input position.
            matches.push_back({text.origin[i], text.origin[j + 1], static_cast<std::size_t>(term)});
        }
        std::reverse(matches.begin() + static_cast<std::ptrdiff_t>(firstMatch), matches.end());
    }
    // Leftmost-longest: each match taken unless it overlaps one taken before it.
    std::size_t takenEnd = 0;
    // Matches are sorted by begin, longest first, so the first kept at a place is the longest.
    // E.g. for "Save As" (0–7) then "Save" (0–4), takenEnd becomes 7, and "Save" begins before it
    // and is shadowed.
    for (TermMatch& m : matches) {
        m.shadowed = m.begin < takenEnd;
        if (!m.shadowed) takenEnd = m.end;
    }
    return matches;
}

std::vector<TermHit> TermIndex::termsIn(std::string_view utf8) const {
    std::u16string text;
    (void)decodeUtf8(utf8, text);
    std::vector<TermHit> hits;
    std::set<std::size_t> listed;
    const auto matches = find(text);
    // Two passes list unshadowed terms in text order, then shadowed ones not yet listed; the set
    // keeps a term that occurs both ways from appearing twice.
    for (const bool shadowed : {false, true}) {
        for (const TermMatch& m : matches)
            if (m.shadowed == shadowed && listed.insert(m.term).second)
                hits.push_back(term(m.term));
    }
    return hits;
}

}  // namespace varnelle
