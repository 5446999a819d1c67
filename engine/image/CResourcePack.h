#pragma once
// Readers of ".kwr" resource packs: a 176-byte header, then a directory of 32-byte records keyed by the name
// hashes of each resource, then the data anywhere after it. All integers little-endian.
//
// A pack is outside input: a reader refuses (IsOpen false) a pack whose header is short, whose directory runs
// past the data, or any of whose records points outside the data. Records from the directory length on do not
// exist, whatever the entry count says.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KwrPackHeader {
    uint8_t reserved0[100];
    uint32_t entryCount;      // bounds the iteration and the entry index
    uint32_t directoryLength; // records read after the header
    uint8_t reserved1[68];
};
static_assert(sizeof(KwrPackHeader) == 176);
static_assert(offsetof(KwrPackHeader, entryCount) == 100 && offsetof(KwrPackHeader, directoryLength) == 104);

struct KwrDirEntry {
    uint32_t hash1;  // NameKey rs of the resource name (bare name + kind suffix)
    uint32_t hash2;  // NameKey js
    uint32_t hash3;  // NameKey h31
    uint32_t offset; // from the start of the pack
    uint32_t size;
    uint32_t kind; // TypeHash of the lower-case extension of the source file, e.g. ".png"
    uint32_t reserved[2];
};
static_assert(sizeof(KwrDirEntry) == 32);
static_assert(offsetof(KwrDirEntry, offset) == 12 && offsetof(KwrDirEntry, kind) == 20);

constexpr size_t KWR_HEADER_SIZE = sizeof(KwrPackHeader);
constexpr size_t KWR_MAX_PATH = 259;

class CResourcePack {
public:
    // Reads the header and the directory of the pack file and closes it again. '/' in the path counts as '\'.
    explicit CResourcePack(const char* path);
    virtual ~CResourcePack();
    CResourcePack(const CResourcePack&) = delete;
    CResourcePack& operator=(const CResourcePack&) = delete;

    // Copies the entry's bytes into the buffer; 0 when the index is out of range, the buffer is too small or
    // the bytes cannot be read.
    virtual int ReadEntry(uint32_t index, void* buffer, uint32_t bufferSize);
    // The entry's bytes in a new[] block of exactly its size, owned by the caller; null on failure.
    virtual uint8_t* ReadEntryAlloc(uint32_t index);
    virtual bool IsOpen() const;

    void Clear();
    void Reset() { m_nCurrent = 0; }
    // Steps to the next entry (of the kind, or any when kind is 0); 0 when there is none, the current entry
    // then staying where the search ended.
    int NextEntry(uint32_t kind);
    KwrDirEntry CurrentEntry() const;
    // Entries that exist: the entry count, bounded by the directory.
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_directory.size()); }
    uint32_t GetCurrentIndex() const { return m_nCurrent; }

protected:
    CResourcePack();
    // Takes the header and directory from the pack's first bytes, total being the pack's whole length; false
    // when they do not describe data inside it.
    bool Parse(const uint8_t* bytes, size_t available, uint64_t total);
    bool ParseDirectory(const uint8_t* directory, size_t available, uint64_t total);

    KwrPackHeader m_header;
    std::vector<KwrDirEntry> m_directory;
    uint32_t m_nCurrent;

private:
    std::string m_path; // kept only when the pack was read
};
