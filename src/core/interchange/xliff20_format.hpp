#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "interchange/exchange_document.hpp"

namespace varnelle::interchange {

// XLIFF 2.0 with the size restriction module carrying the byte limits.
[[nodiscard]] std::string writeXliff20(const ExchangeDocument& doc);
[[nodiscard]] Expected<ExchangeDocument> readXliff20(std::string_view content);

}  // namespace varnelle::interchange
