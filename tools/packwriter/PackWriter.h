#pragma once
// Builds ".kwr" resource packs the engine's readers take: the header with the entry count and directory
// length, a directory record per resource keyed by the name hashes the resource module looks up, then the
// data in the order the resources were added. The output depends only on what was added.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/CResourcePack.h"

class PackWriter {
public:
    // A file's bytes under the resource name the module gives a loose file of that name (GBK): the file name
    // without folder and extension plus the kind suffix of its extension; the kind is the hash of the
    // lower-cased extension. False when the name is unusable or already in the pack.
    bool AddFile(const char* fileName, const void* data, size_t size);
    // Bytes under a finished resource name ("btnFrameClose.imge") and kind hash. False as well when the pack
    // would reach 4 GiB, past what its offsets can address.
    bool AddEntry(const char* resourceName, uint32_t kind, const void* data, size_t size);

    size_t GetEntryCount() const { return m_entries.size(); }
    std::vector<uint8_t> Build() const;
    // Writes the pack to a Windows-form path; false when it cannot be written.
    bool Write(const char* path) const;

private:
    struct Entry {
        std::string name;
        uint32_t kind;
        std::vector<uint8_t> data;
    };
    std::vector<Entry> m_entries;
    uint64_t m_nDataBytes = 0;
};
