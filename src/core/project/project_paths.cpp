/*
 * Derives every path of a target's project from the target's full path. The project files lie in a
 * VB_Project folder beside the target and are named by appending a suffix to the target's file
 * name. The file also resolves the target path that projects are named from, tells whether a
 * candidate path is one of a project's files, and locates the shared basic dictionary for a target
 * language.
 */
#include "project/project_paths.hpp"

#include <string>
#include <system_error>
#include <vector>

#include "text/target_language.hpp"

namespace varnelle {

namespace fs = std::filesystem;

fs::path ProjectPaths::projectFolder() const {
    // A trailing separator: the folder as a place that names are appended to.
    return targetFolder() / "VB_Project" / "";
}

fs::path ProjectPaths::inProject(const fs::path& name) const {
    return targetFolder() / "VB_Project" / name;
}

fs::path ProjectPaths::workingCopy() const {
    return inProject(targetFileName());
}
fs::path ProjectPaths::backupCopy() const {
    return withSuffix(".VBT");
}
fs::path ProjectPaths::legacyBackupCopy() const {
    return inProject("Temp.VBT");
}
fs::path ProjectPaths::workingCopyRecord() const {
    return withSuffix(".origin");
}
fs::path ProjectPaths::sessionFile() const {
    return withSuffix(".vnproj");
}

fs::path ProjectPaths::glossaryFile() const {
    return withSuffix(".glossary.tsv");
}

fs::path ProjectPaths::lockFile() const {
    return withSuffix(".lock");
}
fs::path ProjectPaths::retiredWorkingCopy(std::string_view stamp) const {
    return withSuffix("." + std::string(stamp) + ".old");
}

// The suffix is appended to the file name with no separator: "Setup.exe" with ".lock" gives
// "Setup.exe.lock", never "Setup.lock".
fs::path ProjectPaths::withSuffix(const std::string& suffix) const {
    fs::path name = targetFileName();
    name += suffix;
    return inProject(name);
}

// The extension is repeated after "_ADD": "Setup.exe" gives "Setup.exe_ADD.exe", and a target
// "tool" with no extension gives "tool_ADD".
fs::path ProjectPaths::patchedCopy() const {
    fs::path name = targetFileName();
    name += "_ADD";
    name += targetExtension();
    return inProject(name);
}

fs::path ProjectPaths::asciiDictionary() const {
    fs::path name = targetFileName();
    name += "_A.QXD";
    return inProject(name);
}

fs::path ProjectPaths::unicodeDictionary() const {
    fs::path name = targetFileName();
    name += "_D.QXD";
    return inProject(name);
}

// Only the parent folder is made canonical, so a target that is itself a symbolic link keeps its
// own name, and its project stays beside the link. If absolute fails, the path is returned as
// given; if the folder cannot be resolved, the absolute path is only cleaned of "." and "..".
fs::path resolvedTargetPath(const fs::path& target) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(target, ec);
    if (ec) return target;
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
    if (ec) return absolute.lexically_normal();
    return folder / absolute.filename();
}

namespace {

// An absolute path with the links of its existing part resolved and "." and ".." gone.
fs::path normalised(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : resolved;
}

}  // namespace

// Each file is matched in two ways. fs::equivalent catches the same existing file under another
// name. Comparing normalised paths catches a file that does not exist yet, for which equivalent
// reports an error.
std::optional<fs::path> projectFileAt(const ProjectPaths& paths, const fs::path& candidate) {
    const fs::path wanted = normalised(candidate);
    std::vector<fs::path> files = {
        paths.targetPath(),  paths.workingCopy(),      paths.workingCopyRecord(),
        paths.backupCopy(),  paths.legacyBackupCopy(), paths.lockFile(),
        paths.patchedCopy(), paths.asciiDictionary(),  paths.unicodeDictionary(),
        paths.sessionFile(), paths.glossaryFile(),
    };
    // These are the database's side files beside the saved project, such as
    // "Setup.exe.vnproj-wal".
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        fs::path file = paths.sessionFile();
        file += side;
        files.push_back(std::move(file));
    }
    for (const fs::path& file : files) {
        std::error_code ec;
        if (fs::equivalent(candidate, file, ec) && !ec) return file;
        if (normalised(file) == wanted) return file;
    }
    // Kept copies: "Setup.exe.<time>.old", "Setup.exe.vnproj.<time>.old" and the like.
    const fs::path folder = paths.workingCopy().parent_path();
    const std::string prefix = paths.targetFileName().string() + ".";
    std::error_code ec;
    // Existing kept copies are found by listing the folder and testing each entry for being the
    // same file as the candidate. A listing error ends the scan without failing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& kept = it->path();
        const std::string name = kept.filename().string();
        if (!name.starts_with(prefix) || !(name.ends_with(".old") || name.ends_with(".damaged")))
            continue;
        std::error_code same;
        if (fs::equivalent(candidate, kept, same) && !same) return kept;
    }
    // A kept-copy name that does not exist yet still counts if it lies in the project folder, so
    // "VB_Project/Setup.exe.x.old" is refused before anything is written to it.
    const std::string name = wanted.filename().string();
    if (wanted.parent_path() == normalised(folder) && name.starts_with(prefix) &&
        (name.ends_with(".old") || name.ends_with(".damaged"))) {
        return wanted;
    }
    return std::nullopt;
}

fs::path basicDictionaryPath(const fs::path& programFolder, const TargetLanguage& language) {
    // One basic dictionary per target language, in that language's code page; the
    // Simplified Chinese one keeps its old name.
    if (language.id == kDefaultTargetLanguage) return programFolder / "QX_Basic.QXD";
    // For any language other than the default, the language's tag goes into the name, as
    // "QX_Basic_<tag>.QXD".
    return programFolder / ("QX_Basic_" + std::string(language.tag) + ".QXD");
}

}  // namespace varnelle
