#include "tests/app/display/ScreenCapture.h"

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
