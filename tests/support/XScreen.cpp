/*
 * Starts an Xvfb server or takes a display by name, captures its root window and sends it
 * synthetic mouse and key events. A server started here is stopped by the destructor, while a
 * display taken by name is left running. Captures, clicks and keys each open a connection of their
 * own and close it before returning, so no X state is carried from one call to the next. A true
 * result from an input call means the events were sent, not that a window reacted to them.
 */
#include "tests/support/XScreen.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

// POSIX leaves this declaration to the program. It hands Xvfb the environment of this process.
extern char** environ;

// Xvfb picks a free display number itself and writes it to the descriptor named by -displayfd, so
// parallel runs do not collide: "99" and a newline become ":99". On failure the result is null and
// strWhy says why.
std::unique_ptr<XScreen> XScreen::StartPrivate(int nWidth, int nHeight, std::string& strWhy)
{
    int fds[2];
    if (pipe(fds) != 0) {
        strWhy = "no pipe";
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Carried out in the child before Xvfb runs: the pipe's write end becomes descriptor 3, the
    // number passed after -displayfd.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string screen = std::to_string(nWidth) + "x" + std::to_string(nHeight) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy open, a read would see no end of file if Xvfb died early, and the
    // loop below would sit out its timeout.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        strWhy = "Xvfb cannot be started";
        return nullptr;
    }
    std::string number;
    for (;;) {
        // The limit of 10 seconds applies to each byte, not to the whole number.
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        strWhy = "Xvfb did not say its display";
        return nullptr;
    }
    return std::unique_ptr<XScreen>(new XScreen(":" + number, pid));
}

std::unique_ptr<XScreen> XScreen::Existing(const std::string& strName)
{
    // Process id 0 marks a display that is not ours to stop. The name is not tried here; a wrong
    // one shows up when a later call returns false.
    return std::unique_ptr<XScreen>(new XScreen(strName, 0));
}

XScreen::~XScreen()
{
    // Besides skipping displays not started here, this keeps kill from getting 0, which would
    // signal our own process group.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

// On failure *pOut is left as it was, since it is filled only once the image has been fetched.
bool XScreen::Capture(ScreenShot* pOut) const
{
    Display* dpy = XOpenDisplay(m_strName.c_str());
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes attributes{};
    XGetWindowAttributes(dpy, root, &attributes);
    XImage* image = XGetImage(dpy, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(dpy);
        return false;
    }
    pOut->width = attributes.width;
    pOut->height = attributes.height;
    pOut->rgb.resize(static_cast<size_t>(pOut->width) * pOut->height);
    // In this layout a pixel read as a little-endian 32-bit value is already 0xRRGGBB under an
    // unused top byte, so rows are copied directly. Other layouts take the slower XGetPixel.
    const bool bDirect = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                         image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < pOut->height; ++y) {
        uint32_t* row = &pOut->rgb[static_cast<size_t>(y) * pOut->width];
        if (bDirect) {
            const auto* src = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
            for (int x = 0; x < pOut->width; ++x)
                row[x] = src[x] & 0xFFFFFF;
        } else {
            for (int x = 0; x < pOut->width; ++x)
                row[x] = XGetPixel(image, x, y) & 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    XCloseDisplay(dpy);
    return true;
}

namespace {

// The deepest window under (x, y) of the root, and the point in its coordinates.
Window WindowAt(Display* dpy, int x, int y, int* pwx, int* pwy)
{
    const Window root = DefaultRootWindow(dpy);
    Window target = root, child = root;
    *pwx = x;
    *pwy = y;
    // Each round converts the root point to the target's coordinates and learns which child holds
    // it, until there is none. For a window at (100, 50) and the point (130, 70), the second round
    // gives (30, 20).
    for (;;) {
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(dpy, root, target, x, y, &cx, &cy, &child)) break;
        *pwx = cx;
        *pwy = cy;
        if (child == None) break;
        target = child;
    }
    return target;
}

} // namespace

bool XScreen::ClickButton(int x, int y, unsigned int nButton) const
{
    Display* dpy = XOpenDisplay(m_strName.c_str());
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    // The pointer really moves there, so that the window sees it enter and hover first.
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, x, y);
    XSync(dpy, False);
    int wx = 0, wy = 0;
    const Window target = WindowAt(dpy, x, y, &wx, &wy);
    // A click on the bare root counts as failure, though the events are still sent.
    bool ok = target != root;
    for (int type : {MotionNotify, ButtonPress, ButtonRelease}) {
        XEvent e{};
        if (type == MotionNotify) {
            e.xmotion.type = MotionNotify;
            e.xmotion.display = dpy;
            e.xmotion.window = target;
            e.xmotion.root = root;
            e.xmotion.x = wx;
            e.xmotion.y = wy;
            e.xmotion.x_root = x;
            e.xmotion.y_root = y;
            e.xmotion.same_screen = True;
            // The send stands before "&& ok" so that an earlier failure does not skip it.
            ok = XSendEvent(dpy, target, True, PointerMotionMask, &e) && ok;
        } else {
            e.xbutton.type = type;
            e.xbutton.display = dpy;
            e.xbutton.window = target;
            e.xbutton.root = root;
            e.xbutton.time = CurrentTime;
            e.xbutton.x = wx;
            e.xbutton.y = wy;
            e.xbutton.x_root = x;
            e.xbutton.y_root = y;
            e.xbutton.button = nButton;
            // X reports the buttons held just before the event: none for the press, the pressed
            // one for the release.
            e.xbutton.state = type == ButtonRelease ? (nButton == 3 ? Button3Mask : Button1Mask) : 0;
            e.xbutton.same_screen = True;
            ok = XSendEvent(dpy, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e) && ok;
        }
        XSync(dpy, False);
        // Gives the client 15 ms to handle each event before the next.
        usleep(15000);
    }
    XCloseDisplay(dpy);
    return ok;
}

bool XScreen::SendKey(unsigned long keysym, bool bShift) const
{
    Display* dpy = XOpenDisplay(m_strName.c_str());
    if (!dpy) return false;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    const Window root = DefaultRootWindow(dpy);
    if (focus == None || focus == PointerRoot) {
        // No focus of its own: the window under the pointer.
        Window r = 0, c = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(dpy, root, &r, &c, &rx, &ry, &wx, &wy, &mask);
        focus = WindowAt(dpy, rx, ry, &wx, &wy);
    }
    // 'a' and 'A' share one keycode, so only the ShiftMask below tells them apart; no Shift key
    // event is sent. Code 0 means the keyboard map lacks the symbol.
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    bool ok = focus != None && focus != root && code != 0;
    for (int type : {KeyPress, KeyRelease}) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = dpy;
        e.xkey.window = focus;
        e.xkey.root = root;
        e.xkey.time = CurrentTime;
        e.xkey.keycode = code;
        e.xkey.state = bShift ? ShiftMask : 0;
        e.xkey.same_screen = True;
        ok = XSendEvent(dpy, focus, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e) && ok;
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    usleep(20000);
    return ok;
}

bool XScreen::Type(const std::string& strText) const
{
    bool ok = true;
    for (char c : strText) {
        // Printable ASCII characters have keysyms equal to their codes, so the character is passed
        // on as it is. The shifted signs are those of a US keyboard. A character that fails makes
        // the result false, but the rest are still typed.
        const bool bShift = (c >= 'A' && c <= 'Z') || std::string("!@#$%^&*()_+{}|:\"<>?~").find(c) != std::string::npos;
        ok = SendKey(static_cast<unsigned char>(c), bShift) && ok;
    }
    return ok;
}

bool XScreen::PressKey(const char* pszKeySym) const
{
    // Takes X names without the XK_ prefix, such as "Return"; an unknown name fails before a
    // display is opened.
    const KeySym sym = XStringToKeysym(pszKeySym);
    return sym != NoSymbol && SendKey(sym, false);
}

bool SavePng(const ScreenShot& shot, const std::string& strPath)
{
    // RGB24 still uses 32 bits per pixel with the top byte unused, so the captured values fit
    // unchanged.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot.width, shot.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, so
    // both calls must stay around the loop.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < shot.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < shot.width; ++x)
            row[x] = shot.At(x, y);
    }
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, strPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}
