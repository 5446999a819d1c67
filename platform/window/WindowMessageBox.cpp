/*
 * Shows a modal box without freezing the caller's windows. MessageBox copies the texts, disables
 * the owner and lets a helper thread ask the installed handler or, without one, the display
 * backend, while the calling thread pumps its own messages. A negative answer means nobody could
 * ask, and the text then goes to stderr with the default answer for its buttons.
 */
#include "platform/base/CodePage.h"
#include "platform/base/Thread.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSystem.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

std::atomic<platform::MessageBoxHandler> g_pfnHandler{nullptr};

int DefaultAnswer(UINT uType)
{
    // Icon and modality bits are masked off first: MB_YESNO | MB_ICONQUESTION is 0x24, leaves 0x04
    // and gives IDNO.
    switch (uType & 0x0F) {
    case MB_YESNO:
        return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

} // namespace

void platform::SetMessageBoxHandler(MessageBoxHandler pfnHandler) { g_pfnHandler = pfnHandler; }

int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    const std::string strText = lpText ? lpText : "";
    const std::string strCaption = lpCaption ? lpCaption : "";
    platform::MessageBoxHandler pfnHandler = g_pfnHandler.load();
    platform::DisplayBackend* pBackend = platform::WindowSystem::Get().Backend();

    const bool bOwnerEnabled = hWnd && IsWindowEnabled(hWnd);
    if (bOwnerEnabled) EnableWindow(hWnd, FALSE);

    std::atomic<bool> bDone{false};
    std::atomic<int> nResult{-1};
    const DWORD dwCaller = GetCurrentThreadId();
    MSG msg;
    // Touches this thread's queue before the helper starts, so that the helper's post has
    // somewhere to land; nothing is removed.
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // The box waits on a helper thread while this one keeps handling its messages, as a modal loop does.
    std::thread box([&] {
        int r = pfnHandler ? pfnHandler(hWnd, strText.c_str(), strCaption.c_str(), uType)
                           : pBackend->ShowMessageBox(GbkToUtf8(strText), GbkToUtf8(strCaption), uType);
        // The answer is stored before bDone, so the loop can't end without it. The post then ends
        // a WaitMessage that might otherwise sleep on.
        nResult = r;
        bDone = true;
        PostThreadMessage(dwCaller, WM_NULL, 0, 0);
    });
    bool bQuit = false;
    int nQuitCode = 0;
    while (!bDone) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        // A quit doesn't cut the box short; it is kept and posted again afterwards for the outer
        // loop.
        if (msg.message == WM_QUIT) {
            bQuit = true;
            nQuitCode = static_cast<int>(msg.wParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    box.join();
    if (bQuit) PostQuitMessage(nQuitCode);
    // Dispatched messages may have destroyed the owner meanwhile. One that was already disabled
    // before the box stays so.
    if (bOwnerEnabled && IsWindow(hWnd)) EnableWindow(hWnd, TRUE);
    int r = nResult.load();
    if (r < 0) {
        std::fprintf(stderr, "[%s] %s\n", GbkToUtf8(strCaption).c_str(), GbkToUtf8(strText).c_str());
        r = DefaultAnswer(uType);
    }
    return r;
}
