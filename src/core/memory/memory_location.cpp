#include "memory/memory_location.hpp"

#include "platform/platform.hpp"

namespace varnelle::memory {

// Joins "memory.db" to the platform's user data folder; with no folder there is no default.
std::filesystem::path defaultMemoryFile() {
    const std::filesystem::path folder = platform::userDataFolder();
    if (folder.empty()) return {};
    return folder / "memory.db";
}

}  // namespace varnelle::memory
