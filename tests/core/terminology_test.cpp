/*
 * Tests how glossaries are read and written as TSV and TBX, how a term index finds glossary terms
 * in interface text, how translated rows are checked against the translations a glossary allows,
 * and how glossary files are stored, loaded and merged for each target language. Each test builds
 * its glossaries with glossaryOf. Results come back as expected-style values: the test asserts
 * success before it dereferences one and prints error().describe() when it fails. The index's
 * matching rules (case, access-key marks, whole words, shadowing by longer terms) decide which
 * rows checkTerminology warns about.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/temp_dir.hpp"
#include "terminology/glossary.hpp"
#include "terminology/glossary_store.hpp"
#include "terminology/term_check.hpp"
#include "terminology/term_index.hpp"
#include "text/code_page.hpp"

namespace varnelle {
namespace {

namespace fs = std::filesystem;

// Only the entries are set; the source and target languages stay default unless a test assigns
// them afterwards.
Glossary glossaryOf(std::vector<GlossaryEntry> entries) {
    Glossary g;
    g.entries = std::move(entries);
    return g;
}

// Each case is read on its own. When error is empty, the content must give exactly the expected
// entries in that order. Otherwise the described error must begin with the 1-based line number and
// message.
TEST(Glossary, TsvReadsFieldsHeaderEscapesAndRefusesMalformedLines) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<GlossaryEntry> expected;
        std::string error;  // where + text fragment, empty when it reads
    };
    const std::vector<Case> cases = {
        {"header, CRLF, BOM, blank lines, note optional",
         "\xEF\xBB\xBFterm\ttranslation\tnote\r\nOpen\t打开\r\n\r\nFile\t文件\t菜单名\r\n",
         {{"Open", "打开", ""}, {"File", "文件", "菜单名"}},
         ""},
        {"no header, escapes, other backslashes kept, repeated lines once",
         "Tab\\tKey\t制表\\n键\ta\\\\b\nC:\\Temp\t临时\nOpen\t打开\nOpen\t打开\nOpen\t开启\n",
         {{"Tab\tKey", "制表\n键", "a\\b"},
          {"C:\\Temp", "临时", ""},
          {"Open", "打开", ""},
          {"Open", "开启", ""}},
         ""},
        {"trailing empty columns of a spreadsheet",
         "Open\t打开\t\t\t\n",
         {{"Open", "打开", ""}},
         ""},
        {"one field", "Open\t打开\nClose\n", {}, "第 2 行: 只有一栏"},
        {"four fields", "Open\t打开\tx\ty\n", {}, "第 1 行: 有 4 栏"},
        {"no term", "Open\t打开\n \t关闭\n", {}, "第 2 行: 没有术语"},
        {"not UTF-8", "Open\t打开\nSave\t\xB1\xA3\xB4\xE6\n", {}, "第 2 行: 不是 UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readTsvGlossary(c.content);
        if (c.error.empty()) {
            // ASSERT returns from the whole test, so one failing case hides every case after it in
            // the table.
            ASSERT_TRUE(read) << read.error().describe();
            EXPECT_EQ(read->entries, c.expected);
        } else {
            ASSERT_FALSE(read);
            // Only the start of the message is compared, so text that the reader adds after the
            // line and reason does not matter.
            EXPECT_TRUE(read.error().describe().starts_with(c.error)) << read.error().describe();
        }
    }
}

// The entries hold a tab, a newline, a backslash, XML-special characters, an empty translation, an
// access-key ampersand and one term with two translations. All of them must come back equal from
// both formats, so each writer has to escape whatever its reader unescapes.
TEST(Glossary, TsvAndTbxWriteWhatTheyRead) {
    Glossary g = glossaryOf({{"&Open", "打开", ""},
                             {"&Open", "开启", "旧版用语"},
                             {"Tab\tand\nline", "制表\\键", "a <b> & \"c\""},
                             {"Drive", "", "不译：硬件名称"},
                             {"文件", "File", ""}});
    const auto tsv = readTsvGlossary(writeTsvGlossary(g));
    ASSERT_TRUE(tsv) << tsv.error().describe();
    EXPECT_EQ(tsv->entries, g.entries);

    // The languages are set only before the TBX write, because they go into the TBX document.
    g.sourceLanguage = "en";
    g.targetLanguage = "zh-CN";
    const std::string tbx = writeTbxGlossary(g);
    // The root is martif with the source language as xml:lang, the TBX 2 form.
    EXPECT_NE(tbx.find("<martif type=\"TBX-Basic\" xml:lang=\"en\">"), std::string::npos) << tbx;
    // The target asked for is the language the writer used, so the same entries and the source
    // language must come back.
    const auto back = readTbxGlossary(tbx, "zh-CN");
    ASSERT_TRUE(back) << back.error().describe();
    EXPECT_EQ(back->entries, g.entries);
    EXPECT_EQ(back->sourceLanguage, "en");
}

// The TBX 3 sample (tbx root, conceptEntry, langSec, termSec) and the TBX 2 sample (martif root,
// termEntry, langSet, tig or ntig) must both read.
TEST(Glossary, TbxReadsEitherVersionAndPicksTheLanguages) {
    const std::string v3 = R"(<?xml version="1.0" encoding="UTF-8"?>
<tbx type="TBX-Basic" style="dca" xml:lang="en" xmlns="urn:iso:std:iso:30042:ed-2">
  <tbxHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></tbxHeader>
  <text><body>
    <conceptEntry id="1">
      <descrip type="definition">to open a <hi>file</hi></descrip>
      <langSec xml:lang="de"><termSec><term>Öffnen</term></termSec></langSec>
      <langSec xml:lang="en-US"><termSec><term> Open </term></termSec></langSec>
      <langSec xml:lang="zh-Hans"><termSec><term>打开</term></termSec>
        <termSec><term>开启</term><note>少用</note></termSec></langSec>
    </conceptEntry>
  </body></text>
</tbx>)";
    const auto read = readTbxGlossary(v3, "zh-CN");
    ASSERT_TRUE(read) << read.error().describe();
    // The document's "en" stands for its one English, and the only Chinese serves for zh-CN.
    EXPECT_EQ(read->sourceLanguage, "en-US");
    EXPECT_EQ(read->targetLanguage, "zh-Hans");
    // The German section is ignored because it is neither source nor target. The spaces around "
    // Open " are trimmed. The entry-level definition, with its inline <hi> markup reduced to text,
    // becomes the note of a term that has none. The termSec's own note "少用" is used for 开启
    // instead.
    const std::vector<GlossaryEntry> expected = {{"Open", "打开", "to open a file"},
                                                 {"Open", "开启", "少用"}};
    EXPECT_EQ(read->entries, expected);

    const std::string v2 = R"(<martif type="TBX-Basic" xml:lang="en"><text><body>
      <termEntry><langSet xml:lang="en"><ntig><termGrp><term>Save</term></termGrp></ntig></langSet>
      <langSet xml:lang="fr"><tig><term>Enregistrer</term></tig></langSet></termEntry>
      </body></text></martif>)";
    // Two languages and none the project's: the other than the document's is the target.
    const auto fr = readTbxGlossary(v2, "de");
    ASSERT_TRUE(fr) << fr.error().describe();
    EXPECT_EQ(fr->entries, (std::vector<GlossaryEntry>{{"Save", "Enregistrer", ""}}));

    struct Bad {
        std::string content;
        const char* error;
    };
    // Here each message only has to appear somewhere in the description. The fourth case has two
    // languages besides the source and neither is zh-CN, so no target is picked. The error lists
    // the languages found, in document order. Compare v2, where only one other language existed.
    // An entity declaration is refused even though it is never used.
    const std::vector<Bad> bad = {
        {"<tmx><body/></tmx>", "不是 TBX 文件"},
        {"<martif><text><body><termEntry><langSet><tig><term>a</term></tig></langSet>"
         "</termEntry></body></text></martif>",
         "没有 xml:lang"},
        {"<martif><text><body><termEntry><langSet xml:lang='en'><tig><term>a<b/></term></tig>"
         "</langSet></termEntry></body></text></martif>",
         "markup inside <term>"},
        {"<martif xml:lang='en'><text><body><termEntry><langSet xml:lang='en'><tig><term>a</term>"
         "</tig></langSet></termEntry><termEntry><langSet xml:lang='de'><tig><term>b</term></tig>"
         "</langSet><langSet xml:lang='fr'><tig><term>c</term></tig></langSet></termEntry>"
         "</body></text></martif>",
         "没有 zh-CN 的译文（文件中的语言：en、de、fr）"},
        {"<martif><text><body><termEntry><langSet xml:lang='zh-CN'><tig><term>a</term></tig>"
         "</langSet></termEntry></body></text></martif>",
         "只有一种语言"},
        {"<!DOCTYPE martif [<!ENTITY x 'y'>]><martif/>", "实体"},
        {"<martif><text><body>", "malformed XML"},
    };
    for (const auto& b : bad) {
        const auto r = readTbxGlossary(b.content, "zh-CN");
        ASSERT_FALSE(r) << b.content;
        EXPECT_NE(r.error().describe().find(b.error), std::string::npos) << r.error().describe();
    }
    // A TBX body with no entries fails with exactly this text rather than giving an empty
    // glossary. Content of only blank lines must fail as well.
    const auto empty = parseGlossary("<martif><text><body/></text></martif>", "zh-CN");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text, "文件中没有术语");
    EXPECT_FALSE(parseGlossary("\n\n", "zh-CN"));
}

// Each case lists matches in the order find returns them, using each term as the glossary spells
// it. A match covered by a longer overlapping one is still reported, with its shadowed flag set.
TEST(TermIndex, FindsWholeWordsAccessKeysCaseAndCjk) {
    const TermIndex index(glossaryOf({{"Open", "打开", ""},
                                      {"Save", "保存", ""},
                                      {"Save As", "另存为", ""},
                                      {"As", "作为", ""},
                                      {"Print Preview", "打印预览", ""},
                                      {"Preview Window", "预览窗口", ""},
                                      {"file name", "文件名", ""},
                                      {"C++", "C++", ""},
                                      {"Größe", "大小", ""},
                                      {"ファイル", "文件", ""},
                                      {"文件", "file", ""},
                                      {"文件夹", "folder", ""}}));
    struct Case {
        std::u16string text;
        std::vector<std::string> found;  // terms as written, "-" prefix for shadowed ones
    };
    // "&" inside a word is skipped, so "O&pen" matches Open, while "&&" stands for a real
    // ampersand between words. Matching ignores ASCII case, but "GRÖSSE" is not taken for "Größe".
    // Letters and "_" around a term block a match ("Reopen", "Open_x"). A line break plus spaces
    // matches one space. In "Save &As..." and "Print Preview Window", the shorter or later
    // overlapping terms come right after the match that covers them. In Han text there are no word
    // limits: "文件夹" covers "文件", and "ファイル" still matches.
    const std::vector<Case> cases = {
        {u"&Open...", {"Open"}},
        {u"O&pen", {"Open"}},
        {u"OPEN the door", {"Open"}},
        {u"Reopen, Opens, Open_x", {}},
        {u"Open/Save", {"Open", "Save"}},
        {u"Save &As...", {"Save As", "-Save", "-As"}},
        {u"Save && As", {"Save", "As"}},
        {u"Print Preview Window", {"Print Preview", "-Preview Window"}},
        {u"File\r\n  Name:", {"file name"}},
        {u"C++ compiler", {"C++"}},
        {u"GRÖSSE", {}},
        {u"Bildgröße", {}},
        {u"größe", {"Größe"}},
        {u"新建文件夹和ファイル", {"文件夹", "-文件", "ファイル"}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        std::vector<std::string> found;
        // m.term is an index into the term list, and term() turns it back into the entry whose
        // spelling is printed.
        for (const TermMatch& m : index.find(c.text))
            found.push_back((m.shadowed ? "-" : "") + index.term(m.term).term);
        EXPECT_EQ(found, c.found);
    }
    // Where a match stands counts the access key mark inside it.
    const auto m = index.find(u"x O&pen");
    ASSERT_EQ(m.size(), 1u);
    // begin and end are UTF-16 offsets into the text as passed, mark included. In "x O&pen", O
    // stands at 2 and the match ends after n at 7, so it spans five code units for a four-letter
    // term.
    EXPECT_EQ(m[0].begin, 2u);
    EXPECT_EQ(m[0].end, 7u);
}

TEST(TermIndex, TermsInListsEachTermOnceWithEveryTranslation) {
    const TermIndex index(glossaryOf({{"Open", "打开", "动词"},
                                      {"open", "开启", "旧"},
                                      {"Open", "打开", "动词"},
                                      {"Save", "保存", ""},
                                      {"Save As", "另存为", ""}}));
    // Terms that differ only in case count once, and so does a repeated line. "Open", "open" and
    // "Open" form one term; with "Save" and "Save As" that gives 3.
    EXPECT_EQ(index.termCount(), 3u);
    const auto hits = index.termsIn("Save As, Open or open");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].term, "Save As");
    EXPECT_EQ(hits[1].term, "Open");
    // Translations from every spelling of the term are gathered in glossary order and kept once
    // each. 打开 is listed twice but appears once.
    EXPECT_EQ(hits[1].translations, (std::vector<std::string>{"打开", "开启"}));
    // Notes are joined with "; " in the same order. The repeated line adds no second "动词".
    EXPECT_EQ(hits[1].note, "动词; 旧");
    EXPECT_EQ(hits[2].term, "Save");  // within "Save As": listed last
}

TEST(TermCheck, WarnsOnTranslatedRowsMissingEveryAllowedTranslation) {
    ProjectTables t;
    const CodePage& cp = t.codePage;
    // Stored translations are code-page bytes, so each text is converted from UTF-8. value()
    // assumes that every text here converts.
    const auto add = [&](std::string_view original, std::string_view translation, RowStatus s) {
        AsciiEntry r;
        r.original = cp.fromUtf8(original).value();
        r.translation = cp.fromUtf8(translation).value();
        r.status = s;
        t.ascii.append(r);
    };
    add("&Open File", "打开文件(&O)", RowStatus::Translated);  // 0 fine
    add("Open", "开启", RowStatus::FromDictionary);            // 1 the second allowed one
    add("Open File", "开文件", RowStatus::NeedsReview);        // 2 warns: Open; File fine
    add("Save As", "另存为", RowStatus::Translated);           // 3 "Save" lies within
    add("Open", "Open", RowStatus::Untranslated);              // 4 not checked
    add("Open", "Open", RowStatus::DoNotTranslate);            // 5 not checked
    add("Open", "[Open伪]", RowStatus::Pseudo);                  // 6 not checked
    add("Open the Open file", "随便", RowStatus::Translated);  // 7 one warning per term
    add("Drive", "驱动器", RowStatus::Translated);             // 8 a term without translation
    // A Unicode row keeps its original as UTF-8, but its translation goes in as code-page bytes
    // like the ASCII rows.
    UnicodeEntry u;
    u.original = "Save";
    u.translation = cp.fromUtf8("存储").value();
    u.status = RowStatus::Translated;
    t.unicode.append(u);  // Unicode 0 warns
    // Open has two allowed translations, and a row passes with either one. The lowercase "file"
    // still matches "File" in rows 0, 2 and 7. "Drive" has no translation, so row 8 counts as
    // holding a term but cannot get a warning.
    const TermIndex index(glossaryOf({{"Open", "打开", ""},
                                      {"Open", "开启", ""},
                                      {"file", "文件", ""},
                                      {"Save", "保存", ""},
                                      {"Save As", "另存为", ""},
                                      {"Drive", "", "硬件"}}));
    const auto check = checkTerminology(t, index);
    std::vector<std::string> found;
    for (const auto& f : check.findings) {
        EXPECT_EQ(f.kind, CheckFinding::Kind::Terminology);
        EXPECT_EQ(f.severity, CheckFinding::Severity::Warning);
        // Each finding is labelled with the table letter and row index, then its message.
        found.push_back((f.table == TableKind::Unicode ? "U" : "A") + std::to_string(f.row) + " " +
                        f.message);
    }
    // FromDictionary and NeedsReview rows are checked like Translated ones. Row 7 warns once for
    // Open even though Open occurs twice. In row 3, "Save" lies within "Save As", so it needs no
    // 保存. The message lists the allowed translations in glossary order, joined with 或.
    const std::vector<std::string> expected = {
        "A2 术语「Open」按术语表应译为「打开」或「开启」",
        "A7 术语「Open」按术语表应译为「打开」或「开启」",
        "A7 术语「file」按术语表应译为「文件」",
        "U0 术语「Save」按术语表应译为「保存」",
    };
    EXPECT_EQ(found, expected);
    // Rows 4 to 6 are left out because of their status, even though they contain Open.
    EXPECT_EQ(check.rowsWithTerms, 7u);  // rows 0-3, 7, 8 and the Unicode row

    // The editor's check of one text.
    EXPECT_TRUE(checkTerms("Open", cp.fromUtf8("打开").value(), cp, index).empty());
    EXPECT_EQ(checkTerms("Open", cp.fromUtf8("开").value(), cp, index).size(), 1u);
    EXPECT_TRUE(checkTerms("Open", "x", cp, TermIndex()).empty());
}

TEST(GlossaryStore, ProgramTermsOverTheUsersAndAGivenFileOverBoth) {
    test::TempDir dir;
    const fs::path userFolder = dir.path() / "data";
    const TargetLanguage& zh = targetLanguage(TargetLanguageId::SimplifiedChinese);
    const TargetLanguage& ja = targetLanguage(TargetLanguageId::Japanese);
    // The user glossary file name depends on the target language: Simplified Chinese uses the
    // plain name, Japanese gets a suffix. An empty folder gives an empty path.
    EXPECT_EQ(userGlossaryPath(userFolder, zh), userFolder / "glossary.tsv");
    EXPECT_EQ(userGlossaryPath(userFolder, ja), userFolder / "glossary_ja.tsv");
    EXPECT_TRUE(userGlossaryPath({}, zh).empty());

    const ProjectPaths paths(dir.path() / "Setup.exe");
    // The project glossary lives in a VB_Project folder next to the executable and is named after
    // it.
    EXPECT_EQ(paths.glossaryFile(), dir.path() / "VB_Project" / "Setup.exe.glossary.tsv");
    EXPECT_EQ(projectFileAt(paths, paths.glossaryFile()), paths.glossaryFile());
    // Nothing stored yet: an empty glossary, no error.
    const auto none = loadGlossaryFile(paths.glossaryFile(), zh);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->entries.empty());

    ASSERT_TRUE(saveGlossaryFile(paths.glossaryFile(),
                                 glossaryOf({{"open", "开启", ""}, {"Exit", "退出", ""}}), zh));
    const fs::path extra = dir.path() / "extra.tbx";
    ASSERT_TRUE(saveGlossaryFile(extra, glossaryOf({{"EXIT", "离开", ""}}), zh));
    auto stored = loadGlossaryFile(paths.glossaryFile(), zh);
    ASSERT_TRUE(stored);
    Glossary user =
        glossaryOf({{"Open", "打开", ""}, {"Open", "打开文件", ""}, {"Help", "帮助", ""}});
    // The stored entries win over the user's for the same term, compared without case. "open"
    // replaces both "Open" lines, so replacedTerms counts terms, not lines. added counts both
    // stored entries. The user's remaining "Help" stays first, and the stored entries follow in
    // their own order.
    const GlossaryMerge merge = mergeGlossary(user, *stored);
    EXPECT_EQ(merge.added, 2u);
    EXPECT_EQ(merge.replacedTerms, 1u);
    const std::vector<GlossaryEntry> merged = {
        {"Help", "帮助", ""}, {"open", "开启", ""}, {"Exit", "退出", ""}};
    EXPECT_EQ(user.entries, merged);

    // readGlossaryFile reads a file that must hold terms. A file with only a header fails, and the
    // description names the file. loadGlossaryFile gave an empty glossary when nothing had been
    // stored.
    auto withExtra = readGlossaryFile(extra, zh);
    ASSERT_TRUE(withExtra);
    EXPECT_EQ(withExtra->entries, (std::vector<GlossaryEntry>{{"EXIT", "离开", ""}}));
    test::writeFile(dir.path() / "empty.tsv", "term\ttranslation\n");
    const auto empty = readGlossaryFile(dir.path() / "empty.tsv", zh);
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().describe().find("empty.tsv"), std::string::npos);
    EXPECT_EQ(empty.error().text, "文件中没有术语");
}

}  // namespace
}  // namespace varnelle
