#pragma once
// The shell's one use here: opening a web address in the user's browser. Addresses come from chat lines and
// server text, so only http and https addresses of plain characters are handed on, and the browser is started
// through xdg-open with the address as its one argument, never through a shell.

#include <string>

#include "platform/base/Handles.h"

// Answers of ShellExecute at or below 32 are errors, as on Windows.
constexpr UINT_PTR SE_ERR_FNF = 2;
constexpr UINT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr UINT_PTR SE_ERR_NOASSOC = 31;
constexpr UINT_PTR SHELL_EXECUTE_OK = 42;

// Whether a (GBK) address may be opened: "http://" or "https://" (any case) and more after it, no space, quote,
// backquote, backslash or control byte anywhere, and whole double-byte characters only.
bool IsOpenableWebAddress(const char* address);

// The address is found in the file ("http://...") or, when the file is the browser ("iexplore"), in the
// parameters. Anything else, and every address IsOpenableWebAddress refuses, answers SE_ERR_ACCESSDENIED and
// opens nothing; the verb, directory and show command are not used.
HINSTANCE ShellExecute(HWND hWnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                       INT nShowCmd);

// What finally opens an accepted address (UTF-8). By default xdg-open started with posix_spawnp; tests put a
// recorder in its place. Answers whether the opener was started. Null restores the default.
using WebAddressOpener = bool (*)(const std::string& utf8Address);
void SetWebAddressOpener(WebAddressOpener opener);
