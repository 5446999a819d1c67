/*
 * Lets tests drive windows without a real screen and inspect the messages they receive. Windows
 * from MakeTopLevel use RecordingProc, which adds each message to the process-wide Recorder before
 * handling it; a test pumps its own thread with PumpAll, empties the recorder with Take and
 * filters that copy with Messages or Count. Entries from earlier windows stay until somebody calls
 * Take, so a test that counts should empty the recorder first. WindowThread supplies a window
 * whose messages are handled on another thread.
 */
#pragma once
// Shared pieces of the window tests: a headless display, a recording window class, a message pump and a thread
// that owns a window.

#include "platform/backend/HeadlessBackend.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace windowtest {

struct Seen {
    HWND hWnd;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message reaching a window of the recording class, in order, from any thread.
class Recorder {
public:
    static Recorder& Get()
    {
        static Recorder s;
        return s;
    }
    void Add(const Seen& s)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(s);
    }
    // Swapping under the lock hands over the list and leaves an empty one in a single step, so a
    // message arriving meanwhile lands in this batch or the next, not in both.
    std::vector<Seen> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Seen> v;
        v.swap(m_seen);
        return v;
    }
    static std::vector<UINT> Messages(const std::vector<Seen>& v, HWND h = nullptr)
    {
        std::vector<UINT> out;
        for (const Seen& s : v) {
            if (!h || s.hWnd == h) out.push_back(s.uMsg);
        }
        return out;
    }
    static int Count(const std::vector<Seen>& v, UINT uMsg, HWND h = nullptr)
    {
        int n = 0;
        for (const Seen& s : v) n += (s.uMsg == uMsg && (!h || s.hWnd == h)) ? 1 : 0;
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

inline LRESULT RecordingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    Recorder::Get().Add(Seen{hWnd, uMsg, wParam, lParam});
    // A reply the sender can recognise: wParam 21 gives 42. The message is recorded first and does
    // not reach DefWindowProc.
    if (uMsg == WM_USER + 50) return static_cast<LRESULT>(wParam * 2);
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

inline const char* RecordingClass(UINT uStyle = 0)
{
    static const char* s_names[2] = {"VeskTestRecorder", "VeskTestRecorderDbl"};
    // The name depends on CS_DBLCLKS alone, so other bits in uStyle count only in the first
    // registration under that name.
    const int i = (uStyle & CS_DBLCLKS) ? 1 : 0;
    WNDCLASS wc{};
    wc.style = uStyle;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = s_names[i];
    RegisterClass(&wc); // fails harmlessly once registered
    return s_names[i];
}

inline int PumpAll()
{
    MSG msg;
    int n = 0;
    // Takes messages of the calling thread only and returns once none is waiting, instead of
    // blocking as GetMessage would.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++n;
    }
    return n;
}

inline platform::HeadlessBackend* Headless()
{
    // An installed headless backend is kept, so its state carries over from one test to the next.
    if (platform::HeadlessBackend* p = platform::GetHeadlessBackend()) return p;
    platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    return platform::GetHeadlessBackend();
}

inline HWND MakeTopLevel(int x, int y, int w, int h, DWORD dwStyle = WS_POPUP | WS_VISIBLE, UINT uClassStyle = 0)
{
    Headless();
    return CreateWindowEx(0, RecordingClass(uClassStyle), "test", dwStyle, x, y, w, h, nullptr, nullptr, nullptr,
                          nullptr);
}

// A thread that owns one window of a class and runs its message loop until WM_QUIT, then destroys the window.
class WindowThread {
public:
    explicit WindowThread(const char* pszClass)
    {
        std::promise<HWND> hPromise;
        std::future<HWND> hFuture = hPromise.get_future();
        m_thread = std::thread([pszClass, &hPromise] {
            HWND h = CreateWindowEx(0, pszClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            hPromise.set_value(h);
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
            DestroyWindow(h);
        });
        m_hWnd = hFuture.get();
    }
    ~WindowThread() { Stop(); }
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    HWND Window() const { return m_hWnd; }
    void Stop()
    {
        if (!m_thread.joinable()) return;
        // WM_QUIT makes GetMessage return 0, and the thread then destroys the window itself, as
        // only the owning thread may. The joinable check lets the destructor follow an explicit
        // Stop.
        PostMessage(m_hWnd, WM_QUIT, 0, 0);
        m_thread.join();
    }

private:
    std::thread m_thread;
    HWND m_hWnd = nullptr;
};

} // namespace windowtest
