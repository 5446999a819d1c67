#pragma once
// Window messages to windows of other processes of this user. A window is reachable from other processes once
// exported; handles of windows that are not ours are looked up among the exported endpoints.

#include "platform/Handles.h"

#include <string>

namespace platform {

// Makes a window of this process reachable by other processes; its handle names its endpoint.
bool IpcExportWindow(HWND hWnd);
// The endpoint of a destroyed window disappears.
void IpcForgetWindow(HWND hWnd);
// The folder of the endpoints (mode 0700); a setting, by default under $XDG_RUNTIME_DIR or /tmp.
void IpcSetRuntimeFolder(const std::string& strFolder);
std::string IpcGetRuntimeFolder();

bool IpcIsRemoteWindow(HWND hWnd);
bool IpcPostRemote(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
bool IpcSendRemote(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT nTimeoutMs, LRESULT* pResult);

} // namespace platform
