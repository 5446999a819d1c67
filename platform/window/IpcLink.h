#pragma once
// Window messages to windows of other processes of this user. A window is reachable from other processes once
// exported; handles of windows that are not ours are looked up among the exported endpoints. PostMessage,
// SendMessage(Timeout) and IsWindow use this by themselves for such handles; only 32-bit parameters cross, and
// WM_COPYDATA's payload. Every connection is checked for our user (SO_PEERCRED) and every frame for its size.

#include "platform/base/Handles.h"

#include <string>

namespace platform {

// Makes a window of this process reachable by other processes; its handle names its endpoint.
bool IpcExportWindow(HWND hWnd);
// The endpoint of a destroyed window disappears.
void IpcForgetWindow(HWND hWnd);
// The folder of the endpoints, mode 0700 and ours, else nothing is exported: the VESK_IPC_DIR setting, by default
// $XDG_RUNTIME_DIR/vesk-windows, or /tmp/vesk-windows-<uid> without a runtime folder.
void IpcSetRuntimeFolder(const std::string& strFolder);
std::string IpcGetRuntimeFolder();

bool IpcIsRemoteWindow(HWND hWnd);
// The process that exported another process's window.
bool IpcGetRemoteProcessId(HWND hWnd, DWORD* pdwPid);
bool IpcPostRemote(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
bool IpcSendRemote(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT nTimeoutMs, LRESULT* pResult);

} // namespace platform
