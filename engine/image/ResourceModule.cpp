/*
 * Keeps an index of named resources that come from loose files, caller buffers and packs, and
 * hands out their bytes on request. Names are built from a stem plus a kind suffix and hashed into
 * the key that the index is searched by. Loose files and packs on disk are only recorded at first;
 * ReadEntry loads the bytes on first use and keeps them in the entry. Packs in memory are copied
 * while being indexed. A loose entry replaces one with the same key, while a pack entry gives way
 * to it. The index owns the data blocks, and the module owns the streams of opened packs.
 */
#include "engine/image/ResourceModule.h"

#include <cstring>
#include <new>
#include <sys/types.h>

#include "engine/core/EngineFiles.h"
#include "engine/core/RunLog.h"
#include "engine/image/CMemResourcePack.h"
#include "engine/image/CResourcePack.h"
#include "platform/base/CString.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"

namespace {

// Loose files larger than this are not read into memory.
constexpr uint64_t MAX_RESOURCE_BYTES = 1u << 30;

// Both fields are TypeHash values, so a lookup compares integers and not strings.
struct ExtensionPair {
    uint32_t extension;
    uint32_t category;
};

const char* const EXTENSION_ROWS[32][2] = {
    {".pps", ".imge"},  {".png", ".imge"},  {".jpg", ".imge"},   {".jpeg", ".imge"},  {".gif", ".imge"},
    {".bmp", ".imge"},  {".mng", ".imge"},  {".ico", ".imge"},   {".tga", ".imge"},   {".tif", ".imge"},
    {".pcx", ".imge"},  {".wbmp", ".imge"}, {".wmf", ".imge"},   {".mp3", ".sound"},  {".wav", ".sound"},
    {".ogg", ".sound"}, {".mid", ".sound"}, {".lua", ".script"}, {".kws", ".script"}, {".swf", ".flash"},
    {".flv", ".flash"}, {".avi", ".vedio"}, {".rm", ".vedio"},   {".rmvb", ".vedio"}, {".mpeg", ".vedio"},
    {".htm", ".http"},  {".asp", ".http"},  {".html", ".http"},  {".aspx", ".http"},  {".jsp", ".http"},
    {".php", ".http"},  {".cgi", ".http"},
};

// Unfilled extension slots are null, which AppendKindSuffix skips.
struct SuffixRow {
    const char* extensions[14];
    const char* suffix;
};

// Has to agree with EXTENSION_ROWS where both list an extension: this table decides the name, the
// other the category. ".txt" is only here, so its name ends in ".text" while its category stays
// the hash of ".txt".
const SuffixRow SUFFIX_ROWS[] = {
    {{".pps", ".bmp", ".png", ".gif", ".jpg", ".jpeg", ".ico", ".tga", ".tif", ".mng", ".pcx", ".wbmp", ".wmf"},
     ".imge"},
    {{".mp3", ".wav", ".mid", ".ogg", ".sound"}, ".sound"},
    {{".txt", ".doc"}, ".text"},
    {{".ini", ".kwi"}, ".ini"},
    {{".avi", ".rm", ".rmvb", ".mpeg"}, ".vedio"},
    {{".kws", ".lua"}, ".script"},
    {{".swf", ".flv"}, ".flash"},
    {{".htm", ".html", ".asp", ".aspx", ".jsp", ".php", ".cgi"}, ".http"},
};

ExtensionPair g_extensionTable[32];
bool g_bExtensionTableBuilt = false;

// Both bits must be set; either one alone does not make an entry loose.
bool IsLooseFile(const ResourceEntry& entry)
{
    return (entry.sourceKind & 0x01) && (entry.sourceKind & 0x10);
}

// Reads size bytes at offset into a new block of size + 1 ending in 0; null on any failure or short read.
uint8_t* ReadBlock(FILE* file, uint64_t offset, uint32_t size)
{
    // The block is freed on a short read, so a caller never sees partly filled data. A size of 0
    // succeeds and gives a block holding just the closing 0.
    uint8_t* block = AllocResourceData(size);
    if (!block) return nullptr;
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0 || std::fread(block, 1, size, file) != size) {
        FreeResourceData(block);
        return nullptr;
    }
    return block;
}

// The last character of a GBK text is '\\' (a trail byte 0x5C is not).
bool EndsWithBackslash(const std::string& text)
{
    if (text.empty()) return false;
    const char* last = CharPrev(text.c_str(), text.c_str() + text.size());
    return *last == '\\' || *last == '/';
}

} // namespace

// The extra zero byte lets text be used as a C string. UINT32_MAX is refused because size + 1
// would wrap to 0 where size_t has 32 bits. The block must be released with FreeResourceData.
uint8_t* AllocResourceData(uint32_t size)
{
    if (size == UINT32_MAX) return nullptr;
    uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1];
    if (block) block[size] = 0;
    return block;
}

// Null is fine, which the callers rely on for entries whose data was not read yet.
void FreeResourceData(void* data)
{
    delete[] static_cast<uint8_t*>(data);
}

uint32_t TypeHash(const char* text)
{
    return NameHash(text ? text : "");
}

void BuildExtensionTable()
{
    for (size_t i = 0; i < 32; ++i)
        g_extensionTable[i] = {TypeHash(EXTENSION_ROWS[i][0]), TypeHash(EXTENSION_ROWS[i][1])};
    g_bExtensionTableBuilt = true;
}

// A hash without a row is returned unchanged, so an unknown type forms its own category. The table
// is built on the first call.
uint32_t LookupCategory(uint32_t typeHash)
{
    if (!g_bExtensionTableBuilt) BuildExtensionTable();
    for (const ExtensionPair& pair : g_extensionTable)
        if (pair.extension == typeHash) return pair.category;
    return typeHash;
}

// Returns 1 when a row matched, 0 when the extension itself was appended, and -1 with the name
// untouched when it is null or the result does not fit. The comparison is case-sensitive, so the
// extension must come in lower case. The buffer behind name must hold RESOURCE_NAME_MAX bytes.
int AppendKindSuffix(char* name, const char* extension)
{
    if (!name) return -1;
    if (!extension) extension = "";
    const char* suffix = extension;
    int result = 0;
    for (const SuffixRow& row : SUFFIX_ROWS)
        for (const char* e : row.extensions)
            if (e && std::strcmp(e, extension) == 0) {
                suffix = row.suffix;
                result = 1;
            }
    const size_t have = std::strlen(name), add = std::strlen(suffix);
    // Using >= leaves room for the terminator, which the copy of add + 1 bytes brings along.
    if (have + add >= RESOURCE_NAME_MAX) return -1;
    std::memcpy(name + have, suffix, add + 1);
    return result;
}

// The extension always comes from path, even when name supplies the stem: name "logo" with a path
// ending in ".PNG" gives "logo.imge". After a false result out may still hold the bare stem.
bool MakeResourceName(const char* path, const char* name, char (&out)[RESOURCE_NAME_MAX])
{
    out[0] = '\0';
    if (!path) return false;
    const CString extension = GetExtensionLower(path);
    const CString stem = name ? CString(name) : GetFileTitle(path);
    if (static_cast<size_t>(stem.GetLength()) >= RESOURCE_NAME_MAX) return false;
    std::memcpy(out, stem.GetString(), static_cast<size_t>(stem.GetLength()) + 1);
    return AppendKindSuffix(out, extension.GetString()) >= 0;
}

ResourceModule::ResourceModule() = default;

// Records each name once and stops at RESOURCE_MISS_LOG_MAX, which also bounds the linear search.
void ResourceModule::NoteMiss(const char* resourceName)
{
    if (!resourceName || m_missLog.size() >= RESOURCE_MISS_LOG_MAX) return;
    for (const std::string& name : m_missLog)
        if (name == resourceName) return;
    m_missLog.emplace_back(resourceName);
}

ResourceModule::~ResourceModule()
{
    for (auto& [key, entry] : m_index)
        FreeResourceData(entry.data);
    m_index.clear();
    Release();
}

BOOL ResourceModule::Init()
{
    return TRUE;
}

// Entries stay in the index, and data already read stays usable. Pack entries lose their stream
// pointer because it is now closed; those not read before make ReadEntry return null from here on.
BOOL ResourceModule::Release()
{
    for (FILE* file : m_files)
        std::fclose(file);
    m_files.clear();
    for (auto& [key, entry] : m_index)
        if (!IsLooseFile(entry)) entry.file = nullptr;
    return TRUE;
}

BOOL ResourceModule::Update()
{
    return TRUE;
}

uint32_t ResourceModule::GetID()
{
    return LUMADEX_MODULE_RESOURCE;
}

const char* ResourceModule::GetName()
{
    return "ResourceModule";
}

// The add-file command returns 0 whether or not the file was indexed, and its key is dropped. The
// folder and pack commands return counts.
int32_t ResourceModule::HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2)
{
    switch (cmd) {
    case LUMADEX_CMD_ADD_FILE: {
        NameKey key;
        AddFile(&key, FromModuleParam<const char>(param1), nullptr);
        return 0;
    }
    case LUMADEX_CMD_ADD_FOLDER:
        return AddFolder(FromModuleParam<const char>(param1));
    case LUMADEX_CMD_LOAD_PACK:
        return LoadPack(FromModuleParam<const char>(param1));
    case LUMADEX_CMD_LOAD_PACK_MEMORY:
        return LoadPackMemory(FromModuleParam<const void>(param1), static_cast<size_t>(param2));
    default:
        return LUMADEX_RETURN_OK;
    }
}

// emplace leaves an existing entry in place and would drop the new one without freeing its data,
// so callers first make sure the key is free.
void ResourceModule::Insert(ResourceEntry entry)
{
    NameKey key = entry.key;
    m_index.emplace(key, std::move(entry));
}

// Opens the file only to see that it can be read. The size stays 0, which tells ReadEntry to
// measure the file later. On failure the key in out is all zero.
void ResourceModule::AddFile(NameKey* out, const char* path, const char* name)
{
    NameKey zero{0, 0, 0};
    if (out) *out = zero;
    if (!path) return;
    FILE* probe = FileOpen(path, "rb");
    if (!probe) return;
    std::fclose(probe);
    char resourceName[RESOURCE_NAME_MAX];
    if (!MakeResourceName(path, name, resourceName)) return;
    ResourceEntry entry{};
    entry.path = path;
    InsertLoose(out, resourceName, path, std::move(entry));
}

// Takes ownership of data even on failure, so it must come from AllocResourceData. The path stays
// empty, as there is no file to read again.
void ResourceModule::AddBuffer(NameKey* out, const char* name, void* data, uint32_t size)
{
    NameKey zero{0, 0, 0};
    if (out) *out = zero;
    char resourceName[RESOURCE_NAME_MAX];
    if (!name || !MakeResourceName(name, nullptr, resourceName)) {
        FreeResourceData(data);
        return;
    }
    ResourceEntry entry{};
    entry.size = size;
    entry.data = static_cast<uint8_t*>(data);
    InsertLoose(out, resourceName, name, std::move(entry));
}

void ResourceModule::InsertLoose(NameKey* out, const char* resourceName, const char* path, ResourceEntry entry)
{
    entry.key = MakeNameKey(resourceName);
    entry.typeHash = TypeHash(GetExtensionLower(path).GetString());
    entry.categoryHash = LookupCategory(entry.typeHash);
    entry.sourceKind = RESOURCE_SOURCE_LOOSE;
    // A later loose resource wins over an earlier entry of any source; this frees the old data, so
    // pointers to it become invalid.
    if (HasEntry(entry.key)) RemoveEntry(entry.key);
    if (out) *out = entry.key;
    Insert(std::move(entry));
}

int ResourceModule::AddFolder(const char* folder)
{
    if (!folder) return 0;
    std::string base(folder);
    if (!EndsWithBackslash(base)) base += '\\';
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile((base + "*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        // Subfolders are passed over, not searched.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        NameKey key;
        AddFile(&key, (base + found.cFileName).c_str(), nullptr);
        // Counts the files tried, including those AddFile did not index.
        ++count;
    } while (FindNextFile(find, &found));
    FindClose(find);
    return count;
}

void ResourceModule::ReportPackFailure(const char* text)
{
    // The text goes through "%s" because it can contain a path, whose percent signs must not be
    // taken as format codes.
    ErrorLog("%s", text);
    // Sent at once, so the text lives for the whole call; no module takes reports today.
    SendCommand(LUMADEX_MODULE_REPORT, LUMADEX_REPORT_MODULE_FAULT, ToModuleParam(text), 0);
}

int ResourceModule::LoadPack(const char* path)
{
    CResourcePack reader(path);
    FILE* stream = reader.IsOpen() ? FileOpen(path, "rb") : nullptr;
    if (!stream) {
        CString text;
        text.Format("资源包%s加载失败!", path ? path : "");
        ReportPackFailure(text.GetString());
        return 0;
    }
    // The entries share this stream for later reads, so it outlives the local reader and is closed
    // in Release.
    m_files.push_back(stream);
    return IndexPack(reader, stream, nullptr, 0);
}

int ResourceModule::LoadPackMemory(const void* block, size_t size)
{
    CMemResourcePack reader(block, size);
    if (!reader.IsOpen()) {
        CString text;
        text.Format("资源包%x加载失败!", static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)));
        ReportPackFailure(text.GetString());
        return 0;
    }
    return IndexPack(reader, nullptr, static_cast<const uint8_t*>(block), size);
}

// Serves both pack kinds: with a stream the entries keep offset and size for a later read, with a
// block their bytes are copied now, so the index does not depend on the block afterwards. Returns
// the directory's entry count, including entries skipped here.
int ResourceModule::IndexPack(CResourcePack& reader, FILE* stream, const uint8_t* block, size_t blockSize)
{
    reader.Reset();
    const uint32_t count = reader.GetEntryCount();
    // The entries of a sound pack do not overlap, so their copies together never exceed the pack. Directory
    // records that cover the same bytes again under other names would multiply it: those past the pack's size
    // are refused.
    uint64_t copied = 0;
    uint32_t refused = 0;
    for (uint32_t visited = 0; visited < count; ++visited) {
        // Reset already stands on the first entry, so the reader advances only from the second
        // round on.
        if (visited > 0 && !reader.NextEntry(0)) break;
        const KwrDirEntry record = reader.CurrentEntry();
        NameKey key{record.hash1, record.hash2, record.hash3};
        // Whatever was indexed first keeps the key, and a duplicate does not count towards copied.
        if (HasEntry(key)) continue;
        ResourceEntry entry{};
        if (block) {
            // With a 100-byte block and 80 bytes copied, a 30-byte entry is refused (110 > 100),
            // but a later 20-byte one still fits. The sum is 64-bit and cannot wrap.
            if (copied + record.size > blockSize) {
                ++refused;
                continue;
            }
            entry.data = AllocResourceData(record.size);
            if (!entry.data) continue;
            std::memcpy(entry.data, block + record.offset, record.size);
            copied += record.size;
        }
        entry.key = key;
        entry.typeHash = record.kind;
        entry.categoryHash = LookupCategory(record.kind);
        entry.file = stream;
        entry.sourceKind = RESOURCE_SOURCE_PACK;
        entry.offset = record.offset;
        entry.size = record.size;
        Insert(std::move(entry));
    }
    if (refused)
        ErrorLog("ResourceModule: %u entries of pack %x cover bytes of other entries, not loaded", refused,
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)));
    return static_cast<int>(count);
}

bool ResourceModule::HasEntry(NameKey key)
{
    return m_index.find(key) != m_index.end();
}

// The index keeps ownership of the returned block; it is valid until the entry is removed or
// replaced, or the module is destroyed.
void* ResourceModule::GetEntryData(NameKey key)
{
    ResourceEntry* entry = ReadEntry(key);
    return entry ? entry->data : nullptr;
}

// Tries cached data, then the pack stream, then the loose file. A failed read leaves data null, so
// the next call tries again.
ResourceEntry* ResourceModule::ReadEntry(NameKey key)
{
    auto found = m_index.find(key);
    if (found == m_index.end()) return nullptr;
    ResourceEntry& entry = found->second;
    if (entry.data) return &entry;
    if (entry.file) {
        entry.data = ReadBlock(entry.file, entry.offset, entry.size);
        return entry.data ? &entry : nullptr;
    }
    // An empty path means a buffer entry, which has nothing to load from.
    if (!IsLooseFile(entry) || entry.path.empty()) return nullptr;
    FILE* file = FileOpen(entry.path.c_str(), "rb");
    if (!file) return nullptr;
    if (entry.size == 0) {
        const bool ok = fseeko(file, 0, SEEK_END) == 0;
        const off_t length = ok ? ftello(file) : -1;
        if (length < 0 || static_cast<uint64_t>(length) > MAX_RESOURCE_BYTES) {
            std::fclose(file);
            return nullptr;
        }
        // Remembered in the entry, so callers see the real length. ReadBlock seeks back to the
        // start, as measuring left the position at the end.
        entry.size = static_cast<uint32_t>(length);
    }
    entry.data = ReadBlock(file, 0, entry.size);
    std::fclose(file);
    return entry.data ? &entry : nullptr;
}

// Drops the index entry only, not the file on disk. The key is derived from the path alone, so an
// entry added under an explicit name is found only if that name yields the same result.
void ResourceModule::RemoveFile(const char* path)
{
    char resourceName[RESOURCE_NAME_MAX];
    if (!MakeResourceName(path, nullptr, resourceName)) return;
    RemoveEntry(MakeNameKey(resourceName));
}

void ResourceModule::RemoveEntry(NameKey key)
{
    auto found = m_index.find(key);
    if (found == m_index.end()) return;
    FreeResourceData(found->second.data);
    m_index.erase(found);
}
