#pragma once
// The list of every asset the client loads, read from the tab-separated manifest: one asset a line with its
// name, kind, frames, frame size, the pack or file it goes into, the code that loads it and how it is made.
// Names and texts are UTF-8 in the file; the client hashes them as GBK.

#include <map>
#include <string>
#include <vector>

enum class AssetKind { Image, Sound, Voice, Music, Text, File };

struct ManifestEntry {
    std::string name; // UTF-8, exactly as the client asks for it
    AssetKind kind = AssetKind::Image;
    int frames = 1;
    int width = 0; // of one frame; 0 when the manifest leaves it free
    int height = 0;
    std::string target; // pack (".kwr") or loose file, relative to the program folder
    std::string loader;
    std::string style;                           // first word of the last column
    std::map<std::string, std::string> settings; // key=value words after it
    int line = 0;

    bool InPack() const;
    std::string Setting(const std::string& key, const std::string& fallback = "") const;
    int IntSetting(const std::string& key, int fallback) const;
    // A comma-separated setting split into its parts.
    std::vector<std::string> ListSetting(const std::string& key) const;
};

class Manifest {
public:
    // False with a message naming the line when a line does not read. A resource name in two places is refused
    // too: the client would find only the one loaded first.
    bool Load(const std::string& path, std::string* error);
    bool Parse(const std::string& text, std::string* error);

    const std::vector<ManifestEntry>& GetEntries() const { return m_entries; }
    const ManifestEntry* Find(const std::string& name) const;
    // The resource name the client looks up: name + ".imge", ".sound" or ".text".
    static std::string ResourceName(const ManifestEntry& entry);

private:
    std::vector<ManifestEntry> m_entries;
};
