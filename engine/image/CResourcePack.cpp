/*
 * Reads a pack's header and directory into memory at construction and fetches entry bytes later by
 * index. The file constructor and Parse both end in ParseDirectory, which bounds each record
 * before the pack counts as open. For a file, the stored path marks the pack open, and each read
 * reopens the file through it. NextEntry and CurrentEntry share one cursor over the directory.
 */
#include "engine/image/CResourcePack.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/base/File.h"

static_assert(std::endian::native == std::endian::little, "pack records are read in place");

CResourcePack::CResourcePack() : m_header{}, m_nCurrent(0) {}

// Delegation leaves an empty, closed pack first, so the early returns need no cleanup.
CResourcePack::CResourcePack(const char* path) : CResourcePack()
{
    if (!path || std::strlen(path) > KWR_MAX_PATH) return;
    std::string windowsPath(path);
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    FILE* file = FileOpen(windowsPath.c_str(), "rb");
    if (!file) return;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    uint8_t header[KWR_HEADER_SIZE];
    ok = ok && std::fread(header, 1, sizeof(header), file) == sizeof(header);
    if (ok) {
        const uint64_t total = static_cast<uint64_t>(length);
        KwrPackHeader parsed;
        std::memcpy(&parsed, header, sizeof(parsed));
        const uint64_t directoryBytes = static_cast<uint64_t>(parsed.directoryLength) * sizeof(KwrDirEntry);
        // Checked before the resize, so a false length cannot ask for more memory than the file's
        // own size.
        ok = KWR_HEADER_SIZE + directoryBytes <= total;
        std::vector<uint8_t> directory;
        if (ok) {
            directory.resize(static_cast<size_t>(directoryBytes));
            ok = std::fread(directory.data(), 1, directory.size(), file) == directory.size();
        }
        if (ok) {
            // ParseDirectory takes its counts from m_header, so this comes first.
            m_header = parsed;
            ok = ParseDirectory(directory.data(), directory.size(), total);
        }
    }
    std::fclose(file);
    if (ok)
        m_path = windowsPath;
    else
        Clear();
}

CResourcePack::~CResourcePack()
{
    Clear();
}

bool CResourcePack::Parse(const uint8_t* bytes, size_t available, uint64_t total)
{
    if (!bytes || available < KWR_HEADER_SIZE) return false;
    std::memcpy(&m_header, bytes, KWR_HEADER_SIZE);
    const uint64_t directoryBytes = static_cast<uint64_t>(m_header.directoryLength) * sizeof(KwrDirEntry);
    if (KWR_HEADER_SIZE + directoryBytes > available) return false;
    return ParseDirectory(bytes + KWR_HEADER_SIZE, static_cast<size_t>(directoryBytes), total);
}

bool CResourcePack::ParseDirectory(const uint8_t* directory, size_t available, uint64_t total)
{
    // The smaller count wins: 10 entries with a directory length of 4 leave 4 records.
    const uint32_t count = std::min(m_header.entryCount, m_header.directoryLength);
    if (static_cast<uint64_t>(count) * sizeof(KwrDirEntry) > available) return false;
    m_directory.resize(count);
    if (count) std::memcpy(m_directory.data(), directory, count * sizeof(KwrDirEntry));
    // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010, where 32 bits would
    // wrap to 0x10 and pass.
    for (const KwrDirEntry& entry : m_directory)
        if (static_cast<uint64_t>(entry.offset) + entry.size > total) return false;
    m_nCurrent = 0;
    return true;
}

int CResourcePack::ReadEntry(uint32_t index, void* buffer, uint32_t bufferSize)
{
    if (index >= GetEntryCount() || !buffer || m_path.empty()) return 0;
    const KwrDirEntry& entry = m_directory[index];
    if (bufferSize < entry.size) return 0;
    FILE* file = FileOpen(m_path.c_str(), "rb");
    if (!file) return 0;
    const bool ok = std::fseek(file, static_cast<long>(entry.offset), SEEK_SET) == 0 &&
                    std::fread(buffer, 1, entry.size, file) == entry.size;
    std::fclose(file);
    return ok ? 1 : 0;
}

// Works for derived readers unchanged, since IsOpen and ReadEntry are virtual. An entry of size 0
// can still give a non-null block, which needs its delete[] too.
uint8_t* CResourcePack::ReadEntryAlloc(uint32_t index)
{
    if (!IsOpen() || index >= GetEntryCount()) return nullptr;
    const uint32_t size = m_directory[index].size;
    uint8_t* block = new (std::nothrow) uint8_t[size];
    if (!block) return nullptr;
    if (!ReadEntry(index, block, size)) {
        delete[] block;
        return nullptr;
    }
    return block;
}

bool CResourcePack::IsOpen() const
{
    return !m_path.empty();
}

void CResourcePack::Clear()
{
    m_directory.clear();
    m_directory.shrink_to_fit();
    m_header = KwrPackHeader{};
    m_nCurrent = 0;
}

// Steps before it tests, so after Reset entry 0 has to be read through CurrentEntry. With kinds A,
// B, A and the cursor at 0, asking for A lands on 2, and the next call returns 0.
int CResourcePack::NextEntry(uint32_t kind)
{
    const uint32_t count = GetEntryCount();
    // The zero test comes first because count - 1 would wrap for an empty pack.
    if (count == 0 || m_nCurrent >= count - 1) return 0;
    ++m_nCurrent;
    if (kind == 0) return 1;
    while (m_directory[m_nCurrent].kind != kind) {
        if (m_nCurrent >= count - 1) return 0;
        ++m_nCurrent;
    }
    return 1;
}

KwrDirEntry CResourcePack::CurrentEntry() const
{
    if (m_nCurrent < GetEntryCount()) return m_directory[m_nCurrent];
    return KwrDirEntry{};
}
