#include "project/project_paths.hpp"

#include <string>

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

fs::path ProjectPaths::lockFile() const {
    return withSuffix(".lock");
}
fs::path ProjectPaths::retiredWorkingCopy(std::string_view stamp) const {
    return withSuffix("." + std::string(stamp) + ".old");
}

fs::path ProjectPaths::withSuffix(const std::string& suffix) const {
    fs::path name = targetFileName();
    name += suffix;
    return inProject(name);
}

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

fs::path basicDictionaryPath(const fs::path& programFolder) {
    return programFolder / "QX_Basic.QXD";
}

}  // namespace varnelle
