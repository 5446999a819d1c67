#pragma once
// Desktop input turned into window messages: the display backend (or a test) reports what the user did, and the
// router posts the messages to the thread that owns the window concerned. Any thread may call these.

#include "platform/base/Handles.h"

#include <string>

namespace platform {

enum class MouseButton { Left, Right, Middle };

class InputRouter {
public:
    static void MouseMove(POINT ptScreen);
    static void MouseButtonEvent(MouseButton button, bool bDown, POINT ptScreen);
    // nDelta in multiples of WHEEL_DELTA for one notch.
    static void MouseWheel(int nDelta, POINT ptScreen);
    static void Key(UINT nVirtKey, bool bDown, UINT nScanCode = 0, bool bExtended = false);
    // UTF-8 text from the input method: one WM_CHAR per GBK byte to the focus window.
    static void Text(const std::string& strUtf8);
    // The desktop gave a top-level window the keyboard, or took it away.
    static void Activate(HWND hTop, bool bActive);
    // The user minimised, maximised or restored a window, or asked to close it.
    static void WindowShow(HWND hTop, int nCmdShow);
    static void WindowClose(HWND hTop);
    static void WindowMoved(HWND hTop, POINT ptScreen);
    static void WindowResized(HWND hTop, int cx, int cy);
};

} // namespace platform
