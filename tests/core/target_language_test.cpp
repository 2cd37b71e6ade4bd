#include "text/target_language.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "check/text_checks.hpp"
#include "dict/dictionary_format.hpp"
#include "dict/dictionary_match.hpp"
#include "patch/adjust_font_pass.hpp"
#include "patch/patch_options.hpp"
#include "program/program.hpp"
#include "tables/font_style.hpp"
#include "text/code_page.hpp"

namespace varnelle {
namespace {

const TargetLanguage& language(std::string_view tag) {
    auto l = languageFromTag(tag);
    EXPECT_TRUE(l) << tag;
    return targetLanguage(l ? l->id : kDefaultTargetLanguage);
}

TEST(TargetLanguage, TableLookupsAndTheSimplifiedChineseDefaults) {
    std::set<std::string_view> tags;
    for (const auto& l : targetLanguages()) {
        EXPECT_TRUE(tags.insert(l.tag).second) << "tag twice: " << l.tag;
        EXPECT_EQ(&targetLanguage(l.id), &l) << l.tag;  // the table is indexed by its ids
        ASSERT_TRUE(languageFromTag(l.tag));
        EXPECT_EQ(languageFromTag(l.tag)->id, l.id);
    }
    EXPECT_EQ(tags.size(), 8u);
    EXPECT_EQ(languageFromTag("ZH-tw")->id, TargetLanguageId::TraditionalChinese);
    for (const auto tag : {"", "zh", "en", "zh-CN ", "zh_TW"})
        EXPECT_FALSE(languageFromTag(tag)) << tag;

    std::string names;
    for (const auto& l : targetLanguages()) names += std::string(languageDisplayName(l)) + " ";
    EXPECT_EQ(names, "简体中文 繁体中文 日语 韩语 德语 法语 意大利语 西班牙语 ");

    // What a project without a language choice has always written.
    const auto& chinese = targetLanguage(kDefaultTargetLanguage);
    EXPECT_EQ(&CodePage::defaultOne().language(), &chinese);
    EXPECT_EQ(chinese.tag, "zh-CN");
    EXPECT_EQ(chinese.codePage, 936);
    EXPECT_EQ(chinese.iconvName, "CP936");
    EXPECT_EQ(chinese.charset, 134);
    EXPECT_EQ(chineseFaceFor("MS Sans Serif"), std::optional<std::string_view>("\xCB\xCE\xCC\xE5"));
    EXPECT_EQ(defaultLanguageDll(VbRuntime::Vb5), "VB5CHS.DLL");
    EXPECT_EQ(defaultLanguageDll(VbRuntime::Unknown), "VB6CHS.DLL");
}

TEST(TargetLanguage, LanguageDllsAndFaces) {
    struct Case {
        const char* tag;
        VbRuntime runtime;
        const char* dll;
        std::vector<std::string_view> choices;
    };
    const Case cases[] = {
        {"zh-CN", VbRuntime::Vb5, "VB5CHS.DLL", {"VB6CHS.DLL", "VB5CHS.DLL", "*"}},
        {"zh-TW", VbRuntime::Vb6, "VB6CHT.DLL", {"VB6CHT.DLL", "VB5CHT.DLL", "*"}},
        {"ja", VbRuntime::Unknown, "VB6JP.DLL", {"VB6JP.DLL", "VB5JP.DLL", "*"}},
        {"ko", VbRuntime::Vb5, "VB5KO.DLL", {"VB6KO.DLL", "VB5KO.DLL", "*"}},
        {"de", VbRuntime::Vb6, "VB6DE.DLL", {"VB6DE.DLL", "*"}},
        {"es", VbRuntime::Vb5, "*", {"VB6ES.DLL", "*"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultLanguageDll(language(c.tag), c.runtime), c.dll) << c.tag;
        EXPECT_EQ(languageDllChoices(language(c.tag)), c.choices) << c.tag;
    }
    for (const auto& l : targetLanguages()) {
        // Every name fits the header's field.
        EXPECT_LE(l.vb6LanguageDll.size(), kMaxLanguageDllBytes);
        EXPECT_LE(l.vb5LanguageDll.size(), kMaxLanguageDllBytes);
        // The face's bytes are its name in the language's own code page; Western languages keep
        // the program's faces.
        const auto face = suggestedFaceName(l);
        EXPECT_EQ(face.has_value(), l.codePage != 1252) << l.tag;
        if (face) {
            EXPECT_EQ(CodePage(l).fromUtf8(l.suggestedFaceUtf8).value(), *face) << l.tag;
        }
    }
}

// One word in every language: the bytes the code page gives it, its lengths, the way back, and
// a character the code page lacks, refused with its name and the code page's number.
TEST(CodePageSelection, ConvertsAndRefusesInTheSelectedCodePage) {
    struct Case {
        const char* tag;
        const char* word;   // UTF-8
        const char* bytes;  // in the language's code page, as iconv gives them
        std::size_t units;
        const char* refused;  // UTF-8, one character the code page lacks
        const char* refusedName;
    };
    const Case cases[] = {
        {"zh-CN", "文件", "\xCE\xC4\xBC\xFE", 2, "한", "“한” (U+D55C) 不能用代码页 936 表示"},
        {"zh-TW", "檔案", "\xC0\xC9\xAE\xD7", 2, "ア", "“ア” (U+30A2) 不能用代码页 950 表示"},
        {"ja", "ファイル", "\x83\x74\x83\x40\x83\x43\x83\x8B", 4, "€",
         "“€” (U+20AC) 不能用代码页 932 表示"},
        {"ko", "파일", "\xC6\xC4\xC0\xCF", 2, "ก", "“ก” (U+0E01) 不能用代码页 949 表示"},
        {"de", "Schließen",
         "Schlie\xDF"
         "en",
         9, "ア", "“ア” (U+30A2) 不能用代码页 1252 表示"},
        {"fr", "Paramètres", "Param\xE8tres", 10, "文", "“文” (U+6587) 不能用代码页 1252 表示"},
        {"it", "Proprietà", "Propriet\xE0", 9, "한", "“한” (U+D55C) 不能用代码页 1252 表示"},
        {"es", "Configuración", "Configuraci\xF3n", 13, "€€ア",
         "“ア” (U+30A2) 不能用代码页 1252 表示"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const CodePage codePage(language(c.tag));
        const auto bytes = codePage.fromUtf8(c.word);
        ASSERT_TRUE(bytes) << bytes.error().text;
        EXPECT_EQ(*bytes, c.bytes);
        EXPECT_EQ(CodePage::byteLength(*bytes), std::string_view(c.bytes).size());
        EXPECT_EQ(codePage.utf16Units(*bytes), c.units);
        EXPECT_EQ(codePage.toUtf8(*bytes).value(), c.word);

        const auto refused = codePage.fromUtf8(std::string("OK ") + c.refused);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, Error::Code::Unrepresentable);
        EXPECT_NE(refused.error().text.find(c.refusedName), std::string::npos)
            << refused.error().text;
    }
}

// Two projects of different languages in one process: each one's texts are converted,
// measured and checked in its own code page, also while both are at work on two threads.
TEST(CodePageSelection, TwoProjectsOfDifferentLanguagesLiveSideBySide) {
    ProjectTables simplified;
    ProjectTables traditional;
    traditional.codePage = CodePage(language("zh-TW"));
    const std::string gbk = "\xCE\xC4\xBC\xFE";   // 文件
    const std::string big5 = "\xC0\xC9\xAE\xD7";  // 檔案
    const auto row = [](std::string translation) {
        AsciiEntry r;
        r.offset = 16;
        r.original = "File...";
        r.originalLength = 7;
        r.translation = std::move(translation);
        r.currentLength = static_cast<std::uint32_t>(r.translation.size());
        r.status = RowStatus::Translated;
        return r;
    };
    // Each "…": GBK A1 AD, Big5 A1 4B.
    simplified.ascii.append(row(gbk + "\xA1\xAD"));
    traditional.ascii.append(row(big5 + "\xA1\x4B"));
    EXPECT_TRUE(checkProject(simplified).empty());
    EXPECT_TRUE(checkProject(traditional).empty());
    // Bytes of the other project's code page need not be text of this one's: 獉 (AA 80) is
    // GBK, and no Big5 character (nor any of Windows' extensions to it) ends with 0x80.
    simplified.ascii.at(0).translation = "\xAA\x80...";
    traditional.ascii.at(0).translation = "\xAA\x80...";
    EXPECT_TRUE(checkProject(simplified).empty());
    const auto findings = checkProject(traditional);
    EXPECT_TRUE(std::ranges::any_of(findings, [](const CheckFinding& f) {
        return f.kind == CheckFinding::Kind::NotCodePageText;
    }));

    std::atomic<int> wrong = 0;
    const auto convert = [&wrong](const CodePage& codePage, const char* utf8,
                                  const std::string& expected) {
        for (int i = 0; i < 2000; ++i) {
            if (codePage.fromUtf8(utf8).value_or("") != expected) ++wrong;
            if (codePage.toUtf8(expected).value_or("") != utf8) ++wrong;
        }
    };
    std::thread worker([&] { convert(traditional.codePage, "檔案", big5); });
    convert(simplified.codePage, "文件", gbk);
    worker.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(simplified.codePage.fromUtf8("한").has_value());
}

// Shift-JIS: 0x81..0x9F and 0xE0..0xFC start two-byte characters, whose second byte may be an
// ASCII letter or "\"; 0xA1..0xDF are half-width katakana standing alone.
TEST(CodePageSelection, LeadBytesOfTheSelectedCodePage) {
    const auto& ja = language("ja");
    const std::string mixed = "\xB1&B\x95\x5C\x83\x41";  // ｱ&B表ア
    std::string leads;
    for (const char c : mixed) leads += isLeadByte(ja, static_cast<unsigned char>(c)) ? 'L' : '.';
    EXPECT_EQ(leads, "...L.L.");
    for (const unsigned char b : {0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFE})
        EXPECT_FALSE(isLeadByte(ja, b)) << int(b);
    for (const unsigned char b : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(isLeadByte(ja, b)) << int(b);
    EXPECT_TRUE(isLeadByte(language("zh-TW"), 0xFE));
    EXPECT_TRUE(isLeadByte(language("ko"), 0xA1));
    EXPECT_FALSE(isLeadByte(language("fr"), 0x81));

    struct Case {
        const char* tag;
        char accessKey;       // of "ｱ&B表ア" read in the code page
        bool katakanaFolded;  // "ｱA" and "ｱa" are the same dictionary text
        bool secondByteKept;  // "ア" (83 41) and "ヂ" (83 61) stay different
    };
    const Case cases[] = {
        {"ja", 'B', true, true},
        {"zh-CN", 0, false, true},  // 0xB1 starts a GBK character and takes the "&" with it
        {"de", 'B', true, false},   // single bytes only: 0x83 is "ƒ", 0x41 and 0x61 are letters
    };
    for (const auto& c : cases) {
        const CodePage codePage(language(c.tag));
        EXPECT_EQ(codePage.isLeadByte(0x83), c.tag != std::string_view("de")) << c.tag;
        EXPECT_EQ(accessKeyOf(mixed, codePage), c.accessKey) << c.tag;
        EXPECT_EQ(sameDictionaryText("\xB1"
                                     "A",
                                     "\xB1"
                                     "a",
                                     codePage),
                  c.katakanaFolded)
            << c.tag;
        EXPECT_EQ(sameDictionaryText("\x83\x41", "\x83\x61", codePage), !c.secondByteKept) << c.tag;
        std::string a, b;
        foldDictionaryKey(
            "\xB1"
            "A",
            a, codePage);
        foldDictionaryKey(
            "\xB1"
            "a",
            b, codePage);
        EXPECT_EQ(a == b, c.katakanaFolded) << c.tag;
    }
}

TEST(CodePageSelection, ChecksAndFontStylesFollowTheCodePage) {
    AsciiEntry row;
    row.original = "Open...";
    row.originalLength = 7;
    const auto ellipsisWarned = [&](const std::string& translation, const CodePage& codePage) {
        for (const auto& f : checkTranslation(row, translation, codePage))
            if (f.kind == CheckFinding::Kind::Ellipsis) return true;
        return false;
    };
    const CodePage japanese(language("ja"));
    EXPECT_FALSE(ellipsisWarned(japanese.fromUtf8("開く…").value(), japanese));
    EXPECT_TRUE(ellipsisWarned(japanese.fromUtf8("開く").value(), japanese));
    const CodePage simplified = CodePage::defaultOne();
    EXPECT_FALSE(ellipsisWarned(simplified.fromUtf8("打开……").value(), simplified));
    // In Big5 "…" is A1 4B; "丑K" (A4 A1 4B) ends with those bytes but with the letter K.
    const CodePage traditional(language("zh-TW"));
    EXPECT_TRUE(ellipsisWarned(traditional.fromUtf8("丑K").value(), traditional));
    EXPECT_FALSE(ellipsisWarned(traditional.fromUtf8("開啟…").value(), traditional));

    // Every style has a name the code page holds, and the name reads back as the style.
    for (const auto& l : targetLanguages()) {
        const CodePage codePage(l);
        for (const auto value : kFontStyleValues) {
            const std::string& name = fontStyleNameGbk(value, codePage);
            EXPECT_TRUE(codePage.toUtf16(name)) << l.tag;
            EXPECT_EQ(parseFontStyle(name, codePage).value(), FontStyle{value}) << l.tag << " " << name;
        }
    }
    EXPECT_EQ(fontStyleNameGbk(FontStyle{2}, simplified), simplified.fromUtf8("斜体(02)").value());
}

TEST(CodePageSelection, FontPassGivesTheLanguagesFace) {
    const std::string face = "MS Sans Serif";
    const auto run = [&](TargetLanguageId id) {
        std::vector<std::uint8_t> image(0x10 + 9, 0);
        image[0x0F] = 1;
        image.push_back(static_cast<std::uint8_t>(face.size()));
        image.insert(image.end(), face.begin(), face.end());
        const std::vector<FontEntry> rows = {{.offset = 0x10, .changeSize = false}};
        EXPECT_TRUE(adjustFontPass(image, rows, {.language = id}));
        // The name field holds the face's own length; a shorter face is padded with NULs.
        std::string written(reinterpret_cast<const char*>(image.data() + 0x1A), face.size());
        written.erase(written.find_last_not_of('\0') + 1);
        return written;
    };
    EXPECT_EQ(run(TargetLanguageId::SimplifiedChinese), "\xCB\xCE\xCC\xE5");
    EXPECT_EQ(run(TargetLanguageId::TraditionalChinese), "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9");
    EXPECT_EQ(run(TargetLanguageId::Japanese), face);  // "ＭＳ Ｐゴシック" needs 15 bytes: no room
    EXPECT_EQ(run(TargetLanguageId::German), face);

    EXPECT_EQ(checkPatchOptions({}, CodePage(language("ko"))).value().language,
              TargetLanguageId::Korean);
}

TEST(TraditionalChineseDictionary, ShippedFileReadsCleanlyInBig5) {
    auto bytes = readDictionaryFile(VARNELLE_SOURCE_DATA_DIR "/QX_Basic_zh-TW.QXD");
    ASSERT_TRUE(bytes) << bytes.error().text;
    const CodePage traditional(language("zh-TW"));
    const auto content = parseDictionary(*bytes, traditional);
    EXPECT_FALSE(content.badLine);
    EXPECT_TRUE(content.findings.notGbkLines.empty());
    EXPECT_FALSE(content.findings.utf8);
    EXPECT_FALSE(content.findings.crLineEnds);
    EXPECT_GT(content.entries.size(), 1000u);
    const auto file = std::find(content.entries.begin(), content.entries.end(),
                                DictionaryEntry{"&File", traditional.fromUtf8("檔案(&F)").value()});
    EXPECT_NE(file, content.entries.end());
    for (const auto& e : content.entries) ASSERT_TRUE(traditional.toUtf16(e.translation)) << e.source;

    // The warnings name the code page the dictionary should be in.
    DictionaryFindings findings;
    findings.notGbkLines = {3};
    EXPECT_EQ(dictionaryWarnings(findings, "x.QXD", traditional).at(0).text,
              "此行不是有效的 代码页 950 文本，已跳过");
}

TEST(TraditionalChineseDictionary, Utf8IsRecognisedInASingleByteCodePage) {
    const CodePage german(language("de"));
    EXPECT_TRUE(parseDictionary("Close=Schlie\xC3\x9F"
                                "en\r\n",
                                german)
                    .findings.utf8);
    EXPECT_FALSE(parseDictionary("Close=Schlie\xDF"
                                 "en\r\n",
                                 german)
                     .findings.utf8);
}

}  // namespace
}  // namespace varnelle
