/*
 * These benchmarks time the window layer in three ways: posting messages and dispatching them on
 * one thread, sending to a window owned by another thread, and copying a full picture into a
 * window. They share MakeWindow, which puts a headless backend in place first when there is none.
 * Setup and teardown stay outside the timed loops.
 */
#include "platform/backend/HeadlessBackend.h"
#include "platform/window/Gdi.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <thread>

namespace {

LRESULT CountingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // The answer depends on wParam, 41 giving 42, so a round trip carries a real result back to
    // the sender.
    if (uMsg == WM_USER + 1) return static_cast<LRESULT>(wParam + 1);
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

HWND MakeWindow(int w, int h)
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    WNDCLASS wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "VeskBenchWindow";
    // The result is not checked: later benchmarks come here with the same name and procedure, so
    // an earlier registration serves them.
    RegisterClass(&wc);
    return CreateWindowEx(0, "VeskBenchWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                          nullptr);
}

void PostAndDispatch(benchmark::State& state)
{
    HWND h = MakeWindow(16, 16);
    // Empties the queue of what creating the window left there, so that the first timed pass
    // handles its own messages alone.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) PostMessage(h, WM_USER + 1, static_cast<WPARAM>(i), 0);
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    state.SetItemsProcessed(state.iterations() * 100);
    DestroyWindow(h);
}
BENCHMARK(PostAndDispatch);

void CrossThreadSendRoundTrip(benchmark::State& state)
{
    // Hands the window over from its owner; get() below blocks until the window exists.
    std::promise<HWND> ready;
    // The window is created on this thread because a sent message is handled by the thread that
    // created the window.
    std::thread owner([&] {
        HWND h = MakeWindow(1, 1);
        ready.set_value(h);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
        DestroyWindow(h);
    });
    HWND h = ready.get_future().get();
    WPARAM n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, WM_USER + 1, n++, 0));
    state.SetItemsProcessed(state.iterations());
    // WM_QUIT makes GetMessage return 0, which ends the owner's loop; the owner then destroys its
    // own window before join returns.
    PostMessage(h, WM_QUIT, 0, 0);
    owner.join();
}
BENCHMARK(CrossThreadSendRoundTrip);

// The engine's present: its back buffer into the window by BitBlt, then to the display.
void Present1024x768(benchmark::State& state)
{
    HWND h = MakeWindow(1024, 768);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 1024;
    // A negative height makes the bitmap top-down, its first row in memory being the top one.
    bi.bmiHeader.biHeight = -768;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* pv = nullptr;
    HBITMAP hbm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pv, nullptr, 0);
    HDC hMem = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hMem, hbm);
    for (auto _ : state) {
        HDC hdc = GetDC(h);
        BitBlt(hdc, 0, 0, 1024, 768, hMem, 0, 0, SRCCOPY);
        ReleaseDC(h, hdc);
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 768 * 4);
    // The bitmap has to leave the memory DC before it can be deleted.
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
    DeleteObject(hbm);
    DestroyWindow(h);
}
BENCHMARK(Present1024x768);

} // namespace
