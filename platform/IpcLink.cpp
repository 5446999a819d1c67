/*
 * Answers for cross-process window messaging without any transport: queries and sends return
 * false, the folder reads back empty, and pResult stays unwritten.
 */
#include "platform/IpcLink.h"

namespace platform {

bool IpcExportWindow(HWND) { return false; }
void IpcForgetWindow(HWND) {}
void IpcSetRuntimeFolder(const std::string&) {}
std::string IpcGetRuntimeFolder() { return std::string(); }
bool IpcIsRemoteWindow(HWND) { return false; }
bool IpcPostRemote(HWND, UINT, WPARAM, LPARAM) { return false; }
bool IpcSendRemote(HWND, UINT, WPARAM, LPARAM, UINT, LRESULT*) { return false; }

} // namespace platform
