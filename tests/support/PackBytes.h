#pragma once
// Pack bytes for reader tests, laid out as the readers expect; the tools' pack writer is tested against the
// same readers.

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NameKey.h"
#include "engine/image/CResourcePack.h"
#include "engine/image/ResourceModule.h"

struct PackItem {
    std::string resourceName; // with its kind suffix
    std::string extension;    // of the source file, for the kind
    std::string data;
};

inline std::vector<uint8_t> MakePackBytes(const std::vector<PackItem>& items)
{
    KwrPackHeader header{};
    header.entryCount = header.directoryLength = static_cast<uint32_t>(items.size());
    std::vector<uint8_t> out(sizeof(header) + items.size() * sizeof(KwrDirEntry));
    std::memcpy(out.data(), &header, sizeof(header));
    for (size_t i = 0; i < items.size(); ++i) {
        const NameKey key = MakeNameKey(items[i].resourceName.c_str());
        KwrDirEntry record{key.rs,
                           key.js,
                           key.h31,
                           static_cast<uint32_t>(out.size()),
                           static_cast<uint32_t>(items[i].data.size()),
                           TypeHash(items[i].extension.c_str()),
                           {}};
        std::memcpy(out.data() + sizeof(header) + i * sizeof(KwrDirEntry), &record, sizeof(record));
        out.insert(out.end(), items[i].data.begin(), items[i].data.end());
    }
    return out;
}

inline KwrPackHeader* PackHeader(std::vector<uint8_t>& bytes)
{
    return reinterpret_cast<KwrPackHeader*>(bytes.data());
}

inline KwrDirEntry* PackRecord(std::vector<uint8_t>& bytes, size_t index)
{
    return reinterpret_cast<KwrDirEntry*>(bytes.data() + sizeof(KwrPackHeader) + index * sizeof(KwrDirEntry));
}
