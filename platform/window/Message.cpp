/*
 * Gives a thread its message queue and builds posting, sending, retrieving, dispatching and
 * waiting on it. Messages enter a queue through Push, as a SentMessage in m_sent or as a task in
 * m_tasks; the owner thread takes them out in Retrieve and ProcessIncoming, sent messages and
 * tasks ahead of posted ones. Queues, windows, timers and key state are guarded by the one
 * WindowSystem mutex, which is released around window procedures, tasks and replies, so a record
 * pointer found before such a call must not be used after it. Handles unknown in this process go
 * on to the IPC link.
 */
#include "platform/window/Message.h"

#include "platform/base/LastError.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/Input.h"
#include "platform/window/IpcLink.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

// Called with the WindowSystem mutex released: a window procedure may itself send or post, which
// takes that mutex.
LRESULT InvokeWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

namespace {

// Owns the calling thread's queue; its end discards what the thread left behind.
struct ThreadQueueHolder {
    // Null until the thread first calls CurrentQueue(true).
    MessageQueue* pQueue = nullptr;
    ~ThreadQueueHolder();
};

thread_local ThreadQueueHolder t_holder;

// Both ends count, and 0 with 0 means no filter at all: WM_TIMER to WM_TIMER lets only timers
// through, 0 to 0 everything.
bool InRange(UINT uMsg, UINT nMin, UINT nMax) { return (nMin == 0 && nMax == 0) || (uMsg >= nMin && uMsg <= nMax); }

// Lock held. A null filter takes every message and -1 only those without a window. Otherwise the
// filter window and its descendants match, found by climbing from the message's window through
// hParent for as long as WS_CHILD is set. The handle is compared before it is looked up, so
// messages left by a destroyed window still match that window's own handle.
bool WindowMatches(WindowSystem& ws, HWND hMsg, HWND hFilter)
{
    if (!hFilter) return true;
    if (hFilter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return hMsg == nullptr;
    for (HWND h = hMsg; h;) {
        if (h == hFilter) return true;
        WindowRecord* p = ws.Find(h);
        if (!p || !(p->dwStyle & WS_CHILD)) break;
        h = p->hParent;
    }
    return false;
}

// Lock held. Runs as an input message is removed from a queue, so the key state follows what
// threads have read, not what the user has done meanwhile.
void UpdateKeyState(WindowSystem& ws, const MSG& msg)
{
    auto press = [&](UINT vk, bool bDown) {
        if (vk > 255) return;
        if (bDown) {
            // The low bit is the toggle and 0x80 means held. Only a change from up to down flips
            // the toggle, so auto-repeat leaves it alone: 0x00 becomes 0x81 on the press, stays
            // 0x81 on repeats, 0x01 on release and 0x80 on the next press.
            if (!(ws.m_keyState[vk] & 0x80)) ws.m_keyState[vk] ^= 0x01;
            ws.m_keyState[vk] |= 0x80;
        } else {
            ws.m_keyState[vk] &= static_cast<BYTE>(~0x80);
        }
    };
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        press(static_cast<UINT>(msg.wParam), true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        press(static_cast<UINT>(msg.wParam), false);
        break;
    case WM_LBUTTONDOWN:
    // A double-click message takes the place of the second button-down, so it has to count as a
    // press too.
    case WM_LBUTTONDBLCLK:
        press(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        press(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        press(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        press(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        press(VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        press(VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

// WM_MOUSEWHEEL lies above this range; callers that want the wheel test for it themselves.
bool IsMouseMessage(UINT uMsg) { return uMsg >= WM_MOUSEMOVE && uMsg <= WM_MBUTTONDBLCLK; }

// Lock held. Returns the first window in the queue's own order that has something to paint. The
// update rectangle is left as it is, so the same window is found again until its painting empties
// the rectangle.
HWND FindPaintWindow(WindowSystem& ws, MessageQueue* pQueue, HWND hFilter)
{
    for (HWND h : pQueue->m_windows) {
        WindowRecord* p = ws.Find(h);
        if (!p || IsRectEmpty(&p->rcUpdate) || !p->bCreated || p->bDestroying) continue;
        if (!ws.IsShown(h) || !WindowMatches(ws, h, hFilter)) continue;
        return h;
    }
    return nullptr;
}

// Input is told apart from other messages so that GetOrPeek can do the cursor work after the lock
// is released.
enum class Retrieved { None, Message, Input };

// Lock held. Sent messages and tasks run first; then posted and input messages, the quit request, paints, timers.
Retrieved Retrieve(std::unique_lock<std::mutex>& lock, MessageQueue* pQueue, MSG* pMsg, HWND hFilter, UINT nMin,
                   UINT nMax, bool bRemove, bool bWait)
{
    WindowSystem& ws = WindowSystem::Get();
    // A wake does not say what arrived, so each round looks at everything again in the same order.
    for (;;) {
        // This drops the lock while it runs code, so it must come before any iterator or pointer
        // into the queue is taken.
        while (ProcessIncoming(lock, pQueue)) {
        }
        for (auto it = pQueue->m_posted.begin(); it != pQueue->m_posted.end(); ++it) {
            if (!InRange(it->msg.message, nMin, nMax) || !WindowMatches(ws, it->msg.hwnd, hFilter)) continue;
            *pMsg = it->msg;
            // Read before the erase, which invalidates the iterator.
            const bool bInput = it->bInput;
            if (bRemove) {
                pQueue->m_posted.erase(it);
                // A peek that leaves the message in place must not count the key, or its later
                // removal would count it twice.
                if (bInput) UpdateKeyState(ws, *pMsg);
            }
            return bInput ? Retrieved::Input : Retrieved::Message;
        }
        // The clock only for what is made on the spot (quit, paint, timers): once a call, none for a posted
        // message.
        const uint64_t now = ws.NowMs();
        // The quit request passes every filter, but only once no matching posted message is left.
        // A peek without removal keeps it pending.
        if (pQueue->m_bQuit) {
            *pMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(pQueue->m_nQuitCode), 0, static_cast<DWORD>(now), {}};
            if (bRemove) pQueue->m_bQuit = false;
            return Retrieved::Message;
        }
        // Paint messages are never stored: one is made up here whenever a window still has an
        // update rectangle.
        if (InRange(WM_PAINT, nMin, nMax)) {
            if (HWND h = FindPaintWindow(ws, pQueue, hFilter)) {
                *pMsg = MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(now), ws.m_ptCursor};
                return Retrieved::Message;
            }
        }
        // The earliest due time among the timers that pass the filter; UINT64_MAX stands for none,
        // and the wait then has no limit.
        uint64_t nNextDue = UINT64_MAX;
        if (InRange(WM_TIMER, nMin, nMax)) {
            for (TimerRecord& t : pQueue->m_timers) {
                if (!WindowMatches(ws, t.hWnd, hFilter)) continue;
                if (now >= t.nDue) {
                    *pMsg = MSG{t.hWnd, WM_TIMER, t.nId, reinterpret_cast<LPARAM>(t.pfnProc), static_cast<DWORD>(now),
                                ws.m_ptCursor};
                    // The next period counts from now: a late timer fires once, never in a burst.
                    if (bRemove) t.nDue = now + t.nPeriod;
                    return Retrieved::Message;
                }
                if (t.nDue < nNextDue) nNextDue = t.nDue;
            }
        }
        if (!bWait) return Retrieved::None;
        if (nNextDue != UINT64_MAX && IsTestClockSet()) {
            // A set clock moves without telling the queue: look again soon.
            pQueue->m_cvWake.wait_for(lock, std::chrono::milliseconds(2));
        } else if (nNextDue != UINT64_MAX) {
            // Due timers have returned above, so the difference is positive: with now at 1000 and
            // timers due at 1040 and 1015, the sleep lasts at most 15 ms.
            pQueue->m_cvWake.wait_for(lock, std::chrono::milliseconds(nNextDue - now));
        } else {
            // The wait gives up the mutex and sleeps in one step, and arrivals are queued under
            // that mutex, so none can slip in between the scan and the sleep.
            pQueue->m_cvWake.wait(lock);
        }
    }
}

// After a mouse message leaves the queue: the window under the pointer is asked for its cursor, as on every move.
void AfterInput(const MSG& msg)
{
    if (!IsMouseMessage(msg.message) || !msg.hwnd) return;
    HWND hCapture = nullptr;
    {
        // The handle is copied out so that the lock is free again before SendMessage takes it.
        std::lock_guard<std::mutex> lock(WindowSystem::Get().m_mutex);
        hCapture = WindowSystem::Get().m_hCapture;
    }
    // While a window has the mouse captured, no cursor is asked for.
    if (hCapture) return;
    SendMessage(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd), MAKELPARAM(HTCLIENT, msg.message));
}

// The common body of GetMessage and PeekMessage. With bWait it returns false only for a null pMsg;
// without it, false also means that nothing matched.
bool GetOrPeek(MSG* pMsg, HWND hWnd, UINT nMin, UINT nMax, bool bRemove, bool bWait)
{
    if (!pMsg) return false;
    WindowSystem& ws = WindowSystem::Get();
    std::unique_lock<std::mutex> lock(ws.m_mutex);
    MessageQueue* pQueue = CurrentQueue(true);
    Retrieved r = Retrieve(lock, pQueue, pMsg, hWnd, nMin, nMax, bRemove, bWait);
    lock.unlock();
    if (r == Retrieved::Input && bRemove) AfterInput(*pMsg);
    return r != Retrieved::None;
}

// Lock held.
DWORD QueueStatusLocked(WindowSystem& ws, MessageQueue* pQueue)
{
    // Worked out afresh from the queue's contents. Nothing is marked as seen, so a message left
    // unread makes the next wait for its kind return at once.
    DWORD dwStatus = 0;
    for (const PostedMessage& pm : pQueue->m_posted) {
        if (!pm.bInput) {
            dwStatus |= QS_POSTMESSAGE;
        } else if (pm.msg.message == WM_MOUSEMOVE) {
            dwStatus |= QS_MOUSEMOVE;
        } else if (IsMouseMessage(pm.msg.message) || pm.msg.message == WM_MOUSEWHEEL) {
            // IsMouseMessage also covers WM_MOUSEMOVE, which is why the move is tested first.
            dwStatus |= QS_MOUSEBUTTON;
        } else {
            dwStatus |= QS_KEY;
        }
    }
    if (pQueue->m_bQuit) dwStatus |= QS_POSTMESSAGE;
    if (!pQueue->m_sent.empty() || !pQueue->m_tasks.empty()) dwStatus |= QS_SENDMESSAGE;
    if (FindPaintWindow(ws, pQueue, nullptr)) dwStatus |= QS_PAINT;
    // The clock only for a queue with timers.
    if (pQueue->m_timers.empty()) return dwStatus;
    const uint64_t now = ws.NowMs();
    for (const TimerRecord& t : pQueue->m_timers) {
        if (now >= t.nDue) dwStatus |= QS_TIMER;
    }
    return dwStatus;
}

// Lock held. The wake belongs to the append: without it a sleeping owner would not notice the
// message.
void Push(MessageQueue* pQueue, const MSG& msg, bool bInput)
{
    pQueue->m_posted.push_back(PostedMessage{msg, bInput});
    pQueue->Wake();
}

} // namespace

// Lets a queue stand beside handles in one wait. Its flag is guarded by WaitableObject::StateLock,
// not by the WindowSystem mutex, and is cleared by the wait that takes it.
class QueueSignal : public WaitableObject {
public:
    bool IsSignalledLocked() const override { return m_bSignalled; }
    void AcquireLocked() override { m_bSignalled = false; }
    void Notify() { WakeWaitersLocked(); }
    bool m_bSignalled = false;
};

MessageQueue::~MessageQueue()
{
    // The eventfd exists only if the thread has called MsgWaitForDescriptor.
    if (m_nWakeFd >= 0) ::close(m_nWakeFd);
}

// Called with the WindowSystem mutex held. It reaches the owner in whichever way it may be
// sleeping: on the condition variable, in a wait on handles through the signal, or in poll through
// the eventfd.
void MessageQueue::Wake()
{
    m_cvWake.notify_all();
    if (m_pSignal) SignalQueue(m_pSignal.get());
    // One write is enough to end a poll; the flag keeps further arrivals from writing again until
    // MsgWaitForDescriptor has drained the eventfd.
    if (m_bDescriptorWait && !m_bWakeFdWritten) {
        const uint64_t one = 1;
        m_bWakeFdWritten = ::write(m_nWakeFd, &one, sizeof(one)) == sizeof(one);
    }
}

// Takes StateLock, often while the WindowSystem mutex is held. Taking the two in the opposite
// order elsewhere could deadlock.
void SignalQueue(QueueSignal* pSignal)
{
    std::lock_guard<std::mutex> lock(WaitableObject::StateLock());
    pSignal->m_bSignalled = true;
    pSignal->Notify();
}

void ResetQueueSignal(QueueSignal* pSignal)
{
    std::lock_guard<std::mutex> lock(WaitableObject::StateLock());
    pSignal->m_bSignalled = false;
}

DWORD CurrentThreadId() { return GetCurrentThreadId(); }

// Lock held when a queue may be created, since that writes m_queues. With bCreate false, a thread
// that has no queue gets null.
MessageQueue* CurrentQueue(bool bCreate)
{
    if (!t_holder.pQueue && bCreate) {
        auto* pQueue = new MessageQueue();
        pQueue->m_dwThreadId = CurrentThreadId();
        // The map only refers to the queue; t_holder owns it and takes it out of the map when the
        // thread ends.
        WindowSystem::Get().m_queues[pQueue->m_dwThreadId] = pQueue;
        t_holder.pQueue = pQueue;
    }
    return t_holder.pQueue;
}

namespace {

// The process whose sent message this thread is handling; 0 for this process.
thread_local DWORD t_dwSenderProcessId = 0;

// Keeps the sender known while a sent message's window procedure runs.
class SenderScope {
public:
    // Saving the old value makes nesting work: while a message from process 500 is handled, a
    // SendMessage within the thread sets 0, and 500 is back once it returns.
    explicit SenderScope(DWORD dwPid) : m_dwSaved(t_dwSenderProcessId) { t_dwSenderProcessId = dwPid; }
    ~SenderScope() { t_dwSenderProcessId = m_dwSaved; }
    SenderScope(const SenderScope&) = delete;
    SenderScope& operator=(const SenderScope&) = delete;

private:
    DWORD m_dwSaved;
};

} // namespace

DWORD GetSendingProcessId()
{
    return t_dwSenderProcessId ? t_dwSenderProcessId : static_cast<DWORD>(getpid());
}

// Handles at most one task or sent message and returns true if there was one, so callers loop
// until false. The lock is held on entry and on return but released while foreign code runs.
bool ProcessIncoming(std::unique_lock<std::mutex>& lock, MessageQueue* pQueue)
{
    WindowSystem& ws = WindowSystem::Get();
    if (!pQueue->m_tasks.empty()) {
        // Moved out and popped before the unlock, because the task may retrieve messages itself
        // and would otherwise find itself in the queue again.
        std::function<void()> fn = std::move(pQueue->m_tasks.front());
        pQueue->m_tasks.pop_front();
        lock.unlock();
        fn();
        lock.lock();
        return true;
    }
    if (pQueue->m_sent.empty()) return false;
    std::shared_ptr<SentMessage> pSent = pQueue->m_sent.front();
    pQueue->m_sent.pop_front();
    // Its sender timed out before it was taken. It is dropped, but true is returned because more
    // may be waiting behind it.
    if (pSent->bAbandoned) return true;
    // From here a sender that times out can no longer withdraw the message. Both sides read and
    // write this flag under the lock.
    pSent->bTaken = true;
    LRESULT lResult = 0;
    // The window may have been destroyed since the message was sent; the sender is then told of an
    // invalid window.
    if (ws.Find(pSent->hWnd)) {
        // The structure and its bytes live in the SentMessage, which pSent keeps alive here even
        // if the sender has given up.
        LPARAM lParam = pSent->uMsg == WM_COPYDATA ? reinterpret_cast<LPARAM>(&pSent->cds) : pSent->lParam;
        lock.unlock();
        {
            SenderScope sender(pSent->dwSenderProcessId);
            lResult = InvokeWindowProc(pSent->hWnd, pSent->uMsg, pSent->wParam, lParam);
        }
        lock.lock();
    } else {
        pSent->bAbandoned = true;
    }
    pSent->lResult = lResult;
    pSent->bDone = true;
    // Null when the sender timed out, its thread ended or the message came from another process;
    // the last kind is answered through fnReply.
    if (pSent->pSender) pSent->pSender->Wake();
    if (pSent->fnReply) {
        auto fn = std::move(pSent->fnReply);
        // The reply to another process writes to a socket, which must not happen while every other
        // thread waits for the lock.
        lock.unlock();
        fn(!pSent->bAbandoned, pSent->bAbandoned ? 0 : lResult);
        lock.lock();
    }
    return true;
}

// Runs fn at once if the caller owns the window; otherwise queues it and returns without waiting.
// True therefore does not mean that fn has run: the window is not checked again before a queued fn
// runs, and the tasks of a thread that ends are dropped.
bool RunOnOwnerThread(HWND hWnd, std::function<void()> fn)
{
    WindowSystem& ws = WindowSystem::Get();
    std::unique_lock<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return false;
    if (p->pQueue == CurrentQueue(false)) {
        lock.unlock();
        fn();
        return true;
    }
    p->pQueue->m_tasks.push_back(std::move(fn));
    p->pQueue->Wake();
    return true;
}

// Takes one of three ways: a handle unknown here goes to the IPC link, a window of the calling
// thread has its procedure called directly, and a window of another thread gets a SentMessage
// whose result is waited for.
bool SendInternal(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT nTimeoutMs, LRESULT* pResult)
{
    WindowSystem& ws = WindowSystem::Get();
    std::unique_lock<std::mutex> lock(ws.m_mutex);
    WindowRecord* pTarget = ws.Find(hWnd);
    if (!pTarget) {
        // IpcSendRemote takes this same mutex, so it has to be released first.
        lock.unlock();
        if (pResult) *pResult = 0;
        return IpcSendRemote(hWnd, uMsg, wParam, lParam, nTimeoutMs, pResult);
    }
    MessageQueue* pSelf = CurrentQueue(true);
    if (pTarget->pQueue == pSelf) {
        lock.unlock();
        SenderScope sender(0);
        LRESULT r = InvokeWindowProc(hWnd, uMsg, wParam, lParam);
        if (pResult) *pResult = r;
        return true;
    }
    // Shared by both threads, since a sender that times out leaves while the receiver may still be
    // using it.
    auto pSent = std::make_shared<SentMessage>();
    pSent->hWnd = hWnd;
    pSent->uMsg = uMsg;
    pSent->wParam = wParam;
    pSent->lParam = lParam;
    pSent->pSender = pSelf;
    if (uMsg == WM_COPYDATA && lParam) {
        const auto* pCds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        pSent->cds = *pCds;
        if (pCds->lpData && pCds->cbData) {
            const auto* pBytes = static_cast<const uint8_t*>(pCds->lpData);
            // The bytes are copied because the caller's buffer may be gone by the time a receiver
            // that outlasts the time-out reads it.
            pSent->payload.assign(pBytes, pBytes + pCds->cbData);
        }
        pSent->cds.lpData = pSent->payload.empty() ? nullptr : pSent->payload.data();
        // Counted from the copy, so a null lpData with cbData 10 arrives as 0 bytes.
        pSent->cds.cbData = static_cast<DWORD>(pSent->payload.size());
    }
    pTarget->pQueue->m_sent.push_back(pSent);
    pTarget->pQueue->Wake();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!pSent->bDone) {
        // The waiting sender keeps serving its own queue. Otherwise two threads sending to each
        // other would both wait for ever.
        if (ProcessIncoming(lock, pSelf)) continue;
        if (pSent->bDone) break;
        if (nTimeoutMs == INFINITE) {
            pSelf->m_cvWake.wait(lock);
        } else if (pSelf->m_cvWake.wait_until(lock, deadline) == std::cv_status::timeout && !pSent->bDone) {
            // Not yet taken: it never runs. Taken: it runs to its end, on its own copy of any WM_COPYDATA payload.
            pSent->bAbandoned = !pSent->bTaken;
            // This queue may be deleted when the thread ends, so the receiver must not wake it
            // later.
            pSent->pSender = nullptr;
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
    }
    if (pSent->bAbandoned) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (pResult) *pResult = pSent->lResult;
    return true;
}

namespace {

// Runs as the thread ends. Everything that leads to the queue is cut under the lock; replies,
// endpoint removal, backend calls and record deletion follow without it, as they run code that may
// need the lock.
ThreadQueueHolder::~ThreadQueueHolder()
{
    if (!pQueue) return;
    WindowSystem& ws = WindowSystem::Get();
    std::vector<PostedMessage> discarded;
    std::vector<std::function<void(bool, LRESULT)>> replies;
    std::vector<HWND> gone;
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        // Out of the map first, so that the loop over m_queues below visits only the queues of
        // other threads.
        ws.m_queues.erase(pQueue->m_dwThreadId);
        discarded.assign(pQueue->m_posted.begin(), pQueue->m_posted.end());
        pQueue->m_posted.clear();
        // Senders waiting on this thread are let go empty-handed.
        ws.ReleaseSenders(pQueue, nullptr, &replies);
        pQueue->m_tasks.clear();
        for (auto& [id, pQ] : ws.m_queues) {
            for (auto& pSent : pQ->m_sent) {
                // A message still waiting in another queue must not wake this one after it is
                // deleted.
                if (pSent->pSender == pQueue) pSent->pSender = nullptr;
            }
        }
        // Windows the thread left are removed without messages: their procedures' objects may be gone.
        for (HWND h : pQueue->m_windows) {
            auto pRec = ws.FindShared(h);
            if (!pRec) continue;
            gone.push_back(h);
            if (!(pRec->dwStyle & WS_CHILD)) tops.push_back(h);
            ws.m_windows.erase(HwndToId(h));
            std::erase(ws.m_zOrder, h);
            // Handles kept for focus, capture and activation are cleared with the window, or later
            // input would be aimed at one that no longer exists.
            if (ws.m_hFocus == h) ws.m_hFocus = nullptr;
            if (ws.m_hCapture == h) ws.m_hCapture = nullptr;
            if (ws.m_hActive == h) ws.m_hActive = nullptr;
            if (ws.m_hForeground == h) ws.m_hForeground = nullptr;
            if (ws.m_hLastFocus == h) ws.m_hLastFocus = nullptr;
            if (ws.m_hMouseWindow == h) ws.m_hMouseWindow = nullptr;
        }
        for (auto& [id, pRec] : ws.m_windows) {
            // Windows of other threads may still list the removed ones as children.
            std::erase_if(pRec->children, [&](HWND c) { return !ws.m_windows.count(HwndToId(c)); });
        }
    }
    // Senders in other processes get a failed status instead of waiting for an answer that cannot
    // come.
    for (auto& fn : replies) fn(false, 0);
    for (HWND h : gone) IpcForgetWindow(h);
    for (HWND h : tops) ws.Backend()->OnWindowDestroyed(h);
    ws.FreeDiscarded(discarded);
    delete pQueue;
    pQueue = nullptr;
}

} // namespace

} // namespace platform

using namespace platform;

// Returns -1 for an unknown filter window or a null pMsg, 0 for WM_QUIT and 1 otherwise. A loop
// that tests only for nonzero goes on at -1.
BOOL GetMessage(MSG* pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    bool bFilterOk = true;
    if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        WindowSystem& ws = WindowSystem::Get();
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        bFilterOk = ws.Find(hWnd) != nullptr;
    }
    if (!bFilterOk || !GetOrPeek(pMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    return pMsg->message != WM_QUIT;
}

// Even when it finds nothing, the sent messages and tasks waiting for this thread have been run.
BOOL PeekMessage(MSG* pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    return GetOrPeek(pMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0, false);
}

BOOL WaitMessage()
{
    WindowSystem& ws = WindowSystem::Get();
    std::unique_lock<std::mutex> lock(ws.m_mutex);
    MessageQueue* pQueue = CurrentQueue(true);
    MSG msg;
    // The message is only looked at: it stays in the queue, and a due timer stays due, for the
    // retrieval that follows.
    return Retrieve(lock, pQueue, &msg, nullptr, 0, 0, false, true) != Retrieved::None;
}

// Makes characters only for the four control keys below and for Ctrl with a letter; typed text
// arrives as WM_CHAR by way of InputRouter::Text.
BOOL TranslateMessage(const MSG* pMsg)
{
    if (!pMsg || pMsg->message != WM_KEYDOWN) return FALSE;
    char ch = 0;
    switch (pMsg->wParam) {
    case VK_BACK:
        ch = 0x08;
        break;
    case VK_TAB:
        ch = 0x09;
        break;
    case VK_RETURN:
        ch = 0x0D;
        break;
    case VK_ESCAPE:
        ch = 0x1B;
        break;
    default:
        if (pMsg->wParam >= 'A' && pMsg->wParam <= 'Z' && (GetKeyState(VK_CONTROL) & 0x8000)) {
            // Ctrl+A gives 1 and Ctrl+C gives 67 - 65 + 1 = 3.
            ch = static_cast<char>(pMsg->wParam - 'A' + 1);
            break;
        }
        return FALSE;
    }
    // Posted rather than sent, so the character takes its place behind what is already in the
    // queue.
    return PostMessage(pMsg->hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<BYTE>(ch)), pMsg->lParam & 0xFFFFFFFF);
}

LRESULT DispatchMessage(const MSG* pMsg)
{
    if (!pMsg) return 0;
    WindowSystem& ws = WindowSystem::Get();
    if (pMsg->message == WM_TIMER && pMsg->lParam) {
        // Only the callback of a live timer runs: a timer killed (or a window destroyed) after its message left the
        // queue does not fire, and a posted WM_TIMER cannot name code to call.
        TIMERPROC pfnProc = nullptr;
        {
            std::lock_guard<std::mutex> lock(ws.m_mutex);
            MessageQueue* pQueue = CurrentQueue(true);
            for (const TimerRecord& t : pQueue->m_timers) {
                if (t.hWnd == pMsg->hwnd && t.nId == pMsg->wParam &&
                    reinterpret_cast<LPARAM>(t.pfnProc) == pMsg->lParam) {
                    pfnProc = t.pfnProc;
                }
            }
        }
        // Called without the lock, so the callback may set or kill timers itself.
        if (pfnProc) pfnProc(pMsg->hwnd, WM_TIMER, pMsg->wParam, pMsg->time);
        return 0;
    }
    if (!pMsg->hwnd) return 0;
    PostedRecordDeleter pfnDeleter = nullptr;
    {
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        // The window is gone, so no procedure will take over the record that the message may
        // carry; the deleter registered for that message number disposes of it instead.
        if (!ws.Find(pMsg->hwnd)) {
            auto it = ws.m_deleters.find(pMsg->message);
            if (it != ws.m_deleters.end()) pfnDeleter = it->second;
            if (!pfnDeleter) return 0;
        }
    }
    if (pfnDeleter) {
        pfnDeleter(pMsg->message, pMsg->wParam, pMsg->lParam);
        return 0;
    }
    return InvokeWindowProc(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam);
}

namespace platform {

bool PostToLocalWindow(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    WindowRecord* p = ws.Find(hWnd);
    if (!p) return false;
    Push(p->pQueue, MSG{hWnd, uMsg, wParam, lParam, static_cast<DWORD>(ws.NowMs()), ws.m_ptCursor}, false);
    return true;
}

} // namespace platform

BOOL PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Without a window the message goes to the calling thread's own queue, and its loop has to
    // pick it out, since DispatchMessage passes it to no window procedure.
    if (!hWnd) {
        WindowSystem& ws = WindowSystem::Get();
        std::lock_guard<std::mutex> lock(ws.m_mutex);
        Push(CurrentQueue(true), MSG{nullptr, uMsg, wParam, lParam, static_cast<DWORD>(ws.NowMs()), ws.m_ptCursor},
             false);
        return TRUE;
    }
    if (hWnd == HWND_BROADCAST) return FALSE;
    // The link is tried only for handles that are not found here. After FALSE no queue in this
    // process holds the message, so whatever its parameters point to is still the caller's.
    if (PostToLocalWindow(hWnd, uMsg, wParam, lParam) || IpcPostRemote(hWnd, uMsg, wParam, lParam)) return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL PostThreadMessage(DWORD idThread, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    MessageQueue* pQueue = ws.QueueOf(idThread);
    // A thread has a queue only once it has used one of the functions that create it; before that,
    // posting to it fails.
    if (!pQueue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    Push(pQueue, MSG{nullptr, uMsg, wParam, lParam, static_cast<DWORD>(ws.NowMs()), ws.m_ptCursor}, false);
    return TRUE;
}

// A result of 0 can be the procedure's answer or a failure; SendMessageTimeout tells the two
// apart.
LRESULT SendMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (!SendInternal(hWnd, uMsg, wParam, lParam, INFINITE, &r)) return 0;
    return r;
}

LRESULT SendMessageTimeout(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT /*fuFlags*/, UINT uTimeout,
                           DWORD_PTR* lpdwResult)
{
    LRESULT r = 0;
    const bool bOk = SendInternal(hWnd, uMsg, wParam, lParam, uTimeout, &r);
    if (lpdwResult) *lpdwResult = bOk ? static_cast<DWORD_PTR>(r) : 0;
    return bOk ? 1 : 0;
}

// Sets a flag instead of queueing a message, so that messages already posted are still handed out
// first. A second call before the flag is read replaces the exit code.
void PostQuitMessage(int nExitCode)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    MessageQueue* pQueue = CurrentQueue(true);
    pQueue->m_bQuit = true;
    pQueue->m_nQuitCode = nExitCode;
    pQueue->Wake();
}

DWORD GetQueueStatus(UINT flags)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    return QueueStatusLocked(ws, CurrentQueue(true)) & flags;
}

namespace {

// Lock held. How long a wait for the queue may sleep before one of its timers falls due without an arrival.
DWORD TimerSliceLocked(WindowSystem& ws, MessageQueue* pQueue, DWORD dwWakeMask)
{
    // INFINITE here means that no timer limits the sleep.
    if (!(dwWakeMask & QS_TIMER) || pQueue->m_timers.empty()) return INFINITE;
    if (IsTestClockSet()) return 2; // a set clock moves without telling the queue
    uint64_t nNext = UINT64_MAX;
    for (const TimerRecord& t : pQueue->m_timers)
        nNext = std::min(nNext, t.nDue);
    const uint64_t now = ws.NowMs();
    // With the next timer due at 5000 and now at 4700 the answer is 300, and 0 if it is overdue. A
    // longer wait is cut to 60000 ms, which keeps the cast in range; the caller simply looks
    // again.
    return static_cast<DWORD>(nNext > now ? std::min<uint64_t>(nNext - now, 60000) : 0);
}

// What is left of a wait of dwMilliseconds begun at start: INFINITE stays INFINITE, a wait that has run out 0.
DWORD RemainingMs(std::chrono::steady_clock::time_point start, DWORD dwMilliseconds)
{
    if (dwMilliseconds == INFINITE) return INFINITE;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Compared before subtracting, as the unsigned difference would wrap: 120 ms into a wait of
    // 500 leaves 380, and 500 ms or more leaves 0.
    return elapsed >= dwMilliseconds ? 0 : dwMilliseconds - static_cast<DWORD>(elapsed);
}

} // namespace

// Waits for handles or for a kind of message named in dwWakeMask. The queue counts as the object
// after the last handle, so with two handles a result of WAIT_OBJECT_0 + 2 means messages. Sent
// messages and tasks are run on each round, whatever the mask says.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask)
{
    // One place in the wait is kept for the queue's signal, hence one handle fewer than the
    // maximum.
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles)) return WAIT_FAILED;
    // The handles' objects, and behind them the queue's signal.
    platform::WaitSet set;
    if (!set.Hold(pHandles, nCount, 1)) return WAIT_FAILED;
    platform::WaitableObject* const* objects = set.Objects();
    WindowSystem& ws = WindowSystem::Get();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        DWORD dwSlice;
        {
            std::unique_lock<std::mutex> lock(ws.m_mutex);
            MessageQueue* pQueue = CurrentQueue(true);
            while (ProcessIncoming(lock, pQueue)) {
            }
            if (QueueStatusLocked(ws, pQueue) & dwWakeMask) return WAIT_OBJECT_0 + nCount;
            if (!pQueue->m_pSignal) pQueue->m_pSignal = std::make_shared<QueueSignal>();
            // Reset under the same lock as the status check: what came earlier was counted above,
            // and what comes later sets the signal again, so no arrival is lost.
            ResetQueueSignal(pQueue->m_pSignal.get());
            set.Put(nCount, pQueue->m_pSignal);
            dwSlice = TimerSliceLocked(ws, pQueue, dwWakeMask);
        }
        // A wait whose time has run out still looks at its objects once.
        const DWORD dwLeft = RemainingMs(start, dwMilliseconds);
        dwSlice = std::min(dwSlice, dwLeft);
        DWORD r;
        if (fWaitAll && nCount > 0) {
            // All objects at once, or the queue: an arrival ends the wait as it comes, not at a polling step.
            r = platform::WaitForAllObjectsOr(objects, nCount, objects[nCount], dwSlice);
            if (r == WAIT_OBJECT_0) return r;
        } else {
            r = platform::WaitForObjects(objects, nCount + 1, FALSE, dwSlice);
            // The queue's signal alone does not end the call, since the arrival may be of a kind
            // outside the mask; the next round decides.
            if (r != WAIT_TIMEOUT && r != WAIT_OBJECT_0 + nCount) return r;
        }
        if (r == WAIT_FAILED) return r;
        // The queue that woke it is looked at on the next round, however little time is left.
        if (r == WAIT_TIMEOUT && dwLeft == 0) return WAIT_TIMEOUT;
    }
}

namespace platform {

// The same wait for a file descriptor: WAIT_OBJECT_0 means the descriptor is ready, WAIT_OBJECT_0
// + 1 the queue. The poll covers the descriptor and an eventfd that Wake writes while
// m_bDescriptorWait is set.
DWORD MsgWaitForDescriptor(int fd, short nEvents, DWORD dwMilliseconds, DWORD dwWakeMask, short* pnReady)
{
    if (pnReady) *pnReady = 0;
    WindowSystem& ws = WindowSystem::Get();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        DWORD dwSlice;
        int nWakeFd;
        {
            std::unique_lock<std::mutex> lock(ws.m_mutex);
            MessageQueue* pQueue = CurrentQueue(true);
            while (ProcessIncoming(lock, pQueue)) {
            }
            if (QueueStatusLocked(ws, pQueue) & dwWakeMask) return WAIT_OBJECT_0 + 1;
            if (pQueue->m_nWakeFd < 0) {
                // Made at the first such wait and kept until the queue is destroyed.
                pQueue->m_nWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
                if (pQueue->m_nWakeFd < 0) return WAIT_FAILED;
            }
            nWakeFd = pQueue->m_nWakeFd;
            // From here an arrival writes the eventfd; what came before was seen above.
            pQueue->m_bDescriptorWait = true;
            dwSlice = TimerSliceLocked(ws, pQueue, dwWakeMask);
        }
        const DWORD dwLeft = RemainingMs(start, dwMilliseconds);
        dwSlice = std::min(dwSlice, dwLeft);
        pollfd fds[2] = {{fd, nEvents, 0}, {nWakeFd, POLLIN, 0}};
        // poll takes a signed count with -1 for no limit, so larger values are cut to INT_MAX.
        const int rc = ::poll(fds, 2, dwSlice == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(dwSlice, INT_MAX)));
        // Saved at once, as the calls below may change errno.
        const int nError = errno;
        {
            std::lock_guard<std::mutex> lock(ws.m_mutex);
            MessageQueue* pQueue = CurrentQueue(true);
            // Writing is switched off before the eventfd is drained, both under the lock. A count
            // left behind would make the next poll return at once.
            pQueue->m_bDescriptorWait = false;
            if (pQueue->m_bWakeFdWritten) {
                uint64_t n = 0;
                const ssize_t nRead = ::read(pQueue->m_nWakeFd, &n, sizeof(n));
                (void)nRead;
                pQueue->m_bWakeFdWritten = false;
            }
        }
        // A signal that interrupts the poll is no failure; the next round works out the time left
        // again.
        if (rc < 0 && nError != EINTR) return WAIT_FAILED;
        if (rc > 0 && fd >= 0 && fds[0].revents) {
            // May hold POLLERR or POLLHUP as well, which poll reports without being asked.
            if (pnReady) *pnReady = fds[0].revents;
            return WAIT_OBJECT_0;
        }
        // Otherwise the queue woke the poll, a timer fell due or the time ran out: the top of the loop tells.
        if (dwLeft == 0) return WAIT_TIMEOUT;
    }
}

} // namespace platform

// One deleter per message number: a later call replaces the earlier one and null removes it.
// Registering one also makes the message local, as IsLocalMessage shows.
void RegisterPostedRecordDeleter(UINT uMsg, PostedRecordDeleter pfnDeleter)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    if (pfnDeleter) {
        ws.m_deleters[uMsg] = pfnDeleter;
    } else {
        ws.m_deleters.erase(uMsg);
    }
}

namespace platform {

void RegisterLocalMessage(UINT uMsg)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    ws.m_localMessages.insert(uMsg);
}

// Takes the WindowSystem mutex, so callers must not hold it. Messages with a deleter count as
// local because their parameters stand for records of this process, and a value from another
// process must not reach the deleter.
bool IsLocalMessage(UINT uMsg)
{
    WindowSystem& ws = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(ws.m_mutex);
    return ws.m_localMessages.count(uMsg) || ws.m_deleters.count(uMsg);
}

} // namespace platform
