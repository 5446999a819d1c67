/*
 * Keeps movable memory blocks and a clipboard session over the display backend. GlobalAlloc enters
 * each block in a live set, and calls that take a handle look it up there first, so an unknown or
 * null one is refused. Emptying, setting and getting need the clipboard open on the calling
 * thread; the text itself lives in the backend, and only the last block handed out for reading is
 * kept here. One mutex guards the set, the opening thread and that block, and is let go before the
 * backend is called.
 */
#include "platform/window/Clipboard.h"

#include "platform/base/CodePage.h"
#include "platform/base/Thread.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/WindowSystem.h"

#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

struct HGLOBAL__ {
    std::vector<uint8_t> bytes;
    int nLocks = 0;
};

namespace {

std::mutex g_mutex;
std::unordered_set<HGLOBAL> g_blocks;
DWORD g_dwOpenThread = 0;
HGLOBAL g_hIncoming = nullptr; // what GetClipboardData handed out while open

// The caller holds g_mutex. The handle is only a lookup key here, so it can be tested without
// being read.
bool LiveLocked(HGLOBAL h) { return h && g_blocks.count(h); }

void FreeLocked(HGLOBAL h)
{
    if (!LiveLocked(h)) return;
    g_blocks.erase(h);
    delete h;
}

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    if (dwBytes > (256u << 20)) return nullptr;
    auto* p = new HGLOBAL__();
    p->bytes.assign(dwBytes, 0);
    (void)uFlags;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_blocks.insert(p);
    return p;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!LiveLocked(hMem)) return nullptr;
    ++hMem->nLocks;
    // A zero-sized block still answers a usable address.
    if (hMem->bytes.empty()) hMem->bytes.reserve(1);
    return hMem->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!LiveLocked(hMem) || hMem->nLocks == 0) return FALSE;
    // TRUE while locks remain: after two GlobalLock calls the first unlock answers TRUE and the
    // second FALSE.
    return --hMem->nLocks > 0;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return LiveLocked(hMem) ? hMem->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!LiveLocked(hMem)) return hMem;
    FreeLocked(hMem);
    return nullptr;
}

BOOL OpenClipboard(HWND /*hWndNewOwner*/)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const DWORD self = GetCurrentThreadId();
    // The thread that has it open may open it again, but nothing counts the openings: one
    // CloseClipboard ends them.
    if (g_dwOpenThread && g_dwOpenThread != self) return FALSE;
    g_dwOpenThread = self;
    return TRUE;
}

BOOL CloseClipboard()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_dwOpenThread != GetCurrentThreadId()) return FALSE;
    g_dwOpenThread = 0;
    FreeLocked(g_hIncoming);
    g_hIncoming = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_dwOpenThread != GetCurrentThreadId()) return FALSE;
    }
    platform::WindowSystem::Get().Backend()->SetClipboardText(std::string());
    return TRUE;
}

HGLOBAL SetClipboardData(UINT uFormat, HGLOBAL hMem)
{
    std::string strGbk;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_dwOpenThread != GetCurrentThreadId() || uFormat != CF_TEXT || !LiveLocked(hMem)) return nullptr;
        // The text ends at its NUL or at the end of the block, whichever comes first.
        const auto* p = reinterpret_cast<const char*>(hMem->bytes.data());
        strGbk.assign(p, strnlen(p, hMem->bytes.size()));
        // Freed before the backend answers, so the caller loses the block even when the text is
        // refused and null comes back.
        FreeLocked(hMem); // the clipboard owns it now
    }
    if (!platform::WindowSystem::Get().Backend()->SetClipboardText(GbkToUtf8(strGbk))) return nullptr;
    return hMem;
}

HGLOBAL GetClipboardData(UINT uFormat)
{
    if (uFormat != CF_TEXT) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_dwOpenThread != GetCurrentThreadId()) return nullptr;
    }
    std::string strUtf8;
    if (!platform::WindowSystem::Get().Backend()->GetClipboardText(&strUtf8) || strUtf8.empty()) return nullptr;
    const std::string strGbk = Utf8ToGbk(strUtf8);
    // GlobalAlloc fills with zeros, so the extra byte is the closing NUL: a two-byte text takes
    // three.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, strGbk.size() + 1);
    if (!h) return nullptr;
    std::memcpy(h->bytes.data(), strGbk.data(), strGbk.size());
    std::lock_guard<std::mutex> lock(g_mutex);
    // A second read in the same session ends the block given by the first.
    FreeLocked(g_hIncoming);
    g_hIncoming = h;
    return h;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (format != CF_TEXT) return FALSE;
    std::string strUtf8;
    return platform::WindowSystem::Get().Backend()->GetClipboardText(&strUtf8) && !strUtf8.empty();
}
