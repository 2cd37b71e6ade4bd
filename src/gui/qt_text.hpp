#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "text/code_page.hpp"

namespace varnelle::gui {

// The engine keeps its messages in UTF-8 and the tables' texts in the code page; these
// are the only ways the workbench turns either into what it shows.

[[nodiscard]] inline QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

[[nodiscard]] inline std::string toUtf8(const QString& text) {
    return text.toStdString();
}

// Characters the code page cannot map are shown as replacement characters.
[[nodiscard]] inline QString fromCodePage(std::string_view bytes, const CodePage& codePage) {
    return QString::fromStdU16String(codePage.toUtf16Lossy(bytes));
}

[[nodiscard]] inline QString fromPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

[[nodiscard]] inline std::filesystem::path toPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace varnelle::gui
