#pragma once
// Opaque handle types of the window layer. Window handles are 32-bit ids carried in a pointer-sized type, so that
// they compare with NULL, travel in WPARAM/LPARAM and fit the 32-bit fields of records that leave the process.

#include "platform/base/Types.h"

struct HWND__;
struct HINSTANCE__;
struct HCURSOR__;
struct HICON__;
struct HMENU__;
struct HDC__;
struct HBITMAP__;
struct HBRUSH__;
struct HIMC__;
struct HGLOBAL__;

using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;
using HCURSOR = HCURSOR__*;
using HICON = HICON__*;
using HMENU = HMENU__*;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HBRUSH = HBRUSH__*;
using HIMC = HIMC__*;
using HGLOBAL = HGLOBAL__*;
using HGDIOBJ = void*;

// A window handle as the 32-bit value that crosses a process or sits in a record field, and back.
inline DWORD HwndToId(HWND hWnd) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(hWnd)); }
inline HWND HwndFromId(DWORD nId) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(nId)); }
