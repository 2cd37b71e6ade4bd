#include "memory/similarity.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace varnelle::memory {

namespace {

// Code points with the byte offset each starts at; the last offset is the text's length.
struct Decoded {
    std::u32string points;
    std::vector<std::size_t> offsets;
};

Decoded decode(std::string_view text) {
    Decoded d;
    d.points.reserve(text.size());
    d.offsets.reserve(text.size() + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = b < 0x80           ? 1
                        : (b >> 5) == 0x6  ? 2
                        : (b >> 4) == 0xE  ? 3
                        : (b >> 3) == 0x1E ? 4
                                           : 0;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = n != 0 && i + n <= text.size();
        for (std::size_t k = 1; valid && k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (t & 0x3F);
        }
        if (!valid) {
            n = 1;
            c = b;
        }
        d.offsets.push_back(i);
        d.points.push_back(c);
        i += n;
    }
    d.offsets.push_back(text.size());
    return d;
}

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0xA0 || c == 0x3000;
}

char32_t lower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals
    return c;
}

// A text with what matching sets aside taken out and kept apart.
struct Reduced {
    std::u32string text;   // as written, without the parts below
    std::u32string space;  // the surrounding white space, leading then trailing
    std::u32string mark;   // the trailing "...", "…", ":" or "："
    bool keyed = false;
    std::size_t keyAt = 0;  // index in `text` of the access key's letter
};

Reduced reduce(std::u32string_view s) {
    Reduced r;
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isSpace(s[begin])) ++begin;
    while (end > begin && isSpace(s[end - 1])) --end;
    r.space.append(s.substr(0, begin));
    r.space.push_back(U'|');
    r.space.append(s.substr(end));
    std::u32string_view core = s.substr(begin, end - begin);
    if (core.ends_with(U"...")) {
        r.mark = U"...";
    } else if (!core.empty() &&
               (core.back() == 0x2026 || core.back() == U':' || core.back() == 0xFF1A)) {
        r.mark = core.back();
    }
    core.remove_suffix(r.mark.size());
    while (!core.empty() && isSpace(core.back())) core.remove_suffix(1);
    for (std::size_t i = 0; i < core.size(); ++i) {
        if (core[i] == U'&' && i + 1 < core.size()) {
            ++i;  // "&&" is a literal "&"; "&x" marks x as the access key
            if (core[i] != U'&' && !r.keyed) {
                r.keyed = true;
                r.keyAt = r.text.size();
            }
        }
        r.text.push_back(core[i]);
    }
    return r;
}

std::u32string lowered(std::u32string s) {
    for (auto& c : s) c = lower(c);
    return s;
}

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    return decode(text).points;
}

std::u32string matchKey(std::string_view text) {
    return lowered(reduce(decodeUtf8(text)).text);
}

namespace {

// The distance within the diagonal band |i - j| <= limit of the table (a at least as long as
// b): cells outside it cost more than `limit` anyway. limit + 1 as soon as a whole band row
// exceeds the limit.
std::size_t bandedDistance(std::u32string_view a, std::u32string_view b, std::size_t limit) {
    const std::size_t over = limit + 1;
    const std::size_t m = b.size();
    std::vector<std::size_t> row(m + 1, over);
    for (std::size_t j = 0; j <= std::min(m, limit); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        const std::size_t lo = i > limit ? i - limit : 0;
        const std::size_t hi = std::min(m, i + limit);
        std::size_t diagonal;
        std::size_t left;
        std::size_t best = over;
        std::size_t j = lo;
        if (lo == 0) {
            diagonal = row[0];
            row[0] = i;
            left = i;
            best = i;
            j = 1;
        } else {
            diagonal = row[lo - 1];
            left = over;
        }
        for (; j <= hi; ++j) {
            const std::size_t above = row[j];
            const std::size_t value =
                std::min({above + 1, left + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1), over});
            diagonal = above;
            row[j] = value;
            left = value;
            best = std::min(best, value);
        }
        if (best > limit) return over;
    }
    return std::min(row[m], over);
}

// The distance bit-parallel over blocks of 64 code points of b (Myers' algorithm for the
// distance between whole texts): a step per code point of a and block of b. limit + 1 once
// the rest of a could no longer bring it down to `limit`. None when b's alphabet times its
// blocks would take too much memory.
std::optional<std::size_t> blockDistance(std::u32string_view a, std::u32string_view b,
                                         std::size_t limit) {
    const std::size_t blocks = (b.size() + 63) / 64;
    std::unordered_map<char32_t, std::size_t> alphabet;
    for (const char32_t c : b) alphabet.try_emplace(c, alphabet.size());
    constexpr std::size_t kMostWords = std::size_t{1} << 22;  // 32 MiB of match masks
    if (alphabet.size() * blocks > kMostWords) return std::nullopt;
    std::vector<std::uint64_t> matches(alphabet.size() * blocks, 0);
    for (std::size_t i = 0; i < b.size(); ++i)
        matches[alphabet[b[i]] * blocks + i / 64] |= std::uint64_t{1} << (i % 64);
    const std::vector<std::uint64_t> none(blocks, 0);
    std::vector<std::uint64_t> plus(blocks, ~std::uint64_t{0});
    std::vector<std::uint64_t> minus(blocks, 0);
    const std::uint64_t lastHigh = std::uint64_t{1} << ((b.size() - 1) % 64);
    constexpr std::uint64_t kHigh = std::uint64_t{1} << 63;
    std::size_t score = b.size();
    for (std::size_t j = 0; j < a.size(); ++j) {
        const auto found = alphabet.find(a[j]);
        const std::uint64_t* eqs =
            found == alphabet.end() ? none.data() : &matches[found->second * blocks];
        int carry = 1;  // the first row grows by one per code point of a
        for (std::size_t k = 0; k < blocks; ++k) {
            const std::uint64_t negative = carry < 0 ? 1 : 0;
            const std::uint64_t positive = carry > 0 ? 1 : 0;
            const std::uint64_t pv = plus[k];
            const std::uint64_t mv = minus[k];
            std::uint64_t eq = eqs[k];
            const std::uint64_t xv = eq | mv;
            eq |= negative;
            const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            std::uint64_t ph = mv | ~(xh | pv);
            std::uint64_t mh = pv & xh;
            const std::uint64_t high = k + 1 == blocks ? lastHigh : kHigh;
            carry = (ph & high) ? 1 : (mh & high) ? -1 : 0;
            ph = (ph << 1) | positive;
            mh = (mh << 1) | negative;
            plus[k] = mh | ~(xv | ph);
            minus[k] = ph & xv;
        }
        score = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(score) + carry);
        // Each code point of a left can lower the distance by one at most.
        if (score > limit + (a.size() - j - 1)) return limit + 1;
    }
    return score <= limit ? score : limit + 1;
}

}  // namespace

std::size_t editDistance(std::u32string_view a, std::u32string_view b, std::size_t limit) {
    // What the texts share at either end costs nothing.
    while (!a.empty() && !b.empty() && a.front() == b.front()) {
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    while (!a.empty() && !b.empty() && a.back() == b.back()) {
        a.remove_suffix(1);
        b.remove_suffix(1);
    }
    if (a.size() < b.size()) std::swap(a, b);
    if (a.size() - b.size() > limit) return limit + 1;
    if (b.empty()) return a.size();
    limit = std::min(limit, a.size());
    // A narrow band is cheaper cell by cell; a wide one 64 cells at a time.
    const std::size_t band = 2 * limit + 1;
    const std::size_t blocks = (b.size() + 63) / 64;
    if (band > 16 * blocks) {
        if (const auto d = blockDistance(a, b, limit)) return *d;
    }
    return bandedDistance(a, b, limit);
}

int similarity(std::string_view a, std::string_view b) {
    return similarity(a, b, 0);
}

int similarity(std::string_view a, std::string_view b, int minSimilarity) {
    if (a == b) return 100;
    const Reduced ra = reduce(decodeUtf8(a));
    const Reduced rb = reduce(decodeUtf8(b));
    const std::u32string la = lowered(ra.text);
    const std::u32string lb = lowered(rb.text);
    const std::size_t longer = std::max(la.size(), lb.size());
    int score = 100;
    if (longer != 0) {
        // No more edits than leave `minSimilarity`: beyond them the score falls below it.
        const std::size_t needed =
            (static_cast<std::size_t>(std::clamp(minSimilarity, 0, 100)) * longer + 99) / 100;
        const std::size_t d = editDistance(la, lb, longer - std::min(needed, longer));
        score = static_cast<int>(100 * (longer - d) / longer);
    }
    if (la == lb && ra.text != rb.text) --score;
    if (ra.keyed != rb.keyed || (ra.keyed && ra.keyAt != rb.keyAt)) --score;
    if (ra.mark != rb.mark) --score;
    if (ra.space != rb.space) --score;
    return std::clamp(score, 0, 99);
}

TextDifferences textDifferences(std::string_view current, std::string_view other) {
    const Decoded a = decode(current);
    const Decoded b = decode(other);
    const std::size_t n = a.points.size();
    const std::size_t m = b.points.size();
    TextDifferences result;
    const auto whole = [](const Decoded& d, std::vector<TextSpan>& spans) {
        if (!d.points.empty()) spans.push_back({0, d.offsets.back()});
    };
    // Texts of a table row are short; a pair too long for the full table is marked whole.
    if ((n + 1) * (m + 1) > (std::size_t{1} << 22)) {
        whole(a, result.inCurrent);
        whole(b, result.inOther);
        return result;
    }
    std::vector<std::uint32_t> dist((n + 1) * (m + 1));
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
        return dist[i * (m + 1) + j];
    };
    for (std::size_t i = 0; i <= n; ++i) at(i, 0) = static_cast<std::uint32_t>(i);
    for (std::size_t j = 0; j <= m; ++j) at(0, j) = static_cast<std::uint32_t>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            at(i, j) =
                std::min({at(i - 1, j) + 1, at(i, j - 1) + 1,
                          at(i - 1, j - 1) + (a.points[i - 1] == b.points[j - 1] ? 0u : 1u)});
        }
    }
    std::vector<bool> changedA(n, false);
    std::vector<bool> changedB(m, false);
    std::size_t i = n;
    std::size_t j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && a.points[i - 1] == b.points[j - 1] && at(i, j) == at(i - 1, j - 1)) {
            --i;
            --j;
        } else if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + 1) {
            changedA[--i] = true;
            changedB[--j] = true;
        } else if (i > 0 && at(i, j) == at(i - 1, j) + 1) {
            changedA[--i] = true;
        } else {
            changedB[--j] = true;
        }
    }
    const auto spans = [](const Decoded& d, const std::vector<bool>& changed,
                          std::vector<TextSpan>& out) {
        for (std::size_t k = 0; k < changed.size(); ++k) {
            if (!changed[k]) continue;
            std::size_t e = k;
            while (e < changed.size() && changed[e]) ++e;
            out.push_back({d.offsets[k], d.offsets[e] - d.offsets[k]});
            k = e;
        }
    };
    spans(a, changedA, result.inCurrent);
    spans(b, changedB, result.inOther);
    return result;
}

}  // namespace varnelle::memory
