#pragma once
// The state behind the window calls: windows, classes and the per-thread queues, all guarded by one lock. Window
// procedures and backends are always called with the lock released.

#include "platform/window/DirtyRegion.h"
#include "platform/window/GdiSurface.h"
#include "platform/window/Window.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

class DisplayBackend;
class MessageQueue;
class QueueSignal;
// Signals the waitable object of a queue; takes the wait lock (after the window lock, never before).
void SignalQueue(QueueSignal* pSignal);

struct ClassRecord {
    std::string strName;
    WNDCLASS wc{};
};

struct TimerRecord {
    HWND hWnd = nullptr;
    UINT_PTR nId = 0;
    UINT nPeriod = 0;
    TIMERPROC pfnProc = nullptr;
    uint64_t nDue = 0;
};

struct PostedMessage {
    MSG msg{};
    bool bInput = false;
};

// A message sent from another thread (or process): the sender waits until bDone.
struct SentMessage {
    HWND hWnd = nullptr;
    UINT uMsg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT lResult = 0;
    bool bTaken = false;
    bool bDone = false;
    bool bAbandoned = false;
    MessageQueue* pSender = nullptr;
    DWORD dwSenderProcessId = 0; // another process's id; 0 for this process
    // WM_COPYDATA travels as a copy, so a sender that gave up leaves nothing dangling.
    std::vector<uint8_t> payload;
    COPYDATASTRUCT cds{};
    // Answers a sender in another process: whether the window got the message, and its result.
    std::function<void(bool, LRESULT)> fnReply;
};

struct WindowRecord {
    HWND hWnd = nullptr;
    std::shared_ptr<ClassRecord> pClass;
    WNDPROC pfnProc = nullptr;
    DWORD dwThreadId = 0;
    MessageQueue* pQueue = nullptr;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    HWND hParent = nullptr;
    HWND hOwner = nullptr;
    std::vector<HWND> children;
    RECT rcWindow{};  // parent client coordinates for a child, screen coordinates otherwise
    RECT rcRestore{}; // the normal rectangle while minimised or maximised
    std::string strText;
    LONG_PTR nId = 0;
    LONG_PTR nUserData = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    RECT rcUpdate{};         // the box of rgnUpdate
    DirtyRegion rgnUpdate;   // what needs painting, as rectangles
    bool bErase = false;
    bool bDestroying = false;
    bool bCreated = false;
    std::shared_ptr<GdiSurface> pSurface; // top-level windows only
};

class MessageQueue {
public:
    MessageQueue() = default;
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    DWORD m_dwThreadId = 0;
    std::condition_variable m_cvWake;
    std::deque<PostedMessage> m_posted;
    std::deque<std::shared_ptr<SentMessage>> m_sent;
    std::deque<std::function<void()>> m_tasks;
    std::vector<TimerRecord> m_timers;
    std::vector<HWND> m_windows;
    bool m_bQuit = false;
    int m_nQuitCode = 0;
    // Lets a wait on kernel objects wake for the queue (MsgWaitForMultipleObjects).
    std::shared_ptr<QueueSignal> m_pSignal;
    // Lets a wait on a descriptor wake for the queue (MsgWaitForDescriptor): an eventfd made on the first such
    // wait, written only while the thread is in that wait.
    int m_nWakeFd = -1;
    bool m_bDescriptorWait = false;
    bool m_bWakeFdWritten = false;

    // Lock held: something arrived or became due.
    void Wake();
};

class WindowSystem {
public:
    static WindowSystem& Get();

    std::mutex m_mutex;
    std::unordered_map<uint32_t, std::shared_ptr<WindowRecord>> m_windows;
    std::map<std::string, std::shared_ptr<ClassRecord>> m_classes; // keyed by the lower-case name
    std::unordered_map<DWORD, MessageQueue*> m_queues;
    std::vector<HWND> m_zOrder; // top-level windows, front first
    std::unordered_map<UINT, PostedRecordDeleter> m_deleters;
    std::unordered_set<UINT> m_localMessages;

    HWND m_hFocus = nullptr;
    HWND m_hCapture = nullptr;
    HWND m_hActive = nullptr;
    HWND m_hForeground = nullptr;
    HWND m_hLastFocus = nullptr;
    HWND m_hMouseWindow = nullptr;
    POINT m_ptCursor{};
    BYTE m_keyState[256]{};

    // The clock timers, message times and double clicks run on: the tick count, which tests may set.
    uint64_t NowMs();

    DisplayBackend* Backend();
    DisplayBackend* PeekBackend(); // without choosing one (one being made is waited for)
    // The display when it is there; null while StartBackend's is still being made (nothing waits for it).
    DisplayBackend* BackendIfReady();
    // Makes the display with the factory on a thread of its own; Backend() takes it when it is used.
    void StartBackend();
    void SetBackend(std::unique_ptr<DisplayBackend> pBackend);

    // Lock held.
    WindowRecord* Find(HWND hWnd);
    std::shared_ptr<WindowRecord> FindShared(HWND hWnd);
    MessageQueue* QueueOf(DWORD dwThreadId);
    HWND TopLevelOf(HWND hWnd);
    // Offset of the window's client origin inside its top-level surface, and on the screen.
    POINT OriginInTop(HWND hWnd);
    POINT OriginOnScreen(HWND hWnd);
    // The part of the window's client area not clipped by its ancestors, in top-level surface coordinates.
    RECT VisibleInTop(HWND hWnd);
    bool IsShown(HWND hWnd); // visible with every ancestor, not minimised
    HWND NewHandle();
    void DiscardPosted(std::deque<PostedMessage>& queue, HWND hWnd, std::vector<PostedMessage>* pOut);
    // Lets go the senders of messages waiting in the queue, for hWnd or (null) for any window: they get 0. The
    // replies owed to other processes are handed out, to be made with the lock released.
    void ReleaseSenders(MessageQueue* pQueue, HWND hWnd, std::vector<std::function<void(bool, LRESULT)>>* pReplies);

    // Calls the deleters of messages removed undelivered. Lock released.
    void FreeDiscarded(const std::vector<PostedMessage>& discarded);

private:
    WindowSystem() = default;
    // Lock held: the started display taken, and what was asked of it before it was there handed on.
    void TakeStartedLocked();
    // Until the display being made is there, without the lock: BackendIfReady's callers go on meanwhile.
    void WaitUntilMade();
    std::mutex m_backendMutex;
    std::unique_ptr<DisplayBackend> m_pBackend;
    std::future<std::unique_ptr<DisplayBackend>> m_startingBackend;  // while StartBackend's thread makes it
    std::shared_future<void> m_backendMade;                          // ready once that thread has made it
    uint32_t m_nNextHandle = 0;
};

// The calling thread's queue, created on first use when bCreate. Lock held.
MessageQueue* CurrentQueue(bool bCreate);
DWORD CurrentThreadId();

// Runs pending sent messages and tasks of the queue; answers whether anything ran. Unlocks around each call.
bool ProcessIncoming(std::unique_lock<std::mutex>& lock, MessageQueue* pQueue);

// Runs fn on the owner thread of hWnd, from its message retrieval (now, when that is the calling thread).
bool RunOnOwnerThread(HWND hWnd, std::function<void()> fn);

// Posts to a window of this process; false when there is none of that handle.
bool PostToLocalWindow(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Sends to a window of the calling thread or another; bWait=false with a time-out gives up after nTimeoutMs.
bool SendInternal(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT nTimeoutMs, LRESULT* pResult);

// Tells the backend about a top-level window's state. Lock released.
void NotifyBackendChanged(HWND hWnd);

// The surface's changed rectangles handed to the backend after drawing into a window. Lock released.
void PresentWindow(HWND hTop, const DirtyRegion& dirty);

// The window needs rc (client coordinates) painted; emptied by a paint. Lock held.
void AddUpdate(WindowRecord* p, const RECT& rc);
void ClearUpdate(WindowRecord* p);

} // namespace platform

namespace platform {

// Lets the MFC layer attach its object to a window before the window's first message. Per thread, one creation.
using CreateHook = void (*)(HWND hWnd, void* pContext);
void SetThreadCreateHook(CreateHook pfnHook, void* pContext);

LRESULT InvokeWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);


// Invalidates the visible children of hWnd that overlap rc (hWnd client coordinates), so they paint after it.
// Lock held.
void InvalidateChildrenOver(HWND hWnd, const RECT& rc);

// Lock held: the deepest shown window under a screen point, topmost windows first.
HWND WindowAtLocked(POINT pt);

// The ClipCursor rectangle, when one is set.
bool CursorClip(RECT* pRect);

} // namespace platform
