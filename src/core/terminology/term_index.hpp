#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "terminology/glossary.hpp"

namespace varnelle {

// A term found in a text: where it stands (UTF-16 units of the text as given, an access-key
// mark inside it included) and which of the index's terms it is.
struct TermMatch {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t term = 0;
    // Overlaps a longer match found further left or at the same place ("Save" within "Save
    // As"): the longer term is what the text says there, so checks leave this one alone.
    bool shadowed = false;

    friend bool operator==(const TermMatch&, const TermMatch&) = default;
};

// A term as the glossary gives it, with everything allowed for it.
struct TermHit {
    std::string term;                       // as the glossary writes it (UTF-8)
    std::vector<std::string> translations;  // each allowed one, non-empty, in the glossary's order
    std::string note;                       // the notes of its lines, joined by "; "
};

// A glossary prepared for finding its terms in texts: a trie over the terms as compared
// (case folded, access keys and spacing aside), walked from each place of a text, so the cost
// grows with the text's length and not with the number of terms.
class TermIndex {
  public:
    TermIndex() = default;
    explicit TermIndex(Glossary glossary);

    [[nodiscard]] bool empty() const { return terms_.empty(); }
    [[nodiscard]] std::size_t termCount() const { return terms_.size(); }
    [[nodiscard]] const Glossary& glossary() const { return glossary_; }
    [[nodiscard]] const TermHit& term(std::size_t i) const { return terms_.at(i).hit; }
    // The allowed translations of a term as compared (for looking them up in a translation).
    [[nodiscard]] const std::vector<std::u16string>& translationKeys(std::size_t i) const {
        return terms_.at(i).translationKeys;
    }

    // Every whole-word occurrence of every term, ordered by place and, at one place, longest
    // first. A term of spaced scripts (Latin, Greek, Cyrillic) matches whole words only; one of
    // Chinese, Japanese or Korean characters matches anywhere. Letters are compared without
    // case, "&" access-key marks are ignored and white space runs count as one space.
    [[nodiscard]] std::vector<TermMatch> find(std::u16string_view text) const;

    // The terms of a text (UTF-8), each once, in the order they appear, the shadowed ones
    // after the others: what a translator wants to see beside the text.
    [[nodiscard]] std::vector<TermHit> termsIn(std::string_view utf8) const;

  private:
    struct Term {
        TermHit hit;
        std::vector<std::u16string> translationKeys;
    };
    struct Node {
        std::int32_t term = -1;
    };
    [[nodiscard]] std::int32_t child(std::uint32_t node, char16_t c) const;

    Glossary glossary_;
    std::vector<Term> terms_;
    std::vector<Node> nodes_;
    std::unordered_map<std::uint64_t, std::uint32_t> edges_;  // node << 16 | unit -> node
};

}  // namespace varnelle
