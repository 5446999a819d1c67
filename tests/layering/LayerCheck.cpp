/*
 * Reads the "Uses:" lines of a source tree into a map from layer folder to permitted folders, then
 * holds include lines, CMake link lines and the map itself against it. FindLayers has to run
 * first, since the checks read its normalised root and its map. CheckIncludes and CheckLinks
 * reduce what they find to a folder relative to the root, and MayReach decides whether the layer
 * at hand may reach it. Sources and CMake files are read with regular expressions, not with a real
 * parser, so conditions and variables are not evaluated.
 */
#include "layering/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {

namespace {

// Folders that are not layers of the program: tests, benchmarks, build trees and the repository's own.
const std::set<std::string> kOutside = {"tests", "bench", "build", "scripts", ".git", ".ci"};

// The generic form has forward slashes on every platform; the map's keys and the searches for '/'
// depend on that. The root itself comes out as ".", not as an empty string.
std::string Relative(const Layers& layers, const fs::path& p) { return fs::relative(p, layers.root).generic_string(); }

bool IsOutside(const fs::path& root, const fs::path& p)
{
    // Only the first folder below the root counts: "tests/net/A.cpp" gives "tests" and is outside,
    // while "net/tests" gives "net" and is not. Without a slash find returns npos and the whole
    // name is compared.
    const std::string rel = fs::relative(p, root).generic_string();
    return kOutside.count(rel.substr(0, rel.find('/'))) != 0;
}

std::string FolderOf(const std::string& relPath)
{
    // "low/sub/Deep.h" gives "low/sub", and a name without a slash gives "", which is what ends
    // the climb in LayerOf.
    const size_t slash = relPath.rfind('/');
    return slash == std::string::npos ? "" : relPath.substr(0, slash);
}

// A folder of the tests' own helpers that a test-side layer (the fuzz targets) may name on its "Uses:" line.
bool IsTestHelperFolder(const Layers& layers, const std::string& relFolder)
{
    // WalkTree never enters tests/, so such a folder cannot be a key of the map and is looked up
    // on the disk instead.
    return relFolder.rfind("tests/", 0) == 0 && fs::is_directory(layers.root / relFolder);
}

// The layer must be a key of layers.uses, or at() throws; callers take it from LayerOf and leave
// out the empty result.
bool MayReach(const Layers& layers, const std::string& layer, const std::string& folder)
{
    const std::string target = LayerOf(layers, folder);
    // A folder counts as the layer that holds it, so naming `low` also opens low/sub, unless
    // low/sub has its own "Uses:" line and must then be named itself.
    if (!target.empty()) return target == layer || layers.uses.at(layer).count(target) != 0;
    // A helper folder has to be named exactly; naming its parent is not enough.
    return IsTestHelperFolder(layers, folder) && layers.uses.at(layer).count(folder) != 0;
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
            // The "Uses:" text may wrap over several lines and ends at the first empty one, so
            // backquoted names further down the README are not taken for uses.
            break;
        } else {
            text += " " + line;
        }
    }
    if (!bFound) return false;
    // Only lower-case names with single slashes between their parts match; other backquoted text
    // is passed over without a message.
    static const std::regex name("`([a-z0-9_]+(?:/[a-z0-9_]+)*)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
        pUses->insert((*it)[1].str());
    // A line that names no folder still makes a layer, one with an empty set that may reach only
    // itself.
    return true;
}

template <typename Visit> void WalkTree(const fs::path& root, Visit visit)
{
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && IsOutside(root, it->path())) {
            // Stops the descent but not the walk: the iterator goes on with the next entry beside
            // this folder.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) visit(it->path());
    }
}

struct Include {
    std::string path;
    bool bAngle;
};

std::vector<Include> ReadIncludes(const fs::path& file)
{
    // White space is allowed around the '#', and a line that starts with // does not match. An
    // include under a false #if is still read, so it has to keep to the layers as well.
    static const std::regex include(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, include))
            out.push_back(m[1].matched ? Include{m[1].str(), false} : Include{m[2].str(), true});
    return out;
}

// System is accepted unseen, Bare and OutsideTree are reported as they are, and only Tree goes on
// to MayReach. The path in *pRel is meant to be read for Tree alone.
enum class Reach { System, Bare, OutsideTree, Tree };

// Where an include leads, as the compiler looks: a quoted one beside the including file first, then (both forms)
// from the root. An angle include names the tree only where the tree holds that file (<net/if.h> is the system's).
Reach ResolveInclude(const Layers& layers, const fs::path& file, const Include& inc, std::string* pRel)
{
    // Without a slash no folder can be judged: <vector> is the system's, while "Low.h" is Bare
    // even if that file lies beside the including one.
    if (inc.path.find('/') == std::string::npos) return inc.bAngle ? Reach::System : Reach::Bare;
    fs::path found;
    if (!inc.bAngle) {
        // Normalising removes the dots before the path is judged: "../high/High.h" in low/Low.cpp
        // becomes high/High.h below the root.
        const fs::path beside = (file.parent_path() / inc.path).lexically_normal();
        if (fs::exists(beside)) found = beside;
    }
    const fs::path fromRoot = (layers.root / inc.path).lexically_normal();
    if (found.empty()) found = fromRoot;
    // This compares path text only, so both sides must be absolute and normalised; a result that
    // begins with ".." lies above the root.
    const std::string rel = found.lexically_relative(layers.root).generic_string();
    if (rel.empty() || rel.rfind("..", 0) == 0) return Reach::OutsideTree;
    *pRel = rel;
    if (fs::exists(found)) return Reach::Tree;
    // A missing file: a quoted path into a layer is still judged by its folder; anything else is the system's.
    if (!inc.bAngle && !LayerOf(layers, FolderOf(rel)).empty()) return Reach::Tree;
    return Reach::System;
}

// A CMake command call: its name and its arguments split at white space.
struct Call {
    std::string name;
    std::vector<std::string> args;
};

std::vector<Call> ReadCalls(const fs::path& cmakeLists)
{
    std::ifstream in(cmakeLists);
    // Each line is cut at its first '#', so a target named in a comment is no link. The newline
    // put back keeps the last word apart from the next line's first.
    std::string text, line;
    while (std::getline(in, line)) text += line.substr(0, line.find('#')) + "\n";
    // The arguments may hold no parentheses, so of nested ones only the innermost pair is matched.
    // Variables stay as they are written.
    static const std::regex call(R"re(([A-Za-z_][A-Za-z0-9_]*)\s*\(([^()]*)\))re");
    std::vector<Call> calls;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        Call c{(*it)[1].str(), {}};
        std::istringstream args((*it)[2].str());
        for (std::string word; args >> word;)
            c.args.push_back(word);
        // Calls without arguments are dropped, which is why CheckLinks can read args[0] without
        // asking.
        if (!c.args.empty()) calls.push_back(c);
    }
    return calls;
}

} // namespace

Layers FindLayers(const fs::path& root)
{
    Layers layers;
    layers.root = fs::absolute(root).lexically_normal();
    // A root given as "src/" keeps its trailing slash when normalised and has no file name.
    // Without this step it would differ from the parent_path() of the files directly in it, and
    // the root's README would not be recognised.
    if (!layers.root.has_filename()) layers.root = layers.root.parent_path();
    WalkTree(layers.root, [&](const fs::path& p) {
        if (p.filename() != "README.md" || p.parent_path() == layers.root) return;
        std::set<std::string> uses;
        // A README without a "Uses:" line adds nothing, so its folder belongs to the nearest layer
        // above it.
        if (ReadUses(p, &uses)) layers.uses[Relative(layers, p.parent_path())] = uses;
    });
    return layers;
}

std::string LayerOf(const Layers& layers, const std::string& relFolder)
{
    // For "high/a/b" this tries high/a/b, high/a and high, and the first key found wins. The empty
    // string ends the loop, so the root is never a layer.
    for (std::string folder = relFolder; !folder.empty(); folder = FolderOf(folder))
        if (layers.uses.count(folder)) return folder;
    return "";
}

std::vector<fs::path> SourceFiles(const fs::path& root)
{
    std::vector<fs::path> files;
    WalkTree(root, [&](const fs::path& p) {
        const std::string ext = p.extension().string();
        if (ext == ".h" || ext == ".cpp") files.push_back(p);
    });
    // The order of a directory walk is unspecified; sorting keeps the reports the same from run to
    // run, so tests can compare whole texts.
    std::sort(files.begin(), files.end());
    return files;
}

std::string CheckIncludes(const Layers& layers)
{
    std::ostringstream report;
    for (const fs::path& file : SourceFiles(layers.root)) {
        const std::string relFile = Relative(layers, file);
        const std::string layer = LayerOf(layers, FolderOf(relFile));
        // A file in no layer has no rule to be held against and is passed over here.
        if (layer.empty()) continue;
        for (const Include& inc : ReadIncludes(file)) {
            const std::string shown = inc.bAngle ? "<" + inc.path + ">" : "\"" + inc.path + "\"";
            std::string rel;
            switch (ResolveInclude(layers, file, inc, &rel)) {
            case Reach::System:
                break;
            case Reach::Bare:
                report << relFile << ": " << shown << " is not a path from the root\n";
                break;
            case Reach::OutsideTree:
                report << relFile << ": " << shown << " leads out of the tree\n";
                break;
            case Reach::Tree: {
                const std::string folder = FolderOf(rel);
                if (MayReach(layers, layer, folder)) break;
                const std::string target = LayerOf(layers, folder);
                report << relFile << " (" << layer << ") includes " << shown << " of "
                       << (target.empty() ? "no layer" : target) << "\n";
                break;
            }
            }
        }
    }
    return report.str();
}

std::string CheckLinks(const Layers& layers)
{
    // First every target the tree defines, with the folder that defines it; then every link of one.
    std::map<std::string, std::string> folderOf;
    // The calls are kept so that links are judged only after the whole walk: a target may be
    // defined in a CMakeLists.txt that comes later.
    std::vector<std::pair<std::string, std::vector<Call>>> files;
    WalkTree(layers.root, [&](const fs::path& p) {
        if (p.filename() != "CMakeLists.txt") return;
        // Relative would give "." for the root, but LayerOf and the report expect "".
        const std::string folder = p.parent_path() == layers.root ? "" : Relative(layers, p.parent_path());
        files.emplace_back(folder, ReadCalls(p));
        for (const Call& c : files.back().second)
            if ((c.name == "vesk_library" || c.name == "add_library" || c.name == "add_executable") &&
                c.args[0].find('$') == std::string::npos)
                folderOf[c.args[0]] = folder;
    });

    static const std::set<std::string> kKeywords = {"DEPS", "PUBLIC", "PRIVATE", "INTERFACE"};
    std::ostringstream report;
    for (const auto& [folder, calls] : files)
        for (const Call& c : calls) {
            size_t first = 1;
            if (c.name == "vesk_library") {
                // Without DEPS the start is past the end and nothing is checked. In "t_low DEPS
                // Threads::Threads" DEPS is argument 1, so the links begin at 2.
                first = c.args.size();
                for (size_t i = 1; i < c.args.size(); ++i)
                    if (c.args[i] == "DEPS") first = i + 1;
            } else if (c.name != "target_link_libraries") {
                continue;
            }
            // The layer is that of the folder defining the target, even where the link line stands
            // in another folder; for an unknown target the folder of the line is used.
            auto owner = folderOf.find(c.args[0]);
            const std::string layer = LayerOf(layers, owner != folderOf.end() ? owner->second : folder);
            if (layer.empty()) continue;
            for (size_t i = first; i < c.args.size(); ++i) {
                auto dep = folderOf.find(c.args[i]);
                if (kKeywords.count(c.args[i]) || dep == folderOf.end()) continue; // the system's libraries
                if (MayReach(layers, layer, dep->second)) continue;
                const std::string target = LayerOf(layers, dep->second);
                report << (folder.empty() ? "" : folder + "/") << "CMakeLists.txt: " << c.args[0] << " (" << layer
                       << ") links " << c.args[i] << " of " << (target.empty() ? "no layer" : target) << "\n";
            }
        }
    return report.str();
}

std::string CheckUses(const Layers& layers)
{
    std::ostringstream report;
    for (const auto& [layer, uses] : layers.uses)
        for (const std::string& used : uses) {
            if (!layers.uses.count(used) && !IsTestHelperFolder(layers, used))
                report << layer << " uses " << used << ", which is not a layer\n";
            if (used == layer) report << layer << " names itself\n";
        }

    // Depth-first search for a cycle among the declared uses.
    std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string cycle;
    std::function<void(const std::string&)> visit = [&](const std::string& layer) {
        state[layer] = 1;
        path.push_back(layer);
        // A used name need not be a key, as with a test helper folder; the search simply ends
        // there.
        auto it = layers.uses.find(layer);
        if (it != layers.uses.end())
            for (const std::string& used : it->second) {
                // One circle is enough: once its text is set, no further uses are followed.
                if (!cycle.empty()) break;
                if (state[used] == 1) {
                    // The whole path is printed, including any steps that lead into the circle: if
                    // a uses b, b uses c and c uses b, the text is "a -> b -> c -> b".
                    for (const std::string& step : path)
                        cycle += step + " -> ";
                    cycle += used;
                } else if (state[used] == 0) {
                    visit(used);
                }
            }
        path.pop_back();
        state[layer] = 2;
    };
    // One start may not reach every layer, so each one still unseen begins a search of its own.
    for (const auto& entry : layers.uses)
        if (state[entry.first] == 0) visit(entry.first);
    if (!cycle.empty()) report << "the declared uses go round in a circle: " << cycle << "\n";
    return report.str();
}

} // namespace layering
