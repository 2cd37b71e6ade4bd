// The workbench's files build on each other as the engine's folders do: no two of its concepts
// include each other, a folder includes only its own and the layers below, and no window or
// widget but the main window's own files takes the main window: each gets the controller and
// what it shows, and the main window composes them.

#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kGui = VARNELLE_GUI_SOURCE_DIR;

// From the bottom up; the folder "" is src/gui itself.
const std::map<std::string, int> kLayerOf = {
    {"", 0},
};

// The main window's own files and the composition around it.
bool composes(const std::string& name) {
    return name.starts_with("main_window") || name.starts_with("workbench") || name == "main.cpp";
}

struct Source {
    std::string folder;
    fs::path path;
};

// The concept a file belongs to: its header's name, which the files that implement a concept
// in parts (main_window_layout.cpp, ...) start with.
std::string conceptOf(const std::string& name, const std::set<std::string>& headers) {
    const std::string stem = fs::path(name).stem().string();
    std::string best = stem;
    std::size_t bestLength = 0;
    for (const auto& h : headers) {
        if (stem == h) return h;
        if (stem.starts_with(h + "_") && h.size() > bestLength) {
            best = h;
            bestLength = h.size();
        }
    }
    return best;
}

std::map<std::string, Source> guiSources() {
    std::map<std::string, Source> files;
    for (const auto& e : fs::recursive_directory_iterator(kGui)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".hpp" && ext != ".cpp")) continue;
        const auto rel = fs::relative(e.path(), kGui);
        const std::string folder = rel.has_parent_path() ? rel.begin()->string() : std::string();
        files[e.path().filename().string()] = {folder, e.path()};
    }
    return files;
}

std::vector<std::string> includesOf(const fs::path& file) {
    static const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_/]+\.hpp)\")");
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, include))
            out.push_back(fs::path(m[1].str()).filename().string());
    }
    return out;
}

}  // namespace

class LayeringTest : public QObject {
    Q_OBJECT
  private slots:
    void everyFolderHasItsLayer() {
        for (const auto& [name, source] : guiSources())
            QVERIFY2(kLayerOf.contains(source.folder),
                     qPrintable(QString::fromStdString(name + " is in a folder with no layer")));
    }

    void includesRunDownwardAndNeverBothWays() {
        const auto files = guiSources();
        QVERIFY(files.size() > 20);
        std::set<std::string> headers;
        for (const auto& [name, _] : files)
            if (name.ends_with(".hpp")) headers.insert(fs::path(name).stem().string());
        std::set<std::pair<std::string, std::string>> edges;
        QStringList wrong;
        for (const auto& [name, source] : files) {
            const int own = kLayerOf.at(source.folder);
            for (const auto& used : includesOf(source.path)) {
                const auto it = files.find(used);
                if (it == files.end() || used == name) continue;  // the engine's or Qt's
                edges.insert({conceptOf(name, headers), conceptOf(used, headers)});
                const int theirs = kLayerOf.at(it->second.folder);
                const bool sameFolder = it->second.folder == source.folder;
                if (theirs > own || (theirs == own && !sameFolder))
                    wrong << QString::fromStdString(source.folder + "/" + name + " includes " +
                                                    it->second.folder + "/" + used);
            }
        }
        for (const auto& [a, b] : edges) {
            if (a < b && edges.contains({b, a}))
                wrong << QString::fromStdString(a + " and " + b + " include each other");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    void noPartTakesTheMainWindow() {
        QStringList wrong;
        for (const auto& [name, source] : guiSources()) {
            if (composes(name)) continue;
            std::ifstream in(source.path);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            if (text.find("MainWindow&") != std::string::npos ||
                text.find("main_window.hpp") != std::string::npos)
                wrong << QString::fromStdString(source.folder + "/" + name);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(LayeringTest)
#include "layering_test.moc"
