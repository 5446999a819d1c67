#pragma once
// One amount field framed on the input background picture: the number input of the safe-box dialogs.

#include "engine/host/PanelObject.h"

class CCanvasObject;
class CEditField;

class CEditBar : public CPanelObject {
public:
    CEditBar() = default;
    ~CEditBar() override = default;

    void OnCreate() override;

    // 0 is the picture's own width.
    virtual void SetWidth(int nWidth);
    virtual void Layout();
    virtual void TakeFocus();
    virtual void Clear();
    // Appends the text (bold, within the greatest length) and gives the field the focus.
    virtual void SetText(const char* pszText);
    // A new[] text the caller frees with delete[].
    virtual char* GetText();
    void SetMaxLength(int nBytes);

    CEditField* GetField() const { return m_pField; }

protected:
    // The body and the background over the stored width; the width actually used.
    int LayoutBackground();
    CEditField* MakeField(int width, int height);
    // The body and the background of the picture's size, and the field that much narrower than the picture.
    void MakeParts(int nFieldInset);

    int m_nWidth = 0;
    CEditField* m_pField = nullptr;
    CCanvasObject* m_pBackground = nullptr;
    CCanvasObject* m_pBody = nullptr;
};
