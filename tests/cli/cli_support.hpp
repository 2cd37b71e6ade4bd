#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace varnelle::test {

struct CommandResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs varnelle-cli with the given arguments (each already shell-quoted by quote()).
inline CommandResult runCli(const std::string& args) {
    static int counter = 0;
    const std::string errFile = "/tmp/varnelle-cli-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const std::string cmd = std::string(VARNELLE_CLI) + " " + args + " 2>" + errFile;
    CommandResult r;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (pipe == nullptr) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* f = std::fopen(errFile.c_str(), "rb")) {
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) r.err.append(buf.data(), n);
        std::fclose(f);
    }
    std::remove(errFile.c_str());
    return r;
}

// Single-quotes a path or argument for /bin/sh.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace varnelle::test
