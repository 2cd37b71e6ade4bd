/*
 * Places glossaries on disk and combines them for a project. Reading goes through parsedAt, which
 * reads a stored file leniently by its file name or checks a handed-in file strictly through
 * parseGlossary. Writes resolve symbolic links first. importIntoGlossaryFile runs load, merge and
 * save in that order, under a lock file when the glossary is shared, and projectGlossary layers
 * glossaries so later ones replace earlier ones term by term.
 */
#include "terminology/glossary_store.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>

#include "io/file_ops.hpp"
#include "platform/platform.hpp"
#include "project/project_lock.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

std::string pathText(const fs::path& path) {
    const auto u8 = path.u8string();
    return {u8.begin(), u8.end()};
}

// With mayBeEmpty the format comes from the file name, control characters are kept and an empty
// file is accepted; otherwise parseGlossary decides by content and refuses control characters and
// a file without terms.
Expected<Glossary> parsedAt(const fs::path& path, const TargetLanguage& language, bool mayBeEmpty) {
    auto content = readInputFile(path, kMaxGlossaryFileSize);
    if (!content) return std::unexpected(content.error());
    // The user's and the program's own glossaries are read as they were kept (an earlier
    // version let control characters in: they are shown escaped); a file given is checked.
    auto glossary = mayBeEmpty ? (glossaryFormatOf(pathText(path.filename())) == GlossaryFormat::Tbx
                                      ? readTbxGlossary(*content, language.tag, true)
                                      : readTsvGlossary(*content, true))
                               : parseGlossary(*content, language.tag);
    if (!glossary) {
        Error e = glossary.error();
        e.where = pathText(path) + (e.where.empty() ? "" : ", " + e.where);
        return std::unexpected(std::move(e));
    }
    return glossary;
}

// Where a write to `path` lands: the file a symbolic link (or a chain of them) leads to, so
// that the link stays and its file is updated.
fs::path throughLinks(fs::path path) {
    std::error_code ec;
    // At most 40 links are followed so a loop of links ends; a relative target is resolved against
    // the link's own folder, and a read error leaves the last path reached.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) break;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path;
}

}  // namespace

fs::path userGlossaryPath(const fs::path& userFolder, const TargetLanguage& language) {
    if (userFolder.empty()) return {};
    // Any other language uses its tag: a tag "fr" gives glossary_fr.tsv.
    if (language.id == kDefaultTargetLanguage) return userFolder / "glossary.tsv";
    return userFolder / ("glossary_" + std::string(language.tag) + ".tsv");
}

fs::path userGlossaryPath(const TargetLanguage& language) {
    return userGlossaryPath(platform::userDataFolder(), language);
}

Expected<Glossary> loadGlossaryFile(const fs::path& path, const TargetLanguage& language) {
    std::error_code ec;
    // A path whose existence cannot be checked counts as absent.
    if (path.empty() || !fs::exists(path, ec)) {
        Glossary none;
        none.targetLanguage = language.tag;
        return none;
    }
    return parsedAt(path, language, true);
}

Expected<Glossary> readGlossaryFile(const fs::path& path, const TargetLanguage& language) {
    return parsedAt(path, language, false);
}

Expected<void> saveGlossaryFile(const fs::path& named, const Glossary& glossary,
                                const TargetLanguage& language) {
    // The format comes from the resolved file's name, so a link named .tsv that leads to a .tbx
    // file is written as TBX.
    const fs::path path = throughLinks(named);
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (ec) return fail(Error::Code::Io, ec.message(), pathText(path.parent_path()));
    std::string text;
    if (glossaryFormatOf(pathText(path.filename())) == GlossaryFormat::Tbx) {
        // A copy is tagged, leaving the caller's glossary untouched; TSV stores no language.
        Glossary tagged = glossary;
        if (tagged.targetLanguage.empty()) tagged.targetLanguage = language.tag;
        text = writeTbxGlossary(tagged);
    } else {
        text = writeTsvGlossary(glossary);
    }
    return writeFileAtomic(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Expected<StoredGlossaryImport> importIntoGlossaryFile(const fs::path& stored,
                                                      const Glossary& imported,
                                                      const TargetLanguage& language, bool shared) {
    // Held until return, so the lock spans load, merge and save; an unshared import takes none.
    std::optional<ProjectLock> lock;
    if (shared) {
        const fs::path file = throughLinks(stored);
        std::error_code ec;
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        if (ec) return fail(Error::Code::Io, ec.message(), pathText(file.parent_path()));
        // The lock sits beside the resolved file, so imports through different links to one
        // glossary share it; the folder was made first so the lock file can be created there.
        fs::path lockFile = file;
        lockFile += ".lock";
        // An import of a large glossary takes seconds: the second waits for the first.
        auto taken = ProjectLock::acquireFile(lockFile, kUserGlossaryBusy, std::chrono::minutes(1));
        if (!taken) return std::unexpected(taken.error());
        lock.emplace(std::move(*taken));
    }
    // Loading only once the lock is held means another import's saved terms are read and merged
    // in, not overwritten.
    auto glossary = loadGlossaryFile(stored, language);
    if (!glossary) return std::unexpected(glossary.error());
    StoredGlossaryImport out;
    out.merge = mergeGlossary(*glossary, imported);
    if (auto saved = saveGlossaryFile(stored, *glossary, language); !saved)
        return std::unexpected(saved.error());
    out.glossary = std::move(*glossary);
    return out;
}

Expected<Glossary> projectGlossary(const ProjectPaths& paths, const TargetLanguage& language,
                                   const std::optional<fs::path>& extra) {
    // Merge order sets precedence: the project's terms replace the user's, and the extra file's
    // replace both. Missing stored files add nothing, but the extra file must be readable and hold
    // terms.
    auto glossary = loadGlossaryFile(userGlossaryPath(language), language);
    if (!glossary) return glossary;
    auto own = loadGlossaryFile(paths.glossaryFile(), language);
    if (!own) return std::unexpected(own.error());
    (void)mergeGlossary(*glossary, *own);
    if (extra) {
        auto given = readGlossaryFile(*extra, language);
        if (!given) return std::unexpected(given.error());
        (void)mergeGlossary(*glossary, *given);
    }
    return glossary;
}

}  // namespace varnelle
