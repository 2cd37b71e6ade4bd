/*
 * Shared command helpers: opening and scanning a project with terminal progress, saving it, and
 * reading its language and glossary. A failure in any of these prints one "varnelle-cli:" line on
 * stderr and ends the command with exit status 1. The flag callback of --lang stores the tag in a
 * file-level optional that openAndScan and projectLanguageOf read later, so the command line must
 * be parsed before either is called.
 */
#include "cli_session.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "check/layout_checks.hpp"
#include "memory_session.hpp"
#include "project/working_copy.hpp"
#include "scan/scan_run.hpp"
#include "session/project_language.hpp"
#include "terminology/glossary_store.hpp"
#include "text/code_page.hpp"
#include "workspace/output_guard.hpp"

namespace varnelle::cli {

namespace fs = std::filesystem;

namespace {
// The --lang of the command being run (one command per process).
std::optional<std::string> requestedLanguage;
}  // namespace

namespace {

// 8 << 20 is 8,388,608 bytes; targets smaller than this never show a progress line.
constexpr std::uint64_t kProgressThreshold = 8u << 20;

// Shows the scan's progress on a terminal for large targets; the project files the rows and
// keeps the messages.
class ProgressListener final : public ScanObserver {
  public:
    explicit ProgressListener(bool terminal) : terminal_(terminal) {}
    ~ProgressListener() override {
        // Carriage return and clear-to-end-of-line wipe the last percentage, and only when one was
        // written, so later stderr output starts on a clean line.
        if (shown_) std::fputs("\r\033[K", stderr);
    }
    ProgressListener(const ProgressListener&) = delete;
    ProgressListener& operator=(const ProgressListener&) = delete;

    // Kept so that the next percentage is printed after the current phase's status text.
    void status(std::string_view text) override { status_ = std::string(text); }
    // Messages and rows are ignored here; the project files the rows and keeps the messages
    // itself.
    void message(std::string_view) override {}
    void asciiRows(std::vector<AsciiEntry>&&) override {}
    void clearUnicode() override {}
    void unicodeRows(std::vector<UnicodeEntry>&&) override {}
    void fontRows(std::vector<FontEntry>&&) override {}
    // `total` is the size of the target.
    void progress(ScanPhase, std::uint64_t done, std::uint64_t total) override {
        // After this check `total` is at least the threshold, so the division below is never by
        // zero.
        if (!terminal_ || total < kProgressThreshold) return;
        // Example: done 4,194,304 of a total of 8,388,608 prints 50; the leading carriage return
        // makes each update overwrite the previous one.
        std::fprintf(stderr, "\r%s %3u%%", status_.c_str(),
                     static_cast<unsigned>(done * 100 / total));
        std::fflush(stderr);
        shown_ = true;
    }

  private:
    bool terminal_;
    bool shown_ = false;
    std::string status_;
};

}  // namespace

Expected<Project> openAndScan(const fs::path& target, OpenOptions options) {
    // The listener lives until this function returns, so its destructor clears the progress line
    // before the caller prints anything.
    ProgressListener listener(platform::stderrIsTerminal());
    auto project = Project::open({.target = target,
                                  .language = requestedLanguage,
                                  .deep = options.deep,
                                  .renew = options.renew},
                                 &listener);
    if (project) return std::move(*project);
    Error e = std::move(project.error().error);
    // Only a working copy made from another build gets the hint about --renew appended to the
    // reason.
    if (project.error().staleWorkingCopy)
        e.text += "。用 --renew 重新做一个工作副本（旧的会改名保留）";
    return std::unexpected(std::move(e));
}

Project openForCommand(const fs::path& target, OpenOptions options) {
    auto project = openAndScan(target, options);
    if (!project) {
        printError(project.error());
        throw CLI::RuntimeError(1);
    }
    // What opening reported is written to stderr through printError, with the same prefix as the
    // errors.
    for (const auto& m : project->messages()) printError(m);
    return std::move(*project);
}

void saveProject(Project& project) {
    auto taken = project.save();
    if (!taken) {
        printError(taken.error());
        throw CLI::RuntimeError(1);
    }
    // `taken` counts the rows another program saved meanwhile; zero prints nothing.
    if (*taken != 0) {
        std::cout << "另一个程序在此期间保存了这个项目的 " << *taken
                  << " 行，已一并保留（两边都改的行以本次为准）\n";
    }
}

void addScanModeFlags(CLI::App& command, bool& deep) {
    // Reset first so that, without a flag, the scan is deep; --pattern is the only way to clear
    // it, and excludes makes giving both flags a parse error.
    deep = true;
    auto* pattern = command.add_flag_callback(
        "--pattern", [&deep] { deep = false; },
        "Find the ASCII strings and fonts by byte patterns instead of reading the forms' own "
        "structure");
    command
        .add_flag_callback(
            "--deep", [&deep] { deep = true; },
            "Read the forms' own structure (the default; programs whose forms cannot be read are "
            "scanned by patterns)")
        ->excludes(pattern);
}

TargetLanguage projectLanguageOf(const fs::path& target) {
    // The language is read from the project paths of the resolved target together with any --lang
    // tag, without opening or scanning the project.
    auto language = projectLanguage(ProjectPaths(resolvedTargetPath(target)), requestedLanguage);
    if (!language) {
        printError(language.error());
        throw CLI::RuntimeError(1);
    }
    return *language;
}

void addProjectFlags(CLI::App& command, bool& renew) {
    command.add_option_function<std::string>(
        "--lang", [](const std::string& tag) { requestedLanguage = tag; },
        "Target language of the project: zh-CN (default), zh-TW, ja, ko, de, fr, it, es; kept "
        "in the project");
    command.add_flag(
        "--renew", renew,
        "When the working copy was made from another build of the target, keep it as a dated "
        ".old file and make a new one");
}

void printError(const Error& e) {
    printError(e.describe());
}
void printError(const std::string& text) {
    std::cerr << "varnelle-cli: " << text << '\n';
}

void refuseGuardedOutput(const PathArgument& output, std::string_view use,
                         const PathArgument& target) {
    const OutputGuard guard{.target = target.path(), .memory = memoryInUse()};
    if (auto allowed = checkOutputFile(output.path(), use, guard); !allowed) {
        printError(allowed.error());
        throw CLI::RuntimeError(1);
    }
}

fs::path programFolder() {
    const fs::path self = platform::executablePath();
    // When the executable's own path cannot be found, the current directory stands in for its
    // folder.
    return self.empty() ? fs::current_path() : self.parent_path();
}

void addGlossaryFlag(CLI::App& command, PathArgument& file) {
    command.add_option("--glossary", file,
                       "A glossary (TSV or TBX) used besides the program's and the user's own; its "
                       "terms win over theirs");
}

TermIndex glossaryOf(const Project& project, const PathArgument& file) {
    std::optional<fs::path> extra;
    // The extra glossary is passed only when --glossary was given; otherwise only the user's
    // glossary and the program's own are used.
    if (!file.empty()) extra = file.path();
    auto glossary = projectGlossary(project.paths(), project.language(), extra);
    if (!glossary) {
        printError(glossary.error());
        throw CLI::RuntimeError(1);
    }
    return TermIndex(std::move(*glossary));
}

}  // namespace varnelle::cli
