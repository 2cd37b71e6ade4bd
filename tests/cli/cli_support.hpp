#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace varnelle::test {

// How one run of varnelle-cli ended.
struct CommandResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// What a run wrote to one of its output files.
inline std::string readOutput(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32
// Runs varnelle-cli with the given arguments (each already quoted by quote()).
inline CommandResult runCli(const std::string& args) {
    // No shell: the process is started directly, its output streams going to two files.
    static int counter = 0;
    const auto base = std::filesystem::temp_directory_path() /
                      ("varnelle-cli-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                       std::to_string(counter++));
    const auto outFile = std::filesystem::path(base.native() + L".out");
    const auto errFile = std::filesystem::path(base.native() + L".err");
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = ::CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = ::CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring command = L"\"" + std::filesystem::path(VARNELLE_CLI).native() + L"\" ";
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, args.data(), static_cast<int>(args.size()), nullptr, 0);
    std::wstring wideArgs(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, args.data(), static_cast<int>(args.size()), wideArgs.data(),
                          n);
    command += wideArgs;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    CommandResult r;
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(process.hProcess, &code)) r.exitCode = static_cast<int>(code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(out);
    ::CloseHandle(err);
    r.out = readOutput(outFile);
    r.err = readOutput(errFile);
    std::error_code ec;
    std::filesystem::remove(outFile, ec);
    std::filesystem::remove(errFile, ec);
    return r;
}

// Quotes an argument the way the Windows command line is split (CommandLineToArgvW).
inline std::string quote(const std::string& s) {
    std::string q = "\"";
    std::size_t backslashes = 0;
    for (char c : s) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, '\\');
    return q + "\"";
}

#else
// Single-quotes a path or argument for /bin/sh.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command line through /bin/sh; its exit status, -1 when it did not exit.
inline int runShell(const std::string& line) {
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// varnelle-cli, quoted to start a shell command line.
inline std::string cliCommand() {
    return quote(VARNELLE_CLI);
}

// Runs varnelle-cli with the given arguments (each already shell-quoted by quote()).
inline CommandResult runCli(const std::string& args) {
    static int counter = 0;
    const auto base =
        std::filesystem::temp_directory_path() /
        ("varnelle-cli-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const std::string outFile = base.string() + ".out";
    const std::string errFile = base.string() + ".err";
    CommandResult r;
    r.exitCode =
        runShell(cliCommand() + " " + args + " >" + quote(outFile) + " 2>" + quote(errFile));
    r.out = readOutput(outFile);
    r.err = readOutput(errFile);
    std::error_code ec;
    std::filesystem::remove(outFile, ec);
    std::filesystem::remove(errFile, ec);
    return r;
}

#endif

// A path as one argument of runCli().
inline std::string quoted(const std::filesystem::path& p) {
    return quote(p.string());
}

}  // namespace varnelle::test
