#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "text/target_language.hpp"

namespace varnelle {

// Every project file's path, derived from the target's full path. Nothing is stored:
// build a ProjectPaths from the target path whenever a path is needed.
class ProjectPaths {
  public:
    explicit ProjectPaths(std::filesystem::path targetPath) : target_(std::move(targetPath)) {}

    [[nodiscard]] const std::filesystem::path& targetPath() const { return target_; }
    // The target's folder; the project folder lies in it.
    [[nodiscard]] std::filesystem::path targetFolder() const { return target_.parent_path(); }
    // File name with extension ("Setup.exe"), and the extension with its dot (".exe" or "").
    [[nodiscard]] std::filesystem::path targetFileName() const { return target_.filename(); }
    [[nodiscard]] std::filesystem::path targetExtension() const { return target_.extension(); }

    [[nodiscard]] std::filesystem::path projectFolder() const;  // <folder>/VB_Project/
    [[nodiscard]] std::filesystem::path workingCopy() const;    // VB_Project/Setup.exe
    [[nodiscard]] std::filesystem::path backupCopy() const;     // VB_Project/Setup.exe.VBT
    // The one backup that older projects shared between all programs of a folder.
    [[nodiscard]] std::filesystem::path legacyBackupCopy() const;  // VB_Project/Temp.VBT
    // What the working copy was made from (the target's size and hash).
    [[nodiscard]] std::filesystem::path workingCopyRecord() const;  // VB_Project/Setup.exe.origin
    // Held while a command writes this target's project files.
    [[nodiscard]] std::filesystem::path lockFile() const;  // VB_Project/Setup.exe.lock
    // Where a working copy that no longer matches the target is kept when a new one is made.
    [[nodiscard]] std::filesystem::path retiredWorkingCopy(
        std::string_view stamp) const;                              // Setup.exe.<stamp>.old
    [[nodiscard]] std::filesystem::path patchedCopy() const;        // VB_Project/Setup.exe_ADD.exe
    [[nodiscard]] std::filesystem::path asciiDictionary() const;    // VB_Project/Setup.exe_A.QXD
    [[nodiscard]] std::filesystem::path unicodeDictionary() const;  // VB_Project/Setup.exe_D.QXD
    // The saved project: every row's state and the replace options.
    [[nodiscard]] std::filesystem::path sessionFile() const;  // VB_Project/Setup.exe.vnproj
    // The program's own glossary (terms and their translations, tab-separated).
    [[nodiscard]] std::filesystem::path glossaryFile() const;  // VB_Project/Setup.exe.glossary.tsv

  private:
    std::filesystem::path inProject(const std::filesystem::path& name) const;
    std::filesystem::path withSuffix(const std::string& suffix) const;
    std::filesystem::path target_;
};

// The target's path as project files are named from it: absolute, with the folders it lies
// in resolved (a folder reached through a symbolic link is named by where it really is),
// and its own file name kept as given.
[[nodiscard]] std::filesystem::path resolvedTargetPath(const std::filesystem::path& target);

// Said when a project's saved file is a symbolic link: it is never opened through one.
inline constexpr std::string_view kSessionFileIsLink =
    "项目文件是一个符号链接，拒绝打开：请用它指向的文件替换这个链接";

// The project file (or the target) that `candidate` names, as the same path or, through
// links, as the same file; none when it is none of them. Counts every file of the target's
// project: the working copy, its record, the backups, the lock, the patched program, the two
// dictionaries, the saved project with the database's side files, and the copies kept as
// "<name>.<time>.old" or ".damaged". A file written there would destroy the program or work.
[[nodiscard]] std::optional<std::filesystem::path> projectFileAt(
    const ProjectPaths& paths, const std::filesystem::path& candidate);

// The basic dictionary shared by all projects of a target language, beside the program's own
// executable: QX_Basic.QXD for Simplified Chinese, QX_Basic_<tag>.QXD else.
[[nodiscard]] std::filesystem::path basicDictionaryPath(const std::filesystem::path& programFolder,
                                                        const TargetLanguage& language);

}  // namespace varnelle
