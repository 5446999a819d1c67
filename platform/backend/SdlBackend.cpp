#include "platform/backend/SdlBackend.h"

#include "platform/window/Cursor.h"
#include "platform/window/DirtyRegion.h"
#include "platform/window/Gdi.h"
#include "platform/window/Input.h"
#include "platform/window/InputRouter.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

namespace {

struct KeyMapping {
    SDL_Keycode key;
    UINT vk;
    UINT scan;
    bool bExtended;
};

const KeyMapping KEYS[] = {
    {SDLK_RETURN, VK_RETURN, 0x1C, false},  {SDLK_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDLK_BACKSPACE, VK_BACK, 0x0E, false}, {SDLK_TAB, VK_TAB, 0x0F, false},
    {SDLK_SPACE, VK_SPACE, 0x39, false},    {SDLK_LEFT, VK_LEFT, 0x4B, true},
    {SDLK_RIGHT, VK_RIGHT, 0x4D, true},     {SDLK_UP, VK_UP, 0x48, true},
    {SDLK_DOWN, VK_DOWN, 0x50, true},       {SDLK_HOME, VK_HOME, 0x47, true},
    {SDLK_END, VK_END, 0x4F, true},         {SDLK_PAGEUP, VK_PRIOR, 0x49, true},
    {SDLK_PAGEDOWN, VK_NEXT, 0x51, true},   {SDLK_INSERT, VK_INSERT, 0x52, true},
    {SDLK_DELETE, VK_DELETE, 0x53, true},   {SDLK_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDLK_RSHIFT, VK_SHIFT, 0x36, false},   {SDLK_LCTRL, VK_CONTROL, 0x1D, false},
    {SDLK_RCTRL, VK_CONTROL, 0x1D, true},   {SDLK_LALT, VK_MENU, 0x38, false},
    {SDLK_RALT, VK_MENU, 0x38, true},       {SDLK_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDLK_PAUSE, VK_PAUSE, 0x45, false},    {SDLK_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDLK_KP_PLUS, VK_ADD, 0x4E, false},    {SDLK_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY, 0x37, false}, {SDLK_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDLK_KP_PERIOD, VK_DECIMAL, 0x53, false}, {SDLK_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDLK_EQUALS, VK_OEM_PLUS, 0x0D, false}, {SDLK_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDLK_MINUS, VK_OEM_MINUS, 0x0C, false}, {SDLK_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDLK_SLASH, VK_OEM_2, 0x35, false},     {SDLK_BACKQUOTE, VK_OEM_3, 0x29, false},
    {SDLK_LEFTBRACKET, VK_OEM_4, 0x1A, false}, {SDLK_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDLK_RIGHTBRACKET, VK_OEM_6, 0x1B, false}, {SDLK_QUOTE, VK_OEM_7, 0x28, false},
};

const UINT LETTER_SCANS[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                               0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

bool MapKey(SDL_Keycode key, UINT* pVk, UINT* pScan, bool* pExtended)
{
    *pExtended = false;
    if (key >= SDLK_a && key <= SDLK_z) {
        *pVk = 'A' + static_cast<UINT>(key - SDLK_a);
        *pScan = LETTER_SCANS[key - SDLK_a];
        return true;
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        *pVk = '0' + static_cast<UINT>(key - SDLK_0);
        *pScan = key == SDLK_0 ? 0x0B : 0x02 + static_cast<UINT>(key - SDLK_1);
        return true;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        const UINT n = static_cast<UINT>(key - SDLK_F1);
        *pVk = VK_F1 + n;
        *pScan = n < 10 ? 0x3B + n : 0x57 + (n - 10);
        return true;
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        *pVk = VK_NUMPAD0 + 1 + static_cast<UINT>(key - SDLK_KP_1);
        *pScan = 0;
        return true;
    }
    if (key == SDLK_KP_0) {
        *pVk = VK_NUMPAD0;
        *pScan = 0x52;
        return true;
    }
    for (const KeyMapping& m : KEYS) {
        if (m.key == key) {
            *pVk = m.vk;
            *pScan = m.scan;
            *pExtended = m.bExtended;
            return true;
        }
    }
    return false;
}

SDL_SystemCursor SystemCursorOf(int nShape)
{
    switch (nShape) {
    case 32513:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514:
        return SDL_SYSTEM_CURSOR_WAIT;
    case 32515:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32646:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648:
        return SDL_SYSTEM_CURSOR_NO;
    case 32649:
        return SDL_SYSTEM_CURSOR_HAND;
    case 32650:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// The desktop's geometry as SDL's first display will report it (the primary output's CRTC, else the first lit
// output, else the whole screen; the usable part from _NET_WORKAREA), read over an X connection of its own.
// SDL's own start takes tens of milliseconds (input method, compose tables); the windows of the program need only
// these two rectangles to be made, so they need not wait for it. Null when there is no X display to ask; else the
// connection, which the caller closes only once SDL's own is open: a bare X server (Xvfb) resets itself when its
// last client leaves, and a connection made during the reset is refused or dropped with the windows made on it.
Display* ReadX11Geometry(RECT* prcScreen, RECT* prcWork)
{
    const char* pszDriver = std::getenv("SDL_VIDEODRIVER");
    if (pszDriver && *pszDriver && std::strcmp(pszDriver, "x11") != 0) return nullptr;
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay) return nullptr;
    const int nScreen = DefaultScreen(pDisplay);
    const Window root = RootWindow(pDisplay, nScreen);
    RECT rc{0, 0, DisplayWidth(pDisplay, nScreen), DisplayHeight(pDisplay, nScreen)};
    int nEvent = 0, nError = 0;
    if (XRRQueryExtension(pDisplay, &nEvent, &nError)) {
        if (XRRScreenResources* pRes = XRRGetScreenResourcesCurrent(pDisplay, root)) {
            const RROutput primary = XRRGetOutputPrimary(pDisplay, root);
            bool bFound = false;
            for (int pass = 0; pass < 2 && !bFound; ++pass) {
                for (int i = 0; i < pRes->noutput && !bFound; ++i) {
                    if (pass == 0 && pRes->outputs[i] != primary) continue;
                    XRROutputInfo* pOut = XRRGetOutputInfo(pDisplay, pRes, pRes->outputs[i]);
                    if (!pOut) continue;
                    if (pOut->connection == RR_Connected && pOut->crtc) {
                        if (XRRCrtcInfo* pCrtc = XRRGetCrtcInfo(pDisplay, pRes, pOut->crtc)) {
                            // The CRTC's size on the screen, already turned as the output is.
                            if (pCrtc->width > 0 && pCrtc->height > 0) {
                                rc = RECT{pCrtc->x, pCrtc->y, pCrtc->x + static_cast<int>(pCrtc->width),
                                          pCrtc->y + static_cast<int>(pCrtc->height)};
                                bFound = true;
                            }
                            XRRFreeCrtcInfo(pCrtc);
                        }
                    }
                    XRRFreeOutputInfo(pOut);
                }
            }
            XRRFreeScreenResources(pRes);
        }
    }
    RECT work = rc;
    Atom type = None;
    int nFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char* pData = nullptr;
    const Atom workArea = XInternAtom(pDisplay, "_NET_WORKAREA", True);
    if (workArea != None &&
        XGetWindowProperty(pDisplay, root, workArea, 0, 4, False, XA_CARDINAL, &type, &nFormat, &nItems, &nAfter,
                           &pData) == Success &&
        pData && type == XA_CARDINAL && nFormat == 32 && nItems >= 4) {
        const long* p = reinterpret_cast<const long*>(pData);
        const RECT area{static_cast<LONG>(p[0]), static_cast<LONG>(p[1]), static_cast<LONG>(p[0] + p[2]),
                        static_cast<LONG>(p[1] + p[3])};
        RECT both{std::max(area.left, rc.left), std::max(area.top, rc.top), std::min(area.right, rc.right),
                  std::min(area.bottom, rc.bottom)};
        if (both.right > both.left && both.bottom > both.top) work = both;
    }
    if (pData) XFree(pData);
    *prcScreen = rc;
    *prcWork = work;
    return pDisplay;
}

// Xlib's error handler before this display's: what is not the one error below goes on to it (by default it ends
// the process).
XErrorHandler g_pfnEarlierXErrorHandler = nullptr;

// X_SendEvent's request code (X11/Xproto.h, whose BOOL clashes with ours).
constexpr unsigned char SEND_EVENT_REQUEST = 25;

// An event sent to a window the server no longer knows. SDL wakes its event wait by sending an event to a window of
// its own over a second connection, and a wake sent as that window is being destroyed (the program closing it)
// reaches the server after the destruction: the error comes back long after, at SDL's end, and Xlib's default
// handler ended the program there. A wake or a test's click for a window that is gone has nothing left to do.
int OnXError(Display* pDisplay, XErrorEvent* pError)
{
    if (pError->error_code == BadWindow && pError->request_code == SEND_EVENT_REQUEST) return 0;
    return g_pfnEarlierXErrorHandler ? g_pfnEarlierXErrorHandler(pDisplay, pError) : 0;
}

bool WantsAcceleratedFramebuffer()
{
    const char* pszChoice = std::getenv("VESK_FRAMEBUFFER");
    return pszChoice && std::strcmp(pszChoice, "accelerated") == 0;
}

class SdlBackend : public DisplayBackend {
public:
    SdlBackend() = default;
    ~SdlBackend() override { Stop(); }

    bool Start()
    {
        // Where no session bus is named, SDL's start asks libdbus for one, which forks this process, threads and
        // all, to autolaunch a bus: the child can hang on a lock another thread held at the fork (the sanitizers'
        // allocator's), and the start with it, and a bus started for the game would outlive it. SDL does without
        // one (no IBus input method, no screensaver inhibit); a named bus is left as it is.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
        std::promise<bool> ready;
        auto fut = ready.get_future();
        m_thread = std::thread([this, &ready] { Run(ready); });
        if (fut.get()) return true;
        m_thread.join();
        return false;
    }

    const char* GetName() const override { return "sdl"; }

    RECT GetScreenRect() override
    {
        std::lock_guard<std::mutex> lock(m_geometryMutex);
        return m_rcScreen;
    }

    RECT GetWorkArea() override
    {
        std::lock_guard<std::mutex> lock(m_geometryMutex);
        return m_rcWork;
    }

    void OnWindowCreated(HWND hWnd, const DisplayWindowState& state) override
    {
        NoteShown(hWnd, state);
        // Queued like every later change of the window: its creator goes on with its own work (while SDL may
        // still be starting), and the display thread makes the SDL window before it applies anything else.
        Post([this, hWnd, state] {
            Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
            if (state.bToolWindow) flags |= SDL_WINDOW_SKIP_TASKBAR;
            if (state.bTopmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
            const int w = std::max(1, static_cast<int>(state.rcScreen.right - state.rcScreen.left));
            const int h = std::max(1, static_cast<int>(state.rcScreen.bottom - state.rcScreen.top));
            SDL_Window* p = SDL_CreateWindow(state.strTitleUtf8.c_str(), state.rcScreen.left, state.rcScreen.top, w, h,
                                             flags);
            if (!p) return;
            Shown& s = m_shown[hWnd];
            s.pWindow = p;
            s.applied = state;
            s.applied.bVisible = false;
            s.applied.bMinimized = s.applied.bMaximized = false;
            m_byId[SDL_GetWindowID(p)] = hWnd;
            Apply(hWnd, state);
        });
    }

    void OnWindowChanged(HWND hWnd, const DisplayWindowState& state) override
    {
        NoteShown(hWnd, state);
        Post([this, hWnd, state] { Apply(hWnd, state); });
    }

    void OnWindowDestroyed(HWND hWnd) override
    {
        {
            std::lock_guard<std::mutex> lock(m_pixelMutex);
            m_targets.erase(hWnd);
        }
        Call<int>([this, hWnd] {
            auto it = m_shown.find(hWnd);
            if (it == m_shown.end()) return 0;
            m_byId.erase(SDL_GetWindowID(it->second.pWindow));
            SDL_DestroyWindow(it->second.pWindow);
            m_shown.erase(it);
            return 0;
        });
    }

    void Present(HWND hWnd, const GdiSurface& surface, const RECT* prcDirty, int nRects) override
    {
        bool bFirst = false;
        {
            // Converted now, on the painting thread, straight into the window surface; the display thread shows
            // the rectangles. Without a surface of this size (being resized) the pixels wait for the paint the
            // display thread asks for once it has one.
            std::lock_guard<std::mutex> lock(m_pixelMutex);
            Target& t = m_targets[hWnd];
            if (!Convert(t, surface, prcDirty, nRects)) {
                t.bCheck = true;
                bFirst = t.bWanted && !t.pSurface;
            }
        }
        if (!bFirst) {
            Post([] {});
            return;
        }
        // A shown window's first frame is on the screen when its paint returns, as after UpdateWindow on Windows:
        // the surface is taken now, the whole frame converted into it and shown. The display thread may still be
        // starting SDL or making the window; this waits for it. A painter that stops waiting leaves the surface to
        // the display thread, which then has the window paint itself whole, as for any new surface.
        auto pTaking = std::make_shared<Taking>(Taking::Waiting);
        const bool bAnswered = Call<bool>([this, hWnd, pTaking] { return TakeSurface(hWnd, pTaking.get()); });
        {
            std::lock_guard<std::mutex> lock(m_pixelMutex);
            if (*pTaking != Taking::Taken) {
                *pTaking = Taking::GivenUp;
                return;
            }
            Target& t = m_targets[hWnd];
            const RECT rcWhole{0, 0, surface.GetWidth(), surface.GetHeight()};
            if (!Convert(t, surface, &rcWhole, 1)) {
                // Not this frame's size after all: the display thread takes the surface again and asks for a paint.
                t.pSurface = nullptr;
                t.bCheck = true;
            }
        }
        if (!bAnswered) {
            Post([] {});
            return;
        }
        Call<int>([this] {
            UploadDirty();
            return 0;
        });
    }

    void SetForeground(HWND hWnd) override
    {
        Post([this, hWnd] {
            auto it = m_shown.find(hWnd);
            if (it != m_shown.end()) SDL_RaiseWindow(it->second.pWindow);
        });
    }

    void Flash(HWND hWnd) override
    {
        Post([this, hWnd] {
            auto it = m_shown.find(hWnd);
            if (it != m_shown.end()) SDL_FlashWindow(it->second.pWindow, SDL_FLASH_BRIEFLY);
        });
    }

    void SetCursorShape(int nShape) override
    {
        Post([this, nShape] {
            if (nShape == 0) return;
            SDL_Cursor*& c = m_cursors[nShape];
            if (!c) c = SDL_CreateSystemCursor(SystemCursorOf(nShape));
            if (c) SDL_SetCursor(c);
        });
    }

    void SetCursorVisible(bool bVisible) override
    {
        Post([bVisible] { SDL_ShowCursor(bVisible ? SDL_ENABLE : SDL_DISABLE); });
    }

    void SetCursorClip(const RECT* prcScreen) override
    {
        const bool bClip = prcScreen != nullptr;
        const RECT rc = bClip ? *prcScreen : RECT{};
        Post([this, bClip, rc] {
            for (auto& [h, s] : m_shown) {
                if (!bClip) {
                    SDL_SetWindowMouseRect(s.pWindow, nullptr);
                    continue;
                }
                int x = 0;
                int y = 0;
                SDL_GetWindowPosition(s.pWindow, &x, &y);
                SDL_Rect r{rc.left - x, rc.top - y, rc.right - rc.left, rc.bottom - rc.top};
                if (SDL_GetKeyboardFocus() == s.pWindow) SDL_SetWindowMouseRect(s.pWindow, &r);
            }
        });
    }

    void SetMouseCapture(bool bCapture) override
    {
        Post([bCapture] { SDL_CaptureMouse(bCapture ? SDL_TRUE : SDL_FALSE); });
    }

    bool SetClipboardText(const std::string& strUtf8) override
    {
        return Call<bool>([strUtf8] { return SDL_SetClipboardText(strUtf8.c_str()) == 0; });
    }

    bool GetClipboardText(std::string* pstrUtf8) override
    {
        // The text comes back by value: a call that timed out must not write into the caller's string later.
        auto text = Call<std::optional<std::string>>([]() -> std::optional<std::string> {
            if (!SDL_HasClipboardText()) return std::nullopt;
            char* p = SDL_GetClipboardText();
            if (!p) return std::nullopt;
            std::string str = p;
            SDL_free(p);
            return str;
        });
        if (!text) return false;
        *pstrUtf8 = std::move(*text);
        return true;
    }

    void SetImeRect(HWND hWnd, const RECT& rcClient) override
    {
        // The composition window is placed in the top-level window's coordinates.
        POINT org{0, 0};
        ::ClientToScreen(hWnd, &org);
        Post([this, org, rcClient] {
            SDL_Window* p = SDL_GetKeyboardFocus();
            if (!p) return;
            int x = 0;
            int y = 0;
            SDL_GetWindowPosition(p, &x, &y);
            SDL_Rect r{org.x - x + rcClient.left, org.y - y + rcClient.top, rcClient.right - rcClient.left,
                       rcClient.bottom - rcClient.top};
            SDL_SetTextInputRect(&r);
        });
    }

    bool CaptureScreen(GdiSurface* pOut) override
    {
        // The desktop's pixels come from the X server itself, as the screen shows them.
        Display* pDisplay = XOpenDisplay(nullptr);
        if (!pDisplay) return false;
        const int nScreen = DefaultScreen(pDisplay);
        Window root = RootWindow(pDisplay, nScreen);
        const int w = DisplayWidth(pDisplay, nScreen);
        const int h = DisplayHeight(pDisplay, nScreen);
        XImage* pImage = XGetImage(pDisplay, root, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                                   ZPixmap);
        if (!pImage) {
            XCloseDisplay(pDisplay);
            return false;
        }
        pOut->Resize(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const unsigned long v = XGetPixel(pImage, x, y);
                const uint32_t r = static_cast<uint32_t>((v & pImage->red_mask) >> __builtin_ctzl(pImage->red_mask));
                const uint32_t g =
                    static_cast<uint32_t>((v & pImage->green_mask) >> __builtin_ctzl(pImage->green_mask));
                const uint32_t b = static_cast<uint32_t>((v & pImage->blue_mask) >> __builtin_ctzl(pImage->blue_mask));
                pOut->Row(y)[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        }
        XDestroyImage(pImage);
        XCloseDisplay(pDisplay);
        return true;
    }

    int ShowMessageBox(const std::string& strTextUtf8, const std::string& strCaptionUtf8, UINT uType) override
    {
        SDL_MessageBoxButtonData buttons[3];
        int nButtons = 0;
        auto add = [&](int id, const char* text, Uint32 flags) {
            buttons[nButtons++] = SDL_MessageBoxButtonData{flags, id, text};
        };
        switch (uType & 0x0F) {
        case MB_YESNO:
            add(IDYES, "\xE6\x98\xAF", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
            add(IDNO, "\xE5\x90\xA6", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        case MB_OKCANCEL:
            add(IDOK, "OK", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
            add(IDCANCEL, "Cancel", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        default:
            add(IDOK, "OK", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        }
        const Uint32 flags = (uType & 0xF0) == MB_ICONSTOP      ? SDL_MESSAGEBOX_ERROR
                             : (uType & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                                : SDL_MESSAGEBOX_INFORMATION;
        SDL_MessageBoxData data{flags, nullptr, strCaptionUtf8.c_str(), strTextUtf8.c_str(), nButtons, buttons, nullptr};
        int nHit = -1;
        if (SDL_ShowMessageBox(&data, &nHit) != 0) return -1;
        return nHit < 0 ? buttons[nButtons - 1].buttonid : nHit;
    }

    // Desktop events for the display test. The click goes through the X server: the pointer is warped onto the
    // window (real motion), and the button is pressed and released there.
    bool PushClick(HWND hWnd, int x, int y)
    {
        return Call<bool>([this, hWnd, x, y] {
            auto it = m_shown.find(hWnd);
            if (it == m_shown.end()) return false;
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (!SDL_GetWindowWMInfo(it->second.pWindow, &info) || info.subsystem != SDL_SYSWM_X11) return false;
            Display* pDisplay = info.info.x11.display;
            const ::Window win = info.info.x11.window;
            XWarpPointer(pDisplay, None, win, 0, 0, 0, 0, x, y);
            XSync(pDisplay, False);
            int wx = 0;
            int wy = 0;
            SDL_GetWindowPosition(it->second.pWindow, &wx, &wy);
            for (int type : {ButtonPress, ButtonRelease}) {
                XEvent ev{};
                ev.xbutton.type = type;
                ev.xbutton.display = pDisplay;
                ev.xbutton.window = win;
                ev.xbutton.root = DefaultRootWindow(pDisplay);
                ev.xbutton.time = CurrentTime;
                ev.xbutton.x = x;
                ev.xbutton.y = y;
                ev.xbutton.x_root = wx + x;
                ev.xbutton.y_root = wy + y;
                ev.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
                ev.xbutton.button = Button1;
                ev.xbutton.same_screen = True;
                XSendEvent(pDisplay, win, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &ev);
            }
            XFlush(pDisplay);
            return true;
        });
    }

    size_t UploadedPixels() const { return m_nUploadedPixels.load(); }

    bool PushText(HWND hWnd, const std::string& strUtf8)
    {
        return Call<bool>([this, hWnd, strUtf8] {
            auto it = m_shown.find(hWnd);
            if (it == m_shown.end() || strUtf8.size() >= SDL_TEXTINPUTEVENT_TEXT_SIZE) return false;
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.windowID = SDL_GetWindowID(it->second.pWindow);
            std::memcpy(e.text.text, strUtf8.c_str(), strUtf8.size() + 1);
            SDL_PushEvent(&e);
            return true;
        });
    }

private:
    struct Shown {
        SDL_Window* pWindow = nullptr;
        DisplayWindowState applied;
    };
    // A window's surface as the painting threads see it, under m_pixelMutex.
    struct Target {
        // The window surface painters convert into; null while there is none yet or it is being replaced
        // (SDL frees the old one when the display thread next asks for it).
        SDL_Surface* pSurface = nullptr;
        DirtyRegion dirty;    // converted into the surface, not shown yet
        bool bCheck = true;   // the display thread is to ask SDL for the surface again
        bool bWhole = false;  // show all of it again (an expose)
        bool bWanted = false; // the window is to be shown (its creator's last word, maybe not applied yet)
    };

    // A first present's hold on the surface, under m_pixelMutex: the display thread takes it only for a painter
    // still waiting, and a painter that gave up leaves it untaken.
    enum class Taking { Waiting, Taken, GivenUp };

    // Any thread, under m_pixelMutex: the rectangles of the frame into the window surface, when it has one of the
    // frame's size.
    bool Convert(Target& t, const GdiSurface& surface, const RECT* prcRects, int nRects)
    {
        SDL_Surface* p = t.pSurface;
        if (!p || p->w != surface.GetWidth() || p->h != surface.GetHeight()) return false;
        const int nBytes = p->format->BytesPerPixel;
        for (int i = 0; i < nRects; ++i) {
            const RECT& rc = prcRects[i];
            // BGRA words are ARGB8888 in SDL's terms; SDL converts to whatever the window holds.
            SDL_ConvertPixels(rc.right - rc.left, rc.bottom - rc.top, SDL_PIXELFORMAT_ARGB8888,
                              surface.Row(rc.top) + rc.left, surface.GetWidth() * 4, p->format->format,
                              static_cast<uint8_t*>(p->pixels) + static_cast<size_t>(rc.top) * p->pitch +
                                  static_cast<size_t>(rc.left) * nBytes,
                              p->pitch);
            t.dirty.Add(rc);
            m_nUploadedPixels += static_cast<size_t>(rc.right - rc.left) * static_cast<size_t>(rc.bottom - rc.top);
        }
        return true;
    }

    void NoteShown(HWND hWnd, const DisplayWindowState& state)
    {
        std::lock_guard<std::mutex> lock(m_pixelMutex);
        m_targets[hWnd].bWanted = state.bVisible && !state.bMinimized;
    }

    // Display thread: the shown window's surface, taken for a painter that converts into it at once (so no
    // repaint is asked for it); false when the window is not shown or SDL has none.
    bool TakeSurface(HWND hWnd, Taking* pTaking)
    {
        auto it = m_shown.find(hWnd);
        if (it == m_shown.end() || !it->second.applied.bVisible) return false;
        SDL_Surface* pSurface = SDL_GetWindowSurface(it->second.pWindow);
        if (!pSurface) return false;
        std::lock_guard<std::mutex> lock(m_pixelMutex);
        if (*pTaking != Taking::Waiting) return false;
        Target& t = m_targets[hWnd];
        if (pSurface != t.pSurface) {
            t.pSurface = pSurface;
            t.dirty.Clear();
        }
        t.bCheck = false;
        *pTaking = Taking::Taken;
        return true;
    }

    // Display thread.
    void ReadDesktopGeometry()
    {
        SDL_Rect r{0, 0, 1024, 768};
        SDL_GetDisplayBounds(0, &r);
        SDL_Rect u = r;
        if (SDL_GetDisplayUsableBounds(0, &u) != 0) u = r;
        std::lock_guard<std::mutex> lock(m_geometryMutex);
        m_rcScreen = RECT{r.x, r.y, r.x + r.w, r.y + r.h};
        m_rcWork = RECT{u.x, u.y, u.x + u.w, u.y + u.h};
    }

    bool Post(std::function<void()> fn)
    {
        {
            std::lock_guard<std::mutex> lock(m_commandMutex);
            if (m_bStopped) return false;
            m_commands.push_back(std::move(fn));
        }
        Wake();
        return true;
    }

    // Until SDL has started there is no event queue to wake: the display thread runs what was queued before
    // it first waits.
    void Wake()
    {
        const Uint32 nWake = m_nWakeEvent.load();
        if (nWake == 0) return;
        SDL_Event e{};
        e.type = nWake;
        SDL_PushEvent(&e);
    }

    template <class R> R Call(std::function<R()> fn)
    {
        if (std::this_thread::get_id() == m_thread.get_id()) return fn();
        auto pTask = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> fut = pTask->get_future();
        if (!Post([pTask] { (*pTask)(); })) return R{};
        if (fut.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return R{};
        return fut.get();
    }

    void Stop()
    {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_commandMutex);
            m_bQuit = true;
        }
        Wake();
        m_thread.join();
    }

    // Display thread: owns SDL and every SDL window.
    void Run(std::promise<bool>& ready)
    {
#if defined(__SANITIZE_ADDRESS__)
        // SDL and the X libraries keep blocks for the life of the process on this thread.
        __lsan::ScopedDisabler lsanOff;
#endif
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // The window surface in the process's own memory unless VESK_FRAMEBUFFER asks for the accelerated one:
        // SDL's default goes through OpenGL, which without a GPU is a software renderer costing several times
        // the client's own CPU, tens of MB of libraries and a pool of threads (docs/performance.md).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, WantsAcceleratedFramebuffer() ? "1" : "0");
        // The layer catches the end signals itself (EndSignals): SDL's handlers would turn them into an event
        // nobody reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        RECT rcScreen{}, rcWork{};
        Display* pProbe = ReadX11Geometry(&rcScreen, &rcWork);
        // Before SDL's start: SDL puts its own in front and sets the one it found back before it closes its
        // connections, which is when the error of a late wake is reported.
        if (pProbe) {
            XErrorHandler pfnEarlier = XSetErrorHandler(OnXError);
            if (pfnEarlier != OnXError) g_pfnEarlierXErrorHandler = pfnEarlier;
        }
        const bool bEarly = pProbe != nullptr;
        if (bEarly) {
            {
                std::lock_guard<std::mutex> lock(m_geometryMutex);
                m_rcScreen = rcScreen;
                m_rcWork = rcWork;
            }
            ready.set_value(true);
        }
        int nInit = 0;
        {
            std::lock_guard<std::mutex> lock(MediaLibraryStartMutex());
            nInit = SDL_Init(SDL_INIT_VIDEO);
        }
        if (pProbe) XCloseDisplay(pProbe);
        if (nInit != 0) {
            if (!bEarly) {
                ready.set_value(false);
                return;
            }
            // The X server answered but SDL cannot use it: the windows stay unseen, and nothing waits on them.
            std::fprintf(stderr, "vesk: the display cannot be opened: %s\n", SDL_GetError());
            std::deque<std::function<void()>> commands;
            {
                std::lock_guard<std::mutex> lock(m_commandMutex);
                m_bStopped = true;
                commands.swap(m_commands);
            }
            for (auto& fn : commands) fn();
            return;
        }
        m_nWakeEvent = SDL_RegisterEvents(1);
        ReadDesktopGeometry();
        SDL_StartTextInput();
        if (!bEarly) ready.set_value(true);
        for (bool bFirst = true;; bFirst = false) {
            SDL_Event e;
            // Every request from another thread pushes the wake event: the time-out is only a safety net, long
            // enough that an idle game does not wake this thread 50 times a second. What was queued while SDL
            // started is run before the first wait.
            if (!bFirst && SDL_WaitEventTimeout(&e, 250)) {
                Handle(e);
                while (SDL_PollEvent(&e)) Handle(e);
            }
            std::deque<std::function<void()>> commands;
            bool bQuit;
            {
                std::lock_guard<std::mutex> lock(m_commandMutex);
                commands.swap(m_commands);
                bQuit = m_bQuit;
            }
            for (auto& fn : commands) fn();
            UploadDirty();
            if (bQuit) break;
        }
        {
            std::lock_guard<std::mutex> lock(m_commandMutex);
            m_bStopped = true;
            for (auto& fn : m_commands) fn();
            m_commands.clear();
        }
        for (auto& [h, s] : m_shown) SDL_DestroyWindow(s.pWindow);
        m_shown.clear();
        for (auto& [n, c] : m_cursors) SDL_FreeCursor(c);
        // SDL stays loaded: quitting it unloads the desktop libraries under the feet of their own exit handlers.
        std::lock_guard<std::mutex> lock(MediaLibraryStartMutex());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void Apply(HWND hWnd, const DisplayWindowState& state)
    {
        auto it = m_shown.find(hWnd);
        if (it == m_shown.end()) return;
        Shown& s = it->second;
        SDL_Window* p = s.pWindow;
        DisplayWindowState& a = s.applied;
        if (state.strTitleUtf8 != a.strTitleUtf8) SDL_SetWindowTitle(p, state.strTitleUtf8.c_str());
        if (state.bTopmost != a.bTopmost) SDL_SetWindowAlwaysOnTop(p, state.bTopmost ? SDL_TRUE : SDL_FALSE);
        const int w = std::max(1, static_cast<int>(state.rcScreen.right - state.rcScreen.left));
        const int h = std::max(1, static_cast<int>(state.rcScreen.bottom - state.rcScreen.top));
        if (!state.bMinimized) {
            if (w != a.rcScreen.right - a.rcScreen.left || h != a.rcScreen.bottom - a.rcScreen.top) {
                ForgetSurface(hWnd);
                SDL_SetWindowSize(p, w, h);
            }
            if (state.rcScreen.left != a.rcScreen.left || state.rcScreen.top != a.rcScreen.top) {
                SDL_SetWindowPosition(p, state.rcScreen.left, state.rcScreen.top);
            }
        }
        if (state.bVisible && !a.bVisible) SDL_ShowWindow(p);
        if (!state.bVisible && a.bVisible) SDL_HideWindow(p);
        // Only a window manager minimises: on a bare X server the request would leave the window on the screen,
        // taken for minimised and so deaf to clicks. There the window stays as it was.
        const bool bMinimise = state.bVisible && state.bMinimized && !a.bMinimized;
        const bool bCannotMinimise = bMinimise && !HasWindowManager(p);
        if (bMinimise && !bCannotMinimise) SDL_MinimizeWindow(p);
        if (state.bVisible && !state.bMinimized && a.bMinimized) SDL_RestoreWindow(p);
        a = state;
        if (bCannotMinimise) {
            a.bMinimized = false;
            InputRouter::WindowShow(hWnd, SW_RESTORE);
        }
        std::lock_guard<std::mutex> lock(m_pixelMutex);
        m_targets[hWnd].bCheck = true;
    }

    // Display thread: whether the window's desktop has a window manager (on X, the one client that redirects the
    // root window's children). Other desktops always have one.
    static bool HasWindowManager(SDL_Window* p)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(p, &info) || info.subsystem != SDL_SYSWM_X11) return true;
        Display* pDisplay = info.info.x11.display;
        XWindowAttributes attrs{};
        if (!XGetWindowAttributes(pDisplay, DefaultRootWindow(pDisplay), &attrs)) return true;
        return (attrs.all_event_masks & SubstructureRedirectMask) != 0;
    }

    // Display thread: painters stop writing into the window's surface before SDL replaces it.
    void ForgetSurface(HWND hWnd)
    {
        std::lock_guard<std::mutex> lock(m_pixelMutex);
        Target& t = m_targets[hWnd];
        t.pSurface = nullptr;
        t.dirty.Clear();
        t.bCheck = true;
    }

    // Display thread: shows what painters converted; takes a window's new surface and has the window paint
    // itself into it.
    void UploadDirty()
    {
        std::vector<HWND> repaint;
        {
            std::lock_guard<std::mutex> lock(m_pixelMutex);
            for (auto& [h, t] : m_targets) {
                if (!t.bCheck && !t.bWhole && t.dirty.IsEmpty()) continue;
                auto it = m_shown.find(h);
                if (it == m_shown.end() || !it->second.applied.bVisible) continue;
                SDL_Window* pWindow = it->second.pWindow;
                SDL_Surface* pSurface = SDL_GetWindowSurface(pWindow);
                if (!pSurface) continue;
                if (pSurface != t.pSurface) {
                    t.pSurface = pSurface;
                    t.dirty.Clear();
                    t.bWhole = false;
                    repaint.push_back(h);
                } else if (t.bWhole) {
                    SDL_UpdateWindowSurface(pWindow);
                    m_nUploadedPixels += static_cast<size_t>(pSurface->w) * static_cast<size_t>(pSurface->h);
                } else if (!t.dirty.IsEmpty()) {
                    std::vector<SDL_Rect> rects;
                    for (const RECT& rc : t.dirty.Rects())
                        rects.push_back(SDL_Rect{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top});
                    SDL_UpdateWindowSurfaceRects(pWindow, rects.data(), static_cast<int>(rects.size()));
                }
                t.dirty.Clear();
                t.bWhole = false;
                t.bCheck = false;
            }
        }
        // A new surface holds nothing yet: the window paints itself whole into it, as after an expose on Win32.
        for (HWND h : repaint) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }

    HWND WindowOf(Uint32 id)
    {
        auto it = m_byId.find(id);
        return it == m_byId.end() ? nullptr : it->second;
    }

    POINT ScreenPoint(Uint32 id, int x, int y)
    {
        auto it = m_byId.find(id);
        if (it == m_byId.end()) return POINT{x, y};
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(m_shown[it->second].pWindow, &wx, &wy);
        return POINT{wx + x, wy + y};
    }

    void Handle(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_DISPLAYEVENT:
            ReadDesktopGeometry();
            break;
        case SDL_MOUSEMOTION:
            m_ptLast = ScreenPoint(e.motion.windowID, e.motion.x, e.motion.y);
            InputRouter::MouseMove(m_ptLast);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::Right
                            : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                                   : MouseButton::Left;
            if (e.button.button > SDL_BUTTON_RIGHT) break;
            m_ptLast = ScreenPoint(e.button.windowID, e.button.x, e.button.y);
            InputRouter::MouseButtonEvent(b, e.type == SDL_MOUSEBUTTONDOWN, m_ptLast);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int y = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            if (y != 0) InputRouter::MouseWheel(y * WHEEL_DELTA, m_ptLast);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            UINT vk;
            UINT scan;
            bool bExt;
            if (MapKey(e.key.keysym.sym, &vk, &scan, &bExt)) InputRouter::Key(vk, e.type == SDL_KEYDOWN, scan, bExt);
            break;
        }
        case SDL_TEXTINPUT:
            InputRouter::Text(e.text.text);
            break;
        case SDL_WINDOWEVENT: {
            HWND h = WindowOf(e.window.windowID);
            if (!h) break;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                InputRouter::Activate(h, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                InputRouter::Activate(h, false);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                if (!m_shown[h].applied.bMinimized) {
                    m_shown[h].applied.bMinimized = true;
                    InputRouter::WindowShow(h, SW_SHOWMINIMIZED);
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (m_shown[h].applied.bMinimized) {
                    m_shown[h].applied.bMinimized = false;
                    InputRouter::WindowShow(h, SW_RESTORE);
                }
                break;
            case SDL_WINDOWEVENT_MOVED: {
                const RECT& rc = m_shown[h].applied.rcScreen;
                if (rc.left != e.window.data1 || rc.top != e.window.data2) {
                    InputRouter::WindowMoved(h, POINT{e.window.data1, e.window.data2});
                }
                break;
            }
            case SDL_WINDOWEVENT_MAXIMIZED:
                if (!m_shown[h].applied.bMaximized) InputRouter::WindowShow(h, SW_SHOWMAXIMIZED);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                ForgetSurface(h);
                // The desktop resized the window: the window's size follows, and it paints again.
                const RECT& rc = m_shown[h].applied.rcScreen;
                if (rc.right - rc.left != e.window.data1 || rc.bottom - rc.top != e.window.data2) {
                    InputRouter::WindowResized(h, e.window.data1, e.window.data2);
                }
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED: {
                // The surface still holds the last frame: shown again whole.
                std::lock_guard<std::mutex> lock(m_pixelMutex);
                auto it = m_targets.find(h);
                if (it != m_targets.end()) it->second.bWhole = true;
                break;
            }
            case SDL_WINDOWEVENT_CLOSE:
                InputRouter::WindowClose(h);
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }

    std::thread m_thread;
    std::mutex m_commandMutex;
    std::deque<std::function<void()>> m_commands;
    bool m_bQuit = false;
    bool m_bStopped = false;
    std::atomic<Uint32> m_nWakeEvent{0}; // 0 until SDL has started
    std::map<HWND, Shown> m_shown;      // display thread
    std::map<Uint32, HWND> m_byId;      // display thread
    std::map<int, SDL_Cursor*> m_cursors; // display thread
    POINT m_ptLast{};
    std::mutex m_pixelMutex;
    std::map<HWND, Target> m_targets;
    std::atomic<size_t> m_nUploadedPixels{0};
    std::mutex m_geometryMutex;
    RECT m_rcScreen{0, 0, 1024, 768};
    RECT m_rcWork{0, 0, 1024, 768};
};

} // namespace

std::unique_ptr<DisplayBackend> CreateSdlBackend()
{
    auto p = std::make_unique<SdlBackend>();
    if (!p->Start()) return nullptr;
    return p;
}

bool SdlPushTestClick(DisplayBackend* pBackend, HWND hWnd, int x, int y)
{
    auto* p = dynamic_cast<SdlBackend*>(pBackend);
    return p && p->PushClick(hWnd, x, y);
}

size_t SdlUploadedPixels(DisplayBackend* pBackend)
{
    auto* p = dynamic_cast<SdlBackend*>(pBackend);
    return p ? p->UploadedPixels() : 0;
}

bool SdlPushTestText(DisplayBackend* pBackend, HWND hWnd, const std::string& strUtf8)
{
    auto* p = dynamic_cast<SdlBackend*>(pBackend);
    return p && p->PushText(hWnd, strUtf8);
}

} // namespace platform
