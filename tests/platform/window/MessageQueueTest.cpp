#include "tests/platform/window/WindowTestSupport.h"

#include "platform/base/LastError.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

using namespace windowtest;

namespace {

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Headless();
        PumpAll();
        Recorder::Get().Take();
    }
    void TearDown() override
    {
        platform::ClearTestClock();
        PumpAll();
    }
};

TEST_F(MessageQueueTest, SentMessagesRunAtOnceAndPostedOnesInOrder)
{
    HWND h = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    ASSERT_TRUE(h);
    PumpAll();
    Recorder::Get().Take();
    EXPECT_TRUE(PostMessage(h, WM_USER + 1, 1, 0));
    EXPECT_TRUE(PostMessage(h, WM_USER + 2, 2, 0));
    EXPECT_EQ(SendMessage(h, WM_USER + 50, 21, 0), 42);
    PumpAll();
    EXPECT_EQ(Recorder::Messages(Recorder::Get().Take()), (std::vector<UINT>{WM_USER + 50, WM_USER + 1, WM_USER + 2}));
    DestroyWindow(h);
}

TEST_F(MessageQueueTest, QuitComesAfterThePostedMessages)
{
    HWND h = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    PumpAll();
    Recorder::Get().Take();
    PostMessage(h, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    PostMessage(h, WM_USER + 2, 0, 0);
    MSG msg;
    std::vector<UINT> got;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) got.push_back(msg.message);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    DestroyWindow(h);
    // Errors answer -1, not 0: a loop "while (GetMessage(...))" would otherwise spin on them.
    SetLastError(0);
    EXPECT_EQ(GetMessage(&msg, h, 0, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(GetMessage(nullptr, nullptr, 0, 0), -1);
}

TEST_F(MessageQueueTest, PostThreadMessageFailsUntilTheThreadHasAQueue)
{
    std::promise<DWORD> idPromise;
    std::promise<void> goPromise;
    std::shared_future<void> go = goPromise.get_future().share();
    std::promise<std::vector<UINT>> gotPromise;
    std::thread t([&] {
        idPromise.set_value(GetCurrentThreadId());
        go.wait();
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::vector<UINT> got;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) got.push_back(msg.message);
        gotPromise.set_value(got);
    });
    const DWORD tid = idPromise.get_future().get();
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessage(tid, WM_USER + 9, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    goPromise.set_value();
    // The queue appears with the thread's first message call.
    for (int i = 0; i < 5000 && !PostThreadMessage(tid, WM_USER + 10, 0, 0); ++i) Sleep(1);
    EXPECT_TRUE(PostThreadMessage(tid, WM_QUIT, 0, 0));
    auto got = gotPromise.get_future().get();
    t.join();
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 10}));
    EXPECT_FALSE(PostThreadMessage(tid, WM_USER + 11, 0, 0));
}

// The other thread's window answers WM_USER+1 by sending back to the main thread's window, which must be served
// while the main thread waits inside its own SendMessage.
HWND g_hMainWindow = nullptr;
LRESULT BouncingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_USER + 1) return SendMessage(g_hMainWindow, WM_USER + 50, wParam, 0) + 1;
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

TEST_F(MessageQueueTest, CrossThreadSendIsServedWhileTheOwnerWaitsInItsOwnSend)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = BouncingProc;
    wc.lpszClassName = "VeskTestBouncer";
    RegisterClass(&wc);
    g_hMainWindow = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    WindowThread other("VeskTestBouncer");
    HWND hOther = other.Window();
    ASSERT_TRUE(hOther);
    EXPECT_EQ(SendMessage(hOther, WM_USER + 1, 21, 0), 43);
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeout(hOther, WM_USER + 1, 5, 0, SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 11u);
    other.Stop();
    EXPECT_FALSE(IsWindow(hOther));
    EXPECT_EQ(SendMessage(hOther, WM_USER + 1, 1, 0), 0);
    DestroyWindow(g_hMainWindow);
}

TEST_F(MessageQueueTest, SendTimeoutToABusyThreadGivesUpAndTheMessageNeverRuns)
{
    std::promise<HWND> hPromise;
    std::promise<void> releasePromise;
    std::shared_future<void> release = releasePromise.get_future().share();
    std::thread t([&] {
        HWND h = CreateWindowEx(0, RecordingClass(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        hPromise.set_value(h);
        release.wait(); // busy: no message handling
        PumpAll();
        DestroyWindow(h);
    });
    HWND h = hPromise.get_future().get();
    Recorder::Get().Take();
    DWORD_PTR r = 99;
    SetLastError(0);
    EXPECT_FALSE(SendMessageTimeout(h, WM_USER + 50, 4, 0, SMTO_NORMAL, 50, &r));
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    releasePromise.set_value();
    t.join();
    EXPECT_EQ(Recorder::Count(Recorder::Get().Take(), WM_USER + 50), 0);
}

TEST_F(MessageQueueTest, CopyDataReachesAnotherThreadAsItsOwnCopy)
{
    static std::string s_got;
    struct Local {
        static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l)
        {
            if (m == WM_COPYDATA) {
                auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
                s_got.assign(static_cast<const char*>(cds->lpData), cds->cbData);
                return cds->dwData == 14 ? TRUE : FALSE;
            }
            return DefWindowProc(h, m, w, l);
        }
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = Local::Proc;
    wc.lpszClassName = "VeskTestCopyData";
    RegisterClass(&wc);
    WindowThread owner("VeskTestCopyData");
    HWND h = owner.Window();
    char payload[] = "abc";
    COPYDATASTRUCT cds{14, 3, payload};
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeout(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(s_got, "abc");
}

std::atomic<int> g_nFreed{0};
void FreeIntRecord(UINT, WPARAM wParam, LPARAM lParam)
{
    delete reinterpret_cast<int*>(wParam);
    delete reinterpret_cast<int*>(lParam);
    ++g_nFreed;
}

TEST_F(MessageQueueTest, PostedRecordsAreFreedWhenTheirWindowOrThreadIsGone)
{
    constexpr UINT UM_RECORD = WM_USER + 77;
    RegisterPostedRecordDeleter(UM_RECORD, FreeIntRecord);
    g_nFreed = 0;

    HWND h = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    PostMessage(h, UM_RECORD, reinterpret_cast<WPARAM>(new int(1)), reinterpret_cast<LPARAM>(new int(2)));
    PostMessage(h, UM_RECORD, reinterpret_cast<WPARAM>(new int(3)), 0);
    DestroyWindow(h);
    EXPECT_EQ(g_nFreed, 2);
    // Posting to the gone window fails: the sender keeps its record.
    int* pKept = new int(4);
    EXPECT_FALSE(PostMessage(h, UM_RECORD, reinterpret_cast<WPARAM>(pKept), 0));
    delete pKept;

    // Thread messages left in the queue of a thread that ends.
    std::promise<DWORD> idPromise;
    std::promise<void> endPromise;
    std::thread t([&] {
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        idPromise.set_value(GetCurrentThreadId());
        endPromise.get_future().wait();
    });
    const DWORD tid = idPromise.get_future().get();
    EXPECT_TRUE(PostThreadMessage(tid, UM_RECORD, reinterpret_cast<WPARAM>(new int(5)), 0));
    endPromise.set_value();
    t.join();
    EXPECT_EQ(g_nFreed, 3);

    // A message taken from the queue after its window went away is freed by DispatchMessage.
    HWND h2 = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    MSG fake{h2, UM_RECORD, reinterpret_cast<WPARAM>(new int(6)), 0, 0, {}};
    DestroyWindow(h2);
    DispatchMessage(&fake);
    EXPECT_EQ(g_nFreed, 4);
    RegisterPostedRecordDeleter(UM_RECORD, nullptr);
}

TEST_F(MessageQueueTest, DestroyingAWindowLetsItsWaitingSendersGo)
{
    HWND h = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    std::atomic<LRESULT> sent{-1};
    std::thread sender([&] { sent = SendMessage(h, WM_USER + 50, 1, 0); });
    while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) Sleep(1);
    DestroyWindow(h);
    sender.join(); // without handling a message here
    EXPECT_EQ(sent.load(), 0);
    EXPECT_EQ(GetQueueStatus(QS_SENDMESSAGE), 0u);
}

// Senders and posters on several threads while the owner destroys the window in the middle of them: every send
// comes back (served, or 0 once the window is gone) and every posted record is freed exactly once.
TEST_F(MessageQueueTest, DestroyingAWindowWhileOtherThreadsSendAndPostToIt)
{
    constexpr UINT UM_RECORD = WM_USER + 79;
    RegisterPostedRecordDeleter(UM_RECORD, FreeIntRecord);
    g_nFreed = 0;
    struct Local {
        static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l)
        {
            if (m == UM_RECORD) {
                FreeIntRecord(m, w, l); // the receiver's own free
                return 0;
            }
            if (m == WM_USER + 1) return 1;
            return DefWindowProc(h, m, w, l);
        }
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = Local::Proc;
    wc.lpszClassName = "VeskTestDestroyedUnderLoad";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "VeskTestDestroyedUnderLoad", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_TRUE(h);
    std::atomic<int> nPosted{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&, i] {
            for (int n = 0; n < 500; ++n) {
                if (i % 2) {
                    auto* p = new int(i);
                    if (PostMessage(h, UM_RECORD, reinterpret_cast<WPARAM>(p), 0)) {
                        ++nPosted;
                    } else {
                        delete p;
                    }
                } else {
                    DWORD_PTR r = 0;
                    SendMessageTimeout(h, WM_USER + 1, 0, 0, SMTO_NORMAL, 5000, &r);
                }
            }
        });
    }
    MSG msg;
    while (nPosted < 100) {
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    DestroyWindow(h);
    for (auto& t : workers) t.join();
    PumpAll();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_nFreed.load(), nPosted.load());
    RegisterPostedRecordDeleter(UM_RECORD, nullptr);
    UnregisterClass("VeskTestDestroyedUnderLoad", nullptr);
}

TEST_F(MessageQueueTest, AThreadEndingWithItsWindowLetsItsSenderGoAndFreesWhatWasPosted)
{
    constexpr UINT UM_RECORD = WM_USER + 78;
    RegisterPostedRecordDeleter(UM_RECORD, FreeIntRecord);
    g_nFreed = 0;
    std::promise<HWND> hPromise;
    std::promise<void> endPromise;
    std::thread owner([&] {
        hPromise.set_value(
            CreateWindowEx(0, RecordingClass(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
        endPromise.get_future().wait(); // never handles a message
    });
    HWND h = hPromise.get_future().get();
    ASSERT_TRUE(h);
    EXPECT_TRUE(PostMessage(h, UM_RECORD, reinterpret_cast<WPARAM>(new int(1)), 0));
    std::atomic<LRESULT> sent{-1};
    std::thread sender([&] { sent = SendMessage(h, WM_USER + 50, 1, 0); });
    Sleep(20); // mostly the send is waiting by now; either way it must come back with 0
    endPromise.set_value();
    owner.join();
    sender.join();
    EXPECT_EQ(sent.load(), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_nFreed, 1);
    RegisterPostedRecordDeleter(UM_RECORD, nullptr);
}

TEST_F(MessageQueueTest, TimersFireFromTheLoopAndNeverInBursts)
{
    platform::SetTestClock(100000);
    HWND h = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    PumpAll();
    Recorder::Get().Take();
    EXPECT_EQ(SetTimer(h, 7, 5, nullptr), 7u);
    platform::AdvanceTestClock(4);
    PumpAll();
    EXPECT_EQ(Recorder::Count(Recorder::Get().Take(), WM_TIMER), 0);
    platform::AdvanceTestClock(1);
    PumpAll();
    auto seen = Recorder::Get().Take();
    ASSERT_EQ(Recorder::Count(seen, WM_TIMER), 1);
    // Late by twenty periods: still one.
    platform::AdvanceTestClock(100);
    PumpAll();
    EXPECT_EQ(Recorder::Count(Recorder::Get().Take(), WM_TIMER), 1);
    // Posted messages come before a due timer.
    platform::AdvanceTestClock(5);
    PostMessage(h, WM_USER + 3, 0, 0);
    PumpAll();
    EXPECT_EQ(Recorder::Messages(Recorder::Get().Take()), (std::vector<UINT>{WM_USER + 3, WM_TIMER}));
    EXPECT_TRUE(KillTimer(h, 7));
    EXPECT_FALSE(KillTimer(h, 7));
    platform::AdvanceTestClock(50);
    PumpAll();
    EXPECT_EQ(Recorder::Count(Recorder::Get().Take(), WM_TIMER), 0);
    DestroyWindow(h);
}

int g_nTicks = 0;
HWND g_hTicked = nullptr;
void CountTick(HWND hWnd, UINT uMsg, UINT_PTR nId, DWORD)
{
    if (uMsg == WM_TIMER && nId == 19840323) ++g_nTicks;
    g_hTicked = hWnd;
}

TEST_F(MessageQueueTest, TimerCallbacksRunInsteadOfWmTimerAndStopWithTheWindow)
{
    platform::SetTestClock(5000);
    HWND h = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    PumpAll();
    Recorder::Get().Take();
    g_nTicks = 0;
    SetTimer(h, 19840323, 5, CountTick);
    for (int i = 0; i < 3; ++i) {
        platform::AdvanceTestClock(5);
        PumpAll();
    }
    EXPECT_EQ(g_nTicks, 3);
    EXPECT_EQ(g_hTicked, h);
    EXPECT_EQ(Recorder::Count(Recorder::Get().Take(), WM_TIMER), 0);
    // Re-setting an id restarts it rather than adding a second timer.
    SetTimer(h, 19840323, 5, CountTick);
    platform::AdvanceTestClock(5);
    PumpAll();
    EXPECT_EQ(g_nTicks, 4);
    // A posted WM_TIMER runs only the callback the timer was set with, never an address it carries.
    PostMessage(h, WM_TIMER, 19840323, 0x1234);
    PumpAll();
    EXPECT_EQ(g_nTicks, 4);
    DestroyWindow(h);
    platform::AdvanceTestClock(50);
    PumpAll();
    EXPECT_EQ(g_nTicks, 4);
}

TEST_F(MessageQueueTest, ThreadTimersAndGetMessageWaitingForATimer)
{
    UINT_PTR id = SetTimer(nullptr, 0, 20, nullptr);
    ASSERT_NE(id, 0u);
    MSG msg;
    // Real time: GetMessage sleeps until the timer is due.
    ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

} // namespace

#include "platform/base/Sync.h"

namespace {

TEST_F(MessageQueueTest, MsgWaitWakesForTheEventTheQueueOrTheTimeout)
{
    HANDLE hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(hEvent);
    PumpAll();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &hEvent, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);

    std::thread setter([&] {
        Sleep(20);
        SetEvent(hEvent);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &hEvent, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    ResetEvent(hEvent);

    const DWORD tid = GetCurrentThreadId();
    std::thread poster([&] {
        Sleep(20);
        PostThreadMessage(tid, WM_USER + 5, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &hEvent, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    poster.join();
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);

    // A message sent by another thread is handled inside the wait, which then goes on waiting.
    HWND h = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    PumpAll();
    Recorder::Get().Take();
    std::atomic<LRESULT> sent{0};
    std::thread sender([&] {
        Sleep(10);
        sent = SendMessage(h, WM_USER + 50, 8, 0);
        SetEvent(hEvent);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &hEvent, FALSE, 5000, QS_POSTMESSAGE), WAIT_OBJECT_0);
    sender.join();
    EXPECT_EQ(sent.load(), 16);
    DestroyWindow(h);
    CloseHandle(hEvent);
}

TEST_F(MessageQueueTest, MsgWaitForAllWakesForTheQueueOrAllItsObjects)
{
    HANDLE hA = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE hB = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    const HANDLE both[2] = {hA, hB};
    PumpAll();

    // A time that has run out still sees what is set: one event, or all of them.
    SetEvent(hA);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &hA, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    SetEvent(hB);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 0, QS_ALLINPUT), WAIT_OBJECT_0);

    // Short of one object, a message posted by another thread ends the wait.
    ResetEvent(hB);
    const DWORD tid = GetCurrentThreadId();
    std::thread poster([&] { PostThreadMessage(tid, WM_USER + 6, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 10000, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
    poster.join();
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 6);

    // The last object set by another thread ends it as well.
    std::thread setter([&] { SetEvent(hB); });
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(hA);
    CloseHandle(hB);
}

} // namespace

namespace {

TEST_F(MessageQueueTest, FiltersByWindowAndRangeLeaveTheRestQueued)
{
    HWND a = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    HWND b = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    PumpAll();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(nullptr, WM_USER + 3, 0, 0); // a thread message
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3);
    EXPECT_FALSE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_TRUE(GetQueueStatus(QS_POSTMESSAGE) & QS_POSTMESSAGE);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_FALSE(GetQueueStatus(QS_POSTMESSAGE));
    DestroyWindow(a);
    DestroyWindow(b);
}

} // namespace
