/*
 * Turns the user's replace options into checked ones and lists the language DLL names to offer.
 * The two string passes run only when "normal" is also on. The character set and DLL name are
 * parsed, converted to code page bytes and checked only when the font pass is on, so bad values
 * there are ignored otherwise.
 */
#include "patch/patch_options.hpp"

#include <algorithm>

#include "tables/cells.hpp"
#include "text/code_page.hpp"

namespace varnelle {

namespace {

constexpr std::uint64_t kMaxCharset = 0xFF;

}  // namespace

std::vector<std::string_view> languageDllChoices(const TargetLanguage& language) {
    std::vector<std::string_view> choices;
    // A name already listed is skipped, keeping the first order: a language whose VB6 and VB5 DLLs
    // share a name offers just that name and "*".
    for (const auto name : {language.vb6LanguageDll, language.vb5LanguageDll, std::string_view("*")}) {
        if (std::find(choices.begin(), choices.end(), name) == choices.end()) choices.push_back(name);
    }
    return choices;
}

Expected<CheckedPatchOptions> checkPatchOptions(const PatchOptions& o, const CodePage& codePage) {
    CheckedPatchOptions c;
    c.asciiPass = o.ascii && o.normal;
    c.unicodePass = o.unicode && o.normal;
    c.fontPass = o.fonts;
    c.addCharPass = o.addChar;
    c.fallback = o.fallback;
    c.allowMove = o.allowMove;
    c.chineseFaceNames = o.chineseFaceNames;
    c.language = codePage.language().id;
    if (o.fonts) {
        // The font record holds the character set in one byte: a larger number would be cut.
        const auto charset = parseDecimal(o.charset, kMaxCharset);
        if (!charset) {
            return fail(Error::Code::InvalidValue, "语系必须是整数（0 到 " +
                                                       std::to_string(kMaxCharset) +
                                                       "），而不是 “" + o.charset + "”");
        }
        c.charsetByte = static_cast<std::uint8_t>(*charset);
        auto name = codePage.fromUtf8(o.languageDll);
        if (!name)
            return fail(Error::Code::InvalidValue, "字库文件名无法写入：" + name.error().text);
        // Counted in code page bytes, not UTF-8: 13 bytes fit, leaving the field's 14th byte for
        // the terminating zero.
        if (name->size() > kMaxLanguageDllBytes) {
            return fail(Error::Code::InvalidValue, "字库文件名 “" + o.languageDll + "” 超过 " +
                                                       std::to_string(kMaxLanguageDllBytes) +
                                                       " 个字节");
        }
        // A zero inside the name would end it early in its zero-terminated field.
        if (name->find('\0') != std::string::npos)
            return fail(Error::Code::InvalidValue, "字库文件名不能含有空字符");
        c.languageDll = std::move(*name);
    }
    return c;
}

}  // namespace varnelle
