/*
 * Drives an X server from outside the client under test: pointer, button and key events go in
 * through the test extension, and the window tree is read back to tell how many windows are on the
 * screen. The calls share no state, as each opens a connection of its own and closes it on return.
 * Injected events are pushed out with XSync and followed by a pause, so that the client can react
 * before the next step.
 */
#include "tests/panels/display/XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

namespace {

class Connection {
public:
    // A server without the test extension is treated like one that cannot be opened: Get() gives
    // null for both, so callers need one check.
    explicit Connection(const char* display) : m_dpy(XOpenDisplay(display))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        if (m_dpy && !XTestQueryExtension(m_dpy, &event, &error, &major, &minor)) {
            XCloseDisplay(m_dpy);
            m_dpy = nullptr;
        }
    }
    ~Connection()
    {
        if (m_dpy) XCloseDisplay(m_dpy);
    }
    Display* Get() const { return m_dpy; }

private:
    Display* m_dpy;
};

// Shift goes down before the key and up after it, so both key events carry the shift state.
// Without the first XSync the press could sit in Xlib's buffer during the sleep and arrive
// together with the release.
void Key(Display* dpy, KeySym sym, bool bShift)
{
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
    if (bShift) XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XSync(dpy, False);
    // Held as a person holds it: the client reads the key down with the character it brings.
    usleep(60 * 1000);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    if (bShift) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    XSync(dpy, False);
    usleep(40 * 1000);
}

} // namespace

bool XTestClick(const char* display, int x, int y)
{
    Connection c(display);
    Display* dpy = c.Get();
    if (!dpy) return false;
    // Screen -1 stands for the screen the pointer is on now.
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XSync(dpy, False);
    usleep(150 * 1000);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XSync(dpy, False);
    usleep(80 * 1000);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    // There is no window manager: the clicked window gets the keyboard as one would give it (a wait popup that
    // came and went leaves the focus nowhere otherwise).
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // The child is the window directly under the root at the pointer; over the bare root it is
    // None and the focus stays as it was.
    if (XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask) && child != None)
        XSetInputFocus(dpy, child, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
    usleep(150 * 1000);
    return true;
}

bool XTestType(const char* display, const std::string& text, bool bEnter)
{
    Connection c(display);
    Display* dpy = c.Get();
    if (!dpy) return false;
    // Characters are sent as they are checked: an unsupported one ends the call with false after
    // those before it were typed, and without Return.
    for (char ch : text) {
        if (ch >= 'a' && ch <= 'z')
            Key(dpy, XK_a + (ch - 'a'), false);
        else if (ch >= 'A' && ch <= 'Z')
            Key(dpy, XK_A + (ch - 'A'), true);
        else if (ch >= '0' && ch <= '9')
            Key(dpy, XK_0 + (ch - '0'), false);
        else if (ch == ' ')
            Key(dpy, XK_space, false);
        else if (ch == '!')
            Key(dpy, XK_exclam, true);
        else
            return false;
    }
    if (bEnter) Key(dpy, XK_Return, false);
    return true;
}

bool WaitForShownWindows(const char* display, int nWindows, int nTimeoutMs)
{
    // Only the sleeps count as time: 250 gives looks at 0, 100 and 200, and 0 still gives one
    // look.
    for (int waited = 0; waited <= nTimeoutMs; waited += 100) {
        Connection c(display);
        Display* dpy = c.Get();
        if (!dpy) return false;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        int shown = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable) ++shown;
            }
            if (children) XFree(children);
        }
        if (shown == nWindows) return true;
        usleep(100 * 1000);
    }
    return false;
}
