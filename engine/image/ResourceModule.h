#pragma once
// The engine's index of resource bytes: a name key maps to where one resource's bytes come from (a loose file,
// a block of memory, or an entry of a ".kwr" pack) and caches them once read. Resources are found under the key
// of their bare name followed by the suffix of their kind (".imge", ".sound", ...). UI thread only.
//
// Loose files and buffers replace an earlier registration of their key; pack entries never do. A consumer that
// takes an entry's data (sets the field to null) owns the block and frees it with FreeResourceData; the next
// read loads the bytes again when a file is behind the entry.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/core/NameKey.h"

class CResourcePack;

constexpr uint32_t RESOURCE_SOURCE_LOOSE = 0x11;
constexpr uint32_t RESOURCE_SOURCE_PACK = 0x21;
// Resource names with their suffix, and the zero after them.
constexpr size_t RESOURCE_NAME_MAX = 260;
// Distinct missing names the module remembers.
constexpr size_t RESOURCE_MISS_LOG_MAX = 256;

struct ResourceEntry {
    NameKey key;
    uint32_t typeHash;     // TypeHash of the extension, or the kind of the pack entry
    uint32_t categoryHash; // LookupCategory(typeHash)
    FILE* file;            // the pack's shared stream; null for loose files, buffers and memory packs
    uint32_t sourceKind;   // RESOURCE_SOURCE_LOOSE or RESOURCE_SOURCE_PACK
    uint32_t offset;
    uint32_t size; // 0 for a loose file until its first read measures it
    uint8_t* data; // size + 1 bytes ending in 0 when read here; the given block for a buffer
    // A loose file is opened for each read rather than held open, so that big folders do not use up streams.
    std::string path;
};

// Blocks that travel between the module and its consumers.
uint8_t* AllocResourceData(uint32_t size);
void FreeResourceData(void* data);

// The first of the three name hashes, used alone for extensions and categories.
uint32_t TypeHash(const char* text);
void BuildExtensionTable();
// The category hash of an extension hash; the hash itself when the extension has no row.
uint32_t LookupCategory(uint32_t typeHash);
// Appends the kind suffix of the extension (or the extension itself) to name, a buffer of RESOURCE_NAME_MAX
// bytes; 1 when the extension has a suffix, 0 otherwise, -1 (nothing appended) when the result would not fit.
int AppendKindSuffix(char* name, const char* extension);
// The resource name of a file: the given name or else the file name without folder and extension, followed
// by the kind suffix of its lower-cased extension. False when it does not fit RESOURCE_NAME_MAX.
bool MakeResourceName(const char* path, const char* name, char (&out)[RESOURCE_NAME_MAX]);

class ResourceModule : public EngineModule {
public:
    ResourceModule();
    ~ResourceModule() override;

    BOOL Init() override;
    BOOL Release() override;
    BOOL Update() override;
    // Nothing runs on its ticks.
    BOOL IsIdle() override { return TRUE; }
    uint32_t GetID() override;
    const char* GetName() override;
    int32_t HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2) override;

    // name may be null. The key written is all zeros when the file cannot be opened.
    virtual void AddFile(NameKey* out, const char* path, const char* name);
    // The module takes the block, which must come from AllocResourceData.
    virtual void AddBuffer(NameKey* out, const char* name, void* data, uint32_t size);
    // Registers the plain files directly in the folder; returns how many were handed to AddFile.
    virtual int AddFolder(const char* folder);
    // Index a pack; return the entries visited, 0 on failure.
    virtual int LoadPack(const char* path);
    // The block stays the caller's; every entry is copied.
    virtual int LoadPackMemory(const void* block, size_t size);
    virtual bool HasEntry(NameKey key);
    virtual void* GetEntryData(NameKey key);
    virtual ResourceEntry* ReadEntry(NameKey key);
    virtual void RemoveFile(const char* path);
    virtual void RemoveEntry(NameKey key);

    // The resource names asked for by name (images, sounds) that no entry answered, each once, in the order
    // first asked: a scene built over the program's packs tells what they lack.
    void NoteMiss(const char* resourceName);
    const std::vector<std::string>& GetMissLog() const { return m_missLog; }
    void ClearMissLog() { m_missLog.clear(); }

    size_t GetEntryCount() const { return m_index.size(); }
    size_t GetOpenStreamCount() const { return m_files.size(); }

private:
    void ReportPackFailure(const char* text);
    void Insert(ResourceEntry entry);
    // A loose file or buffer under its resource name, its kind from the path's extension; it replaces whatever
    // the key held. The key is written to out.
    void InsertLoose(NameKey* out, const char* resourceName, const char* path, ResourceEntry entry);
    // Enters the pack's entries whose keys are new: read later from the stream, or copied now from the block of
    // blockSize bytes.
    int IndexPack(CResourcePack& reader, FILE* stream, const uint8_t* block, size_t blockSize);

    std::map<NameKey, ResourceEntry, NameKeyOrder> m_index;
    std::vector<FILE*> m_files; // pack streams the module opened, closed by Release
    std::vector<std::string> m_missLog;
};
