#include "tests/app/display/ScreenCapture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool CaptureScreen(const char* display, ScreenPixels* out)
{
    Display* dpy = XOpenDisplay(display);
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes attributes{};
    XGetWindowAttributes(dpy, root, &attributes);
    XImage* image = XGetImage(dpy, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(dpy);
        return false;
    }
    out->width = attributes.width;
    out->height = attributes.height;
    out->rgb.resize(static_cast<size_t>(out->width) * out->height);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x)
            out->rgb[static_cast<size_t>(y) * out->width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    XCloseDisplay(dpy);
    return true;
}

bool ClickScreen(const char* display, int x, int y)
{
    Display* dpy = XOpenDisplay(display);
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    // The pointer really moves there, so that the window sees it enter and hover.
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, x, y);
    XSync(dpy, False);
    Window target = root, child = root;
    int wx = x, wy = y;
    for (;;) {
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(dpy, root, target, x, y, &cx, &cy, &child)) break;
        wx = cx;
        wy = cy;
        if (child == None) break;
        target = child;
    }
    bool ok = target != root;
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = dpy;
        e.xbutton.window = target;
        e.xbutton.root = root;
        e.xbutton.subwindow = None;
        e.xbutton.time = CurrentTime;
        e.xbutton.x = wx;
        e.xbutton.y = wy;
        e.xbutton.x_root = x;
        e.xbutton.y_root = y;
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
        ok = XSendEvent(dpy, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e) && ok;
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    return ok;
}

bool LinkProgramFolder(const char* pszProgram, const std::string& strFolder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path built = fs::path(pszProgram).parent_path();
    for (const fs::directory_entry& e : fs::directory_iterator(built, ec)) {
        const fs::path target = fs::path(strFolder) / e.path().filename();
        if (e.path().filename() == "Vesk.ini") {
            fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing, ec);
        } else {
            fs::create_symlink(e.path(), target, ec);
        }
        if (ec) return false;
    }
    return !ec;
}

void SaveScreenPpm(const ScreenPixels& screen, const char* pszName)
{
    const char* dir = std::getenv("VESK_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    FILE* f = std::fopen((std::string(dir) + "/" + pszName).c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", screen.width, screen.height);
    for (uint32_t p : screen.rgb) {
        const unsigned char c[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
        std::fwrite(c, 1, 3, f);
    }
    std::fclose(f);
}
