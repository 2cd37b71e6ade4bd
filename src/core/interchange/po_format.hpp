#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "interchange/exchange_document.hpp"

namespace varnelle::interchange {

// gettext PO: msgctxt is the id; needs-review is "fuzzy".
[[nodiscard]] std::string writePo(const ExchangeDocument& doc);
[[nodiscard]] Expected<ExchangeDocument> readPo(std::string_view content);

}  // namespace varnelle::interchange
