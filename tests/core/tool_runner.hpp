#pragma once

// Runs the translators' tools the tests check our files with.

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace varnelle::test {

inline bool onPath(std::string_view tool) {
#ifdef _WIN32
    // The checking tools are Debian programs: their checks run in the Linux build.
    (void)tool;
    return false;
#else
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view dirs = path;
    while (!dirs.empty()) {
        const std::size_t colon = std::min(dirs.find(':'), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(0, colon)) / std::string(tool);
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        dirs.remove_prefix(std::min(colon + 1, dirs.size()));
    }
    return false;
#endif
}

// Runs a command; the exit status and what it printed, both streams together.
inline std::pair<int, std::string> run(const std::string& command) {
#ifdef _WIN32
    (void)command;
    return {-1, "not available on Windows"};
#else
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::array<char, 512> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), n);
    }
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
#endif
}

inline std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

}  // namespace varnelle::test
