#include "platform/base/Path.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileStamp.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Strict in both directions: text that would lose a character fails, so two names never map to one.
bool GbkToUtf8Strict(std::string_view gbk, std::string& utf8)
{
    bool lossless = false;
    utf8 = GbkToUtf8(gbk, &lossless);
    return lossless;
}
bool Utf8ToGbkStrict(std::string_view utf8, std::string& gbk)
{
    bool lossless = false;
    gbk = Utf8ToGbk(utf8, &lossless);
    return lossless;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string FoldedAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A folder's names by their folded form, each the first in byte order of the names that fold alike, kept by the
// folder's path with its stamp: a lookup lists the folder again only when its stamp changed (an entry added,
// removed or renamed, another folder in its place) or the listing was taken just after such a change
// (FileStamp.h). Large folders are listed every time; the whole cache is dropped when it holds many folders.
constexpr size_t MAX_LISTINGS = 64;
constexpr size_t MAX_LISTED_NAMES = 4096;

struct Listing {
    FileStamp stamp;
    std::unordered_map<std::string, std::string> names;
};

std::mutex g_listingLock;
std::unordered_map<std::string, Listing> g_listings;

// The entry of folder whose name equals name without regard to ASCII case; the first in byte order when several do.
// pStamp, when given, gets the folder's stamp the answer was read under (left unset when it is not a folder).
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found, FileStamp* pStamp = nullptr)
{
    const std::string path = folder.empty() ? "." : folder;
    const std::string key = FoldedAscii(name);
    const auto take = [&](const Listing& listing) {
        const auto it = listing.names.find(key);
        if (it == listing.names.end()) return false;
        found = it->second;
        return true;
    };
    FileStamp stamp;
    if (!FileStamp::Take(path, stamp) || !stamp.IsFolder()) return false;
    if (pStamp) *pStamp = stamp;
    {
        std::lock_guard<std::mutex> guard(g_listingLock);
        const auto it = g_listings.find(path);
        if (it != g_listings.end() && it->second.stamp.Same(stamp)) return take(it->second);
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    Listing listing;
    listing.stamp = stamp;
    size_t count = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        ++count;
        const auto [it, added] = listing.names.try_emplace(FoldedAscii(candidate), candidate);
        if (!added && candidate < std::string_view(it->second)) it->second.assign(candidate);
    }
    closedir(dir);
    const bool any = take(listing);
    if (stamp.settled && count <= MAX_LISTED_NAMES) {
        std::lock_guard<std::mutex> guard(g_listingLock);
        if (g_listings.size() >= MAX_LISTINGS) g_listings.clear();
        g_listings[path] = std::move(listing);
    }
    return any;
}

// Paths found missing in the deepest folder on their way that exists as named (no entry there matches the next name
// in any case), kept by their mapped form with that folder's settled stamp: while the folder's stamp stays, none of
// its entries was added, removed or renamed, so the path is missing still and resolves as it did.
constexpr size_t MAX_MISSING = 256;

struct MissingPath {
    std::string folder;
    FileStamp stamp;
    std::string resolved;
};

std::mutex g_missingLock;
std::unordered_map<std::string, MissingPath> g_missing;

bool FindMissing(const std::string& mapped, std::string& resolved)
{
    // The folder's stamp is taken out of the lock; the answer is copied only when the stamp still matches the kept
    // one (and the entry is still the one whose folder was stamped).
    std::string folder;
    {
        std::lock_guard<std::mutex> guard(g_missingLock);
        const auto it = g_missing.find(mapped);
        if (it == g_missing.end()) return false;
        folder = it->second.folder;
    }
    FileStamp stamp;
    const bool taken = FileStamp::Take(folder, stamp);
    std::lock_guard<std::mutex> guard(g_missingLock);
    const auto it = g_missing.find(mapped);
    if (it == g_missing.end()) return false;
    if (taken && it->second.folder == folder && stamp.Same(it->second.stamp)) {
        resolved = it->second.resolved;
        return true;
    }
    g_missing.erase(it);
    return false;
}

void KeepMissing(const std::string& mapped, MissingPath entry)
{
    if (!entry.stamp.settled) return;
    std::lock_guard<std::mutex> guard(g_missingLock);
    if (g_missing.size() >= MAX_MISSING) g_missing.clear();
    g_missing[mapped] = std::move(entry);
}

std::string WithTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool MakeFolders(const std::string& path)
{
    // Asked for at every use: a folder made before is the one stat that tells it.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    std::string prefix;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        prefix = path.substr(0, next);
        pos = next + 1;
        if (prefix.empty()) continue;
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string EnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    return WithTrailingSlash(value);
}

std::string XdgDataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return WithTrailingSlash(xdg);
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else {
        struct passwd pw;
        struct passwd* result = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
            home = result->pw_dir;
    }
    if (home.empty()) return {};
    return WithTrailingSlash(home) + ".local/share/";
}

std::string CreatedFolder(const char* envName, const char* defaultLeaf)
{
    std::string folder = EnvFolder(envName);
    if (folder.empty()) {
        std::string data = GetUserDataFolderPosix();
        if (data.empty()) return {};
        folder = data + defaultLeaf + "/";
    }
    return MakeFolders(folder) ? folder : std::string();
}

std::string WindowsFolder(const std::string& posixFolder)
{
    std::string windows;
    if (posixFolder.empty() || !ToWindowsPath(posixFolder, windows)) return {};
    return windows;
}

} // namespace

bool MapPath(std::string_view windowsPath, std::string& posixPath)
{
    // The text up to its first NUL, each backslash outside a double-byte character a slash: written in place into a
    // copy, one append per path rather than per byte.
    const size_t end = std::min(windowsPath.find('\0'), windowsPath.size());
    std::string separated(windowsPath.substr(0, end));
    for (size_t i = 0; i < end; ++i) {
        const unsigned char b = static_cast<unsigned char>(separated[i]);
        if (IsGbkLeadByte(b) && i + 1 < end)
            ++i;
        else if (b == '\\')
            separated[i] = '/';
    }
    return GbkToUtf8Strict(separated, posixPath);
}

bool ResolvePath(std::string_view windowsPath, std::string& posixPath, bool* pbMissing)
{
    if (pbMissing) *pbMissing = false;
    std::string mapped;
    if (!MapPath(windowsPath, mapped)) return false;
    if (!mapped.empty() && FindMissing(mapped, posixPath)) {
        if (pbMissing) *pbMissing = true;
        return true;
    }
    if (mapped.empty() || Exists(mapped)) {
        posixPath = std::move(mapped);
        return true;
    }
    // When a folder exists as named, so does every folder on the way to it: the names are looked up from the
    // deepest such folder on (mapped[0, known)), which is looked for from the end. The name after it is known not
    // to exist as named.
    size_t known = 0;
    for (size_t slash = mapped.rfind('/'); slash != std::string::npos && slash > 0; slash = mapped.rfind('/', slash - 1))
        if (Exists(mapped.substr(0, slash))) {
            known = slash;
            break;
        }
    std::string current = mapped[0] == '/' ? "/" : "";
    bool missing = false;
    bool firstAfterKnown = true;
    // Set when the name after the known folder is in it in no form: the folder's stamp then keeps the answer.
    std::optional<MissingPath> keep;
    size_t pos = 0;
    while (pos < mapped.size()) {
        size_t next = mapped.find('/', pos);
        if (next == std::string::npos) next = mapped.size();
        std::string component = mapped.substr(pos, next - pos);
        pos = next + 1;
        if (component.empty()) continue;
        std::string exact = current + component;
        if (!missing && next > known && component != "." && component != "..") {
            const bool checked = known > 0 && firstAfterKnown;
            firstAfterKnown = false;
            if (checked || !Exists(exact)) {
                std::string found;
                FileStamp stamp;
                if (FindNoCase(current, component, found, &stamp)) {
                    exact = current + found;
                } else {
                    missing = true;
                    if (checked && stamp.IsFolder()) keep = MissingPath{current, stamp, {}};
                }
            }
        } else if (next > known) {
            firstAfterKnown = false;
        }
        current = exact;
        if (next < mapped.size()) current += '/';
    }
    if (pbMissing) *pbMissing = missing;
    if (keep) {
        keep->resolved = current;
        KeepMissing(mapped, std::move(*keep));
    }
    posixPath = std::move(current);
    return true;
}

bool ToWindowsPath(std::string_view posixPath, std::string& windowsPath)
{
    if (!Utf8ToGbkStrict(posixPath, windowsPath)) return false;
    // GBK trail bytes are never below 0x40, so a '/' here is always a separator.
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    return true;
}

std::string GetProgramFolderPosix()
{
    std::string folder = EnvFolder("VESK_PROGRAM_DIR");
    if (!folder.empty()) return folder;
    std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    return exe.substr(0, slash + 1);
}

std::string GetUserDataFolderPosix()
{
    std::string data = XdgDataHome();
    if (data.empty()) return {};
    std::string folder = data + "vesk/";
    return MakeFolders(folder) ? folder : std::string();
}

std::string GetSystemFolderPosix()
{
    return CreatedFolder("VESK_SYSTEM_DIR", "system");
}
std::string GetPlatformFolderPosix()
{
    return CreatedFolder("VESK_PLATFORM_DIR", "platform");
}

std::string GetProgramFolder()
{
    return WindowsFolder(GetProgramFolderPosix());
}
std::string GetSystemFolder()
{
    return WindowsFolder(GetSystemFolderPosix());
}
std::string GetPlatformFolder()
{
    return WindowsFolder(GetPlatformFolderPosix());
}

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size)
{
    if (module != nullptr || !buffer || size == 0) return 0;
    std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    std::string folder = GetProgramFolderPosix();
    if (slash == std::string::npos || folder.empty()) return 0;
    std::string windows;
    if (!ToWindowsPath(folder + exe.substr(slash + 1), windows)) return 0;
    if (windows.size() >= size) {
        std::memcpy(buffer, windows.data(), size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    std::memcpy(buffer, windows.c_str(), windows.size() + 1);
    return static_cast<DWORD>(windows.size());
}

UINT GetSystemDirectory(LPSTR buffer, UINT size)
{
    std::string folder = GetSystemFolder();
    if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    if (folder.empty()) return 0;
    if (!buffer || size <= folder.size()) return static_cast<UINT>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<UINT>(folder.size());
}
