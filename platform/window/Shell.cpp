/*
 * Opens web addresses for ShellExecute, through xdg-open or a replacement opener. ShellExecute
 * picks the address from its file or parameter string, checks it as GBK bytes, converts it to
 * UTF-8 and hands it over; what fails the checks or the conversion gets SE_ERR_ACCESSDENIED. The
 * opener pointer is shared between threads, so it is held in an atomic.
 */
#include "platform/window/Shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"

extern char** environ;

namespace {

bool StartXdgOpen(const std::string& address)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    // The result is the error number itself; 0 means the child was started, not that the address
    // opened.
    const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // xdg-open may wait for the browser; reap it whenever it ends, without holding the caller.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::atomic<WebAddressOpener> g_opener{nullptr};

bool HasWebScheme(const char* address)
{
    const size_t rest = std::strlen(address);
    for (const char* scheme : {"http://", "https://"}) {
        const size_t n = std::strlen(scheme);
        if (rest > n && strncasecmp(address, scheme, n) == 0) return true;
    }
    return false;
}

} // namespace

bool IsOpenableWebAddress(const char* address)
{
    if (!address || !HasWebScheme(address)) return false;
    for (const char* p = address; *p;) {
        const auto b = static_cast<BYTE>(*p);
        // A second byte may equal 0x5C or 0x60; stepping over the pair keeps it from being taken
        // for a backslash or backquote below.
        if (IsGbkLeadByte(b)) {
            // The terminator is below 0x40 too, so a lead byte at the end fails here and p += 2
            // cannot pass the end.
            if (static_cast<BYTE>(p[1]) < 0x40) return false; // a cut or malformed double-byte character
            p += 2;
            continue;
        }
        if (b <= 0x20 || b == 0x7F || b == 0x80 || b == 0xFF || b == '"' || b == '\'' || b == '`' || b == '\\')
            return false;
        ++p;
    }
    return true;
}

HINSTANCE ShellExecute(HWND, LPCSTR, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR, INT)
{
    const char* address = nullptr;
    if (lpFile && (strcasecmp(lpFile, "iexplore") == 0 || strcasecmp(lpFile, "iexplore.exe") == 0))
        address = lpParameters;
    else if (lpFile && HasWebScheme(lpFile) && (!lpParameters || !*lpParameters))
        address = lpFile;
    if (!IsOpenableWebAddress(address)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
    }
    bool lossless = false;
    const std::string utf8 = GbkToUtf8(address, &lossless);
    if (!lossless) {
        SetLastError(ERROR_ACCESS_DENIED);
        return reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
    }
    // Loaded once, so the null test and the call use the same pointer even if SetWebAddressOpener
    // runs in between.
    const WebAddressOpener opener = g_opener.load();
    if (!(opener ? opener(utf8) : StartXdgOpen(utf8))) return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    return reinterpret_cast<HINSTANCE>(SHELL_EXECUTE_OK);
}

void SetWebAddressOpener(WebAddressOpener opener)
{
    // Null brings back xdg-open for later calls.
    g_opener.store(opener);
}
