#pragma once
// The pointer and keys as the input module sees them; a copy goes with every input event (param2), taken
// when the event was raised.

#include <cstdint>

struct InputState {
    int32_t x; // cursor, scene coordinates
    int32_t y;
    int32_t dx; // change at the last position update
    int32_t dy;
    uint32_t held; // INPUT_HELD_*
    uint32_t hoverId;
    uint32_t focusId;
    uint32_t keyFlags; // of the last key message, as the window passes them
    uint32_t keyDown;  // virtual key of the last press; cleared when the same key is released
    uint32_t keyUp;    // virtual key of the last release; cleared when the same key is pressed again
    uint32_t repeat;
    uint8_t character[4]; // lead byte, trail byte of a two-byte GBK character (else 0), 0, 0
    uint32_t internal;
};
static_assert(sizeof(InputState) == 13 * 4);

constexpr uint32_t INPUT_HELD_LEFT = 0x10;
constexpr uint32_t INPUT_HELD_RIGHT = 0x20;
constexpr uint32_t INPUT_HOVER_RAISED = 0x10000;
constexpr uint32_t INPUT_HELD_MIDDLE = 0x80000;
constexpr uint32_t INPUT_HELD_KEY = 0x100000;
