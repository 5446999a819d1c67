// The registry's store file of any bytes: every key the text names is opened and its values read (as the text
// names them, and the game's own), then a value is written, which must read back as written while every value read
// before stays as it was.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/base/Registry.h"

namespace {

const std::string& StoreFile()
{
    static const std::string path = [] {
        char folder[] = "/tmp/vesk-fuzz-registry-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        const std::string p = std::string(folder) + "/registry.dat";
        setenv("VESK_REGISTRY_FILE", p.c_str(), 1);
        return p;
    }();
    return path;
}

int Hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The hex fields of the text's lines, decoded: the names a reader of this store would ask for.
std::vector<std::string> HexFields(const std::string& text)
{
    std::vector<std::string> out;
    std::string field;
    auto flush = [&] {
        if (field.size() % 2 == 0 && !field.empty()) {
            std::string bytes;
            for (size_t i = 0; i < field.size(); i += 2)
                bytes += static_cast<char>(Hex(field[i]) << 4 | Hex(field[i + 1]));
            out.push_back(bytes);
        }
        field.clear();
    };
    for (char c : text) {
        if (Hex(c) >= 0)
            field += c;
        else
            flush();
        if (out.size() >= 16) break;
    }
    flush();
    return out;
}

// The value's type and bytes, or "" when it cannot be read.
std::string Query(HKEY key, const std::string& name)
{
    BYTE buffer[256];
    DWORD size = sizeof buffer, type = REG_NONE;
    const LSTATUS rc = RegQueryValueEx(key, name.c_str(), nullptr, &type, buffer, &size);
    if (rc == ERROR_MORE_DATA) {
        FUZZ_CHECK(size > sizeof buffer);
        return "more " + std::to_string(size);
    }
    if (rc != ERROR_SUCCESS) return "";
    FUZZ_CHECK(size <= sizeof buffer);
    FUZZ_CHECK(type == REG_SZ || type == REG_DWORD);
    if (type == REG_DWORD) FUZZ_CHECK(size == 4);
    if (type == REG_SZ) FUZZ_CHECK(size >= 1 && buffer[size - 1] == 0);
    return std::to_string(type) + ":" + std::string(reinterpret_cast<const char*>(buffer), size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = StoreFile();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    const std::vector<std::string> names = HexFields(text);
    std::vector<std::string> keys = {"Software\\Vesk", "Software\\Vesk\\GameSet"};
    for (const std::string& n : names)
        if (n.rfind("HKEY_CURRENT_USER\\", 0) == 0) keys.push_back(n.substr(18));
    std::vector<std::string> values = {"", "Music", "Version"};
    values.insert(values.end(), names.begin(), names.end());
    std::map<std::pair<std::string, std::string>, std::string> seen;
    for (const std::string& k : keys) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, k.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        FUZZ_CHECK(key != nullptr);
        for (const std::string& v : values)
            seen[{k, v}] = Query(key, v);
        RegCloseKey(key);
    }
    // A write of one value reads back, and leaves every other value as it was.
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Vesk\\Fuzz", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        const DWORD value = 0x12345678;
        if (RegSetValueEx(key, "FuzzValue", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS)
            FUZZ_CHECK(Query(key, "FuzzValue") == "4:" + std::string(reinterpret_cast<const char*>(&value), 4));
        RegCloseKey(key);
        for (const auto& [where, before] : seen) {
            if (where.first == "Software\\Vesk\\Fuzz") continue;
            HKEY again = nullptr;
            if (RegOpenKeyEx(HKEY_CURRENT_USER, where.first.c_str(), 0, KEY_READ, &again) != ERROR_SUCCESS) {
                FUZZ_CHECK(before.empty());
                continue;
            }
            FUZZ_CHECK(Query(again, where.second) == before);
            RegCloseKey(again);
        }
    }
    return 0;
}
