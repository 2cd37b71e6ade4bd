#include "workspace/output_guard.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "memory/memory_location.hpp"
#include "platform/platform.hpp"
#include "project/project_paths.hpp"
#include "terminology/glossary_store.hpp"
#include "text/target_language.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

std::string pathText(const fs::path& path) {
    const auto u8 = path.u8string();
    return {u8.begin(), u8.end()};
}

// An absolute path with the links of its existing part resolved and "." and ".." gone.
fs::path realPath(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : resolved;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;
    return realPath(a) == realPath(b);
}

std::string projectFileText(const ProjectPaths& paths, const fs::path& file) {
    if (file == paths.targetPath()) return "目标程序本身";
    return "项目文件 " + pathText(file);
}

// The project file `real` (a resolved path) is when it lies in a project folder: the program
// it belongs to is one whose name starts its own name (every project file is named after its
// program) and whose project is there (its saved project or its working copy's record).
std::optional<std::string> projectFileInFolder(const fs::path& real) {
    const fs::path folder = real.parent_path();
    if (folder.filename() != "VB_Project") return std::nullopt;
    const std::string name = real.filename().string();
    if (name == "Temp.VBT") return "项目文件 " + pathText(real);
    std::error_code ec;
    for (std::size_t length = name.size(); length > 0; --length) {
        const ProjectPaths paths(folder.parent_path() / name.substr(0, length));
        if (!fs::exists(paths.sessionFile(), ec) && !fs::exists(paths.workingCopyRecord(), ec))
            continue;
        if (const auto file = projectFileAt(paths, real)) return projectFileText(paths, *file);
    }
    return std::nullopt;
}

enum class Content { Other, Program, Database };

// What an existing file is by its first bytes: a Windows program ("MZ") or an SQLite database
// (a saved project or a memory, under any name). Read without blocking: a pipe or a device
// is neither.
Content contentOf(const fs::path& path) {
    auto file = platform::open(path, platform::OpenMode::Read);
    if (!file) return Content::Other;
    const auto regular = platform::isRegularFile(*file);
    if (!regular || !*regular) return Content::Other;
    constexpr std::string_view kSqlite{"SQLite format 3\0", 16};
    std::array<char, kSqlite.size()> head{};
    const auto got = platform::readAt(
        *file, 0, std::span(reinterpret_cast<std::uint8_t*>(head.data()), head.size()));
    if (!got) return Content::Other;
    const std::string_view start(head.data(), *got);
    if (start.starts_with("MZ")) return Content::Program;
    if (start == kSqlite) return Content::Database;
    return Content::Other;
}

std::optional<std::string> guardedAt(const fs::path& candidate, const OutputGuard& guard,
                                     bool memories) {
    const fs::path real = realPath(candidate);
    if (!guard.target.empty()) {
        const ProjectPaths paths(resolvedTargetPath(guard.target));
        if (const auto file = projectFileAt(paths, candidate)) return projectFileText(paths, *file);
    }
    if (auto file = projectFileInFolder(real)) return file;
    if (memories) {
        for (const fs::path& memory : {guard.memory, memory::defaultMemoryFile()}) {
            if (memory.empty()) continue;
            for (const char* side : {"", "-wal", "-shm", "-journal"}) {
                fs::path file = memory;
                file += side;
                if (sameFile(candidate, file)) return "记忆库文件 " + pathText(file);
            }
        }
    }
    for (const TargetLanguage& language : kTargetLanguages) {
        const fs::path glossary = userGlossaryPath(language);
        if (sameFile(candidate, glossary)) return "用户术语表 " + pathText(glossary);
    }
    if (const fs::path settings = platform::userSettingsFile(); sameFile(candidate, settings))
        return "设置文件 " + pathText(settings);
    // No command writes a program or a database; a memory is a database itself.
    switch (contentOf(candidate)) {
        case Content::Program:
            return "Windows 程序 " + pathText(real);
        case Content::Database:
            if (memories) return "SQLite 数据库（项目文件或记忆库） " + pathText(real);
            break;
        case Content::Other:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> guardedFileAt(const fs::path& candidate, const OutputGuard& guard) {
    return guardedAt(candidate, guard, true);
}

Expected<void> checkOutputFile(const fs::path& output, std::string_view use,
                               const OutputGuard& guard) {
    if (const auto what = guardedFileAt(output, guard)) {
        return fail(Error::Code::InvalidValue, pathText(output) + " 是" + *what + "，不能用于" +
                                                   std::string(use) + "；未写入任何文件");
    }
    return {};
}

Expected<void> checkMemoryFile(const fs::path& memory, const fs::path& target) {
    if (const auto what = guardedAt(memory, {.target = target}, false)) {
        return fail(Error::Code::InvalidValue,
                    pathText(memory) + " 是" + *what + "，不能用作记忆库；未打开也未改动它");
    }
    return {};
}

}  // namespace varnelle
