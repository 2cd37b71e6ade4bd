#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "interchange/exchange_document.hpp"

namespace varnelle::interchange {

// XLIFF 1.2: one <file>, a <trans-unit> per unit.
[[nodiscard]] std::string writeXliff12(const ExchangeDocument& doc);
[[nodiscard]] Expected<ExchangeDocument> readXliff12(std::string_view content);

}  // namespace varnelle::interchange
