#include "project/project_paths.hpp"

#include "project/file_ops.hpp"

#include <system_error>

namespace varnelle {

namespace fs = std::filesystem;

fs::path ProjectPaths::projectFolder() const {
    // A trailing separator: the folder as a place that names are appended to.
    return targetFolder() / "VB_Project" / "";
}

fs::path ProjectPaths::inProject(const fs::path& name) const {
    return targetFolder() / "VB_Project" / name;
}

fs::path ProjectPaths::workingCopy() const { return inProject(targetFileName()); }
fs::path ProjectPaths::backupCopy() const { return inProject("Temp.VBT"); }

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

fs::path basicDictionaryPath(const fs::path& programFolder) { return programFolder / "QX_Basic.QXD"; }

Expected<ProjectPreparation> prepareProject(const ProjectPaths& paths) {
    if (paths.targetPath().empty() || paths.targetFileName().empty()) {
        return fail(Error::Code::NotFound, "没有选择要打开的程序");
    }
    ProjectPreparation result;
    std::error_code ec;
    const fs::path folder = paths.targetFolder() / "VB_Project";
    if (!fs::is_directory(folder, ec)) {
        result.folderCreated = fs::create_directories(folder, ec);
        if (ec) return fail(Error::Code::Io, ec.message(), folder.string());
    }
    const fs::path working = paths.workingCopy();
    if (!fs::exists(working, ec)) {
        // Copied whole or not at all: a half-copied working copy would be taken for a
        // good one at every later opening.
        if (auto copied = copyFileAtomic(paths.targetPath(), working); !copied) {
            return std::unexpected(copied.error());
        }
        result.workingCopyCreated = true;
    }
    return result;
}

}  // namespace varnelle
