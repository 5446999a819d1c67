#pragma once
// The engine's event codes. Input codes (MOUSE_ENTER to FOCUS_LOST) are raised by the input module and
// reach an object only through its subscriptions, with param2 the InputState unless the subscription gave
// its own value.

#include <cstdint>

constexpr uint32_t LUMADEX_EVENT_FIRST = 19840324;
constexpr uint32_t LUMADEX_EVENT_MOUSE_ENTER = 19840325;
constexpr uint32_t LUMADEX_EVENT_MOUSE_LEAVE = 19840326;
constexpr uint32_t LUMADEX_EVENT_MOUSE_MOVE = 19840327;
constexpr uint32_t LUMADEX_EVENT_LBUTTON_DOWN = 19840328;
constexpr uint32_t LUMADEX_EVENT_LBUTTON_UP = 19840329;
constexpr uint32_t LUMADEX_EVENT_LCLICK = 19840330;
constexpr uint32_t LUMADEX_EVENT_DRAG = 19840331;
constexpr uint32_t LUMADEX_EVENT_RBUTTON_DOWN = 19840332;
constexpr uint32_t LUMADEX_EVENT_RBUTTON_UP = 19840333;
constexpr uint32_t LUMADEX_EVENT_RCLICK = 19840334;
constexpr uint32_t LUMADEX_EVENT_RDRAG = 19840335;
constexpr uint32_t LUMADEX_EVENT_CLICK = 19840336;
constexpr uint32_t LUMADEX_EVENT_LDOUBLE_CLICK = 19840337;
constexpr uint32_t LUMADEX_EVENT_HOVER_TIME = 19840338;
constexpr uint32_t LUMADEX_EVENT_HOVER_END = 19840339;
constexpr uint32_t LUMADEX_EVENT_MBUTTON = 19840340; // middle press and release alike
constexpr uint32_t LUMADEX_EVENT_WHEEL_UP = 19840342;
constexpr uint32_t LUMADEX_EVENT_WHEEL_DOWN = 19840343;
constexpr uint32_t LUMADEX_EVENT_KEY_DOWN = 19840345;
constexpr uint32_t LUMADEX_EVENT_KEY_UP = 19840346;
constexpr uint32_t LUMADEX_EVENT_CHAR = 19840347;
constexpr uint32_t LUMADEX_EVENT_FIRST_PRESS = 19840348;
constexpr uint32_t LUMADEX_EVENT_KILL_FOCUS = 19840349;
constexpr uint32_t LUMADEX_EVENT_WINDOW_ENTER = 19840350;
constexpr uint32_t LUMADEX_EVENT_WINDOW_LEAVE = 19840351;
constexpr uint32_t LUMADEX_EVENT_FOCUS_GAINED = 19840352;
constexpr uint32_t LUMADEX_EVENT_FOCUS_LOST = 19840353;
constexpr uint32_t LUMADEX_EVENT_INPUT_END = 19840354;
constexpr uint32_t LUMADEX_EVENT_PANEL_ACTIVATE = 19840355;
constexpr uint32_t LUMADEX_EVENT_PANEL_DEACTIVATE = 19840356;
constexpr uint32_t LUMADEX_EVENT_CURSOR_HAND = 19840357;
constexpr uint32_t LUMADEX_EVENT_CURSOR_NORMAL = 19840358;
constexpr uint32_t LUMADEX_EVENT_SET_CURSOR = 19840360;
constexpr uint32_t LUMADEX_EVENT_SCROLL_POS = 19840362; // param1: ScrollState*, valid during the delivery only
constexpr uint32_t LUMADEX_EVENT_SCROLL_BUTTON_4 = 19840363;
constexpr uint32_t LUMADEX_EVENT_SCROLL_BUTTON_3 = 19840364;
constexpr uint32_t LUMADEX_EVENT_SCROLL_STEP_UP = 19840365;
constexpr uint32_t LUMADEX_EVENT_SCROLL_STEP_DOWN = 19840366;
constexpr uint32_t LUMADEX_EVENT_MOVE = 19840372;
constexpr uint32_t LUMADEX_EVENT_SLIDER_RELEASE = 19840374; // param1: double*
constexpr uint32_t LUMADEX_EVENT_SHOW = 19840375;
constexpr uint32_t LUMADEX_EVENT_HIDE = 19840376;
constexpr uint32_t LUMADEX_EVENT_SYSTEM_NOTE = 19840388; // param1: heap block (AllocEventBlock), freed by the receiver
constexpr uint32_t LUMADEX_EVENT_FREE_PARAM = 19840389;  // param1: heap block (AllocEventBlock), freed by the receiver
constexpr uint32_t LUMADEX_EVENT_BOARD_OK = 19840392;
constexpr uint32_t LUMADEX_EVENT_BOARD_CANCEL = 19840393;
constexpr uint32_t LUMADEX_EVENT_BOARD_TICK = 19840394;

// First of the private ids (80000000 + n) by which a widget binds its own children's events.
constexpr uint32_t LUMADEX_EVENT_PRIVATE_BASE = 80000000;

constexpr bool IsInputEventCode(uint32_t code)
{
    return code >= LUMADEX_EVENT_MOUSE_ENTER && code <= LUMADEX_EVENT_FOCUS_LOST;
}

// Codes whose param1 is a heap block the receiver frees: such a record must reach exactly one receiver.
constexpr bool IsBlockFreeingEventCode(uint32_t code)
{
    return code == LUMADEX_EVENT_SYSTEM_NOTE || code == LUMADEX_EVENT_FREE_PARAM;
}
