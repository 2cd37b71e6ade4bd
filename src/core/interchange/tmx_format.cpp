/*
 * Converts between the exchange document and TMX 1.4. Writing puts a header naming the source
 * language into the file, then one tu per reusable unit, with the unit's notes as "x-" properties
 * and two tuv, source first. Reading runs parseXml and then readTmx. readTmx checks the root and
 * header, then takes each unit's source variant by matching srclang. It picks the target variant
 * by the requested language, preferring an exact tag over a variant. Without a requested language
 * it uses the first other language met. A requested language found in none of the units fails the
 * whole read.
 */
#include "interchange/tmx_format.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/version.hpp"
#include "interchange/xml_support.hpp"
#include "text/control_characters.hpp"
#include "text/language_tag.hpp"

namespace varnelle::interchange {

namespace {

constexpr const char* kToolVersion = VARNELLE_VERSION;
// Notes travel as properties; the format reserves names starting "x-" for tools.
constexpr std::string_view kPropertyPrefix = "x-";

}  // namespace

std::string writeExchangeTmx(const ExchangeDocument& doc) {
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child("tmx");
    root.append_attribute("version") = "1.4";
    pugi::xml_node header = root.append_child("header");
    header.append_attribute("creationtool") = "Varnelle";
    header.append_attribute("creationtoolversion") = kToolVersion;
    header.append_attribute("datatype") = "plaintext";
    header.append_attribute("segtype") = "sentence";
    header.append_attribute("adminlang") = "en";
    header.append_attribute("srclang") = doc.sourceLanguage.c_str();
    header.append_attribute("o-tmf") = "Varnelle";
    pugi::xml_node body = root.append_child("body");
    for (const ExchangeUnit& unit : doc.units) {
        // A memory holds translations worth reusing: not drafts awaiting review.
        const bool translated = unit.state == ExchangeUnit::State::Translated ||
                                unit.state == ExchangeUnit::State::Final;
        // Units in New or NeedsReview state, and units with an empty target, are left out, so the
        // file can hold fewer tu than doc.units has units.
        if (!translated || unit.target.empty()) continue;
        pugi::xml_node tu = body.append_child("tu");
        tu.append_attribute("tuid") = unit.id.c_str();
        for (const auto& [key, value] : unit.notes) {
            pugi::xml_node prop = tu.append_child("prop");
            // A note keyed "context" is written with type "x-context"; readTmx strips the prefix
            // again, so the key comes back unchanged.
            prop.append_attribute("type") = (std::string(kPropertyPrefix) + key).c_str();
            prop.text() = value.c_str();
        }
        // Each pair holds pointers to a language and its text, so the source tuv is always written
        // before the target tuv.
        for (const auto& [lang, text] : {std::pair{&doc.sourceLanguage, &unit.source},
                                         std::pair{&doc.targetLanguage, &unit.target}}) {
            pugi::xml_node tuv = tu.append_child("tuv");
            tuv.append_attribute("xml:lang") = lang->c_str();
            tuv.append_child("seg").text() = text->c_str();
        }
    }
    return detail::serialise(xml);
}

// Parsing and reading are split so readTmx can be run on a document that is already parsed. The
// text that parseXml returns, not the raw content, is what gets passed on for error locations.
Expected<ExchangeDocument> readExchangeTmx(std::string_view content,
                                           const std::optional<TargetLanguage>& language) {
    pugi::xml_document xml;
    std::string converted;
    const auto text = detail::parseXml(xml, content, converted);
    if (!text) return std::unexpected(text.error());
    return detail::readTmx(xml, *text, language);
}

Expected<ExchangeDocument> detail::readTmx(const pugi::xml_document& xml, std::string_view content,
                                           const std::optional<TargetLanguage>& language) {
    const pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != "tmx") {
        return detail::failAt(root, content, "not a TMX document");
    }
    const pugi::xml_node header = root.child("header");
    if (!header) return detail::failAt(root, content, "TMX document without <header>");

    ExchangeDocument doc;
    // The target language starts empty and only an accepted target variant sets it, so a file
    // without any target variant reports no target language.
    doc.targetLanguage.clear();
    const std::string_view srclang = header.attribute("srclang").value();
    // A missing srclang or "*all*" keeps the document's default source language, and each tuv is
    // then matched against that default.
    if (!srclang.empty() && srclang != "*all*") doc.sourceLanguage = srclang;
    bool targetKnown = false;
    // The languages met other than the source, for the refusal of a file without the one asked.
    std::vector<std::string> others;

    // Counts tu from 1, so a third tu without a tuid gets the id "3".
    std::size_t position = 0;
    for (const pugi::xml_node tu : root.child("body").children("tu")) {
        ++position;
        ExchangeUnit unit;
        unit.id = tu.attribute("tuid").value();
        // The id is optional in TMX (gettext's converters leave it out): a memory is matched
        // by its source texts, so the unit's place stands in for it.
        if (unit.id.empty()) unit.id = std::to_string(position);
        bool haveSource = false;
        bool haveTarget = false;
        bool exactTarget = false;  // the target's tag is the language's own, not a variant's
        for (const pugi::xml_node tuv : tu.children("tuv")) {
            std::string_view lang = tuv.attribute("xml:lang").value();
            if (lang.empty()) lang = tuv.attribute("lang").value();  // TMX 1.1 spelling
            const pugi::xml_node seg = tuv.child("seg");
            // A single malformed tuv fails the whole read; no partial document is returned.
            if (!seg) return detail::failAt(tuv, content, "<tuv> without <seg>");
            auto text = detail::plainText(seg, content, "<seg>");
            if (!text) return std::unexpected(text.error());
            // Only the first tuv in the source language becomes the source. A repeated source tuv
            // falls through to the target handling below.
            if (sameLanguageTag(lang, doc.sourceLanguage) && !haveSource) {
                unit.source = std::move(*text);
                haveSource = true;
                continue;
            }
            if (language) {
                if (!tagServesLanguage(lang, *language)) {
                    // Each distinct tag that does not serve the requested language is recorded
                    // once, for the refusal message.
                    if (std::ranges::find(others, lang) == others.end()) others.emplace_back(lang);
                    continue;
                }
                const bool exact = sameLanguageTag(lang, language->tag);
                // A target is replaced only when the one held is not exact and the new one is. If
                // a variant tag comes first and the exact tag second, the exact one wins. If the
                // exact tag comes first, a later variant is ignored.
                if (haveTarget && (exactTarget || !exact)) continue;
                // The document's target language is the first accepted tag, even a variant's tag,
                // and it stays so while later units use other tags.
                if (!targetKnown) doc.targetLanguage = lang;
                targetKnown = true;
                unit.target = std::move(*text);
                haveTarget = true;
                exactTarget = exact;
            } else if (!haveTarget && (!targetKnown || sameLanguageTag(lang, doc.targetLanguage))) {
                // The first other language met is the one the file translates into.
                doc.targetLanguage = lang;
                // Later units take a target only in a language that matches this first one. A unit
                // whose only other tuv is in a third language stays untranslated.
                targetKnown = true;
                unit.target = std::move(*text);
                haveTarget = true;
            }
        }
        // A unit with no variant in the source language is an error for the whole file, not a
        // skipped unit.
        if (!haveSource) {
            return detail::failAt(tu, content, "translation unit without the source language");
        }
        for (const pugi::xml_node prop : tu.children("prop")) {
            std::string_view type = prop.attribute("type").value();
            // Properties without the "x-" prefix keep their type unchanged as the note key.
            if (type.starts_with(kPropertyPrefix)) type.remove_prefix(kPropertyPrefix.size());
            unit.notes.emplace_back(std::string(type), prop.text().get());
        }
        // TMX carries no states, so the state comes only from whether a target was found. Every
        // unit read with a target is Translated, never Final.
        unit.state =
            unit.target.empty() ? ExchangeUnit::State::New : ExchangeUnit::State::Translated;
        doc.units.push_back(std::move(unit));
    }
    // Refusal needs three things: a requested language, no unit with a variant for it, and at
    // least one unit. An empty body returns an empty document.
    if (language && !targetKnown && !doc.units.empty()) {
        std::string list;
        // The message lists the other tags joined by an ideographic comma, or a placeholder word
        // when no other tag was met.
        for (const auto& other : others) list += (list.empty() ? "" : "、") + other;
        return fail(Error::Code::InvalidValue,
                    "TMX 文件中没有 " + std::string(language->tag) + "（" +
                        std::string(language->displayName) + "）的译文（文件中的译文语言：" +
                        terminalText(list.empty() ? std::string("无") : list) + "）：未导入");
    }
    return doc;
}

}  // namespace varnelle::interchange
