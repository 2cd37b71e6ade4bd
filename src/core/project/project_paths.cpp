#include "project/project_paths.hpp"

#include "text/code_page.hpp"
#include "text/target_language.hpp"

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

fs::path resolvedTargetPath(const fs::path& target) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(target, ec);
    if (ec) return target;
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
    if (ec) return absolute.lexically_normal();
    return folder / absolute.filename();
}

fs::path basicDictionaryPath(const fs::path& programFolder) {
    // One basic dictionary per target language, in that language's code page; the
    // Simplified Chinese one keeps its old name.
    const TargetLanguage& language = CodePage::selected();
    if (language.id == kDefaultTargetLanguage) return programFolder / "QX_Basic.QXD";
    return programFolder / ("QX_Basic_" + std::string(language.tag) + ".QXD");
}

}  // namespace varnelle
