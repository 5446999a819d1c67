/*
 * Starts child processes with posix_spawn and reports on them through waitable handles, keeps this
 * process's command line as GBK text, and hands web addresses and folders to a desktop opener.
 * CreateProcess splits its line, turns program and arguments into UTF-8 and calls Spawn, which
 * gives the child to a watcher thread; that thread's Finish call is what ends a wait and fixes the
 * exit code. ShellExecute and ShellOpenFolder go through the same Spawn once their input passes
 * the checks, unless a replacement opener is set. The command line is shared state behind
 * LineMutex, and SetProcessCommandLine belongs before anyone keeps a pointer to it.
 */
#include "platform/base/Process.h"

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/base/Thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// One started child, shared by its handle and its watcher thread. The ended flag and the exit code
// change together under StateLock; the pid is const, so Pid takes no lock.
class ProcessObject : public platform::WaitableObject {
public:
    explicit ProcessObject(pid_t pid) : m_pid(pid) {}
    // Takes no lock itself, so the caller must already hold StateLock.
    bool IsSignalledLocked() const override { return m_bEnded; }

    void Finish(DWORD dwExitCode)
    {
        std::lock_guard<std::mutex> lock(StateLock());
        m_bEnded = true;
        m_dwExitCode = dwExitCode;
        // Comes after the flag is set and under the same lock, so a woken waiter finds the process
        // ended.
        WakeWaitersLocked();
    }
    // Writes *pdwCode whether or not the child has ended; the result tells which. pdwCode must not
    // be null.
    bool GetExitCode(DWORD* pdwCode)
    {
        std::lock_guard<std::mutex> lock(StateLock());
        *pdwCode = m_bEnded ? m_dwExitCode : STILL_ACTIVE;
        return m_bEnded;
    }
    pid_t Pid() const { return m_pid; }

private:
    const pid_t m_pid;
    bool m_bEnded = false;
    DWORD m_dwExitCode = STILL_ACTIVE;
};

// Reaps the child as soon as it ends, so that none is left a zombie, and signals its handle.
void WatchChild(const std::shared_ptr<ProcessObject>& pProcess)
{
    // The thread holds its own reference, so the object outlives a caller that closes the handle
    // or never asked for one.
    std::thread([pProcess] {
        int status = 0;
        pid_t r;
        // A signal handled in this thread can interrupt the wait; without the retry the child
        // would be reported as ended while still running.
        do {
            r = waitpid(pProcess->Pid(), &status, 0);
        } while (r < 0 && errno == EINTR);
        // Exit status 3 gives 3, death by SIGKILL (9) gives 128 + 9 = 137. If waitpid fails the
        // code stays 0, and Finish still runs so that no waiter hangs.
        DWORD dwCode = 0;
        if (r > 0 && WIFEXITED(status)) dwCode = static_cast<DWORD>(WEXITSTATUS(status));
        if (r > 0 && WIFSIGNALED(status)) dwCode = 128u + static_cast<DWORD>(WTERMSIG(status));
        pProcess->Finish(dwCode);
    }).detach();
}

// Starts the program with the UTF-8 arguments; a program without a folder is looked up in PATH.
std::shared_ptr<ProcessObject> Spawn(const std::string& strProgram, const std::vector<std::string>& args)
{
    // The pointers borrow the strings in args, which must stay unchanged until the spawn call
    // returns. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool bSearch = strProgram.find('/') == std::string::npos;
    const int rc = bSearch ? posix_spawnp(&pid, strProgram.c_str(), nullptr, nullptr, argv.data(), environ)
                           : posix_spawn(&pid, strProgram.c_str(), nullptr, nullptr, argv.data(), environ);
    // The posix_spawn calls return the error number instead of setting errno.
    if (rc != 0) {
        SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pProcess = std::make_shared<ProcessObject>(pid);
    WatchChild(pProcess);
    return pProcess;
}

// Allocated once and not destroyed, like the object in Line, so both still work while other static
// objects are being torn down at exit.
std::mutex& LineMutex()
{
    static std::mutex* p = new std::mutex;
    return *p;
}

struct CommandLine {
    std::string strFull;
    std::string strArguments;
};

CommandLine& Line()
{
    static CommandLine* p = new CommandLine;
    return *p;
}

// The zeroed buffer makes the result an empty string when GetModuleFileName writes nothing.
std::string OwnProgramPath()
{
    char szPath[MAX_PATH * 2] = {};
    GetModuleFileName(nullptr, szPath, sizeof(szPath));
    return szPath;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

namespace platform {

std::vector<std::string> SplitCommandLine(const std::string& strLine)
{
    std::vector<std::string> args;
    const char* p = strLine.c_str();
    const size_t n = strLine.size();
    size_t i = 0;
    for (;;) {
        while (i < n && IsBlank(p[i]))
            ++i;
        if (i >= n) break;
        std::string arg;
        bool bQuoted = false;
        while (i < n && (bQuoted || !IsBlank(p[i]))) {
            if (p[i] == '\\') {
                size_t nSlashes = 0;
                while (i < n && p[i] == '\\') {
                    ++nSlashes;
                    ++i;
                }
                // Backslashes are special only before a quote: each pair yields one, and an odd
                // one left over makes the quote literal. After an even run the quote is not
                // consumed here; the next pass sees it and toggles bQuoted.
                if (i < n && p[i] == '"') {
                    arg.append(nSlashes / 2, '\\');
                    if (nSlashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(nSlashes, '\\');
                }
                continue;
            }
            if (p[i] == '"') {
                bQuoted = !bQuoted;
                ++i;
                continue;
            }
            // A double-byte character is taken whole: its trail byte may be 0x5C.
            const size_t nChar = GbkCharSize(p + i, n - i);
            arg.append(p + i, nChar);
            i += nChar;
        }
        // Reached for "" as well, so an empty quoted argument is kept as an empty string.
        args.push_back(arg);
    }
    return args;
}

std::string QuoteArgument(const std::string& strArgument)
{
    const bool bPlain = !strArgument.empty() && strArgument.find_first_of(" \t\"") == std::string::npos;
    if (bPlain) return strArgument;
    std::string out = "\"";
    size_t nSlashes = 0;
    const char* p = strArgument.c_str();
    const size_t n = strArgument.size();
    for (size_t i = 0; i < n;) {
        const size_t nChar = GbkCharSize(p + i, n - i);
        // nSlashes counts the backslashes directly before the current position. The size test
        // keeps a trail byte 0x5C from being counted as one.
        if (nChar == 1 && p[i] == '\\') {
            ++nSlashes;
            out += '\\';
        } else if (nChar == 1 && p[i] == '"') {
            // The run is already in out once, so this doubles it and adds one to escape the quote:
            // \" becomes \\\", which splits back to one backslash and a literal quote.
            out.append(nSlashes + 1, '\\');
            out += '"';
            nSlashes = 0;
        } else {
            out.append(p + i, nChar);
            nSlashes = 0;
        }
        i += nChar;
    }
    // Doubles a trailing run, since the closing quote follows it; a single backslash there would
    // escape that quote and leave the argument open.
    out.append(nSlashes, '\\');
    out += '"';
    return out;
}

// Replaces both strings, so pointers returned earlier by GetCommandLine or GetCommandLineArguments
// may no longer be valid. The arguments "a b" and c are stored as "a b" c, with the program path
// put in front for the full line.
void SetProcessCommandLine(int argc, char** argv)
{
    std::string strArguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) strArguments += ' ';
        strArguments += QuoteArgument(Utf8ToGbk(argv[i] ? argv[i] : ""));
    }
    std::lock_guard<std::mutex> lock(LineMutex());
    Line().strArguments = strArguments;
    Line().strFull = QuoteArgument(OwnProgramPath()) + (strArguments.empty() ? "" : " " + strArguments);
}

LPCSTR GetCommandLineArguments()
{
    std::lock_guard<std::mutex> lock(LineMutex());
    // The pointer leads into the shared string; the lock covers fetching it, not the caller's
    // later reading.
    return Line().strArguments.c_str();
}

} // namespace platform

LPCSTR GetCommandLine()
{
    std::lock_guard<std::mutex> lock(LineMutex());
    // Filled in on first use when SetProcessCommandLine has not run; a later call to that function
    // replaces it.
    if (Line().strFull.empty()) Line().strFull = platform::QuoteArgument(OwnProgramPath());
    return Line().strFull.c_str();
}

BOOL CreateProcess(LPCSTR lpApplicationName, LPCSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                   BOOL, DWORD, LPVOID, LPCSTR, const STARTUPINFO*, PROCESS_INFORMATION* lpProcessInformation)
{
    // Cleared first, so every failure return leaves null handles.
    if (lpProcessInformation) std::memset(lpProcessInformation, 0, sizeof(*lpProcessInformation));
    std::vector<std::string> args = platform::SplitCommandLine(lpCommandLine ? lpCommandLine : "");
    std::string strProgram = lpApplicationName ? lpApplicationName : (args.empty() ? "" : args.front());
    if (strProgram.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A program given without a command line still gets its own name as argv[0].
    if (args.empty()) args.push_back(strProgram);
    std::string strPosix;
    const bool bHasFolder = strProgram.find_first_of("\\/") != std::string::npos;
    if (bHasFolder) {
        // Fails only for text that is not GBK. A program that does not exist passes here and is
        // reported by Spawn.
        if (!ResolvePath(strProgram, strPosix)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
    } else {
        strPosix = GbkToUtf8(strProgram);
    }
    std::vector<std::string> utf8;
    for (const std::string& a : args)
        utf8.push_back(GbkToUtf8(a));
    std::shared_ptr<ProcessObject> pProcess = Spawn(strPosix, utf8);
    if (!pProcess) return FALSE;
    // Without this structure no handle is registered, yet the watcher thread still reaps the
    // child.
    if (lpProcessInformation) {
        lpProcessInformation->dwProcessId = static_cast<DWORD>(pProcess->Pid());
        lpProcessInformation->hProcess = platform::RegisterHandle(pProcess);
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto pProcess = platform::LookupHandleAs<ProcessObject>(hProcess);
    if (!pProcess || !lpExitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A running process is not a failure: the caller gets STILL_ACTIVE and TRUE.
    pProcess->GetExitCode(lpExitCode);
    return TRUE;
}

// Returns without waiting for the end. The requested exit code is not used: a child killed here
// reports 137 through its watcher.
BOOL TerminateProcess(HANDLE hProcess, UINT /*uExitCode*/)
{
    auto pProcess = platform::LookupHandleAs<ProcessObject>(hProcess);
    if (!pProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD dwCode = 0;
    if (!pProcess->GetExitCode(&dwCode)) kill(pProcess->Pid(), SIGKILL);
    return TRUE;
}

namespace {

std::atomic<platform::WebAddressOpener> g_webOpener{nullptr};

bool HasWebScheme(const char* p)
{
    const size_t n = std::strlen(p);
    for (const char* scheme : {"http://", "https://"})
        if (n > std::strlen(scheme) && strncasecmp(p, scheme, std::strlen(scheme)) == 0) return true;
    return false;
}

} // namespace

bool IsOpenableWebAddress(LPCSTR pszAddress)
{
    if (!pszAddress || !HasWebScheme(pszAddress)) return false;
    for (const char* p = pszAddress; *p;) {
        const auto b = static_cast<BYTE>(*p);
        if (IsGbkLeadByte(b)) {
            // A lead byte needs its trail byte; a cut character would take the next one with it.
            if (static_cast<BYTE>(p[1]) < 0x40) return false;
            p += 2;
            continue;
        }
        // Lead bytes were handled above, so 0x7F and up here means DEL or a high byte that starts
        // no character.
        if (b <= 0x20 || b >= 0x7F || b == '"' || b == '\'' || b == '`' || b == '\\') return false;
        ++p;
    }
    return true;
}

INT_PTR ShellExecute(void*, LPCSTR /*lpOperation*/, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR, int)
{
    std::string strUrl = lpFile ? lpFile : "";
    if (strcasecmp(strUrl.c_str(), "iexplore") == 0 || strcasecmp(strUrl.c_str(), "iexplore.exe") == 0)
        strUrl = lpParameters ? lpParameters : "";
    bool bLossless = false;
    // Text that does not convert without loss is refused below, since the opener would receive a
    // different address from the one checked.
    const std::string strUtf8 = GbkToUtf8(strUrl, &bLossless);
    if (!IsOpenableWebAddress(strUrl.c_str()) || !bLossless) return SE_ERR_NOASSOC;
    // Loaded once, so the pointer tested is the one called even if another thread changes it.
    if (const platform::WebAddressOpener opener = g_webOpener.load()) return opener(strUtf8) ? 42 : SE_ERR_FNF;
    const char* pszOpener = std::getenv("VESK_URL_OPENER");
    const std::string strOpener = pszOpener && *pszOpener ? pszOpener : "xdg-open";
    // 42 is simply a value above 32; it means the opener was started, not that a page was shown.
    return Spawn(strOpener, {strOpener, strUtf8}) ? 42 : SE_ERR_FNF;
}

BOOL ShellOpenFolder(LPCSTR pszFolder)
{
    std::string strPosix;
    struct stat st {};
    // The order matters: stat needs the resolved path, and st_mode means something only after stat
    // succeeds.
    if (!pszFolder || !*pszFolder || !ResolvePath(pszFolder, strPosix) || stat(strPosix.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return FALSE;
    if (const platform::WebAddressOpener opener = g_webOpener.load()) return opener(strPosix) ? TRUE : FALSE;
    const char* pszOpener = std::getenv("VESK_URL_OPENER");
    const std::string strOpener = pszOpener && *pszOpener ? pszOpener : "xdg-open";
    return Spawn(strOpener, {strOpener, strPosix}) ? TRUE : FALSE;
}

void platform::SetWebAddressOpener(WebAddressOpener opener)
{
    g_webOpener.store(opener);
}

bool platform::HasWebBrowser()
{
    if (g_webOpener.load()) return true;
    // A non-empty variable is enough; whether the program it names exists is not checked.
    for (const char* pszVariable : {"VESK_URL_OPENER", "BROWSER"})
        if (const char* p = std::getenv(pszVariable); p && *p) return true;
    const char* pszPath = std::getenv("PATH");
    if (!pszPath) return false;
    static const char* const BROWSERS[] = {"x-www-browser",  "www-browser",     "gnome-www-browser", "firefox",
                                           "firefox-esr",    "chromium",        "chromium-browser",  "google-chrome",
                                           "epiphany",       "epiphany-browser", "konqueror",        "falkon",
                                           "midori",         "qutebrowser",     "lynx",              "w3m",
                                           "links",          "links2",          "elinks"};
    const std::string strPath = pszPath;
    for (size_t nStart = 0; nStart <= strPath.size();) {
        // The last folder has no colon after it, so npos is cut to the length. For "/usr/bin:/bin"
        // (13 characters) nEnd is 8, then 13; nStart becomes 14 and the loop ends.
        const size_t nEnd = std::min(strPath.find(':', nStart), strPath.size());
        const std::string strFolder = strPath.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        // An empty PATH entry stands for the working folder; it is skipped, as it would otherwise
        // be searched as "/".
        if (strFolder.empty()) continue;
        for (const char* pszBrowser : BROWSERS)
            if (access((strFolder + "/" + pszBrowser).c_str(), X_OK) == 0) return true;
    }
    return false;
}
