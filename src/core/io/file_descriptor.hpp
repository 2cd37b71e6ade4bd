#pragma once

#include "platform/platform.hpp"

namespace varnelle {

// An open file, closed when it goes out of scope.
using FileDescriptor = platform::File;

}  // namespace varnelle
