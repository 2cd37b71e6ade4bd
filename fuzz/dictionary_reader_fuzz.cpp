// Feeds arbitrary bytes to the dictionary reader: it must never crash, and what it
// reads must keep the format's promises (no CR or LF in a text, a source without "=",
// GBK texts, a writable entry that round-trips through the writer, warnings only about
// lines that exist).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dict/dictionary_format.hpp"
#include "text/code_page.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto content = varnelle::parseDictionary(bytes, varnelle::CodePage::defaultOne());
    for (const auto& e : content.entries) {
        if (e.source.find_first_of("\r\n=") != std::string::npos) std::abort();
        if (e.translation.find_first_of("\r\n") != std::string::npos) std::abort();
        if (!varnelle::CodePage::defaultOne().toUtf16(e.source + e.translation)) std::abort();
        if (!varnelle::isWritableDictionaryEntry(e.source, e.translation)) continue;
        std::string line;
        varnelle::appendDictionaryLine(line, e.source, e.translation);
        const auto again = varnelle::parseDictionary(line, varnelle::CodePage::defaultOne());
        if (again.entries.size() != 1 || !(again.entries[0] == e)) std::abort();
    }
    const std::size_t lines =
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n') +
                                 std::count(bytes.begin(), bytes.end(), '\r')) +
        1;
    for (const auto& w : varnelle::dictionaryWarnings(content.findings, "f.QXD", varnelle::CodePage::defaultOne())) {
        if (w.line > lines || w.text.empty()) std::abort();
    }
    return 0;
}
