// Glossaries as TBX-Basic: read in either version of the format, written in version 2, the
// one most tools still import.

#include <algorithm>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <tuple>

#include "interchange/xml_support.hpp"
#include "terminology/glossary.hpp"
#include "text/control_characters.hpp"
#include "text/language_tag.hpp"

namespace varnelle {

namespace {

namespace xml = interchange::detail;

// Matches an element by its version 2 or version 3 name, such as langSet and langSec.
bool named(const pugi::xml_node& node, std::string_view v2, std::string_view v3) {
    const std::string_view name = node.name();
    return name == v2 || name == v3;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Part before the first '-' or '_', lowercased: "zh-CN" and "ZH_tw" both give "zh", "fr" stays
// "fr".
std::string primaryTag(std::string_view tag) {
    return lowerAscii(tag.substr(0, tag.find_first_of("-_")));
}

// Also strips CR and LF, so indentation and line breaks around element text go.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The text of an element and its descendants (a note may hold highlighting), trimmed.
std::string allText(const pugi::xml_node& node) {
    std::string text;
    struct Collect : pugi::xml_tree_walker {
        std::string* out;
        // Collects text and CDATA of every descendant in document order; returning true keeps the
        // walk going, so highlighted parts of a note are joined in.
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) *out += n.value();
            return true;
        }
    } walker;
    walker.out = &text;
    pugi::xml_node walked = node;
    walked.traverse(walker);
    return trim(text);
}

struct TbxTerm {
    std::string text;
    std::string note;
};

struct Concept {
    std::string definition;
    std::map<std::string, std::vector<TbxTerm>> terms;  // by language, as written
};

// In one letter case: entries of one file may spell a language "zh-CN" and "ZH-cn".
std::string langOf(const pugi::xml_node& node) {
    return canonicalLanguageTag(node.attribute("xml:lang").value());
}

// The first text of the document holding a control character other than tab and line breaks.
Expected<void> refuseControlCharacters(const pugi::xml_node& root, std::string_view content) {
    struct Finder : pugi::xml_tree_walker {
        pugi::xml_node found;
        char32_t codePoint = 0;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() != pugi::node_pcdata && n.type() != pugi::node_cdata) return true;
            const auto control = firstControlCharacter(n.value(), true);
            if (!control) return true;
            // The parent element is reported rather than the text node, so the error names an
            // element; returning false ends the walk at the first hit.
            found = n.parent();
            codePoint = control->codePoint;
            return false;
        }
    } finder;
    pugi::xml_node walked = root;
    walked.traverse(finder);
    if (!finder.found) return {};
    return xml::failAt(finder.found, content,
                       "<" + std::string(finder.found.name()) + "> 含有控制字符 " +
                           codePointName(finder.codePoint) +
                           "：术语表只存文字（制表符和换行除外）");
}

std::string definitionIn(const pugi::xml_node& node) {
    // Takes the first matching child in order: a direct descrip type="definition" is returned even
    // when empty, while a descripGrp is searched recursively and passed over when it yields
    // nothing.
    for (const pugi::xml_node child : node.children()) {
        if (std::string_view(child.name()) == "descrip" &&
            std::string_view(child.attribute("type").value()) == "definition")
            return allText(child);
        if (std::string_view(child.name()) == "descripGrp") {
            if (auto d = definitionIn(child); !d.empty()) return d;
        }
    }
    return {};
}

std::string noteIn(const pugi::xml_node& node) {
    // Only direct <note> children are looked at, and the first with non-empty text wins.
    for (const pugi::xml_node child : node.children("note"))
        if (auto n = allText(child); !n.empty()) return n;
    return {};
}

// languages is shared across all concepts and keeps each tag once, in first-seen order, which
// chooseLanguages later relies on.
Expected<Concept> readConcept(const pugi::xml_node& entry, std::string_view content,
                              std::vector<std::string>& languages) {
    Concept c;
    c.definition = definitionIn(entry);
    for (const pugi::xml_node set : entry.children()) {
        if (!named(set, "langSet", "langSec")) continue;
        const std::string lang = langOf(set);
        // A language section without xml:lang cannot be placed, so the whole read fails.
        if (lang.empty())
            return xml::failAt(set, content, std::string("<") + set.name() + "> 没有 xml:lang");
        if (std::ranges::find(languages, lang) == languages.end()) languages.push_back(lang);
        const std::string setNote = noteIn(set);
        const std::string setDefinition = definitionIn(set);
        // tig and termSec hold <term> directly, ntig holds it under termGrp; any other child is
        // skipped here.
        for (const pugi::xml_node holder : set.children()) {
            pugi::xml_node termNode;
            // For ntig the note is still looked for on the ntig itself, not on its termGrp.
            pugi::xml_node noteHolder = holder;
            if (named(holder, "tig", "termSec")) {
                termNode = holder.child("term");
            } else if (std::string_view(holder.name()) == "ntig") {
                termNode = holder.child("termGrp").child("term");
            } else {
                continue;
            }
            if (!termNode)
                return xml::failAt(holder, content,
                                   std::string("<") + holder.name() + "> 没有 <term>");
            auto text = xml::plainText(termNode, content, "<term>");
            if (!text) return std::unexpected(text.error());
            std::string note = noteIn(noteHolder);
            // Note fallback: the term's own note, else the section's note, else the section's
            // definition; the concept definition is applied later in readTbxGlossary.
            if (note.empty()) note = setNote.empty() ? setDefinition : setNote;
            // Keyed by the tag langOf gives; a blank term is kept here and dropped later by add.
            c.terms[lang].push_back({trim(*text), std::move(note)});
        }
    }
    return c;
}

// The document's languages matched to terms and translations.
Expected<std::pair<std::string, std::string>> chooseLanguages(
    const std::vector<std::string>& languages, const std::string& documentLanguage,
    std::string_view target) {
    // Target choice: a case-insensitive exact match (the last if several), then the only language
    // sharing the target's primary tag, then, in a two-language file, the non-document one. Target
    // "zh-CN" with {en, zh-Hans} picks zh-Hans; with {en, zh-TW, zh-HK} no single relative exists
    // and three languages mean an error.
    std::string targetLang;
    for (const auto& l : languages)
        if (lowerAscii(l) == lowerAscii(target)) targetLang = l;
    if (targetLang.empty()) {
        std::vector<std::string> related;
        for (const auto& l : languages)
            if (primaryTag(l) == primaryTag(target)) related.push_back(l);
        if (related.size() == 1) targetLang = related.front();
    }
    // If neither is the document language, the second is taken: {en, ja} with document "en" gives
    // ja, and with no document language also ja.
    if (targetLang.empty() && languages.size() == 2) {
        targetLang = languages[0] == documentLanguage ? languages[1] : languages[0];
        if (languages[1] != documentLanguage && languages[0] != documentLanguage)
            targetLang = languages[1];
    }
    if (targetLang.empty()) {
        std::string list;
        for (const auto& l : languages) list += (list.empty() ? "" : "、") + l;
        return fail(Error::Code::Format, "TBX 文件中没有 " + std::string(target) +
                                             " 的译文（文件中的语言：" +
                                             (list.empty() ? "无" : list) + "）");
    }
    // The document's own language, or the one language of its kind ("en-US" for "en").
    std::string sourceLang;
    // The document language counts only when some entry uses it and it is not the target.
    if (documentLanguage != targetLang &&
        std::ranges::find(languages, documentLanguage) != languages.end())
        sourceLang = documentLanguage;
    // Next, the first language sharing the document language's primary tag: document "en" with
    // {en-US, zh-CN} gives en-US.
    for (const auto& l : languages)
        if (sourceLang.empty() && l != targetLang && !documentLanguage.empty() &&
            primaryTag(l) == primaryTag(documentLanguage))
            sourceLang = l;
    // Last, the first language that is not the target, in first-seen order.
    for (const auto& l : languages)
        if (sourceLang.empty() && l != targetLang) sourceLang = l;
    if (sourceLang.empty())
        return fail(Error::Code::Format,
                    "TBX 文件只有一种语言（" + targetLang + "），没有原文术语");
    return std::pair{sourceLang, targetLang};
}

}  // namespace

Expected<Glossary> readTbxGlossary(std::string_view bytes, std::string_view targetLanguage,
                                   bool keepControlCharacters) {
    pugi::xml_document doc;
    std::string converted;
    const auto parsed = xml::parseXml(doc, bytes, converted);
    if (!parsed) return std::unexpected(parsed.error());
    const std::string_view content = *parsed;
    const pugi::xml_node root = doc.document_element();
    // The root must carry the version 2 or 3 name; anything else is refused before any entry is
    // read.
    if (!named(root, "martif", "tbx"))
        return xml::failAt(root, content,
                           "不是 TBX 文件：根元素是 <" + std::string(root.name()) + ">");
    const pugi::xml_node body = root.child("text").child("body");
    if (!body) return xml::failAt(root, content, "TBX 文件没有 <text><body>");
    // The whole body is scanned before any entry is read, so one control character anywhere
    // refuses the file.
    if (!keepControlCharacters) {
        if (auto clean = refuseControlCharacters(body, content); !clean)
            return std::unexpected(clean.error());
    }
    std::vector<std::string> languages;
    std::vector<Concept> concepts;
    for (const pugi::xml_node entry : body.children()) {
        if (!named(entry, "termEntry", "conceptEntry")) continue;
        auto c = readConcept(entry, content, languages);
        if (!c) return std::unexpected(c.error());
        concepts.push_back(std::move(*c));
    }
    Glossary glossary;
    // With no concepts no languages are chosen and an empty glossary is returned, which
    // parseGlossary turns into its no-term error.
    if (concepts.empty()) return glossary;
    const auto langs = chooseLanguages(languages, langOf(root), targetLanguage);
    if (!langs) return std::unexpected(langs.error());
    glossary.sourceLanguage = langs->first;
    glossary.targetLanguage = langs->second;
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    // Drops blank terms and exact repeats of term, translation and note, as the TSV reader does.
    const auto add = [&](GlossaryEntry e) {
        if (e.term.find_first_not_of(" \t\r\n") == std::string::npos) return;
        if (seen.emplace(e.term, e.translation, e.note).second)
            glossary.entries.push_back(std::move(e));
    };
    for (const Concept& c : concepts) {
        // A concept without a source-language term contributes nothing, whatever translations it
        // holds.
        const auto sources = c.terms.find(langs->first);
        if (sources == c.terms.end()) continue;
        const auto targets = c.terms.find(langs->second);
        for (const TbxTerm& s : sources->second) {
            // With no translation a line with an empty translation is still kept, its note the
            // term's own or else the concept definition.
            if (targets == c.terms.end() || targets->second.empty()) {
                add({s.text, {}, s.note.empty() ? c.definition : s.note});
                continue;
            }
            // Every source term pairs with every target term: 2 source and 3 target terms give 6
            // lines. The note prefers the translation's, then the concept definition, then the
            // source term's.
            for (const TbxTerm& t : targets->second) {
                std::string note = !t.note.empty()         ? t.note
                                   : !c.definition.empty() ? c.definition
                                                           : s.note;
                add({s.text, t.text, std::move(note)});
            }
        }
    }
    return glossary;
}

std::string writeTbxGlossary(const Glossary& glossary) {
    // Glossaries without languages, such as ones read from TSV, are written as en to zh-CN.
    const std::string source = glossary.sourceLanguage.empty() ? "en" : glossary.sourceLanguage;
    const std::string target = glossary.targetLanguage.empty() ? "zh-CN" : glossary.targetLanguage;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("martif");
    root.append_attribute("type") = "TBX-Basic";
    root.append_attribute("xml:lang") = source.c_str();
    pugi::xml_node header = root.append_child("martifHeader");
    header.append_child("fileDesc").append_child("sourceDesc").append_child("p").text() =
        "Varnelle glossary";
    pugi::xml_node encoding = header.append_child("encodingDesc").append_child("p");
    encoding.append_attribute("type") = "XCSURI";
    encoding.text() = "TBXBasicXCSV02.xcs";
    pugi::xml_node body = root.append_child("text").append_child("body");
    // One concept per term as written, its lines in their order.
    std::vector<std::string> order;
    // Grouped by exact term text, not comparison key, so "Save" and "save" become two entries;
    // order keeps first appearance.
    std::map<std::string, std::vector<const GlossaryEntry*>> byTerm;
    for (const auto& e : glossary.entries) {
        auto& lines = byTerm[e.term];
        if (lines.empty()) order.push_back(e.term);
        lines.push_back(&e);
    }
    std::size_t id = 0;
    for (const std::string& term : order) {
        pugi::xml_node entry = body.append_child("termEntry");
        // Ids run c1, c2, ... in that order.
        entry.append_attribute("id") = ("c" + std::to_string(++id)).c_str();
        const auto& lines = byTerm[term];
        std::string definition;
        // A line without translation but with a note supplies the concept definition, the last
        // such line winning; read back, it returns as a term with no translation whose note is
        // that definition.
        for (const GlossaryEntry* e : lines)
            if (e->translation.empty() && !e->note.empty()) definition = e->note;
        if (!definition.empty()) {
            pugi::xml_node d = entry.append_child("descrip");
            d.append_attribute("type") = "definition";
            d.text() = xml::xmlSafeText(definition).c_str();
        }
        // The source section holds the term once, however many lines it has.
        pugi::xml_node sourceSet = entry.append_child("langSet");
        sourceSet.append_attribute("xml:lang") = source.c_str();
        sourceSet.append_child("tig").append_child("term").text() = xml::xmlSafeText(term).c_str();
        pugi::xml_node targetSet;
        // The target section is made at the first translated line, so a term with none gets no
        // target section; each translation becomes a tig carrying its own note.
        for (const GlossaryEntry* e : lines) {
            if (e->translation.empty()) continue;
            if (!targetSet) {
                targetSet = entry.append_child("langSet");
                targetSet.append_attribute("xml:lang") = target.c_str();
            }
            pugi::xml_node tig = targetSet.append_child("tig");
            tig.append_child("term").text() = xml::xmlSafeText(e->translation).c_str();
            if (!e->note.empty())
                tig.append_child("note").text() = xml::xmlSafeText(e->note).c_str();
        }
    }
    return xml::serialise(doc);
}

}  // namespace varnelle
