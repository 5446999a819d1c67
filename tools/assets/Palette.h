#pragma once
// The one palette of every picture the builder draws (tools/assets/README.md shows it). Colours are 0xRRGGBB;
// none is the colour key 0xFF00FF, which the engine's canvases turn transparent.

#include <cstdint>

namespace palette {

constexpr uint32_t FELT_DARK = 0x0B4A2E;
constexpr uint32_t FELT = 0x17703F;
constexpr uint32_t FELT_LIGHT = 0x2A9657;
constexpr uint32_t WOOD_DARK = 0x4A2A12;
constexpr uint32_t WOOD = 0x7B4A22;
constexpr uint32_t WOOD_LIGHT = 0xA86E38;
constexpr uint32_t GOLD_DARK = 0x9A6B12;
constexpr uint32_t GOLD = 0xD9A93A;
constexpr uint32_t GOLD_LIGHT = 0xFFE59A;
constexpr uint32_t CREAM = 0xFBF6E8;
constexpr uint32_t PARCHMENT = 0xEFE3C2;
constexpr uint32_t INK = 0x2A1C10;
constexpr uint32_t CARD_WHITE = 0xFFFEFA;
constexpr uint32_t CARD_EDGE = 0x8A8275;
constexpr uint32_t SUIT_RED = 0xC8102E;
constexpr uint32_t SUIT_BLACK = 0x15161A;
constexpr uint32_t BACK_RED = 0x8E1620;
constexpr uint32_t BACK_RED_LIGHT = 0xB8323A;
constexpr uint32_t BLUE_DARK = 0x173A5E;
constexpr uint32_t BLUE = 0x2E6494;
constexpr uint32_t BLUE_LIGHT = 0x5E98C8;
constexpr uint32_t RED_DARK = 0x7E1212;
constexpr uint32_t RED = 0xB8282A;
constexpr uint32_t RED_LIGHT = 0xE0584A;
constexpr uint32_t GREEN_DARK = 0x1E5A2A;
constexpr uint32_t GREEN = 0x3C8F45;
constexpr uint32_t GREEN_LIGHT = 0x7CC46E;
constexpr uint32_t GREY_DARK = 0x55524C;
constexpr uint32_t GREY = 0x8F8B84;
constexpr uint32_t GREY_LIGHT = 0xC9C5BC;
constexpr uint32_t SKIN = 0xF3D2B0;
constexpr uint32_t HAIR = 0x5A3418;

} // namespace palette
