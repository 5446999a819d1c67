// Every source folder is a layer whose README.md names, on its "Uses:" line, the folders it may include from. These
// tests keep the tree honest as it grows: no include reaches outside what its folder declares, no folder is left out
// of the check, and the declared uses point one way (no folder uses one that uses it).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = VESK_SOURCE_DIR;
// Folders that are not layers of the program: tests, benchmarks, build trees and the repository's own.
const std::set<std::string> kOutside = {"tests", "bench", "build", "scripts", ".git", ".ci"};

bool IsSource(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp";
}

std::string Relative(const fs::path& p) { return fs::relative(p, kRoot).generic_string(); }

bool IsOutside(const fs::path& p)
{
    const std::string rel = Relative(p);
    const std::string top = rel.substr(0, rel.find('/'));
    return kOutside.count(top) != 0;
}

// A folder of the tests' own helpers that a test-side layer (the fuzz targets) may name on its "Uses:" line.
bool IsTestHelperFolder(const std::string& relFolder)
{
    return relFolder.rfind("tests/", 0) == 0 && fs::is_directory(kRoot / relFolder);
}

// The folders named in backquotes on the README's "Uses:" line; false when the README has no such line.
bool ReadUses(const fs::path& readme, std::set<std::string>* pUses)
{
    std::ifstream in(readme);
    std::string line;
    bool bFound = false;
    std::string text;
    while (std::getline(in, line)) {
        if (!bFound) {
            if (line.rfind("Uses:", 0) != 0) continue;
            bFound = true;
            text = line;
        } else if (line.empty()) {
            break;
        } else {
            text += " " + line;
        }
    }
    if (!bFound) return false;
    static const std::regex name("`([a-z0-9_]+(?:/[a-z0-9_]+)*)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
        pUses->insert((*it)[1].str());
    return true;
}

struct Layers {
    std::map<std::string, std::set<std::string>> uses; // layer folder -> folders it may include from
    std::vector<std::string> problems;
};

Layers FindLayers()
{
    Layers layers;
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && IsOutside(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->path().filename() != "README.md" || it->path().parent_path() == kRoot)
            continue;
        std::set<std::string> uses;
        if (ReadUses(it->path(), &uses)) layers.uses[Relative(it->path().parent_path())] = uses;
    }
    return layers;
}

// The layer a source file belongs to: its nearest folder with a "Uses:" line, or "" for none.
std::string LayerOf(const Layers& layers, const std::string& relFolder)
{
    std::string folder = relFolder;
    while (!folder.empty()) {
        if (layers.uses.count(folder)) return folder;
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "" : folder.substr(0, slash);
    }
    return "";
}

std::vector<fs::path> SourceFiles()
{
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && IsOutside(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && IsSource(it->path())) files.push_back(it->path());
    }
    return files;
}

std::vector<std::string> QuotedIncludes(const fs::path& file)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, include)) out.push_back(m[1].str());
    return out;
}

} // namespace

TEST(Layering, TheLayersAreFound)
{
    const Layers layers = FindLayers();
    for (const char* folder : {"platform/base", "platform/window", "engine/core", "engine/host", "net", "game/rules"})
        EXPECT_TRUE(layers.uses.count(folder)) << folder << " has no README.md with a \"Uses:\" line";
}

TEST(Layering, EverySourceFileBelongsToALayer)
{
    const Layers layers = FindLayers();
    for (const fs::path& file : SourceFiles())
        EXPECT_NE(LayerOf(layers, Relative(file.parent_path())), "")
            << Relative(file) << " is in no folder whose README.md says what it uses";
}

TEST(Layering, IncludesStayWithinWhatEachFolderUses)
{
    const Layers layers = FindLayers();
    std::ostringstream report;
    for (const fs::path& file : SourceFiles()) {
        const std::string layer = LayerOf(layers, Relative(file.parent_path()));
        if (layer.empty()) continue;
        const std::set<std::string>& allowed = layers.uses.at(layer);
        for (const std::string& inc : QuotedIncludes(file)) {
            const size_t slash = inc.rfind('/');
            if (slash == std::string::npos) {
                report << Relative(file) << ": \"" << inc << "\" is not a path from the root\n";
                continue;
            }
            const std::string target = LayerOf(layers, inc.substr(0, slash));
            if (target.empty() && !fs::exists(kRoot / inc)) continue; // a header of the system or of a library
            if (target == layer || allowed.count(target)) continue;
            if (target.empty() && IsTestHelperFolder(inc.substr(0, slash)) && allowed.count(inc.substr(0, slash)))
                continue;
            report << Relative(file) << " (" << layer << ") includes \"" << inc << "\" of "
                   << (target.empty() ? "no layer" : target) << "\n";
        }
    }
    EXPECT_EQ(report.str(), "");
}

TEST(Layering, UsesNameLayersAndPointOneWay)
{
    const Layers layers = FindLayers();
    for (const auto& [layer, uses] : layers.uses)
        for (const std::string& used : uses) {
            EXPECT_TRUE(layers.uses.count(used) || IsTestHelperFolder(used))
                << layer << " uses " << used << ", which is not a layer";
            EXPECT_NE(used, layer) << layer << " names itself";
        }

    // Depth-first search for a cycle among the declared uses.
    std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string cycle;
    std::function<void(const std::string&)> visit = [&](const std::string& layer) {
        state[layer] = 1;
        path.push_back(layer);
        auto it = layers.uses.find(layer);
        if (it != layers.uses.end())
            for (const std::string& used : it->second) {
                if (!cycle.empty()) break;
                if (state[used] == 1) {
                    for (const std::string& step : path) cycle += step + " -> ";
                    cycle += used;
                } else if (state[used] == 0) {
                    visit(used);
                }
            }
        path.pop_back();
        state[layer] = 2;
    };
    for (const auto& entry : layers.uses)
        if (state[entry.first] == 0) visit(entry.first);
    EXPECT_EQ(cycle, "") << "the declared uses go round in a circle";
}
