#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "project/project_paths.hpp"
#include "terminology/glossary.hpp"
#include "text/target_language.hpp"

namespace varnelle {

// The user's glossary, shared by every project of one target language, in the user's data
// folder (see platform::userDataFolder): glossary.tsv for Simplified Chinese,
// glossary_<tag>.tsv for the others (a glossary holds translations into one language).
// Empty when the system names no such folder.
[[nodiscard]] std::filesystem::path userGlossaryPath(const std::filesystem::path& userFolder,
                                                     const TargetLanguage& language);
[[nodiscard]] std::filesystem::path userGlossaryPath(const TargetLanguage& language);

// A stored glossary (TSV or TBX by its name); an empty one when the file does not exist.
[[nodiscard]] Expected<Glossary> loadGlossaryFile(const std::filesystem::path& path,
                                                  const TargetLanguage& language);
// A glossary file handed in to be used or imported: an error when it cannot be read, is
// larger than any real glossary or holds no term.
[[nodiscard]] Expected<Glossary> readGlossaryFile(const std::filesystem::path& path,
                                                  const TargetLanguage& language);
// Writes a glossary in the format its name asks for, replacing the file in one step; makes
// the folder when it is missing. A file kept through a symbolic link is written where the
// link leads, and the link stays.
[[nodiscard]] Expected<void> saveGlossaryFile(const std::filesystem::path& path,
                                              const Glossary& glossary,
                                              const TargetLanguage& language);

// The glossary stored at `stored` with `imported` merged over it, as written back.
struct StoredGlossaryImport {
    GlossaryMerge merge;
    Glossary glossary;
};
// Reads the glossary stored at `stored`, merges `imported` over it and writes it back. The
// user's glossary (`shared`), which every process may change, is read and written under its
// own lock, a file "<name>.lock" beside it: two imports at once take turns and both keep their
// terms. The program's glossary is a project file: its caller holds the project's lock.
[[nodiscard]] Expected<StoredGlossaryImport> importIntoGlossaryFile(
    const std::filesystem::path& stored, const Glossary& imported, const TargetLanguage& language,
    bool shared);

inline constexpr std::string_view kUserGlossaryBusy =
    "另一个 Varnelle 正在写入用户术语表，等了一分钟仍未结束，请稍后再试。";

// The glossary a project works with: the user's, with the program's own terms (in the
// project folder) over it, and `extra` (a file named for one run) over both.
[[nodiscard]] Expected<Glossary> projectGlossary(
    const ProjectPaths& paths, const TargetLanguage& language,
    const std::optional<std::filesystem::path>& extra = {});

}  // namespace varnelle
