#include "dict/dictionary_match.hpp"

namespace varnelle {

namespace {

constexpr char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void foldDictionaryKey(std::string_view text, std::string& out, const CodePage& codePage) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (codePage.isLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
            out[i] = c;
            out[i + 1] = text[i + 1];
            ++i;
        } else {
            out[i] = foldAscii(c);
        }
    }
}

bool sameDictionaryText(std::string_view a, std::string_view b, const CodePage& codePage) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i];
        const char y = b[i];
        if (codePage.isLeadByte(static_cast<unsigned char>(x)) && i + 1 < a.size()) {
            // A double-byte character on one side must be the same character on the other.
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (foldAscii(x) != foldAscii(y)) {
            return false;
        }
    }
    return true;
}

}  // namespace varnelle
