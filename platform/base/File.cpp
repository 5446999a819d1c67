/*
 * Maps Windows-style file calls onto POSIX ones. A GBK path first goes through Resolve to become a
 * POSIX path; the system calls then work on that, and failures from most of the calls are turned
 * into last-error codes by Fail and FailErrno. Whole-file reads and "r" opens share
 * OpenRegularFile, while whole-file writes build a temporary file and rename it. A folder scan is
 * a snapshot taken by FindFirstFile, handed out entry by entry by FindNextFile and freed by
 * FindClose; the table of live scans is shared between threads under g_findLock.
 */
#include "platform/base/File.h"

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything without its own case, such as EACCES or EIO, reports access denied. ENOENT becomes
// "file not found", so callers for which it means a missing folder translate it themselves before
// coming here.
DWORD Win32Error(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
    case ENAMETOOLONG:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// Leaves the last-error code as the failed Windows call would, and answers FALSE.
BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}
// Call it straight after the failed system call, since another call in between may change errno.
BOOL FailErrno()
{
    return Fail(Win32Error(errno));
}

// Splits GBK text into characters: a lead byte and the non-NUL byte after it are one character.
std::vector<std::string_view> GbkChars(std::string_view text)
{
    std::vector<std::string_view> chars;
    for (size_t i = 0; i < text.size();) {
        size_t n =
            (IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() && text[i + 1] != '\0') ? 2 : 1;
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

// Expects views of one or two bytes, as GbkChars makes them. Double-byte characters are compared
// exactly because a trail byte can be an ASCII letter: 0x81 0x41 and 0x81 0x61 are different
// characters, and folding would make them equal.
bool CharEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    if (a.size() == 2) return a == b;
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return fold(a[0]) == fold(b[0]);
}

// '*' any run of characters, '?' one character, everything else itself without regard to ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    // Lets names without a dot match too, such as "README". Only this exact pattern is special;
    // "a*.*" still needs a dot.
    if (pattern == "*.*") pattern = "*";
    std::vector<std::string_view> p = GbkChars(pattern);
    std::vector<std::string_view> n = GbkChars(name);
    size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == "*") {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == "?" || CharEqualNoCase(p[pi], n[ni]))) {
            ++pi;
            ++ni;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which match nothing.
    while (pi < p.size() && p[pi] == "*")
        ++pi;
    return pi == p.size();
}

// Where the last component of a Windows-form path starts (after its last separator).
size_t LastComponentStart(std::string_view path)
{
    size_t start = 0;
    for (size_t i = 0; i < path.size();) {
        unsigned char b = static_cast<unsigned char>(path[i]);
        if (IsGbkLeadByte(b) && i + 1 < path.size() && path[i + 1] != '\0') {
            i += 2;
            continue;
        }
        if (b == '\\' || b == '/') start = i + 1;
        ++i;
    }
    return start;
}

// Refuses null and empty paths before the lookup. It sets no error code itself, so each caller
// picks the one that suits its call.
bool Resolve(LPCSTR path, std::string& posix)
{
    if (!path || !*path) return false;
    return ResolvePath(path, posix);
}

// A folder is reported as such even when it cannot be written. For the rest, access asks whether
// this process may write, so a file on a read-only mount counts as read-only whatever its mode
// bits say.
DWORD AttributesOf(const struct stat& st, const std::string& posix)
{
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return access(posix.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

struct FindState {
    std::vector<WIN32_FIND_DATA> entries;
    size_t next = 0;
};

// Guards g_findHandles and the read position of each registered scan.
std::mutex g_findLock;
std::set<FindState*> g_findHandles;

// The caller must hold g_findLock. The handle is only compared with the registered pointers, not
// dereferenced, so INVALID_HANDLE_VALUE or an already closed handle gives null.
FindState* LookupFind(HANDLE handle)
{
    auto* state = static_cast<FindState*>(handle);
    return g_findHandles.count(state) ? state : nullptr;
}

// write may accept only part of the data, so it loops until all is taken and retries after a
// signal. With size 0 it succeeds without touching data, which may then be null.
bool WriteFully(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

DWORD GetFileAttributes(LPCSTR path)
{
    std::string posix;
    struct stat st;
    if (!Resolve(path, posix)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (stat(posix.c_str(), &st) != 0) {
        FailErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st, posix);
}

BOOL CreateDirectory(LPCSTR path, void* /*securityAttributes*/)
{
    std::string posix;
    if (!Resolve(path, posix)) return Fail(ERROR_INVALID_PARAMETER);
    if (mkdir(posix.c_str(), 0755) == 0) return TRUE;
    // ENOENT from mkdir means that a parent folder is missing, hence the path code and not the
    // file code.
    return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailErrno();
}

BOOL DeleteFile(LPCSTR path)
{
    std::string posix;
    struct stat st;
    if (!Resolve(path, posix)) return Fail(ERROR_INVALID_PARAMETER);
    // lstat looks at a link itself, so a link to a folder, or one whose target is gone, can be
    // removed like a file.
    if (lstat(posix.c_str(), &st) != 0) return FailErrno();
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    return unlink(posix.c_str()) == 0 ? TRUE : FailErrno();
}

// The file must already exist, as it is looked up before the open. On success the caller owns the
// descriptor and closes it.
int OpenRegularFile(const std::string& path, int flags, uint64_t* pSize)
{
    // What is not a regular file is refused before it is opened: opening a FIFO waits for a writer, a device may
    // do anything. O_NONBLOCK covers a file swapped for one between the two looks, and the descriptor is looked at
    // again.
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        FailErrno();
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(ERROR_BAD_FILE_TYPE);
        return -1;
    }
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        FailErrno();
        return -1;
    }
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        Fail(ERROR_BAD_FILE_TYPE);
        return -1;
    }
    // Non-blocking mode served only the open; callers get an ordinary blocking descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Taken from the opened descriptor, so it belongs to the file that will be read even if the
    // path was replaced meanwhile.
    if (pSize) *pSize = static_cast<uint64_t>(opened.st_size);
    return fd;
}

BOOL IsRegularFilePosix(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? TRUE : FALSE;
}

FILE* FileOpen(LPCSTR path, const char* mode)
{
    std::string posix;
    if (!mode || !Resolve(path, posix)) return nullptr;
    std::string flags;
    for (const char* m = mode; *m; ++m)
        if (*m != 't') flags += *m;
    const bool plus = flags.find('+') != std::string::npos;
    if (flags[0] == 'r') {
        // The access mode must agree with the one given to fdopen: "r+" needs both reading and
        // writing.
        const int fd = OpenRegularFile(posix, plus ? O_RDWR : O_RDONLY, nullptr);
        if (fd < 0) return nullptr;
        FILE* file = fdopen(fd, flags.c_str());
        // fdopen takes over the descriptor only when it succeeds.
        if (!file) close(fd);
        return file;
    }
    // Writing to something there that is no regular file would wait (a FIFO) or reach a device.
    struct stat st;
    // A failed stat is let through, so that "w" and "a" can create a missing file.
    if (stat(posix.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Fail(ERROR_BAD_FILE_TYPE);
        return nullptr;
    }
    // Not inherited by programs the client starts.
    flags += 'e';
    return std::fopen(posix.c_str(), flags.c_str());
}

BOOL ReadAllBytesPosix(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes, uint64_t* pFileSize)
{
    out.clear();
    uint64_t size = 0;
    if (pFileSize) *pFileSize = 0;
    const int fd = OpenRegularFile(path, O_RDONLY, &size);
    if (fd < 0) return FALSE;
    if (pFileSize) *pFileSize = size;
    // The bound is checked from the size before a byte is read.
    if (size > maxBytes) {
        close(fd);
        return Fail(ERROR_FILE_TOO_LARGE);
    }
    std::vector<uint8_t> data(static_cast<size_t>(size));
    size_t have = 0;
    bool ok = true;
    for (;;) {
        // One byte more than the size tells a file that grew while being read.
        if (have == data.size()) data.resize(std::min(maxBytes + 1, std::max<size_t>(have * 2, have + 4096)));
        if (have > maxBytes) {
            ok = false;
            Fail(ERROR_FILE_TOO_LARGE);
            break;
        }
        const ssize_t n = read(fd, data.data() + have, data.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            FailErrno();
            break;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    close(fd);
    if (!ok) return FALSE;
    data.resize(have);
    out = std::move(data);
    return TRUE;
}

BOOL WriteAllBytesPosix(const std::string& path, const void* data, size_t size)
{
    if (path.empty() || (!data && size > 0)) return FALSE;
    static std::atomic<unsigned> s_counter{0};
    // The process id and counter keep concurrent writers apart, as in "a.ini.~1234.0". Staying in
    // the target's folder keeps the rename within one file system.
    std::string temp = path + ".~" + std::to_string(getpid()) + "." + std::to_string(s_counter++);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return FALSE;
    struct stat st;
    bool ok = true;
    // A replaced file keeps its permission bits; a new one gets 0666 less the umask.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ok = fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && WriteFully(fd, static_cast<const uint8_t*>(data), size);
    // close comes first in the expression so that it runs even after an earlier failure; it can
    // also report a late write error, which must stop the rename.
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok ? TRUE : FALSE;
}

BOOL ReadAllBytes(LPCSTR path, std::vector<uint8_t>& out, size_t maxBytes, uint64_t* pFileSize)
{
    std::string posix;
    out.clear();
    if (pFileSize) *pFileSize = 0;
    if (!Resolve(path, posix)) return Fail(ERROR_FILE_NOT_FOUND);
    return ReadAllBytesPosix(posix, out, maxBytes, pFileSize);
}

BOOL WriteAllBytes(LPCSTR path, const void* data, size_t size)
{
    std::string posix;
    if (!Resolve(path, posix)) return FALSE;
    return WriteAllBytesPosix(posix, data, size);
}

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data)
{
    if (!pattern || !*pattern || !data) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string_view text(pattern);
    size_t start = LastComponentStart(text);
    std::string_view namePattern = text.substr(start);
    std::string folder;
    // For "data\*.ini", start is 5: the folder is "data\" and the name pattern "*.ini". A pattern
    // ending in a separator names nothing and is refused; one without a separator scans the
    // current folder.
    if (namePattern.empty() || (start > 0 && !ResolvePath(text.substr(0, start), folder))) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32Error(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto state = std::make_unique<FindState>();
    while (dirent* entry = readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        std::string gbk;
        // The length limit leaves room for the NUL in cFileName, which the memcpy below relies on.
        if (!ToWindowsPath(name, gbk) || gbk.size() >= MAX_PATH || !WildcardMatch(namePattern, gbk)) continue;
        struct stat st;
        std::string full = folder + std::string(name);
        // Skips links without a target and entries deleted since they were listed.
        if (stat(full.c_str(), &st) != 0) continue;
        WIN32_FIND_DATA found{};
        found.dwFileAttributes = AttributesOf(st, full);
        uint64_t fileSize = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        // A size of 5 GiB (0x140000000) gives high 1 and low 0x40000000.
        found.nFileSizeHigh = static_cast<DWORD>(fileSize >> 32);
        found.nFileSizeLow = static_cast<DWORD>(fileSize & 0xFFFFFFFFu);
        std::memcpy(found.cFileName, gbk.c_str(), gbk.size() + 1);
        state->entries.push_back(found);
    }
    closedir(dir);
    if (state->entries.empty()) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir promises no order; sorting by bytes makes scans repeatable, with "B" before "a".
    std::sort(state->entries.begin(), state->entries.end(), [](const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
        return std::strcmp(a.cFileName, b.cFileName) < 0;
    });
    *data = state->entries[0];
    state->next = 1;
    std::lock_guard<std::mutex> guard(g_findLock);
    // From here the table holds the scan, and FindClose deletes it.
    FindState* raw = state.release();
    g_findHandles.insert(raw);
    return raw;
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data)
{
    // Held through the copy, so a FindClose on another thread cannot free the entries meanwhile.
    std::lock_guard<std::mutex> guard(g_findLock);
    FindState* state = LookupFind(find);
    if (!state || !data) return Fail(ERROR_INVALID_HANDLE);
    if (state->next >= state->entries.size()) return Fail(ERROR_NO_MORE_FILES);
    *data = state->entries[state->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    std::lock_guard<std::mutex> guard(g_findLock);
    FindState* state = LookupFind(find);
    if (!state) return Fail(ERROR_INVALID_HANDLE);
    // Removed from the table before deletion, so a second FindClose on the handle fails instead of
    // freeing twice.
    g_findHandles.erase(state);
    delete state;
    return TRUE;
}
