#include "dict/dictionary_format.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "project/file_ops.hpp"

namespace varnelle {

namespace {

constexpr char kEndOfFile = '\x1A';

}  // namespace

bool DictionaryLineReader::next(std::string& line) {
    const std::size_t size = bytes_.size();
    if (pos_ >= size || bytes_[pos_] == kEndOfFile) {
        pos_ = size;
        return false;
    }
    const std::size_t lf = bytes_.find('\n', pos_);
    const std::size_t end = lf == std::string_view::npos ? size : lf;
    std::string_view raw = bytes_.substr(pos_, end - pos_);
    pos_ = lf == std::string_view::npos ? size : lf + 1;
    ++number_;

    if (const auto stop = raw.find(kEndOfFile); stop != std::string_view::npos)
        raw = raw.substr(0, stop);
    line.clear();
    if (raw.find('\r') == std::string_view::npos) {
        line.assign(raw);
    } else {
        line.reserve(raw.size());
        std::copy_if(raw.begin(), raw.end(), std::back_inserter(line),
                     [](char c) { return c != '\r'; });
    }
    return true;
}

std::optional<DictionaryLineParts> splitDictionaryLine(std::string_view line) {
    const auto eq = line.find(kDictionarySeparator);
    if (eq == std::string_view::npos) return std::nullopt;
    return DictionaryLineParts{line.substr(0, eq), line.substr(eq + 1)};
}

DictionaryContent parseDictionary(std::string_view bytes) {
    DictionaryContent content;
    DictionaryLineReader reader(bytes);
    std::string line;
    while (reader.next(line)) {
        const auto parts = splitDictionaryLine(line);
        if (!parts) {
            content.badLine = BadLine{reader.lineNumber(), line};
            break;
        }
        content.entries.push_back(DictionaryEntry{std::string(parts->source), std::string(parts->translation)});
    }
    return content;
}

Expected<std::string> readDictionaryFile(const std::filesystem::path& path) {
    auto image = readFileImage(path);
    if (!image) return std::unexpected(image.error());
    const auto bytes = image->bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool isWritableDictionaryEntry(std::string_view source, std::string_view translation) {
    const auto hasBreak = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    return !hasBreak(source) && !hasBreak(translation) &&
           source.find(kDictionarySeparator) == std::string_view::npos;
}

void appendDictionaryLine(std::string& out, std::string_view source, std::string_view translation) {
    out.append(source).push_back(kDictionarySeparator);
    out.append(translation).append(kDictionaryLineEnd);
}

}  // namespace varnelle
