#include "platform/base/Profile.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/FileStamp.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr size_t MAX_PROFILE_BYTES = 8u << 20;

std::mutex g_profileLock;

// A carriage return left at the end of a line of an LF file counts as a blank: it is kept, but never read.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// ASCII letters compare without case; a double-byte character compares whole, so its trail byte is never folded.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (IsGbkLeadByte(x) && i + 1 < a.size()) {
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Position of the first single-byte c, stepping over double-byte characters (whose trail may equal c).
size_t FindChar(std::string_view text, char c, size_t from = 0)
{
    for (size_t i = from; i < text.size(); ++i) {
        if (IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (text[i] == c) return i;
    }
    return std::string_view::npos;
}

bool ParseSection(std::string_view line, std::string_view& name)
{
    std::string_view text = Trim(line);
    if (text.empty() || text.front() != '[') return false;
    size_t close = FindChar(text, ']', 1);
    if (close == std::string_view::npos) return false;
    name = Trim(text.substr(1, close - 1));
    return true;
}

bool ParseEntry(std::string_view line, std::string_view& key, std::string_view& value)
{
    std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';') return false;
    size_t eq = FindChar(text, '=');
    if (eq == std::string_view::npos) return false;
    key = Trim(text.substr(0, eq));
    value = Trim(text.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

// A text of ASCII letters folded to lower case, double-byte characters kept whole: two names are equal without
// regard to case (EqualNoCase) exactly when their folded forms are equal.
std::string Folded(std::string_view text)
{
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(out[i]);
        if (IsGbkLeadByte(b) && i + 1 < out.size())
            ++i;
        else if (b >= 'A' && b <= 'Z')
            out[i] = static_cast<char>(b - 'A' + 'a');
    }
    return out;
}

struct ProfileFile {
    std::vector<std::string> lines;
    bool crlf = true;
    // What a read finds, by folded section and key: the first section of a name and the first entry of a key in it,
    // each value up to a NUL (a value is text, for the number as for the string).
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> values;

    void Index()
    {
        std::unordered_map<std::string, std::string>* current = nullptr;
        std::string_view name, key, value;
        for (const std::string& line : lines) {
            if (ParseSection(line, name)) {
                const auto [it, first] = values.try_emplace(Folded(name));
                current = first ? &it->second : nullptr;
            } else if (current && ParseEntry(line, key, value)) {
                current->try_emplace(Folded(key), value.substr(0, value.find('\0')));
            }
        }
    }
};

enum class LoadResult { Loaded, Missing, Failed };

// The profiles read, parsed and kept by their resolved path, each with the stamp of the file it was read from: a
// read takes the file's stamp and reads it again only when the stamp differs (the file rewritten, replaced or
// removed, by this process or another) or was not settled when the file was read (FileStamp.h). A write here
// drops the file's entry. Large files are not kept, and the whole cache is dropped when it holds many files.
constexpr size_t MAX_CACHED_PROFILES = 32;
constexpr size_t MAX_CACHED_PROFILE_BYTES = 1u << 20;

struct CachedProfile {
    FileStamp stamp;
    ProfileFile file;
};

std::unordered_map<std::string, CachedProfile>& Cache()
{
    static std::unordered_map<std::string, CachedProfile> s_cache;
    return s_cache;
}

// Splits the file's text into lines and indexes its values.
void Parse(std::string_view text, ProfileFile& file)
{
    size_t firstLf = text.find('\n');
    file.crlf = firstLf == std::string_view::npos || (firstLf > 0 && text[firstLf - 1] == '\r');
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(pos, end - pos);
        // Only the line ending the file writes back is taken off; any other carriage return stays in the line.
        if (file.crlf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        file.lines.emplace_back(line);
        pos = end + 1;
    }
    file.Index();
}

// The profile at fileName (resolved to posix, which stays empty when it cannot be), from the cache or read afresh;
// what is read and not kept goes to scratch. A missing file is an empty profile; one that exists but cannot be read
// must not be overwritten. Under g_profileLock.
LoadResult Load(LPCSTR fileName, std::string& posix, ProfileFile& scratch, const ProfileFile*& file)
{
    file = &scratch;
    posix.clear();
    bool missing = false;
    if (!fileName || !*fileName || !ResolvePath(fileName, posix, &missing)) {
        posix.clear();
        return LoadResult::Missing;
    }
    std::unordered_map<std::string, CachedProfile>& cache = Cache();
    FileStamp stamp;
    if (missing || !FileStamp::Take(posix, stamp)) {
        cache.erase(posix);
        return LoadResult::Missing;
    }
    if (const auto it = cache.find(posix); it != cache.end()) {
        if (it->second.stamp.Same(stamp)) {
            file = &it->second.file;
            return LoadResult::Loaded;
        }
        cache.erase(it);
    }
    std::vector<uint8_t> bytes;
    if (!ReadAllBytesPosix(posix, bytes, MAX_PROFILE_BYTES))
        return FileStamp::Take(posix, stamp) ? LoadResult::Failed : LoadResult::Missing;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Kept only when the stamp tells any later change from this state.
    if (!stamp.settled || bytes.size() > MAX_CACHED_PROFILE_BYTES) {
        Parse(text, scratch);
        return LoadResult::Loaded;
    }
    if (cache.size() >= MAX_CACHED_PROFILES) cache.clear();
    CachedProfile& entry = cache[posix];
    entry.stamp = stamp;
    Parse(text, entry.file);
    file = &entry.file;
    return LoadResult::Loaded;
}

BOOL Save(const std::string& posix, const ProfileFile& file)
{
    if (posix.empty()) return FALSE;
    std::string text;
    const char* ending = file.crlf ? "\r\n" : "\n";
    for (const std::string& line : file.lines) {
        text += line;
        text += ending;
    }
    // The file's entry goes whether the write succeeds or not: the next read takes what is there.
    Cache().erase(posix);
    return WriteAllBytesPosix(posix, text.data(), text.size());
}

// Lines [begin, end) of the first section named section; begin is the header line. false when there is none.
bool FindSection(const ProfileFile& file, std::string_view section, size_t& begin, size_t& end)
{
    std::string_view name;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        if (!ParseSection(file.lines[i], name) || !EqualNoCase(name, section)) continue;
        begin = i;
        end = i + 1;
        while (end < file.lines.size() && !ParseSection(file.lines[end], name))
            ++end;
        return true;
    }
    return false;
}

bool FindKey(const ProfileFile& file, size_t begin, size_t end, std::string_view key, size_t& line,
             std::string_view* value = nullptr)
{
    std::string_view name, text;
    for (size_t i = begin + 1; i < end; ++i) {
        if (!ParseEntry(file.lines[i], name, text) || !EqualNoCase(name, key)) continue;
        line = i;
        if (value) *value = text;
        return true;
    }
    return false;
}

// The value of section/key in the loaded file, when there is one.
bool Find(const ProfileFile& file, LPCSTR section, LPCSTR key, std::string& value)
{
    const auto found = file.values.find(Folded(section));
    if (found == file.values.end()) return false;
    const auto entry = found->second.find(Folded(key));
    if (entry == found->second.end()) return false;
    value = entry->second;
    return true;
}

// The values of the reads, from one load of the file; a read with a null section or key finds nothing. Under
// g_profileLock.
void LookupAll(std::span<ProfileRead> reads, LPCSTR fileName)
{
    for (ProfileRead& read : reads) {
        read.found = false;
        read.value.clear();
    }
    if (!fileName) return;
    std::string posix;
    ProfileFile scratch;
    const ProfileFile* file = nullptr;
    if (Load(fileName, posix, scratch, file) != LoadResult::Loaded) return;
    for (ProfileRead& read : reads)
        read.found = read.section && read.key && Find(*file, read.section, read.key, read.value);
}

} // namespace

void ReadPrivateProfile(std::span<ProfileRead> reads, LPCSTR fileName)
{
    std::lock_guard<std::mutex> guard(g_profileLock);
    LookupAll(reads, fileName);
}

UINT ProfileRead::Int(INT defaultValue) const
{
    if (!found || value.empty()) return static_cast<UINT>(defaultValue);
    size_t i = 0;
    bool negative = false;
    if (value[0] == '+' || value[0] == '-') {
        negative = value[0] == '-';
        ++i;
    }
    int64_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        if (number > static_cast<int64_t>(INT_MAX) + 1) number = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative) number = -number;
    if (number > INT_MAX) number = INT_MAX;
    return static_cast<UINT>(static_cast<INT>(number));
}

DWORD ProfileRead::Copy(LPCSTR defaultValue, LPSTR out, DWORD size) const
{
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!section || !key) return 0;
    const std::string_view text = found ? std::string_view(value) : std::string_view(defaultValue ? defaultValue : "");
    size_t n = 0;
    while (n < text.size() && text[n] != '\0') {
        size_t charSize = (IsGbkLeadByte(static_cast<unsigned char>(text[n])) && n + 1 < text.size()) ? 2 : 1;
        if (n + charSize > size - 1) break;
        n += charSize;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    ProfileRead read{section, key};
    ReadPrivateProfile(std::span(&read, 1), fileName);
    return read.Int(defaultValue);
}

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size, LPCSTR fileName)
{
    if (!out || size == 0) return 0;
    ProfileRead read{section, key};
    if (section && key) ReadPrivateProfile(std::span(&read, 1), fileName);
    return read.Copy(defaultValue, out, size);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !fileName) return FALSE;
    std::lock_guard<std::mutex> guard(g_profileLock);
    std::string posix;
    ProfileFile file;
    const ProfileFile* read = nullptr;
    if (Load(fileName, posix, file, read) == LoadResult::Failed) return FALSE;
    if (read != &file) {
        file.lines = read->lines;
        file.crlf = read->crlf;
    }
    size_t begin = 0, end = 0, line = 0;
    bool haveSection = FindSection(file, section, begin, end);
    if (!key) {
        if (!haveSection) return TRUE;
        file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(begin),
                         file.lines.begin() + static_cast<std::ptrdiff_t>(end));
        return Save(posix, file);
    }
    bool haveKey = haveSection && FindKey(file, begin, end, key, line);
    if (!value) {
        if (!haveKey) return TRUE;
        file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(line));
        return Save(posix, file);
    }
    // A value is one line: what follows a line break would otherwise turn into entries of its own.
    std::string_view text(value);
    text = text.substr(0, std::min(text.find('\r'), text.find('\n')));
    std::string entry = std::string(key) + "=" + std::string(text);
    if (haveKey) {
        file.lines[line] = entry;
    } else if (haveSection) {
        size_t at = end;
        while (at > begin + 1 && Trim(file.lines[at - 1]).empty())
            --at;
        file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else {
        std::string header = "[";
        header.append(section).append("]");
        file.lines.push_back(std::move(header));
        file.lines.push_back(entry);
    }
    return Save(posix, file);
}
