/*
 * Writes and reads XLIFF 2.0 with the size restriction module. Writing puts the languages on the
 * root and one file with id "f1" whose slr profiles name the byte code page. Then comes a unit per
 * exchange unit, holding its notes, an undecided verdict note and a single segment with the state,
 * source and target. Reading checks the root name and namespace and walks every unit at any depth.
 * It collects the notes, joins the segment and ignorable parts into one source and one target, and
 * maps the segment state and subState back to the four states.
 */
#include "interchange/xliff20_format.hpp"

#include <string>

#include "interchange/xml_support.hpp"
#include "text/code_page.hpp"
#include "text/target_language.hpp"

namespace varnelle::interchange {

namespace {

constexpr const char* kNamespace = "urn:oasis:names:tc:xliff:document:2.0";
constexpr const char* kSizeNamespace = "urn:oasis:names:tc:xliff:sizerestriction:2.0";
// Sizes count the bytes of the text in the project's code page, the room the program has.
// The profile names the code page the byte counts are in: "varnelle:gbk-bytes" for
// Simplified Chinese, "varnelle:cp950-bytes" and so on for the other languages.
std::string byteProfile(const ExchangeDocument& doc) {
    // An empty or unknown target tag falls back to the default language, so the profile is never
    // left unnamed. A language whose code page is 950 gives "varnelle:cp950-bytes".
    const TargetLanguage language =
        languageFromTag(doc.targetLanguage).value_or(targetLanguage(kDefaultTargetLanguage));
    if (language.id == TargetLanguageId::SimplifiedChinese) return "varnelle:gbk-bytes";
    return "varnelle:cp" + std::to_string(language.codePage) + "-bytes";
}
// The format has no "needs review" state: such a unit is translated with this sub-state.
constexpr std::string_view kNeedsReviewSubState = "varnelle:needs-review";

}  // namespace

std::string writeXliff20(const ExchangeDocument& doc) {
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child("xliff");
    root.append_attribute("xmlns") = kNamespace;
    root.append_attribute("xmlns:slr") = kSizeNamespace;
    root.append_attribute("version") = "2.0";
    root.append_attribute("srcLang") = doc.sourceLanguage.c_str();
    root.append_attribute("trgLang") = doc.targetLanguage.c_str();
    pugi::xml_node file = root.append_child("file");
    file.append_attribute("id") = "f1";
    file.append_attribute("original") = detail::xmlSafeText(doc.original).c_str();
    pugi::xml_node profiles = file.append_child("slr:profiles");
    // The same profile serves as both general and storage profile, so sizes are byte counts of the
    // stored text.
    const std::string profile = byteProfile(doc);
    profiles.append_attribute("generalProfile") = profile.c_str();
    profiles.append_attribute("storageProfile") = profile.c_str();

    for (const ExchangeUnit& unit : doc.units) {
        pugi::xml_node u = file.append_child("unit");
        u.append_attribute("id") = unit.id.c_str();
        // translate is written only when it is false, which matches the reader's default of true
        // when the attribute is absent.
        if (!unit.translate) u.append_attribute("translate") = "no";
        if (unit.maxBytes) {
            // The limit is written as a plain count in the bytes of the profile above.
            u.append_attribute("slr:sizeRestriction") = std::to_string(*unit.maxBytes).c_str();
        }
        u.append_attribute("xml:space") = "preserve";
        // A notes element is written only when there is a note or an undecided verdict to put in
        // it.
        if (!unit.notes.empty() || unit.undecided) {
            pugi::xml_node notes = u.append_child("notes");
            for (const auto& [key, value] : unit.notes) {
                pugi::xml_node note = notes.append_child("note");
                note.append_attribute("category") = key.c_str();
                note.text() = value.c_str();
            }
            if (unit.undecided) {
                pugi::xml_node note = notes.append_child("note");
                note.append_attribute("category") = detail::kVerdictNote;
                note.append_attribute("priority") = "1";
                note.text() = detail::kUndecidedVerdict;
            }
        }
        pugi::xml_node segment = u.append_child("segment");
        // NeedsReview is written as "translated" plus the subState. The reader checks subState
        // before "translated", so the state survives a round trip.
        switch (unit.state) {
            case ExchangeUnit::State::New:
                segment.append_attribute("state") = "initial";
                break;
            case ExchangeUnit::State::Translated:
                segment.append_attribute("state") = "translated";
                break;
            case ExchangeUnit::State::NeedsReview:
                segment.append_attribute("state") = "translated";
                // The view comes from a string literal, so data() is null-terminated.
                segment.append_attribute("subState") = kNeedsReviewSubState.data();
                break;
            case ExchangeUnit::State::Final:
                segment.append_attribute("state") = "final";
                break;
        }
        segment.append_child("source").text() = unit.source.c_str();
        // An empty target is still written when the state is not New, so a translated-but-empty
        // unit reads back as Translated.
        if (!unit.target.empty() || unit.state != ExchangeUnit::State::New) {
            segment.append_child("target").text() = unit.target.c_str();
        }
    }
    return detail::serialise(xml);
}

Expected<ExchangeDocument> readXliff20(std::string_view content) {
    pugi::xml_document xml;
    std::string converted;
    const auto text = detail::parseXml(xml, content, converted);
    if (!text) return std::unexpected(text.error());
    return detail::readXliff20(xml, *text);
}

Expected<ExchangeDocument> detail::readXliff20(const pugi::xml_document& xml,
                                               std::string_view content) {
    const pugi::xml_node root = xml.document_element();
    // The default namespace must match exactly; a root bound to the namespace under a prefix is
    // refused.
    if (std::string_view(root.name()) != "xliff" ||
        std::string_view(root.attribute("xmlns").value()) != kNamespace) {
        return detail::failAt(root, content, "not an XLIFF 2.0 document");
    }
    const pugi::xml_node file = root.child("file");
    if (!file) return detail::failAt(root, content, "XLIFF document without <file>");

    ExchangeDocument doc;
    doc.original = file.attribute("original").value();
    // Without srcLang the document keeps its default source language.
    if (const auto lang = root.attribute("srcLang")) doc.sourceLanguage = lang.value();
    doc.targetLanguage = root.attribute("trgLang").value();

    // The ".//unit" path finds units nested in groups too, in document order.
    for (const pugi::xpath_node& found : file.select_nodes(".//unit")) {
        const pugi::xml_node u = found.node();
        ExchangeUnit unit;
        unit.id = u.attribute("id").value();
        if (unit.id.empty()) return detail::failAt(u, content, "unit without id");
        unit.translate = std::string_view(u.attribute("translate").value()) != "no";
        // The attribute is matched by the literal name "slr:sizeRestriction". A file that binds
        // the module to another prefix yields no limit.
        if (const auto size = u.attribute("slr:sizeRestriction")) {
            unit.maxBytes = detail::parseCount(size.value());
            if (!unit.maxBytes) {
                return detail::failAt(
                    u, content, "sizeRestriction is not a count: " + std::string(size.value()));
            }
        }
        for (const pugi::xml_node note : u.child("notes").children("note")) {
            if (std::string_view(note.attribute("category").value()) == detail::kVerdictNote) {
                // With several verdict notes, the last one decides undecided.
                unit.undecided = std::string_view(note.text().get()) == detail::kUndecidedVerdict;
                continue;
            }
            unit.notes.emplace_back(note.attribute("category").value(), note.text().get());
        }
        // A unit split into several segments by a tool comes back as one text.
        bool anySegment = false;
        bool anyTarget = false;
        std::string_view state;
        std::string_view subState;
        // Parts are joined in document order: segment "Hello,", ignorable " ", segment "world"
        // give the source "Hello, world".
        for (const pugi::xml_node part : u.children()) {
            const std::string_view name = part.name();
            if (name != "segment" && name != "ignorable") continue;
            if (name == "segment") {
                anySegment = true;
                // Each later segment overwrites these values, so the state of the last segment
                // decides the state of the unit.
                state = part.attribute("state").value();
                subState = part.attribute("subState").value();
            }
            const pugi::xml_node source = part.child("source");
            if (!source)
                return detail::failAt(part, content,
                                      "<" + std::string(name) + "> without <source>");
            auto sourceText = detail::plainText(source, content, "<source>");
            if (!sourceText) return std::unexpected(sourceText.error());
            unit.source += *sourceText;
            // A segment without a target adds nothing to the target text. An ignorable without one
            // copies its source text in instead.
            if (const pugi::xml_node target = part.child("target")) {
                auto targetText = detail::plainText(target, content, "<target>");
                if (!targetText) return std::unexpected(targetText.error());
                unit.target += *targetText;
                anyTarget = true;
            } else if (name == "ignorable") {
                // Whitespace between segments belongs to the translation as well.
                unit.target += *sourceText;
            }
        }
        if (!anySegment) return detail::failAt(u, content, "unit without <segment>");
        // If no part had a target, any text copied from ignorables is cleared, so whitespace alone
        // never counts as a translation.
        if (!anyTarget) unit.target.clear();
        // Checks run in this order: final, then the needs-review subState, then translated or
        // reviewed. A missing state with target text means Translated. Anything else, such as
        // "initial" with a target, is New.
        if (state == "final") {
            unit.state = ExchangeUnit::State::Final;
        } else if (subState == kNeedsReviewSubState) {
            unit.state = ExchangeUnit::State::NeedsReview;
        } else if (state == "translated" || state == "reviewed") {
            unit.state = ExchangeUnit::State::Translated;
        } else if (state.empty() && anyTarget && !unit.target.empty()) {
            unit.state = ExchangeUnit::State::Translated;
        } else {
            unit.state = ExchangeUnit::State::New;
        }
        doc.units.push_back(std::move(unit));
    }
    return doc;
}

}  // namespace varnelle::interchange
