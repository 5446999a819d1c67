/*
 * Finds, reads and writes files, creates folders and takes path names apart for GBK-encoded paths.
 * Path scans step over two-byte characters, because a second byte can have the same value as a
 * backslash. The three name functions share SplitName, which in turn relies on Separators. Failed
 * reads go to the log, while a failed folder creation shows a message box.
 */
#include "engine/core/EngineFiles.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/EngineMessageBox.h"
#include "engine/core/EngineStrings.h"
#include "engine/core/RunLog.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"

namespace {
bool IsLead(char c)
{
    return IsGbkLeadByte(static_cast<BYTE>(c));
}

// '/' becomes '\\', stepping over double-byte characters.
std::string ToBackslashes(const char* path)
{
    std::string s = path ? path : "";
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsLead(s[i]) && i + 1 < s.size())
            ++i;
        else if (s[i] == '/')
            s[i] = '\\';
    }
    return s;
}

// Positions of the separators ('\\' or '/') of a path, in order, stepping over double-byte characters.
std::vector<size_t> Separators(const std::string& s)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < s.size(); ++i) {
        // GBK second bytes start at 0x40 and include 0x5C, the backslash, so a plain byte search
        // could cut a character in half. A lead byte at the very end has no partner and is tested
        // as a single byte.
        if (IsLead(s[i]) && i + 1 < s.size())
            ++i;
        else if (s[i] == '\\' || s[i] == '/')
            out.push_back(i);
    }
    return out;
}

// The file name (after the last separator) split into title and extension (from its last dot).
void SplitName(const char* path, std::string& title, std::string& ext)
{
    std::string s = path ? path : "";
    std::vector<size_t> seps = Separators(s);
    std::string name = seps.empty() ? s : s.substr(seps.back() + 1);
    size_t dot = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsLead(name[i]) && i + 1 < name.size())
            ++i;
        else if (name[i] == '.')
            dot = i;
    }
    // The dot goes with the extension: "b.tar.gz" gives "b.tar" and ".gz", and ".cfg" gives an
    // empty title and ".cfg". Without a dot the extension is empty.
    title = dot == std::string::npos ? name : name.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : name.substr(dot);
}
} // namespace

std::string GetExeDir()
{
    return GetProgramFolder();
}

std::string GetExeRelativePath(const char* name)
{
    // Joined without a separator, so the folder text has to end in one.
    return GetExeDir() + (name ? name : "");
}

BOOL FileExists(const char* path)
{
    if (!path || !*path) return FALSE;
    // A pattern can't be asked for its attributes, so one match from the search is enough. Both
    // ways count folders as existing too.
    if (std::strpbrk(path, "*?")) {
        WIN32_FIND_DATA data{};
        HANDLE find = FindFirstFile(path, &data);
        if (find == INVALID_HANDLE_VALUE) return FALSE;
        FindClose(find);
        return TRUE;
    }
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

BOOL FileExistsInExeDir(const char* name)
{
    return FileExists(GetExeRelativePath(name).c_str());
}

uint8_t* ReadWholeFile(const char* path, uint32_t* size, size_t maxBytes)
{
    if (size) *size = 0;
    std::string p = ToBackslashes(path);
    if (p.empty()) return nullptr;
    std::vector<uint8_t> bytes;
    uint64_t fileSize = 0;
    // The size handed back is 32-bit.
    if (!ReadAllBytes(p.c_str(), bytes, std::min<size_t>(maxBytes, UINT32_MAX - 1), &fileSize)) {
        if (GetLastError() == ERROR_FILE_TOO_LARGE)
            ErrorLog("文件%s 太大(%llu字节, 最多%llu字节)!", p.c_str(), static_cast<unsigned long long>(fileSize),
                     static_cast<unsigned long long>(maxBytes));
        else
            ErrorLog("文件%s 打开失败!", p.c_str());
        return nullptr;
    }
    // One extra byte holds a closing zero, so text can be used as a C string; *size leaves it out.
    // An empty file thus gives a non-null buffer, distinct from the null of a failure. The caller
    // frees it with delete[].
    uint8_t* out = new (std::nothrow) uint8_t[bytes.size() + 1];
    if (!out) return nullptr;
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = 0;
    if (size) *size = static_cast<uint32_t>(bytes.size());
    return out;
}

BOOL WriteWholeFile(const char* path, const void* data, uint32_t size)
{
    std::string p = ToBackslashes(path);
    if (p.empty() || (!data && size)) return FALSE;
    // Gives WriteAllBytes a valid address when null data comes with size 0, which is allowed and
    // means an empty file.
    static const uint8_t NOTHING = 0;
    return WriteAllBytes(p.c_str(), data ? data : &NOTHING, size);
}

BOOL MakeDirectoryPath(const char* path, BOOL create)
{
    std::string s = path ? path : "";
    // Each pass drops one backslash of a pair, so longer runs shrink to one as well.
    for (size_t pos; (pos = s.find("\\\\")) != std::string::npos;)
        s.erase(pos, 1);
    std::vector<size_t> seps = Separators(s);
    std::vector<std::string> prefixes;
    // Starts at the second separator because the first is taken to follow the drive. "C:\a\b"
    // yields "C:\a" here and the full path below; parents come first, as CreateDirectory makes
    // only the last level.
    for (size_t i = 1; i < seps.size(); ++i)
        prefixes.push_back(s.substr(0, seps[i]));
    if (!s.empty() && (seps.empty() || seps.back() != s.size() - 1)) prefixes.push_back(s);
    for (const std::string& prefix : prefixes) {
        if (prefix.empty() || FileExists(prefix.c_str())) continue;
        // Without create this is a pure check that fails at the first missing level.
        if (!create) return FALSE;
        if (!CreateDirectory(prefix.c_str(), nullptr)) {
            std::string text = "Build   Directory" + prefix + "   Fail!";
            EngineMessageBox(nullptr, text.c_str(), nullptr, ENGINE_BOX_OK);
            // Levels made before the failure stay in place.
            return FALSE;
        }
    }
    return TRUE;
}

CString GetExtensionLower(const char* path)
{
    std::string title, ext;
    SplitName(path, title, ext);
    // Lowered in place, dot included: "Town.BMP" gives ".bmp".
    GbkLower(ext.data());
    return CString(ext.c_str());
}

CString GetFileTitle(const char* path)
{
    std::string title, ext;
    SplitName(path, title, ext);
    return CString(title.c_str());
}

CString GetFileNameWithExt(const char* path)
{
    std::string title, ext;
    SplitName(path, title, ext);
    // Only the extension is lowered; the title keeps its case, so "Maps\Town.BMP" gives
    // "Town.bmp".
    GbkLower(ext.data());
    return CString((title + ext).c_str());
}
