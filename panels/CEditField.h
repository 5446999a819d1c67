#pragma once
// A one-line edit box for amounts: only digit keys (main row or keypad) type, pasted text keeps only its
// digits, the text is bold and never longer than the box's greatest length.

#include "engine/widgets/CRichEditBox.h"

class CEditField : public CRichEditBox {
public:
    CEditField() = default;
    ~CEditField() override = default;

    void AddText(const char* markup) override;
    void OnChar(const InputState* state) override;
    void Paste() override;
    // The focus without coming to the front.
    void TakeFocus() override;
};
