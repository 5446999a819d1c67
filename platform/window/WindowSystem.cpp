/*
 * Keeps the process-wide window records, message queues and display backend behind one
 * WindowSystem. The backend is either started early on another thread by StartDisplay or made when
 * first needed, with NoDisplay standing in when the factory is absent or yields nothing;
 * m_backendMutex guards it in both cases. The window lookups and the geometry built on them walk
 * m_windows through parent handles and take no lock of their own. Clearing a queue only collects
 * what was removed, so payloads are freed and replies run as separate steps.
 */
#include "platform/window/WindowSystem.h"

#include "platform/base/Time.h"
#include "platform/window/Cursor.h"
#include "platform/window/DisplayBackend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <random>
#include <unistd.h>

namespace platform {

WindowSystem& WindowSystem::Get()
{
    // Never destroyed: threads may still end after static destruction began.
    static WindowSystem* s_pSystem = new WindowSystem();
    return *s_pSystem;
}

uint64_t WindowSystem::NowMs() { return GetTickCount64(); }

namespace {

// The display of a program that handed in none: an empty screen on which nothing is shown.
class NoDisplay final : public DisplayBackend {
public:
    const char* GetName() const override { return "none"; }
    RECT GetScreenRect() override { return RECT{}; }
    RECT GetWorkArea() override { return RECT{}; }
    void OnWindowCreated(HWND, const DisplayWindowState&) override {}
    void OnWindowChanged(HWND, const DisplayWindowState&) override {}
    void OnWindowDestroyed(HWND) override {}
    void Present(HWND, const GdiSurface&, const RECT*, int) override {}
    void SetForeground(HWND) override {}
    void Flash(HWND) override {}
    void SetCursorShape(int) override {}
    void SetCursorVisible(bool) override {}
    void SetCursorClip(const RECT*) override {}
    void SetMouseCapture(bool) override {}
    bool SetClipboardText(const std::string&) override { return false; }
    bool GetClipboardText(std::string*) override { return false; }
    void SetImeRect(HWND, const RECT&) override {}
    bool CaptureScreen(GdiSurface*) override { return false; }
};

std::atomic<DisplayBackendFactory> g_displayFactory{nullptr};

} // namespace

void SetDisplayBackendFactory(DisplayBackendFactory factory) { g_displayFactory = factory; }

std::mutex& MediaLibraryStartMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool IsWindowlessByChoice()
{
    const char* pszChoice = std::getenv("VESK_DISPLAY");
    return pszChoice && std::strcmp(pszChoice, "headless") == 0;
}

void StartDisplay() { WindowSystem::Get().StartBackend(); }

void WindowSystem::StartBackend()
{
    std::lock_guard<std::mutex> lock(m_backendMutex);
    // A second call does nothing while a backend exists or is still being made.
    if (m_pBackend || m_startingBackend.valid()) return;
    DisplayBackendFactory factory = g_displayFactory;
    if (!factory) return;
    auto pMade = std::make_shared<std::promise<void>>();
    m_backendMade = pMade->get_future().share();
    m_startingBackend = std::async(std::launch::async, [factory, pMade] {
        // The destructor signals on a return and on a throw alike, so no waiter hangs. It runs
        // just before m_startingBackend itself turns ready, so a get() after the signal has next
        // to nothing left to wait for.
        struct Told {
            std::promise<void>& made;
            ~Told() { made.set_value(); }
        } told{*pMade};
        return factory();
    });
}

// Waits without holding m_backendMutex, so BackendIfReady can still answer meanwhile. The shared
// future is copied under the lock because another thread may consume m_startingBackend during the
// wait.
void WindowSystem::WaitUntilMade()
{
    std::shared_future<void> made;
    {
        std::lock_guard<std::mutex> lock(m_backendMutex);
        if (m_pBackend || !m_startingBackend.valid()) return;
        made = m_backendMade;
    }
    made.wait();
}

// Needs m_backendMutex held and a valid future: get() empties it, so it can be taken only once.
void WindowSystem::TakeStartedLocked()
{
    m_pBackend = m_startingBackend.get();
    if (!m_pBackend) m_pBackend = std::make_unique<NoDisplay>();
    ApplyCursorTo(m_pBackend.get());
}

// Blocks until a started display is made, or makes one on this thread. The future is checked again
// under the lock, since another thread may have taken it after the wait. The factory runs with the
// mutex held, so it must not ask for the backend itself.
DisplayBackend* WindowSystem::Backend()
{
    WaitUntilMade();
    std::lock_guard<std::mutex> lock(m_backendMutex);
    if (!m_pBackend) {
        if (m_startingBackend.valid())
            TakeStartedLocked();
        else if (DisplayBackendFactory factory = g_displayFactory)
            m_pBackend = factory();
        if (!m_pBackend) m_pBackend = std::make_unique<NoDisplay>();
    }
    return m_pBackend.get();
}

// Waits for a started display but never makes one; null means none was started or set.
DisplayBackend* WindowSystem::PeekBackend()
{
    WaitUntilMade();
    std::lock_guard<std::mutex> lock(m_backendMutex);
    if (!m_pBackend && m_startingBackend.valid()) TakeStartedLocked();
    return m_pBackend.get();
}

DisplayBackend* WindowSystem::BackendIfReady()
{
    std::lock_guard<std::mutex> lock(m_backendMutex);
    if (!m_pBackend && m_startingBackend.valid()) {
        // A zero wait only polls. Null tells the caller that the display is still being made; if
        // none was started, the code below makes one at once.
        if (m_startingBackend.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
        TakeStartedLocked();
    }
    if (!m_pBackend) {
        if (DisplayBackendFactory factory = g_displayFactory) m_pBackend = factory();
        if (!m_pBackend) m_pBackend = std::make_unique<NoDisplay>();
    }
    return m_pBackend.get();
}

// Pointers handed out earlier die with the old backend. Passing null leaves none, so the next
// Backend() makes one afresh.
void WindowSystem::SetBackend(std::unique_ptr<DisplayBackend> pBackend)
{
    std::unique_ptr<DisplayBackend> pOld, pStarted;
    {
        std::lock_guard<std::mutex> lock(m_backendMutex);
        // One being made is finished and let go with the old one, outside the lock.
        if (m_startingBackend.valid()) pStarted = m_startingBackend.get();
        pOld = std::move(m_pBackend);
        m_pBackend = std::move(pBackend);
    }
}

// The plain pointer is good only while the record stays in m_windows; FindShared keeps it alive
// beyond that.
WindowRecord* WindowSystem::Find(HWND hWnd)
{
    auto it = m_windows.find(HwndToId(hWnd));
    if (it == m_windows.end()) return nullptr;
    return it->second.get();
}

std::shared_ptr<WindowRecord> WindowSystem::FindShared(HWND hWnd)
{
    auto it = m_windows.find(HwndToId(hWnd));
    if (it == m_windows.end()) return nullptr;
    return it->second;
}

MessageQueue* WindowSystem::QueueOf(DWORD dwThreadId)
{
    auto it = m_queues.find(dwThreadId);
    return it == m_queues.end() ? nullptr : it->second;
}

// Follows hParent only from WS_CHILD windows, so a popup is its own top level. If a parent is
// gone, the last window found is returned.
HWND WindowSystem::TopLevelOf(HWND hWnd)
{
    WindowRecord* p = Find(hWnd);
    while (p && (p->dwStyle & WS_CHILD) && p->hParent) {
        WindowRecord* pParent = Find(p->hParent);
        if (!pParent) break;
        p = pParent;
    }
    return p ? p->hWnd : nullptr;
}

// A child's rectangle is relative to its parent, so the offsets add up: a child at (10,5) in a
// panel at (100,50) gives (110,55). The top window's own position is left out; OriginOnScreen adds
// it.
POINT WindowSystem::OriginInTop(HWND hWnd)
{
    POINT pt{0, 0};
    WindowRecord* p = Find(hWnd);
    while (p && (p->dwStyle & WS_CHILD) && p->hParent) {
        pt.x += p->rcWindow.left;
        pt.y += p->rcWindow.top;
        p = Find(p->hParent);
    }
    return pt;
}

POINT WindowSystem::OriginOnScreen(HWND hWnd)
{
    POINT pt = OriginInTop(hWnd);
    if (WindowRecord* pTop = Find(TopLevelOf(hWnd))) {
        pt.x += pTop->rcWindow.left;
        pt.y += pTop->rcWindow.top;
    }
    return pt;
}

// Clips the window to each ancestor in turn, in top-level coordinates. A child 50 wide at x 80 in
// a parent 100 wide keeps 80 to 100. Visibility styles are not considered here; IsShown does that.
RECT WindowSystem::VisibleInTop(HWND hWnd)
{
    WindowRecord* p = Find(hWnd);
    if (!p) return RECT{0, 0, 0, 0};
    POINT org = OriginInTop(hWnd);
    RECT rc{org.x, org.y, org.x + (p->rcWindow.right - p->rcWindow.left),
            org.y + (p->rcWindow.bottom - p->rcWindow.top)};
    HWND hParent = (p->dwStyle & WS_CHILD) ? p->hParent : nullptr;
    while (hParent) {
        WindowRecord* pParent = Find(hParent);
        if (!pParent) break;
        POINT po = OriginInTop(hParent);
        RECT rp{po.x, po.y, po.x + (pParent->rcWindow.right - pParent->rcWindow.left),
                po.y + (pParent->rcWindow.bottom - pParent->rcWindow.top)};
        if (!IntersectRect(&rc, &rc, &rp)) return RECT{0, 0, 0, 0};
        hParent = (pParent->dwStyle & WS_CHILD) ? pParent->hParent : nullptr;
    }
    return rc;
}

// One hidden or minimized ancestor hides the whole branch, and so does a parent whose record is
// gone.
bool WindowSystem::IsShown(HWND hWnd)
{
    WindowRecord* p = Find(hWnd);
    while (p) {
        if (!(p->dwStyle & WS_VISIBLE) || (p->dwStyle & WS_MINIMIZE)) return false;
        if (!(p->dwStyle & WS_CHILD) || !p->hParent) return true;
        p = Find(p->hParent);
    }
    return false;
}

HWND WindowSystem::NewHandle()
{
    // Random 32-bit values keep the handles of different processes apart, so that one can be exported under its
    // own value; small values stay free for the special handles.
    static std::mt19937 s_rng(static_cast<uint32_t>(std::random_device{}()) ^ static_cast<uint32_t>(getpid()));
    for (;;) {
        // Clears the top bit and the low four: 0x9234567B becomes 0x12345670. The result isn't
        // reserved until its record is in m_windows, so callers must serialise drawing and
        // inserting.
        uint32_t n = s_rng() & 0x7FFFFFF0u;
        if (n < 0x10000u) continue;
        if (m_windows.count(n)) continue;
        return HwndFromId(n);
    }
}

// Moves the window's messages to pOut in their order instead of dropping them, as their parameters
// may own memory that FreeDiscarded has to release.
void WindowSystem::DiscardPosted(std::deque<PostedMessage>& queue, HWND hWnd, std::vector<PostedMessage>* pOut)
{
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->msg.hwnd == hWnd) {
            pOut->push_back(*it);
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
}

// A null hWnd releases every sender in the queue.
void WindowSystem::ReleaseSenders(MessageQueue* pQueue, HWND hWnd,
                                  std::vector<std::function<void(bool, LRESULT)>>* pReplies)
{
    std::erase_if(pQueue->m_sent, [&](const std::shared_ptr<SentMessage>& pSent) {
        if (hWnd && pSent->hWnd != hWnd) return false;
        // Both flags are set before the wake-up, so the sender finds its message finished and
        // abandoned. Replies are only collected; the caller has to run them.
        pSent->bAbandoned = true;
        pSent->bDone = true;
        if (pSent->pSender) pSent->pSender->Wake();
        if (pSent->fnReply) pReplies->push_back(std::move(pSent->fnReply));
        return true;
    });
}

void WindowSystem::FreeDiscarded(const std::vector<PostedMessage>& discarded)
{
    for (const PostedMessage& pm : discarded) {
        PostedRecordDeleter pfn = nullptr;
        {
            // The lock covers just the lookup, so a deleter may use the window system itself. The
            // caller must not hold m_mutex here.
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_deleters.find(pm.msg.message);
            if (it != m_deleters.end()) pfn = it->second;
        }
        if (pfn) pfn(pm.msg.message, pm.msg.wParam, pm.msg.lParam);
    }
}

} // namespace platform
