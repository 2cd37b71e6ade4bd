// The engine's folders build on each other in layers: a folder includes only folders of the
// layers below its own, never one beside it or above it, so that each layer can be read, tested
// and changed without the ones that build on it.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
    std::vector<std::string> folders;
    const char* why;
};

// From the bottom up, each with what it adds to the layers below it.
const std::vector<Layer> kLayers = {
    {{"common", "platform"},
     "error values, the version, and the system's calls behind one interface"},
    {{"io", "text"},
     "files (staged writes, copies, digests) and code pages, on the system's calls"},
    {{"tables", "project"},
     "the rows of the string tables; the project folder, its lock, working copy"},
    {{"formdata", "edit", "session"},
     "the forms' own structure and its edits; editing rows; the saved project of rows"},
    {{"usage", "formlayout"},
     "what the code does with a constant; the forms' controls laid out as the runtime shows them"},
    {{"check", "dict", "interchange"}, "checks, dictionaries and translators' files of rows"},
    {{"memory", "terminology"},
     "the user's translation memory and the glossaries: their files, their lookups and what "
     "they do with a project's rows"},
    {{"program"}, "a target read once: its image, VB header, forms and runtime imports"},
    {{"scan"}, "the scans, which read the program into rows"},
    {{"patch"}, "the writers and the patch run: the program, its scans and the edited rows"},
    {{"workspace"}, "an opened target: project, session, scans and patch run together"},
};

const fs::path kCore = VARNELLE_CORE_SOURCE_DIR;

std::map<std::string, std::size_t> layerOfFolder() {
    std::map<std::string, std::size_t> layer;
    for (std::size_t i = 0; i < kLayers.size(); ++i) {
        for (const auto& folder : kLayers[i].folders) {
            EXPECT_TRUE(layer.emplace(folder, i).second) << folder << " stands in two layers";
        }
    }
    return layer;
}

TEST(Layering, EveryCoreFolderStandsInOneLayer) {
    const auto layer = layerOfFolder();
    std::set<std::string> onDisk;
    for (const auto& entry : fs::directory_iterator(kCore)) {
        if (entry.is_directory()) onDisk.insert(entry.path().filename().string());
    }
    std::set<std::string> listed;
    for (const auto& [folder, _] : layer) listed.insert(folder);
    EXPECT_EQ(onDisk, listed) << "a new folder needs its place in kLayers, a gone one leaves it";
}

TEST(Layering, NoFolderIncludesOneBesideOrAboveIt) {
    const auto layer = layerOfFolder();
    const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/)");
    std::size_t crossIncludes = 0;
    std::vector<std::string> upward;
    for (const auto& entry : fs::recursive_directory_iterator(kCore)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".hpp" && ext != ".cpp" && ext != ".inc")) continue;
        const auto relative = fs::relative(entry.path(), kCore);
        const std::string own = relative.begin()->string();
        const auto ownLayer = layer.find(own);
        if (ownLayer == layer.end()) continue;  // reported by the test above
        std::ifstream in(entry.path());
        std::string line;
        for (std::size_t number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string used = m[1].str();
            const auto usedLayer = layer.find(used);
            if (used == own || usedLayer == layer.end()) continue;
            ++crossIncludes;
            if (usedLayer->second >= ownLayer->second) {
                upward.push_back(relative.generic_string() + ":" + std::to_string(number) +
                                 " includes " + used + "/ (layer " +
                                 std::to_string(usedLayer->second) + ", its own " +
                                 std::to_string(ownLayer->second) + ")");
            }
        }
    }
    ASSERT_GT(crossIncludes, 0u) << "no include between folders found under " << kCore;
    std::string list;
    for (const auto& u : upward) list += "\n  " + u;
    EXPECT_TRUE(upward.empty()) << "includes that do not run downward:" << list;
}

}  // namespace
