// Language tags spelled in any letter case, and files read for the project's language.

#include "text/language_tag.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/temp_dir.hpp"
#include "interchange/exchange_document.hpp"
#include "interchange/tmx_format.hpp"
#include "terminology/glossary.hpp"

namespace varnelle {
namespace {

TEST(LanguageTag, CanonicalLetterCase) {
    const std::pair<const char*, const char*> cases[] = {{"zh-CN", "zh-CN"},
                                                         {"ZH-CN", "zh-CN"},
                                                         {"zh-cn", "zh-CN"},
                                                         {"EN", "en"},
                                                         {"en-us", "en-US"},
                                                         {"ZH-HANT-tw", "zh-Hant-TW"},
                                                         {"es-419", "es-419"},
                                                         {"de-CH-1996", "de-CH-1996"},
                                                         {"en-x-TWAIN", "en-x-twain"},
                                                         {"zh_cn", "zh_CN"},
                                                         {"", ""}};
    for (const auto& [tag, canonical] : cases)
        EXPECT_EQ(canonicalLanguageTag(tag), canonical) << tag;
    EXPECT_TRUE(sameLanguageTag("EN-us", "en-US"));
    EXPECT_FALSE(sameLanguageTag("en", "en-US"));
}

TEST(LanguageTag, FileTagServesTheProjectsLanguage) {
    struct Case {
        const char* tag;
        TargetLanguageId language;
        bool serves;
    };
    const Case cases[] = {
        {"zh-CN", TargetLanguageId::SimplifiedChinese, true},
        {"ZH-cn", TargetLanguageId::SimplifiedChinese, true},
        {"zh", TargetLanguageId::SimplifiedChinese, true},
        {"zh-Hans", TargetLanguageId::SimplifiedChinese, true},
        {"zh_CN", TargetLanguageId::SimplifiedChinese, true},
        {"zh-TW", TargetLanguageId::SimplifiedChinese, false},
        {"zh-Hant-CN", TargetLanguageId::SimplifiedChinese, false},
        {"zh-HK", TargetLanguageId::TraditionalChinese, true},
        {"zh-cn", TargetLanguageId::TraditionalChinese, false},
        {"JA-jp", TargetLanguageId::Japanese, true},
        {"de-AT", TargetLanguageId::German, true},
        {"de", TargetLanguageId::SimplifiedChinese, false},
        {"ja", TargetLanguageId::Korean, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tagServesLanguage(c.tag, targetLanguage(c.language)), c.serves) << c.tag;
}

// A TMX file whose units list Japanese before Chinese, in another letter case than the header.
constexpr const char* kTwoLanguages = R"(<tmx version="1.4"><header srclang="en-US"/><body>
<tu><tuv xml:lang="ja"><seg>ファイル</seg></tuv><tuv xml:lang="EN-US"><seg>File</seg></tuv>
<tuv xml:lang="ZH-cn"><seg>文件</seg></tuv></tu>
<tu><tuv xml:lang="en-us"><seg>Edit</seg></tuv><tuv xml:lang="ja"><seg>編集</seg></tuv></tu>
</body></tmx>)";

TEST(LanguageTag, TmxReadForALanguageTakesThatLanguagesTargets) {
    const auto chinese = interchange::readExchangeTmx(
        kTwoLanguages, targetLanguage(TargetLanguageId::SimplifiedChinese));
    ASSERT_TRUE(chinese.has_value()) << chinese.error().describe();
    ASSERT_EQ(chinese->units.size(), 2u);
    EXPECT_EQ(chinese->units[0].source, "File");
    EXPECT_EQ(chinese->units[0].target, "文件");
    EXPECT_EQ(chinese->units[1].target, "");  // no Chinese: untranslated
    EXPECT_EQ(chinese->units[1].state, interchange::ExchangeUnit::State::New);

    const auto japanese =
        interchange::readExchangeTmx(kTwoLanguages, targetLanguage(TargetLanguageId::Japanese));
    ASSERT_TRUE(japanese.has_value()) << japanese.error().describe();
    EXPECT_EQ(japanese->units[1].target, "編集");

    const auto korean =
        interchange::readExchangeTmx(kTwoLanguages, targetLanguage(TargetLanguageId::Korean));
    ASSERT_FALSE(korean.has_value());
    EXPECT_NE(korean.error().text.find("没有 ko"), std::string::npos) << korean.error().text;
    EXPECT_NE(korean.error().text.find("ja、ZH-cn"), std::string::npos) << korean.error().text;
}

TEST(LanguageTag, LoadForAProjectRefusesAFileIntoAnotherLanguage) {
    test::TempDir dir;
    const auto xliff = [&](const char* name, const char* targetAttribute) {
        const auto path = dir.path() / name;
        test::writeFile(
            path, std::string(R"(<xliff version="1.2"><file original="a" source-language="en")") +
                      targetAttribute +
                      R"(><body><trans-unit id="x"><source>Ok</source>)"
                      R"(<target>Gut</target></trans-unit></body></file></xliff>)");
        return path;
    };
    const auto chinese = targetLanguage(TargetLanguageId::SimplifiedChinese);
    const auto german =
        interchange::loadExchange(xliff("de.xlf", " target-language=\"de\""), nullptr, chinese);
    ASSERT_FALSE(german.has_value());
    EXPECT_NE(german.error().text.find("文件译成的语言是 de，不是项目的语言 zh-CN"),
              std::string::npos)
        << german.error().text;
    EXPECT_TRUE(interchange::loadExchange(xliff("any.xlf", ""), nullptr, chinese).has_value());
    EXPECT_TRUE(
        interchange::loadExchange(xliff("cn.xlf", " target-language=\"ZH-CN\""), nullptr, chinese)
            .has_value());
    // Read for no project, a file is taken as it is.
    EXPECT_TRUE(interchange::loadExchange(dir.path() / "de.xlf").has_value());
}

TEST(LanguageTag, TbxEntriesInEitherCaseAllCount) {
    const std::string tbx = R"(<martif type="TBX-Basic" xml:lang="EN"><text><body>
<termEntry><langSet xml:lang="en"><tig><term>Open</term></tig></langSet>
<langSet xml:lang="zh-CN"><tig><term>打开</term></tig></langSet></termEntry>
<termEntry><langSet xml:lang="EN"><tig><term>Save</term></tig></langSet>
<langSet xml:lang="ZH-cn"><tig><term>保存</term></tig></langSet></termEntry>
</body></text></martif>)";
    const auto read = readTbxGlossary(tbx, "zh-CN");
    ASSERT_TRUE(read.has_value()) << read.error().describe();
    EXPECT_EQ(read->entries,
              (std::vector<GlossaryEntry>{{"Open", "打开", ""}, {"Save", "保存", ""}}));
    EXPECT_EQ(read->targetLanguage, "zh-CN");
}

}  // namespace
}  // namespace varnelle
