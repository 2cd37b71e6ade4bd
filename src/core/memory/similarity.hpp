#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnelle::memory {

// How alike two source texts are, 0..100, for translation memory matches (texts are UTF-8).
//
// The texts are first reduced to what carries their meaning: surrounding white space, the
// access-key mark ("&" before a letter; "&&" is a literal "&"), one trailing "...", "…", ":"
// or "：" and letter case are set aside. The similarity of the reduced texts is
//     floor(100 * (L - d) / L)
// where d is the edit distance (insertions, deletions, substitutions of code points) and L
// the longer one's length in code points; two empty texts are equal.
// Each of the four set-aside aspects in which the full texts still differ then costs one
// point: letter case (only counted when the reduced texts are otherwise equal), the access
// key (whether there is one, and where), the trailing mark, the surrounding white space.
// Only identical texts score 100: any other pair scores at most 99, so "&Open..." against
// "Open" is 98 and "Name:" against "Name：" is 99.
[[nodiscard]] int similarity(std::string_view a, std::string_view b);
// The same when only scores of at least `minSimilarity` matter: work stops once the texts
// are too far apart, and the score returned is then some score below `minSimilarity`.
[[nodiscard]] int similarity(std::string_view a, std::string_view b, int minSimilarity);

// The text as matching compares it: the code points of the reduced, lower-case text
// (see similarity).
[[nodiscard]] std::u32string matchKey(std::string_view text);

// The code points of UTF-8 text; a byte that starts no valid sequence stands for itself.
[[nodiscard]] std::u32string decodeUtf8(std::string_view text);

// The edit distance of two code point sequences, or `limit + 1` when it exceeds `limit`.
// The work is bounded by the texts' length times the limit (64 code points at a time for
// long texts), never by the product of their lengths.
[[nodiscard]] std::size_t editDistance(std::u32string_view a, std::u32string_view b,
                                       std::size_t limit);

// A run of bytes of a UTF-8 text.
struct TextSpan {
    std::size_t begin = 0;
    std::size_t length = 0;
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// What differs between two texts, for highlighting: in each text, the runs of code points
// that a shortest edit from `current` to `other` does not keep (byte offsets into the UTF-8
// texts; adjacent runs are joined). Letter case counts as a difference here.
struct TextDifferences {
    std::vector<TextSpan> inCurrent;
    std::vector<TextSpan> inOther;
};
[[nodiscard]] TextDifferences textDifferences(std::string_view current, std::string_view other);

}  // namespace varnelle::memory
