/*
 * Converts translation memory units to and from TMX using pugixml, and moves them between TMX
 * files and a TranslationMemory. Writing skips units whose texts XML cannot carry. Reading splits
 * each <tu> into one unit per non-source <tuv>, refusing control characters. Import reads a small
 * or UTF-16 file whole; otherwise it feeds TmxPieces' pieces through addBatches as one
 * transaction, mapping error lines back to the whole file. Export writes through a StagedFile, so
 * a failure leaves the old file in place.
 */
#include "memory/memory_tmx.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <pugixml.hpp>

#include "common/version.hpp"
#include "interchange/xml_support.hpp"
#include "io/file_ops.hpp"
#include "io/staged_file.hpp"
#include "memory/tmx_pieces.hpp"
#include "text/control_characters.hpp"
#include "text/utf8.hpp"

namespace varnelle::memory {

namespace detail = interchange::detail;

namespace {

// Written as the header's srclang and the language of every source <tuv>; reading takes the source
// language from the header instead.
constexpr const char* kSourceLanguage = "en";

// "20261214T163000Z", the form TMX gives times in.
std::string tmxTime(std::int64_t seconds) {
    // gmtime_s and gmtime_r fill the caller's struct rather than shared storage. Example: 0
    // seconds gives "19700101T000000Z", 16 characters, well inside the buffer.
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &t);
#else
    gmtime_r(&t, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Anything not exactly 16 characters of this shape gives 0. Callers treat 0 as "no time": import
// then falls back to creationdate, and writing leaves changedate out.
std::int64_t fromTmxTime(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (text.size() != 16 || std::sscanf(std::string(text).c_str(), "%4d%2d%2dT%2d%2d%2dZ", &y, &mo,
                                         &d, &h, &mi, &s) != 6)
        return 0;
    // Days from the civil date (proleptic Gregorian), as the standard library lacks timegm.
    y -= mo <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1. For January (mo 1, d 1): (153*10+2)/5 + 0 = 306.
    const unsigned doy = static_cast<unsigned>((153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example for 19700101T000000Z: y becomes 1969, era 4, yoe 369, doy 306, doe 135080. 4*146097
    // + 135080 = 719468, so days = 0 and the result is 0.
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return days * 86400 + h * 3600 + mi * 60 + s;
}

// Whether a unit's texts can stand in an XML file: UTF-8 without the control characters XML 1.0
// cannot hold, even escaped.
bool canWrite(const MemoryUnit& u) {
    // The language is checked as well, since it is written as an attribute. Program and context
    // are not checked here; they are escaped through xmlSafeText when written.
    for (const std::string* text : {&u.source, &u.target, &u.language}) {
        if (!detail::xmlCanCarry(*text) || firstMalformedUtf8(*text)) return false;
    }
    return true;
}

// Refuses a text with a control character other than tab and line breaks (`lineBreaks`).
Expected<void> refuseControl(const pugi::xml_node& node, std::string_view content,
                             std::string_view text, bool lineBreaks) {
    // Properties are checked with lineBreaks false and segments with true, so only segments may
    // keep line breaks.
    const auto control = firstControlCharacter(text, lineBreaks);
    if (!control) return {};
    return detail::failAt(node, content,
                          "<" + std::string(node.name()) + "> 含有控制字符 " +
                              codePointName(control->codePoint) +
                              "：记忆库只存文字（制表符和换行除外），文件未导入");
}

}  // namespace

// Units failing canWrite are left out silently; exportMemoryTmx counts them and hands them to its
// caller.
std::string writeMemoryTmx(std::span<const MemoryUnit> units) {
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child("tmx");
    root.append_attribute("version") = "1.4";
    pugi::xml_node header = root.append_child("header");
    header.append_attribute("creationtool") = "Varnelle";
    header.append_attribute("creationtoolversion") = VARNELLE_VERSION;
    header.append_attribute("datatype") = "plaintext";
    header.append_attribute("segtype") = "sentence";
    header.append_attribute("adminlang") = "en";
    header.append_attribute("srclang") = kSourceLanguage;
    header.append_attribute("o-tmf") = "Varnelle";
    pugi::xml_node body = root.append_child("body");
    for (const MemoryUnit& u : units) {
        if (!canWrite(u)) continue;
        pugi::xml_node tu = body.append_child("tu");
        // A unit with time 0 gets no changedate, and reading a <tu> without one yields 0 again.
        if (u.changed) tu.append_attribute("changedate") = tmxTime(u.changed).c_str();
        for (const auto& [type, value] :
             {std::pair{"x-program", &u.program}, std::pair{"x-context", &u.context}}) {
            // Empty properties are left out; reading leaves the field empty, so the unit comes
            // back alike.
            if (value->empty()) continue;
            pugi::xml_node prop = tu.append_child("prop");
            prop.append_attribute("type") = type;
            prop.text() = detail::xmlSafeText(*value).c_str();
        }
        // Every unit becomes its own <tu> with two <tuv>s. Units sharing a source are not merged
        // here.
        for (const auto& [lang, text] : {std::pair{std::string_view(kSourceLanguage), &u.source},
                                         std::pair{std::string_view(u.language), &u.target}}) {
            pugi::xml_node tuv = tu.append_child("tuv");
            tuv.append_attribute("xml:lang") = std::string(lang).c_str();
            tuv.append_child("seg").text() = text->c_str();
        }
    }
    return detail::serialise(xml);
}

Expected<std::vector<MemoryUnit>> readMemoryTmx(std::string_view bytes) {
    pugi::xml_document xml;
    std::string converted;
    // parseXml may re-encode into `converted`, so it must outlive `content`, the text that
    // positions in errors refer to.
    const auto parsed = detail::parseXml(xml, bytes, converted);
    if (!parsed) return std::unexpected(parsed.error());
    const std::string_view content = *parsed;
    const pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != "tmx")
        return detail::failAt(root, content, "not a TMX document");
    const pugi::xml_node header = root.child("header");
    if (!header) return detail::failAt(root, content, "TMX document without <header>");
    std::string sourceLanguage = header.attribute("srclang").value();
    // With "*all*" no language is sought, and the first <tuv> becomes the source below.
    if (sourceLanguage == "*all*") sourceLanguage.clear();
    std::vector<MemoryUnit> units;
    for (const pugi::xml_node tu : root.child("body").children("tu")) {
        MemoryUnit common;
        // changedate first, then creationdate; with neither, or either malformed, the time stays
        // 0.
        common.changed = fromTmxTime(tu.attribute("changedate").value());
        if (!common.changed) common.changed = fromTmxTime(tu.attribute("creationdate").value());
        for (const pugi::xml_node prop : tu.children("prop")) {
            const std::string_view type = prop.attribute("type").value();
            std::string* field = type == "x-program"   ? &common.program
                                 : type == "x-context" ? &common.context
                                                       : nullptr;
            // Properties of any other type are ignored.
            if (!field) continue;
            *field = prop.text().get();
            if (auto ok = refuseControl(prop, content, *field, false); !ok)
                return std::unexpected(ok.error());
        }
        std::vector<std::pair<std::string, std::string>> variants;  // language, text
        for (const pugi::xml_node tuv : tu.children("tuv")) {
            std::string lang = tuv.attribute("xml:lang").value();
            if (lang.empty()) lang = tuv.attribute("lang").value();  // TMX 1.1
            const pugi::xml_node seg = tuv.child("seg");
            if (!seg) return detail::failAt(tuv, content, "<tuv> without <seg>");
            auto text = detail::plainText(seg, content, "<seg>");
            if (!text) return std::unexpected(text.error());
            if (auto ok = refuseControl(seg, content, *text, true); !ok)
                return std::unexpected(ok.error());
            variants.emplace_back(std::move(lang), std::move(*text));
        }
        // The source: the header's language (compared without case: "EN-US" and "en-US"),
        // else the first variant.
        const auto sameLanguage = [](std::string_view a, std::string_view b) {
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                       return std::tolower(static_cast<unsigned char>(x)) ==
                              std::tolower(static_cast<unsigned char>(y));
                   });
        };
        // variants.size() marks "not found yet".
        std::size_t source = variants.size();
        for (std::size_t i = 0; i < variants.size() && !sourceLanguage.empty(); ++i) {
            if (sameLanguage(variants[i].first, sourceLanguage)) {
                source = i;
                break;
            }
        }
        // A header language that this <tu> lacks is an error. Without one, the first variant is
        // the source, but a <tu> with no <tuv> at all is still an error. Example: srclang "en-US"
        // with "EN-US" and "de" gives source 0 and one German unit.
        if (source == variants.size()) {
            if (!sourceLanguage.empty() || variants.empty())
                return detail::failAt(tu, content, "translation unit without the source language");
            source = 0;
        }
        for (std::size_t i = 0; i < variants.size(); ++i) {
            // Empty targets give no unit, so a <tu> holding only its source adds nothing;
            // nothingTaken reports that case.
            if (i == source || variants[i].second.empty()) continue;
            // Each unit starts from the shared time and properties of its <tu>.
            MemoryUnit u = common;
            u.source = variants[source].second;
            u.target = variants[i].second;
            u.language = variants[i].first;
            units.push_back(std::move(u));
        }
    }
    return units;
}

namespace {

// "line L, column C" of a piece's document as the file's line: the head is the file's own
// start, and the piece's run follows it from `firstLine` on.
std::string fileLineOf(const std::string& where, const TmxPieces& pieces,
                       const TmxPieces::Piece& piece) {
    std::size_t line = 0;
    std::size_t column = 0;
    if (std::sscanf(where.c_str(), "line %zu, column %zu", &line, &column) != 2) return where;
    if (line <= pieces.headLineBreaks()) return where;
    line = piece.firstLine + (line - pieces.headLineBreaks() - 1);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Why a file that gave the memory nothing gave nothing.
// `translationUnits` is unknown for a file read whole.
std::optional<std::string> nothingTaken(std::optional<std::size_t> translationUnits,
                                        std::size_t units, const AddReport& added) {
    // Checked in this order: no units from a file read whole, no <tu> at all, <tu>s without
    // targets, then units that the memory skipped.
    if (units == 0 && !translationUnits)
        return "文件中没有可导入的译文（没有翻译单元，或翻译单元都没有译文），记忆库未改动";
    if (units == 0 && *translationUnits == 0) return "文件中没有翻译单元（<tu>），记忆库未改动";
    if (units == 0)
        return "文件的 " + std::to_string(*translationUnits) +
               " 个翻译单元都没有译文（只有原文语言或译文为空），记忆库未改动";
    if (added.added + added.updated == 0)
        return "文件的 " + std::to_string(units) +
               " 条译文都被略过（原文为空，或译文与原文相同），记忆库未改动";
    return std::nullopt;
}

}  // namespace

Expected<AddReport> importMemoryTmx(TranslationMemory& memory, const std::filesystem::path& file,
                                    const ImportProgress& progress) {
    // Copied byte for byte from the UTF-8 name, so messages name the file in UTF-8 whatever the
    // native narrow encoding.
    const std::u8string name = file.u8string();
    const std::string where(name.begin(), name.end());
    const auto located = [&](Error error) {
        if (error.code == Error::Code::NotFound) error.text = "no such file";
        // An error already naming this file gets the UTF-8 name instead; one naming another place
        // keeps it after the file name.
        error.where = error.where.empty() || error.where == file.string()
                          ? where
                          : where + ", " + error.where;
        return std::unexpected(std::move(error));
    };
    auto pieces = TmxPieces::open(file);
    if (!pieces) return located(pieces.error());
    std::optional<std::size_t> translationUnits;
    std::size_t units = 0;
    Expected<AddReport> added;
    if (!*pieces) {
        // Not to be read in pieces (UTF-16, or no units): read whole, within the limit of
        // every file read whole.
        const auto content = readInputFile(file);
        if (!content) return located(content.error());
        auto read = readMemoryTmx(*content);
        if (!read) return located(read.error());
        units = read->size();
        added = memory.add(*read);
    } else {
        // A piece at a time, all in one transaction: a fault anywhere leaves the memory as it
        // was, and memory use stays that of a piece however large the file.
        TmxPieces& reader = **pieces;
        // Set only on the piece path, which lets nothingTaken tell an empty file from one with no
        // usable targets.
        translationUnits = 0;
        std::vector<MemoryUnit> batch;
        // addBatches calls this repeatedly until it returns an empty span. `batch` lives outside
        // the lambda so the returned span stays valid after each return. Pieces yielding no units
        // loop on, since an empty span would end the import early.
        added = memory.addBatches([&]() -> Expected<std::span<const MemoryUnit>> {
            for (;;) {
                auto piece = reader.next();
                if (!piece) return located(piece.error());
                if (!*piece) return std::span<const MemoryUnit>();
                auto read = readMemoryTmx((*piece)->document);
                if (!read) {
                    Error error = read.error();
                    error.where = fileLineOf(error.where, reader, **piece);
                    return located(std::move(error));
                }
                *translationUnits += (*piece)->units;
                units += read->size();
                // Reported after every parsed piece, including pieces that add nothing.
                if (progress) progress(reader.bytesRead(), reader.size());
                if (read->empty()) continue;
                batch = std::move(*read);
                return std::span<const MemoryUnit>(batch);
            }
        });
    }
    if (!added) return std::unexpected(added.error());
    // Reached only after the add succeeded. In every case it reports, the counts show the memory
    // was left unchanged.
    if (auto why = nothingTaken(translationUnits, units, *added))
        return fail(Error::Code::InvalidValue, std::move(*why), where);
    return added;
}

Expected<std::size_t> exportMemoryTmx(const TranslationMemory& memory,
                                      const std::filesystem::path& file,
                                      std::vector<MemoryUnit>* leftOut) {
    const auto units = memory.all();
    if (!units) return std::unexpected(units.error());
    std::size_t carried = 0;
    // Uses the same canWrite test as writeMemoryTmx, so `carried` equals the number of <tu>s
    // written.
    for (const MemoryUnit& u : *units) {
        if (canWrite(u))
            ++carried;
        else if (leftOut)
            leftOut->push_back(u);
    }
    const std::string text = writeMemoryTmx(*units);
    auto staged = StagedFile::create(file);
    if (!staged) {
        Error error = staged.error();
        // Only an error naming no place gets the file's UTF-8 name.
        if (error.where.empty()) {
            const std::u8string name = file.u8string();
            error.where.assign(name.begin(), name.end());
        }
        return std::unexpected(std::move(error));
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // On a failed append or commit, the StagedFile is dropped on return and the existing file at
    // `file` stays as it was.
    if (auto written = staged->append({bytes, text.size()}); !written)
        return std::unexpected(written.error());
    if (auto committed = staged->commit(); !committed) return std::unexpected(committed.error());
    return carried;
}

}  // namespace varnelle::memory
