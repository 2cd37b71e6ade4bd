#pragma once

#include <filesystem>

#include "common/error.hpp"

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

    [[nodiscard]] std::filesystem::path projectFolder() const;   // <folder>/VB_Project/
    [[nodiscard]] std::filesystem::path workingCopy() const;     // VB_Project/Setup.exe
    [[nodiscard]] std::filesystem::path backupCopy() const;      // VB_Project/Temp.VBT
    [[nodiscard]] std::filesystem::path patchedCopy() const;     // VB_Project/Setup.exe_ADD.exe
    [[nodiscard]] std::filesystem::path asciiDictionary() const;    // VB_Project/Setup.exe_A.QXD
    [[nodiscard]] std::filesystem::path unicodeDictionary() const;  // VB_Project/Setup.exe_D.QXD

private:
    std::filesystem::path inProject(const std::filesystem::path& name) const;
    std::filesystem::path target_;
};

// The basic dictionary shared by all projects, beside the program's own executable.
[[nodiscard]] std::filesystem::path basicDictionaryPath(const std::filesystem::path& programFolder);

// What the open step did to the project folder.
struct ProjectPreparation {
    bool folderCreated = false;       // the project folder did not exist and was made
    bool workingCopyCreated = false;  // the target was copied; false when a working copy existed
};

// The open step's file work: create the project folder (with missing parents) and copy
// the target to the working copy unless one exists already, so that earlier patches
// survive re-opening. An empty target path is refused rather than creating a project
// folder relative to the current directory.
[[nodiscard]] Expected<ProjectPreparation> prepareProject(const ProjectPaths& paths);

}  // namespace varnelle
