#pragma once
// Makes every asset of a manifest and writes the program folder: the packs under skins/, the loose sounds,
// pictures and settings files. Entries are made in parallel and written in manifest order, so the same
// manifest and sources always give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assets/Manifest.h"

struct AssetBytes {
    std::vector<uint8_t> data;
    uint32_t kind = 0; // the pack entry's kind: the hash of the source extension
};

class AssetBuilder {
public:
    // sourceDir holds the builder's data (files/, tunes/); outDir is the program folder to fill.
    AssetBuilder(std::string sourceDir, std::string outDir, int jobs)
        : m_strSourceDir(std::move(sourceDir)), m_strOutDir(std::move(outDir)), m_nJobs(jobs)
    {
    }

    bool Build(const Manifest& manifest, std::string* error) const;
    // The bytes of one entry, as they go into its pack or file.
    bool Make(const ManifestEntry& entry, AssetBytes* out, std::string* error) const;

private:
    bool MakeImage(const ManifestEntry& entry, AssetBytes* out, std::string* error) const;
    bool MakeVoice(const ManifestEntry& entry, AssetBytes* out, std::string* error) const;
    bool MakeTune(const ManifestEntry& entry, AssetBytes* out, std::string* error) const;
    bool MakeFile(const ManifestEntry& entry, AssetBytes* out, std::string* error) const;

    std::string m_strSourceDir;
    std::string m_strOutDir;
    int m_nJobs;
};
