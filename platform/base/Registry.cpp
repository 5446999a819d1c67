/*
 * Keeps a small registry in one text file and answers each call from a fresh copy of it. A call
 * takes the process-wide lock, turns its handle into a full path, loads the file into a map keyed
 * by folded paths, looks up or changes an entry there, and saves the whole map if something
 * changed. Between calls only the set of open handles stays in memory, so what one call saves the
 * next one reads back. Folded names serve for lookup alone, while the spelling first given for a
 * key is kept beside them.
 */
#include "platform/base/Registry.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A handle carries a path and no pointer into a Store, because each call loads a Store of its own
// and drops it on return.
struct HKEY__ {
    std::string path; // full path from its root's name, e.g. "HKEY_CLASSES_ROOT\\.zrrep"
};

namespace {

// The store file: a first line "VESKREG 1", then one line per key ("K <hex path>") followed by the key's values
// ("V <type> <hex name> <hex data>", '-' for empty hex). Hex keeps GBK bytes and separators out of the syntax.
constexpr const char* STORE_MAGIC = "VESKREG 1";
// MAX_STORE_BYTES bounds what Load reads. MAX_VALUE_BYTES counts decoded bytes, so a field of the
// file may be twice as long in hex digits.
constexpr size_t MAX_STORE_BYTES = 4u << 20;
constexpr size_t MAX_VALUE_BYTES = 1u << 20;

// REG_NONE marks a slot that operator[] has just made: ValidValue refuses that type, so no loaded
// value has it and RegSetValueEx can't mistake a new slot for an unchanged one.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

// An empty path marks a node that operator[] has just made, since Load skips keys with an empty
// path. Code that adds a key must fill it in, or Save writes a line that the next Load drops.
struct Key {
    std::string path;
    std::map<std::string, Value> values; // by folded name
};

using Store = std::map<std::string, Key>; // by folded path

// Held over the whole load, change and save of a call, not just the map access. If it were
// released in between, two threads could load the same state and the later save would lose the
// earlier change.
std::mutex g_registryLock;
// Owns the handles given out. A handle is looked up here by its address before it is dereferenced.
std::set<HKEY> g_openKeys;

// Lower-cases ASCII letters outside double-byte characters: names that differ only in case fold alike.
std::string Fold(std::string_view text)
{
    std::string folded(text);
    for (size_t i = 0; i < folded.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(folded[i]);
        // A GBK trail byte may lie in the range of 'A' to 'Z': the pair 0x81 0x41 stays as it is,
        // while a single 0x41 becomes 0x61. Folding the trail byte would turn one character into
        // another.
        if (IsGbkLeadByte(b) && i + 1 < folded.size()) {
            ++i;
            continue;
        }
        if (b >= 'A' && b <= 'Z') folded[i] = static_cast<char>(b - 'A' + 'a');
    }
    return folded;
}

// The root handles are fixed numbers cast to pointers, with no HKEY__ behind them, so they may be
// compared but not dereferenced. Null means the handle is not a root.
const char* RootName(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// The path a handle stands for; false for an unknown handle. Caller holds the lock.
bool HandlePath(HKEY key, std::string& path)
{
    // Roots come first because they are not in g_openKeys and have no path member to read.
    if (const char* root = RootName(key)) {
        path = root;
        return true;
    }
    if (!g_openKeys.count(key)) return false;
    path = key->path;
    return true;
}

// Joins base and a sub key, dropping empty components; false when the sub key is not valid GBK text.
bool JoinPath(const std::string& base, LPCSTR subKey, std::string& path, std::vector<std::string>* prefixes)
{
    path = base;
    if (prefixes) prefixes->push_back(path);
    if (!subKey) return true;
    std::string_view text(subKey);
    std::string component;
    // Ends a component and records the path so far, so prefixes lists each parent before its
    // child. With base "HKEY_CURRENT_USER" and sub key "A\\\\B\\" it receives the base, then the
    // base with "\\A", then with "\\A\\B"; the doubled and the trailing separator add nothing.
    auto flush = [&] {
        if (component.empty()) return;
        path += '\\';
        path += component;
        component.clear();
        if (prefixes) prefixes->push_back(path);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // A trail byte may be 0x5C, the code of the backslash. Copying the pair whole keeps such a
        // character from splitting the component.
        if (IsGbkLeadByte(b) && i + 1 < text.size()) {
            component += text[i];
            component += text[++i];
        } else if (b == '\\') {
            flush();
        } else {
            component += static_cast<char>(b);
        }
    }
    // The last component usually has no separator after it, so it is still pending here.
    flush();
    return true;
}

// An empty result means there is no place for a store: Load then gives an empty one and Save
// fails. The file name is appended directly, so the folder must end with a separator.
std::string StorePath()
{
    if (const char* env = std::getenv("VESK_REGISTRY_FILE"); env && *env) return env;
    std::string folder = GetUserDataFolderPosix();
    return folder.empty() ? std::string() : folder + "registry.dat";
}

std::string ToHex(std::string_view bytes)
{
    // Fields skips empty fields, so an unnamed value written as nothing would leave three fields
    // instead of four and be dropped on loading.
    if (bytes.empty()) return "-";
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// Accepts what ToHex writes, and upper-case digits too. The length is checked before decoding; on
// failure bytes may hold the part decoded so far.
bool FromHex(std::string_view hex, std::string& bytes)
{
    bytes.clear();
    if (hex == "-") return true;
    if (hex.empty() || hex.size() % 2 != 0 || hex.size() / 2 > MAX_VALUE_BYTES) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>((hi << 4) | lo);
    }
    return true;
}

// The views point into the caller's text and must not outlive it.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t space = line.find(' ', pos);
        if (space == std::string_view::npos) space = line.size();
        if (space > pos) fields.push_back(line.substr(pos, space - pos));
        pos = space + 1;
    }
    return fields;
}

// The same form RegSetValueEx stores: text ends at its one NUL, so an empty string is one byte and
// zero bytes are refused.
bool ValidValue(DWORD type, const std::string& data)
{
    if (type == REG_DWORD) return data.size() == 4;
    if (type == REG_SZ) return !data.empty() && data.find('\0') == data.size() - 1;
    return false;
}

// Lines that do not parse are dropped; a file that is not a store reads as an empty one. Caller holds the lock.
void Load(Store& store)
{
    store.clear();
    std::vector<uint8_t> bytes;
    std::string path = StorePath();
    if (path.empty() || !ReadAllBytesPosix(path, bytes, MAX_STORE_BYTES)) return;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The key that following value lines belong to. The pointer stays good while more keys are
    // added because std::map does not move its nodes.
    Key* current = nullptr;
    bool first = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) lf = text.size();
        std::string_view line = text.substr(pos, lf - pos);
        pos = lf + 1;
        if (first) {
            if (line != STORE_MAGIC) return;
            first = false;
            continue;
        }
        std::vector<std::string_view> fields = Fields(line);
        std::string a, b;
        // Two lines whose paths fold alike share one entry: their values are merged and the later
        // spelling is kept.
        if (fields.size() == 2 && fields[0] == "K" && FromHex(fields[1], a) && !a.empty()) {
            Key& key = store[Fold(a)];
            key.path = a;
            current = &key;
        } else if (fields.size() == 4 && fields[0] == "V" && current && FromHex(fields[2], a) &&
                   FromHex(fields[3], b)) {
            // strtoul needs a terminated string, hence the copy of the view. A field that is no
            // number gives 0, which ValidValue refuses.
            DWORD type = static_cast<DWORD>(std::strtoul(std::string(fields[1]).c_str(), nullptr, 10));
            if (!ValidValue(type, b)) continue;
            current->values[Fold(a)] = Value{a, type, b};
        }
    }
}

// Writes every key, also those without values, or a key just created would be gone at the next
// call. Caller holds the lock.
bool Save(const Store& store)
{
    std::string path = StorePath();
    if (path.empty()) return false;
    std::string text = std::string(STORE_MAGIC) + "\n";
    for (const auto& [folded, key] : store) {
        text += "K " + ToHex(key.path) + "\n";
        for (const auto& [name, value] : key.values)
            text += "V " + std::to_string(value.type) + " " + ToHex(value.name) + " " + ToHex(value.data) + "\n";
    }
    return WriteAllBytesPosix(path, text.data(), text.size()) == TRUE;
}

// A path without a separator is a root, which exists even when the file has no line for it.
bool KeyExists(const Store& store, const std::string& path)
{
    return path.find('\\') == std::string::npos || store.count(Fold(path)) > 0;
}

// Caller holds the lock. The handle lives until RegCloseKey removes it from the set and deletes
// it.
HKEY NewHandle(const std::string& path)
{
    HKEY handle = new HKEY__{path};
    g_openKeys.insert(handle);
    return handle;
}

} // namespace

LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/, DWORD /*options*/,
                       REGSAM /*access*/, void* /*securityAttributes*/, PHKEY result, LPDWORD disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(g_registryLock);
    std::string base, path;
    std::vector<std::string> prefixes;
    if (!HandlePath(key, base)) return ERROR_INVALID_HANDLE;
    JoinPath(base, subKey, path, &prefixes);
    Store store;
    Load(store);
    bool created = false;
    for (const std::string& prefix : prefixes) {
        if (prefix.find('\\') == std::string::npos) continue; // a root always exists
        Key& node = store[Fold(prefix)];
        // operator[] adds the missing node, and its empty path tells it from a loaded one. One new
        // parent or child is enough to need a save.
        if (node.path.empty()) {
            node.path = prefix;
            created = true;
        }
    }
    // Saved before the handle is made, so a failed write leaves the caller with a null handle and
    // nothing to close. Opening existing keys writes nothing.
    if (created && !Save(store)) return ERROR_ACCESS_DENIED;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

// Looks up the full folded path alone and leaves the file as it is.
LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM /*access*/, PHKEY result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(g_registryLock);
    std::string base, path;
    if (!HandlePath(key, base)) return ERROR_INVALID_HANDLE;
    JoinPath(base, subKey, path, nullptr);
    Store store;
    Load(store);
    if (!KeyExists(store, path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    if (RootName(key)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(g_registryLock);
    // Erasing by address comes before the delete, so an unknown handle is refused without being
    // dereferenced.
    if (!g_openKeys.erase(key)) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (!data && dataSize > 0) return ERROR_INVALID_PARAMETER;
    std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
    if (type == REG_SZ) {
        // Cuts at the first NUL and adds one back: the five bytes "ab\0cd" become the three bytes
        // "ab\0". Without a NUL, find gives npos and substr keeps all the bytes.
        bytes = bytes.substr(0, bytes.find('\0'));
        bytes += '\0';
    } else if (type != REG_DWORD || bytes.size() != 4) {
        return ERROR_INVALID_PARAMETER;
    }
    // Checked after the NUL is added, so it counts towards the limit. FromHex applies the same
    // limit, so a value accepted here is not refused for its length when read back.
    if (bytes.size() > MAX_VALUE_BYTES) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_registryLock);
    std::string path;
    if (!HandlePath(key, path)) return ERROR_INVALID_HANDLE;
    Store store;
    Load(store);
    Key& node = store[Fold(path)];
    if (node.path.empty()) node.path = path; // a root, or a key removed behind the handle
    std::string name = valueName ? valueName : "";
    Value& slot = node.values[Fold(name)];
    // The game sets the same values at every start; an unchanged store is not rewritten.
    if (slot.type == type && slot.data == bytes && slot.name == name) return ERROR_SUCCESS;
    slot = Value{name, type, bytes};
    return Save(store) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_registryLock);
    std::string path;
    if (!HandlePath(key, path)) return ERROR_INVALID_HANDLE;
    Store store;
    Load(store);
    auto node = store.find(Fold(path));
    // Also the answer for a root under which no value was ever set, as it has no entry in the
    // store.
    if (node == store.end()) return ERROR_FILE_NOT_FOUND;
    auto value = node->second.values.find(Fold(valueName ? valueName : ""));
    if (value == node->second.values.end()) return ERROR_FILE_NOT_FOUND;
    const std::string& bytes = value->second.data;
    if (type) *type = value->second.type;
    if (data) {
        // Sizes include the NUL of a string: "ab" needs 3 bytes, so a buffer of 2 gets
        // ERROR_MORE_DATA and the size 3. The type has already been given by then.
        if (*dataSize < bytes.size()) {
            *dataSize = static_cast<DWORD>(bytes.size());
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, bytes.data(), bytes.size());
    }
    if (dataSize) *dataSize = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}
