/*
 * Collects named blobs in memory and lays them out as one pack: a header, a directory with one
 * record per entry, then the data in the order added. AddFile derives name and kind from a file
 * name and passes them to AddEntry, which does the checking, so Build can cast sizes and offsets
 * to 32 bits without testing again. Write saves what Build returns.
 */
#include "tools/packwriter/PackWriter.h"

#include <cstring>

#include "engine/core/EngineFiles.h"
#include "engine/core/NameKey.h"
#include "engine/image/ResourceModule.h"
#include "platform/base/File.h"

namespace {
// Bytes 0-99 of the header are free; the engine reads only the two counts.
const char PACK_MAGIC[] = "VESK-KWR";
constexpr uint32_t PACK_VERSION = 1;
} // namespace

bool PackWriter::AddFile(const char* fileName, const void* data, size_t size)
{
    char name[RESOURCE_NAME_MAX];
    if (!fileName || !MakeResourceName(fileName, nullptr, name)) return false;
    return AddEntry(name, TypeHash(GetExtensionLower(fileName).GetString()), data, size);
}

bool PackWriter::AddEntry(const char* resourceName, uint32_t kind, const void* data, size_t size)
{
    // Null data is accepted only for an empty entry.
    if (!resourceName || !*resourceName || (!data && size)) return false;
    // Offsets are 32-bit: the whole pack, with this entry's record and bytes, must stay below 4 GiB.
    const uint64_t packBytes =
        sizeof(KwrPackHeader) + (m_entries.size() + 1) * sizeof(KwrDirEntry) + m_nDataBytes + size;
    if (packBytes > UINT32_MAX) return false;
    // Names are compared by hash because the directory stores only hashes. Two different names
    // with the same key are refused too, since their records could not be told apart.
    const NameKey key = MakeNameKey(resourceName);
    for (const Entry& e : m_entries)
        if (MakeNameKey(e.name.c_str()) == key) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_entries.push_back({resourceName, kind, std::vector<uint8_t>(bytes, bytes + size)});
    m_nDataBytes += size;
    return true;
}

std::vector<uint8_t> PackWriter::Build() const
{
    KwrPackHeader header{};
    // The copy includes the closing zero, so the magic takes nine bytes and the version follows at
    // byte 9.
    std::memcpy(header.reserved0, PACK_MAGIC, sizeof(PACK_MAGIC));
    std::memcpy(header.reserved0 + sizeof(PACK_MAGIC), &PACK_VERSION, sizeof(PACK_VERSION));
    header.entryCount = static_cast<uint32_t>(m_entries.size());
    header.directoryLength = header.entryCount;

    // Header and directory get their full size first, so the end of the vector is where the next
    // entry's data goes.
    std::vector<uint8_t> out(sizeof(header) + m_entries.size() * sizeof(KwrDirEntry));
    std::memcpy(out.data(), &header, sizeof(header));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        const NameKey key = MakeNameKey(e.name.c_str());
        KwrDirEntry record{};
        record.hash1 = key.rs;
        record.hash2 = key.js;
        record.hash3 = key.h31;
        record.offset = static_cast<uint32_t>(out.size());
        record.size = static_cast<uint32_t>(e.data.size());
        record.kind = e.kind;
        // The address is taken anew each time because the insert below may move the vector's
        // memory.
        std::memcpy(out.data() + sizeof(header) + i * sizeof(KwrDirEntry), &record, sizeof(record));
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

bool PackWriter::Write(const char* path) const
{
    if (!path) return false;
    const std::vector<uint8_t> bytes = Build();
    return WriteAllBytes(path, bytes.data(), bytes.size()) != FALSE;
}
