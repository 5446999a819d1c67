#pragma once
// The display without a screen: a virtual desktop whose pixels are the top-level surfaces composed in z-order,
// an in-memory clipboard, and a record of what the layer asked of the display. Tests inject input through
// InputRouter and drive time with the clock calls below.

#include "platform/window/DisplayBackend.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class HeadlessBackend : public DisplayBackend {
public:
    explicit HeadlessBackend(int nScreenWidth = 1280, int nScreenHeight = 1024, int nTaskbarHeight = 40);

    const char* GetName() const override { return "headless"; }
    RECT GetScreenRect() override;
    RECT GetWorkArea() override;
    void OnWindowCreated(HWND hWnd, const DisplayWindowState& state) override;
    void OnWindowChanged(HWND hWnd, const DisplayWindowState& state) override;
    void OnWindowDestroyed(HWND hWnd) override;
    void Present(HWND hWnd, const GdiSurface& surface, const RECT* prcDirty, int nRects) override;
    void SetForeground(HWND hWnd) override;
    void Flash(HWND hWnd) override;
    void SetCursorShape(int nShape) override;
    void SetCursorVisible(bool bVisible) override;
    void SetCursorClip(const RECT* prcScreen) override;
    void SetMouseCapture(bool bCapture) override;
    bool SetClipboardText(const std::string& strUtf8) override;
    bool GetClipboardText(std::string* pstrUtf8) override;
    void SetImeRect(HWND hWnd, const RECT& rcClient) override;
    bool CaptureScreen(GdiSurface* pOut) override;

    // What tests read back.
    bool GetWindowState(HWND hWnd, DisplayWindowState* pState);
    // The pixels last presented for a top-level window.
    bool GetPresented(HWND hWnd, GdiSurface* pOut);
    int GetPresentCount(HWND hWnd);
    // Pixels copied by every present of the window so far.
    size_t GetPresentedPixels(HWND hWnd);
    int GetCursorShape();
    bool IsCursorVisible();
    int GetFlashCount(HWND hWnd);
    bool GetImeRect(HWND* phWnd, RECT* pRect);

private:
    struct Shown {
        DisplayWindowState state;
        GdiSurface pixels;
        int nPresents = 0;
        size_t nPresentedPixels = 0;
        int nFlashes = 0;
    };
    std::mutex m_mutex;
    RECT m_rcScreen;
    RECT m_rcWork;
    std::map<HWND, Shown> m_windows;
    std::vector<HWND> m_zOrder;
    std::string m_strClipboard;
    bool m_bClipboard = false;
    int m_nCursorShape = 0;
    bool m_bCursorVisible = true;
    HWND m_hImeWindow = nullptr;
    RECT m_rcIme{};
};

// The display a program hands the window system (SetDisplayBackendFactory): SDL when there is a display, unless
// the VESK_DISPLAY setting says "headless".
std::unique_ptr<DisplayBackend> CreateDefaultBackend();
// Replaces the display; only while no window exists.
bool UseDisplayBackend(std::unique_ptr<DisplayBackend> pBackend);
DisplayBackend* GetDisplayBackend();
// The headless display in use, or null (also while no display was chosen yet).
HeadlessBackend* GetHeadlessBackend();

} // namespace platform
