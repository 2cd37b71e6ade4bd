// Feeds arbitrary bytes to the form data reader: it must never read outside the input or
// crash, and every offset it reports must point inside the input. Crash inputs are kept
// in corpus/form_data_fuzz/ and replayed by the core tests.
#include "form_data_fuzz.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!varnelle::fuzz::readFormDataInput(std::span<const std::uint8_t>(data, size)).empty())
        std::abort();
    return 0;
}
