/*
 * Narrows a rich edit box to digits on both ways in, typing and pasting, and wraps what is added
 * in a bold tag.
 */
#include "panels/CEditField.h"

#include <string>

#include "engine/scene/InputState.h"
#include "platform/window/Clipboard.h"

namespace {

bool IsDigitKey(uint32_t key)
{
    return (key >= 0x30 && key <= 0x39) || (key >= 0x60 && key <= 0x69);
}

} // namespace

void CEditField::AddText(const char* markup)
{
    if (!markup) return;
    // A full field takes nothing more; a greatest length of 0 skips the test.
    if (GetMaxLength() > 0 && GetLength() >= GetMaxLength()) return;
    CRichEditBox::AddText((std::string("<e=b>") + markup + "<>").c_str());
}

void CEditField::OnChar(const InputState* state)
{
    if (!state || !IsDigitKey(state->keyDown)) return;
    // The key alone is not enough: Shift with a digit key gives a sign such as $.
    if (state->character[0] < '0' || state->character[0] > '9') return;
    CRichEditBox::OnChar(state);
}

void CEditField::Paste()
{
    std::string digits;
    if (OpenClipboard(nullptr)) {
        if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
            const auto* text = static_cast<const char*>(GlobalLock(block));
            const size_t size = GlobalSize(block);
            // Stops at the terminator or the block's end, whichever comes first. "1,250 gold"
            // leaves 1250.
            for (size_t i = 0; text && i < size && text[i]; ++i)
                if (text[i] >= '0' && text[i] <= '9') digits += text[i];
            GlobalUnlock(block);
        }
        CloseClipboard();
    }
    if (!digits.empty()) AddText(digits.c_str());
}

void CEditField::TakeFocus()
{
    SetFocusObject(GetId());
    PlaceImeWindow(GetCaretItem());
    if (IsHintShown()) Clear();
}
