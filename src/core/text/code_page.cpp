#include "text/code_page.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifdef _WIN32
#error "The Windows build converts with MultiByteToWideChar; add code_page_win.cpp."
#endif
#include <iconv.h>

namespace varnelle {
namespace {

// The project's language, read by every thread; Simplified Chinese (GBK) until one is selected.
std::atomic<TargetLanguageId> selectedLanguage{kDefaultTargetLanguage};

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One conversion descriptor per direction and thread: opening one costs far more
// than converting a short caption.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    [[nodiscard]] bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; on failure returns false and sets `failedAt` to the input offset
    // of the offending sequence.
    bool convert(const char* in, std::size_t inLen, std::string& out, std::size_t& failedAt) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        out.resize(inLen * 4 + 8);
        char* src = const_cast<char*>(in);
        std::size_t srcLeft = inLen;
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        while (srcLeft > 0) {
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    const std::size_t used = static_cast<std::size_t>(dst - out.data());
                    out.resize(out.size() * 2);
                    dst = out.data() + used;
                    dstLeft = out.size() - used;
                    continue;
                }
                failedAt = static_cast<std::size_t>(src - in);
                return false;
            }
        }
        out.resize(static_cast<std::size_t>(dst - out.data()));
        return true;
    }

private:
    iconv_t cd_;
};

// The descriptors of one thread, opened for one language: re-opened when the selection has
// changed since this thread last converted.
struct ThreadConverters {
    explicit ThreadConverters(const TargetLanguage& l)
        : language(l), toUtf16("UTF-16LE", std::string(l.iconvName).c_str()),
          fromUtf16(std::string(l.iconvName).c_str(), "UTF-16LE") {}
    const TargetLanguage& language;
    Converter toUtf16;
    Converter fromUtf16;
};

ThreadConverters& converters() {
    thread_local std::unique_ptr<ThreadConverters> c;
    const auto id = selectedLanguage.load(std::memory_order_acquire);
    if (!c || c->language.id != id) c = std::make_unique<ThreadConverters>(targetLanguage(id));
    return *c;
}

std::string unsupported(const TargetLanguage& l) {
    return "系统不支持代码页 " + std::to_string(l.codePage) + " 的编码转换";
}

std::u16string bytesToU16(const std::string& bytes) {
    std::u16string r(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return r;
}

std::string u16ToBytes(std::u16string_view s) {
    std::string r(s.size() * 2, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        r[2 * i] = static_cast<char>(s[i] & 0xFF);
        r[2 * i + 1] = static_cast<char>(s[i] >> 8);
    }
    return r;
}

char32_t codePointAt(std::u16string_view s, std::size_t i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
    }
    return c;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = codePointAt(s, i);
        if (cp >= 0x10000) ++i;
        if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;  // lone surrogate
        appendUtf8(out, cp);
    }
    return out;
}

// Strict UTF-8 decoding; returns false on malformed input.
bool utf8ToUtf16(std::string_view s, std::u16string& out, std::size_t& failedAt) {
    out.clear();
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t n;
        if (b0 < 0x80) {
            cp = b0;
            n = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            n = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            n = 3;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            n = 4;
        } else {
            failedAt = i;
            return false;
        }
        if (i + n > s.size()) {
            failedAt = i;
            return false;
        }
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) {
                failedAt = i;
                return false;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            failedAt = i;
            return false;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return true;
}

}  // namespace

std::string describeCodePoint(char32_t cp) {
    std::string s = "“";
    appendUtf8(s, cp);
    char buf[16];
    std::snprintf(buf, sizeof buf, "” (U+%04X)", static_cast<unsigned>(cp));
    return s + buf;
}

namespace CodePage {

const TargetLanguage& selected() { return targetLanguage(selectedLanguage.load(std::memory_order_acquire)); }

void select(const TargetLanguage& language) { selectedLanguage.store(language.id, std::memory_order_release); }

Selection::Selection(const TargetLanguage& language) : previous_(selected().id) { select(language); }

Selection::~Selection() { select(targetLanguage(previous_)); }

bool isLeadByte(unsigned char byte) { return varnelle::isLeadByte(selected(), byte); }

Expected<std::u16string> toUtf16(std::string_view gbk) {
    if (isAscii(gbk)) return std::u16string(gbk.begin(), gbk.end());
    auto& cs = converters();
    auto& conv = cs.toUtf16;
    if (!conv.ok()) return fail(Error::Code::Unrepresentable, unsupported(cs.language));
    std::string bytes;
    std::size_t at = 0;
    if (!conv.convert(gbk.data(), gbk.size(), bytes, at)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "第 %zu 字节起不是有效的代码页 %u 文字", at + 1,
                      static_cast<unsigned>(cs.language.codePage));
        return fail(Error::Code::Unrepresentable, buf);
    }
    return bytesToU16(bytes);
}

namespace {

Expected<std::string> encode(std::u16string_view utf16, const TargetLanguage& language, Converter& conv) {
    if (!conv.ok()) return fail(Error::Code::Unrepresentable, unsupported(language));
    const std::string in = u16ToBytes(utf16);
    std::string out;
    std::size_t at = 0;
    if (!conv.convert(in.data(), in.size(), out, at)) {
        const char32_t cp = codePointAt(utf16, std::min(at / 2, utf16.size() - 1));
        return fail(Error::Code::Unrepresentable,
                    "字符 " + describeCodePoint(cp) + " 不能用代码页 " +
                        std::to_string(language.codePage) + " 表示");
    }
    return out;
}

bool isAscii16(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

Expected<std::string> fromUtf16(std::u16string_view utf16) {
    if (isAscii16(utf16)) return std::string(utf16.begin(), utf16.end());
    auto& cs = converters();
    return encode(utf16, cs.language, cs.fromUtf16);
}

Expected<std::string> fromUtf8(std::string_view utf8, const TargetLanguage& language) {
    if (isAscii(utf8)) return std::string(utf8);
    std::u16string u16;
    std::size_t at = 0;
    if (!utf8ToUtf16(utf8, u16, at)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "第 %zu 字节起不是有效的 UTF-8 文字", at + 1);
        return fail(Error::Code::Unrepresentable, buf);
    }
    Converter conv(std::string(language.iconvName).c_str(), "UTF-16LE");
    return encode(u16, language, conv);
}

Expected<std::string> toUtf8(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    auto u16 = toUtf16(gbk);
    if (!u16) return std::unexpected(u16.error());
    return utf16ToUtf8(*u16);
}

Expected<std::string> fromUtf8(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    std::u16string u16;
    std::size_t at = 0;
    if (!utf8ToUtf16(utf8, u16, at)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "第 %zu 字节起不是有效的 UTF-8 文字", at + 1);
        return fail(Error::Code::Unrepresentable, buf);
    }
    return fromUtf16(u16);
}

std::u16string toUtf16Lossy(std::string_view gbk) {
    if (auto r = toUtf16(gbk)) return *r;
    // Convert piece by piece, replacing each byte that does not start a valid
    // character with U+FFFD.
    std::u16string out;
    auto& conv = converters().toUtf16;
    std::size_t i = 0;
    std::string bytes;
    while (i < gbk.size()) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        std::size_t at = 0;
        if (i + 1 < gbk.size() && conv.ok() && conv.convert(gbk.data() + i, 2, bytes, at) &&
            bytes.size() == 2) {
            out += bytesToU16(bytes);
            i += 2;
        } else if (conv.ok() && conv.convert(gbk.data() + i, 1, bytes, at) && bytes.size() == 2) {
            out += bytesToU16(bytes);  // a single-byte character above ASCII: GBK's 0x80 (euro), katakana
                                       // in code page 932, any letter in 1252
            ++i;
        } else {
            out += u'\uFFFD';
            ++i;
        }
    }
    return out;
}

std::string toUtf8Lossy(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    return utf16ToUtf8(toUtf16Lossy(gbk));
}

std::size_t utf16Units(std::string_view gbk) {
    if (isAscii(gbk)) return gbk.size();
    return toUtf16Lossy(gbk).size();
}

}  // namespace CodePage
}  // namespace varnelle
