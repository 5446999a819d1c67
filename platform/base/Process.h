#pragma once
// Processes: starting a program with an argument vector (never through a shell), the waitable handle of a started
// process, this process's command line, and opening a web address in the desktop's browser.
//
// Command lines are GBK text in the Windows form: the program first, arguments separated by blanks, an argument
// with blanks enclosed in double quotes (a quote inside one is written \"). CreateProcess splits a line by those
// rules (stepping over double-byte characters) and hands each argument to the program as one UTF-8 argument.

#include "platform/base/Types.h"
#include "platform/base/Waitable.h"

#include <string>
#include <vector>

struct STARTUPINFO {
    DWORD cb;
    DWORD dwFlags;
    WORD wShowWindow;
};
constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

struct PROCESS_INFORMATION {
    HANDLE hProcess; // waitable: signalled when the process has ended; close it with CloseHandle
    HANDLE hThread;  // always null here
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// Starts lpApplicationName (Windows form; null: the line's first argument) with the arguments of lpCommandLine,
// whose first argument is the program's own name. The environment and the working folder are this process's
// (the other arguments are accepted and ignored). FALSE when the program cannot be started (last error set).
BOOL CreateProcess(LPCSTR lpApplicationName, LPCSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                   LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, const STARTUPINFO* lpStartupInfo,
                   PROCESS_INFORMATION* lpProcessInformation);
// STILL_ACTIVE while it runs; the exit status (or 128 + the signal) once it has ended.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Ends the process at once.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);

// This process's command line in the Windows form (GBK), as SetProcessCommandLine made it; the running
// executable alone before that.
LPCSTR GetCommandLine();

namespace platform {
// Makes the command line from main's arguments: each is taken as UTF-8 and converted to GBK once (a character
// GBK cannot hold becomes '?'); argv[0] is replaced by the running executable's Windows-form path.
void SetProcessCommandLine(int argc, char** argv);
// The arguments part of GetCommandLine (after the program), as MFC's m_lpCmdLine.
LPCSTR GetCommandLineArguments();
// A line's arguments by the Windows rules.
std::vector<std::string> SplitCommandLine(const std::string& strLine);
// An argument in the form SplitCommandLine reads back: quoted when it holds a blank or a quote, or is empty.
std::string QuoteArgument(const std::string& strArgument);
} // namespace platform

// ShellExecute opens only web addresses, in the desktop's browser (xdg-open, or the program VESK_URL_OPENER
// names), passing the address as one argument (UTF-8), never through a shell: lpFile is the address, or "iexplore"
// with the address in lpParameters. Addresses come from chat lines and server text: anything IsOpenableWebAddress
// refuses is refused with SE_ERR_NOASSOC and opens nothing. The result is above 32 on success.
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_NOASSOC = 31;
INT_PTR ShellExecute(void* hWnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                     int nShowCmd);
// "http://" or "https://" (any case) with more after it; no blank, quote, backquote, backslash or control byte
// anywhere; whole GBK double-byte characters only.
bool IsOpenableWebAddress(LPCSTR pszAddress);
// Shows a folder (Windows form) in the desktop's file manager the way ShellExecute opens addresses (xdg-open, or the
// test opener, with the POSIX path as one argument). Only an existing folder is opened, never a file: a document or
// a program named in chat text must not start. FALSE when refused or not started.
BOOL ShellOpenFolder(LPCSTR pszFolder);

namespace platform {
// What opens an accepted address (UTF-8) in place of the browser, for tests; answers whether it was opened.
// Null restores the browser.
using WebAddressOpener = bool (*)(const std::string& strUtf8Address);
void SetWebAddressOpener(WebAddressOpener opener);
// Whether an address handed to the desktop could open: a test opener or VESK_URL_OPENER is set, or a browser is
// there the way xdg-open looks for one (BROWSER, or a browser program on PATH). Without one a link opens nothing.
bool HasWebBrowser();
} // namespace platform
