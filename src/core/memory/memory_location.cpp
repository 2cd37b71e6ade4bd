#include "memory/memory_location.hpp"

#include <cstdlib>

namespace varnelle::memory {

namespace {
constexpr const char* kApplicationFolder = "Varnelle";
constexpr const char* kFileName = "memory.db";
}  // namespace

std::filesystem::path defaultMemoryFile() {
    namespace fs = std::filesystem;
#ifdef _WIN32
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (!appData || !*appData) return {};
    return fs::path(appData) / kApplicationFolder / kFileName;
#else
    const char* home = std::getenv("HOME");
#ifdef __APPLE__
    if (!home || !*home) return {};
    return fs::path(home) / "Library" / "Application Support" / kApplicationFolder / kFileName;
#else
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute())
        return fs::path(data) / kApplicationFolder / kFileName;
    if (!home || !*home) return {};
    return fs::path(home) / ".local" / "share" / kApplicationFolder / kFileName;
#endif
#endif
}

}  // namespace varnelle::memory
