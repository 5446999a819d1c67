#pragma once
// One glyph, inline object or line break of a rich text box, from the box's item pool. Items are linked in text
// order; positions are content pixels (x from the left edge of the text area, y from the first line ever laid).

#include <cstdint>
#include <cstring>

#include "platform/base/Types.h"

// Item flags.
constexpr uint32_t RICHTEXT_ITEM_SINGLE_BYTE = 0x1;
constexpr uint32_t RICHTEXT_ITEM_DOUBLE_BYTE = 0x2;
constexpr uint32_t RICHTEXT_ITEM_OBJECT = 0x8; // text holds the object's id
constexpr uint32_t RICHTEXT_ITEM_ITALIC = 0x10;
constexpr uint32_t RICHTEXT_ITEM_UNDERLINE = 0x20;
constexpr uint32_t RICHTEXT_ITEM_BOLD = 0x80;
constexpr uint32_t RICHTEXT_ITEM_URL_RUN = 0x100; // a click opens the run of such items as one address
constexpr uint32_t RICHTEXT_ITEM_BUTTON = 0x200;  // with OBJECT: a button that opens an address
constexpr uint32_t RICHTEXT_ITEM_LINK_FIRST = 0x400;
constexpr uint32_t RICHTEXT_ITEM_LINK_LAST = 0x800;
constexpr uint32_t RICHTEXT_ITEM_LINE_BREAK = 0x1000;
constexpr uint32_t RICHTEXT_ITEM_LINK_TEXT = 0x2000;
constexpr uint32_t RICHTEXT_ITEM_NO_PAINT = 0x4000;
constexpr uint32_t RICHTEXT_ITEM_HIDDEN = 0x8000; // takes no room: it stands where the item before it stands

// The style bits a glyph takes from the box's current style.
constexpr uint32_t RICHTEXT_ITEM_STYLE_BITS = RICHTEXT_ITEM_ITALIC | RICHTEXT_ITEM_UNDERLINE | RICHTEXT_ITEM_BOLD;

struct RichTextItem {
    int32_t x;
    int32_t y; // top edge; items sit on the bottom of their line
    uint16_t width;
    uint16_t height;
    int32_t lineTop;
    int32_t spacing; // extra advance after the item
    uint32_t flags;  // RICHTEXT_ITEM_*
    char text[4];    // a glyph's one or two GBK bytes, NUL-terminated; an object's id
    COLORREF color;
    const char* face; // an entry of the box's face table, or null
    RichTextItem* next;

    bool IsObject() const { return (flags & RICHTEXT_ITEM_OBJECT) != 0; }
    bool IsHidden() const { return (flags & RICHTEXT_ITEM_HIDDEN) != 0; }
    bool IsLineBreak() const { return (flags & RICHTEXT_ITEM_LINE_BREAK) != 0; }
    uint32_t ObjectId() const
    {
        uint32_t id = 0;
        std::memcpy(&id, text, sizeof(id));
        return id;
    }
    void SetObjectId(uint32_t id) { std::memcpy(text, &id, sizeof(id)); }
    int32_t Right() const { return x + width; }
    int32_t Bottom() const { return y + height; }
    int32_t Advance() const { return width + spacing; }
};
