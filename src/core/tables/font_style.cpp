#include "tables/font_style.hpp"

#include "text/code_page.hpp"

namespace varnelle {
namespace {

constexpr std::array<std::string_view, 8> kNames = {
    "常规(00)", "斜体(02)", "下划线(04)", "斜体+下划线(06)",
    "删除线(08)", "斜体+删除线(10)", "下划线+删除线(12)", "斜体+下划线+删除线(14)"};

using StyleNames = std::array<std::string, 9>;  // [8] stays empty: the name of an unlisted style

// The names in every language's code page, made once. A code page that lacks the characters of
// a name (规 is in none but GBK) gets the value alone, "(02)", so every style keeps a text the
// cells can hold and parse back.
const StyleNames& gbkNames(const CodePage& codePage) {
    static const auto names = [] {
        std::array<StyleNames, kTargetLanguages.size()> all;
        for (const auto& language : kTargetLanguages) {
            auto& n = all[static_cast<std::size_t>(language.id)];
            for (std::size_t i = 0; i < kNames.size(); ++i) {
                auto name = CodePage(language).fromUtf8(kNames[i]);
                n[i] = name ? std::move(*name) : std::string(kNames[i].substr(kNames[i].find('(')));
            }
        }
        return all;
    }();
    return names[static_cast<std::size_t>(codePage.language().id)];
}

}  // namespace

std::string_view fontStyleNameUtf8(FontStyle style) {
    if (!style || *style > 14 || *style % 2 != 0) return {};
    return kNames[*style / 2];
}

const std::string& fontStyleNameGbk(FontStyle style, const CodePage& codePage) {
    const StyleNames& names = gbkNames(codePage);
    if (!style || *style > 14 || *style % 2 != 0) return names[8];
    return names[*style / 2];
}

Expected<FontStyle> parseFontStyle(std::string_view gbk, const CodePage& codePage) {
    if (gbk.empty()) return FontStyle{};
    const StyleNames& names = gbkNames(codePage);
    for (std::size_t i = 0; i < 8; ++i) {
        if (gbk == names[i]) return FontStyle{kFontStyleValues[i]};
    }
    return fail(Error::Code::InvalidValue, "未知的字型名称");
}

}  // namespace varnelle
