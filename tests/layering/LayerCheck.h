#pragma once
// The layering of a source tree, read from its README.md files and checked against its includes and its CMake
// link lines. Every source folder is a layer whose README.md names, on its "Uses:" line, the folders it may reach;
// a subfolder with a README of its own is a layer of its own. Both include forms are read ("..." and <...> of a
// path of the tree), a path with ".." is resolved before it is judged, and each library's DEPS (vesk_library) and
// target_link_libraries of the tree's own targets are held against the same line.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace layering {

struct Layers {
    std::filesystem::path root;
    std::map<std::string, std::set<std::string>> uses; // layer folder -> folders it may reach
};

// The layers of the tree below root; tests, benchmarks, build trees and the repository's own folders are none.
Layers FindLayers(const std::filesystem::path& root);

// The layer a folder (relative to the root) belongs to: its nearest folder with a "Uses:" line, or "" for none.
std::string LayerOf(const Layers& layers, const std::string& relFolder);

// The .h and .cpp files that belong to the tree's layers (absolute paths).
std::vector<std::filesystem::path> SourceFiles(const std::filesystem::path& root);

// One line per include that reaches outside what its file's layer uses; empty when all are allowed.
std::string CheckIncludes(const Layers& layers);

// One line per link of a library or program of the tree to a target of a layer its folder does not use.
std::string CheckLinks(const Layers& layers);

// The declared uses that name no layer, a layer itself, or go round in a circle.
std::string CheckUses(const Layers& layers);

} // namespace layering
