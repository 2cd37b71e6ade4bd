#include "interchange/xliff12_format.hpp"

#include <string>

#include "interchange/xml_support.hpp"

namespace varnelle::interchange {

namespace {

constexpr const char* kNamespace = "urn:oasis:names:tc:xliff:document:1.2";

const char* stateName(ExchangeUnit::State state) {
    switch (state) {
        case ExchangeUnit::State::New:
            return "new";
        case ExchangeUnit::State::Translated:
            return "translated";
        case ExchangeUnit::State::NeedsReview:
            return "needs-review-translation";
        case ExchangeUnit::State::Final:
            return "final";
    }
    return "new";
}

// Other tools use the finer states of the format; each falls on the nearest of ours.
ExchangeUnit::State stateFromName(std::string_view name, bool hasTarget) {
    if (name == "final" || name == "signed-off") return ExchangeUnit::State::Final;
    if (name == "translated") return ExchangeUnit::State::Translated;
    if (name.starts_with("needs-")) {
        // A target that still "needs translation" is a draft: gettext's tools write their
        // fuzzy entries so.
        return name == "needs-translation" && !hasTarget ? ExchangeUnit::State::New
                                                         : ExchangeUnit::State::NeedsReview;
    }
    if (name == "new") return ExchangeUnit::State::New;
    return hasTarget ? ExchangeUnit::State::Translated : ExchangeUnit::State::New;
}

}  // namespace

std::string writeXliff12(const ExchangeDocument& doc) {
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child("xliff");
    root.append_attribute("version") = "1.2";
    root.append_attribute("xmlns") = kNamespace;
    pugi::xml_node file = root.append_child("file");
    file.append_attribute("original") = detail::xmlSafeText(doc.original).c_str();
    file.append_attribute("source-language") = doc.sourceLanguage.c_str();
    file.append_attribute("target-language") = doc.targetLanguage.c_str();
    file.append_attribute("datatype") = "plaintext";
    pugi::xml_node body = file.append_child("body");
    for (const ExchangeUnit& unit : doc.units) {
        pugi::xml_node tu = body.append_child("trans-unit");
        tu.append_attribute("id") = unit.id.c_str();
        if (!unit.translate) tu.append_attribute("translate") = "no";
        // Tools that know no states (gettext converters among them) take an unapproved
        // translation for a draft.
        if (unit.state == ExchangeUnit::State::Translated ||
            unit.state == ExchangeUnit::State::Final) {
            tu.append_attribute("approved") = "yes";
        }
        if (unit.maxBytes) {
            // Both ways XLIFF 1.2 says it, so that other tools hold the translator to it:
            // most enforce maxwidth in the size-unit given, some only maxbytes.
            const std::string limit = std::to_string(*unit.maxBytes);
            tu.append_attribute("maxbytes") = limit.c_str();
            tu.append_attribute("maxwidth") = limit.c_str();
            tu.append_attribute("size-unit") = "byte";
        }
        // Captions keep their leading and trailing blanks.
        tu.append_attribute("xml:space") = "preserve";
        tu.append_child("source").text() = unit.source.c_str();
        if (!unit.target.empty() || unit.state != ExchangeUnit::State::New) {
            pugi::xml_node target = tu.append_child("target");
            target.append_attribute("state") = stateName(unit.state);
            if (unit.undecided)
                target.append_attribute("state-qualifier") = detail::kUndecidedQualifier;
            target.text() = unit.target.c_str();
        }
        for (const auto& [key, value] : unit.notes) {
            pugi::xml_node note = tu.append_child("note");
            note.append_attribute("from") = key.c_str();
            note.text() = value.c_str();
        }
        // A unit without a target has no place for a state qualifier: a note says it.
        if (unit.undecided) {
            pugi::xml_node note = tu.append_child("note");
            note.append_attribute("from") = detail::kVerdictNote;
            note.append_attribute("priority") = "1";
            note.text() = detail::kUndecidedVerdict;
        }
    }
    return detail::serialise(xml);
}

Expected<ExchangeDocument> readXliff12(std::string_view content) {
    pugi::xml_document xml;
    std::string converted;
    const auto text = detail::parseXml(xml, content, converted);
    if (!text) return std::unexpected(text.error());
    return detail::readXliff12(xml, *text);
}

Expected<ExchangeDocument> detail::readXliff12(const pugi::xml_document& xml,
                                               std::string_view content) {
    const pugi::xml_node root = xml.document_element();
    // XLIFF 1.1, which gettext's converters write, has the same units.
    const std::string_view version = root.attribute("version").value();
    if (std::string_view(root.name()) != "xliff" || (version != "1.2" && version != "1.1")) {
        return detail::failAt(root, content, "not an XLIFF 1.2 document");
    }
    const pugi::xml_node file = root.child("file");
    if (!file) return detail::failAt(root, content, "XLIFF document without <file>");

    ExchangeDocument doc;
    doc.original = file.attribute("original").value();
    if (const auto lang = file.attribute("source-language")) doc.sourceLanguage = lang.value();
    doc.targetLanguage = file.attribute("target-language").value();

    // Tools may nest units in groups; every trans-unit of the file counts, in document order.
    for (const pugi::xpath_node& found : file.select_nodes(".//trans-unit")) {
        const pugi::xml_node tu = found.node();
        // A PO file's header, carried over by gettext's converters, is no text to translate.
        if (std::string_view(tu.attribute("restype").value()) == "x-gettext-domain-header")
            continue;
        ExchangeUnit unit;
        unit.id = tu.attribute("id").value();
        if (unit.id.empty()) return detail::failAt(tu, content, "trans-unit without id");
        unit.translate = std::string_view(tu.attribute("translate").value()) != "no";
        if (const auto maxbytes = tu.attribute("maxbytes")) {
            unit.maxBytes = detail::parseCount(maxbytes.value());
            if (!unit.maxBytes) {
                return detail::failAt(tu, content,
                                      "maxbytes is not a count: " + std::string(maxbytes.value()));
            }
        } else if (const auto maxwidth = tu.attribute("maxwidth");
                   maxwidth && std::string_view(tu.attribute("size-unit").value()) == "byte") {
            // A tool that writes only maxwidth in bytes means the same room.
            unit.maxBytes = detail::parseCount(maxwidth.value());
            if (!unit.maxBytes) {
                return detail::failAt(tu, content,
                                      "maxwidth is not a count: " + std::string(maxwidth.value()));
            }
        }
        const pugi::xml_node source = tu.child("source");
        if (!source) return detail::failAt(tu, content, "trans-unit without <source>");
        auto sourceText = detail::plainText(source, content, "<source>");
        if (!sourceText) return std::unexpected(sourceText.error());
        unit.source = std::move(*sourceText);
        const pugi::xml_node target = tu.child("target");
        if (target) {
            auto targetText = detail::plainText(target, content, "<target>");
            if (!targetText) return std::unexpected(targetText.error());
            unit.target = std::move(*targetText);
        }
        unit.state =
            stateFromName(target.attribute("state").value(), target && !unit.target.empty());
        unit.undecided = std::string_view(target.attribute("state-qualifier").value()) ==
                         detail::kUndecidedQualifier;
        for (const pugi::xml_node note : tu.children("note")) {
            if (std::string_view(note.attribute("from").value()) == detail::kVerdictNote) {
                unit.undecided = std::string_view(note.text().get()) == detail::kUndecidedVerdict;
                continue;
            }
            unit.notes.emplace_back(note.attribute("from").value(), note.text().get());
        }
        doc.units.push_back(std::move(unit));
    }
    return doc;
}

}  // namespace varnelle::interchange
