#pragma once
// The program folder the asset builder filled, for scene tests: load its packs into a scene's resource module,
// build the scene, then ask DescribeMisses what the scene requested that no asset answers. Every test binary
// has the built folder and the manifest reader (tests/CMakeLists.txt).

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/image/ResourceModule.h"
#include "platform/base/CodePage.h"
#include "tools/assets/Manifest.h"

namespace builtassets {

inline std::string ProgramFolder()
{
    return VESK_BUILT_PROGRAM_DIR;
}

inline const Manifest& TheManifest()
{
    static Manifest manifest;
    static bool loaded = manifest.Load(VESK_ASSET_MANIFEST, nullptr);
    (void)loaded;
    return manifest;
}

// The packs of the manifest, in the order they first appear there (the program folder's relative UTF-8 paths).
inline std::vector<std::string> Packs()
{
    std::vector<std::string> packs;
    for (const ManifestEntry& e : TheManifest().GetEntries())
        if (e.InPack() && std::find(packs.begin(), packs.end(), e.target) == packs.end()) packs.push_back(e.target);
    return packs;
}

// Loads every pack of the built folder; answers how many opened.
inline int LoadBuiltPacks(ResourceModule* resources)
{
    int opened = 0;
    for (const std::string& pack : Packs()) {
        // The module takes paths as the game writes them, GBK.
        const std::string path = Utf8ToGbk(ProgramFolder() + "/" + pack);
        if (resources->LoadPack(path.c_str()) > 0) ++opened;
    }
    return opened;
}

// One line per name in the module's miss log: those the manifest lacks, and those it has that the packs do
// not answer. Empty when the scene found everything it asked for.
inline std::string DescribeMisses(const ResourceModule& resources)
{
    std::set<std::string> known;
    for (const ManifestEntry& e : TheManifest().GetEntries())
        known.insert(Utf8ToGbk(Manifest::ResourceName(e)));
    std::string report;
    for (const std::string& miss : resources.GetMissLog())
        report +=
            GbkToUtf8(miss) + (known.count(miss) ? ": in the manifest, not in the packs\n" : ": not in the manifest\n");
    return report;
}

} // namespace builtassets
