#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "text/target_language.hpp"

namespace varnelle::interchange {

// One text handed to a translator's tool. Texts are UTF-8; callers convert from and to
// the program's code page.
struct ExchangeUnit {
    enum class State { New, Translated, NeedsReview, Final };

    std::string id;
    std::string source;
    std::string target;
    State state = State::New;
    bool translate = true;
    // The scan could not tell whether the text is a name the program depends on or a text a
    // user reads: the translator should decide before translating it.
    bool undecided = false;
    // Where the text lives, as key/value pairs: {"form","frmMain"}, {"control","Command1"},
    // {"property","Caption"}, {"offset","1170"}.
    std::vector<std::pair<std::string, std::string>> notes;
    // Room the translation has in the program, in bytes of the target code page (GBK).
    std::optional<std::uint32_t> maxBytes;

    friend bool operator==(const ExchangeUnit&, const ExchangeUnit&) = default;
};

struct ExchangeDocument {
    std::string sourceLanguage = "en";
    // Read from a file: the language it translates into, empty when the file does not say.
    std::string targetLanguage = "zh-CN";
    std::string original;  // the program's file name
    std::vector<ExchangeUnit> units;

    friend bool operator==(const ExchangeDocument&, const ExchangeDocument&) = default;
};

enum class ExchangeFormat { Xliff12, Xliff20, Po, Tmx };

// Each format has its own header (xliff12_format.hpp, xliff20_format.hpp, po_format.hpp,
// tmx_format.hpp); these choose one by its value.
[[nodiscard]] std::string writeExchange(const ExchangeDocument& doc, ExchangeFormat format);
[[nodiscard]] Expected<ExchangeDocument> readExchange(std::string_view content,
                                                      ExchangeFormat format);

// Recognises a file by its content: XLIFF 1.2 or 2.0 and TMX by their root element, PO when
// the text parses as PO. The error tells why none fits.
[[nodiscard]] Expected<ExchangeFormat> detectExchangeFormat(std::string_view content);

// Detects the format and reads.
[[nodiscard]] Expected<ExchangeDocument> readAnyExchange(std::string_view content);

// The usual file name extension, with the dot.
[[nodiscard]] std::string_view exchangeExtension(ExchangeFormat format);

// Refuses a document whose target language is not the project's (tagServesLanguage); one
// that does not say passes.
[[nodiscard]] Expected<void> checkExchangeLanguage(const ExchangeDocument& doc,
                                                   const TargetLanguage& language);

[[nodiscard]] Expected<void> saveExchange(const std::filesystem::path& path,
                                          const ExchangeDocument& doc, ExchangeFormat format);
// Reads a file of any of the formats; `detected`, when given, receives its format. Read for a
// project's language, a TMX file gives the targets in that language and a file that
// translates into another language is refused (checkExchangeLanguage).
[[nodiscard]] Expected<ExchangeDocument> loadExchange(
    const std::filesystem::path& path, ExchangeFormat* detected = nullptr,
    const std::optional<TargetLanguage>& language = std::nullopt);

}  // namespace varnelle::interchange
