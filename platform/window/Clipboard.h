#pragma once
// The clipboard as CF_TEXT: GBK bytes here, UTF-8 on the desktop. Movable memory blocks (GlobalAlloc) carry the
// text in and out; SetClipboardData takes the block.

#include "platform/base/Handles.h"

constexpr UINT CF_TEXT = 1;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
// NULL when freed.
HGLOBAL GlobalFree(HGLOBAL hMem);

// One thread holds the clipboard open at a time.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HGLOBAL SetClipboardData(UINT uFormat, HGLOBAL hMem);
// The block stays the clipboard's: valid until the clipboard is closed.
HGLOBAL GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
