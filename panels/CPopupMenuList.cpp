/*
 * Paints a menu row for a given state: background first, then the caption, the separator and the
 * icon over it. SetState does all the drawing and does nothing until there is a canvas.
 * SetTextColor and SetSeparator repaint at once in the normal look, while the other setters only
 * store values that show at the next SetState.
 */
#include "panels/CPopupMenuList.h"

#include "engine/paint/CCanvasObject.h"

void CPopupMenuList::SetTextColor(COLORREF colour)
{
    m_crText = colour;
    if (m_pCanvas) m_pCanvas->SetColor(colour, 1.0);
    SetState(0);
}

void CPopupMenuList::SetSeparator(BOOL on)
{
    m_bSeparator = on;
    SetState(0);
}

int CPopupMenuList::SetTextX(int x)
{
    if (x > 0) m_nTextX = x;
    return m_nTextX;
}

void CPopupMenuList::SetBackgrounds(COLORREF normal, COLORREF hover, COLORREF pressed)
{
    m_crNormal = normal;
    m_crHover = hover;
    m_crPressed = pressed;
}

void CPopupMenuList::SetSeparatorColours(COLORREF dark, COLORREF light)
{
    m_crSepDark = dark;
    m_crSepLight = light;
}

int CPopupMenuList::GetIconSize()
{
    return (m_icon.height >= 1 && m_icon.height <= 23) ? m_icon.height : 24;
}

void CPopupMenuList::SetState(int state)
{
    CCanvasObject* c = m_pCanvas;
    if (!c) return;
    m_nState = state;
    const int w = c->GetSurfaceWidth();
    const int h = c->GetSurfaceHeight();
    const int fs = GetFontSize() > 0 ? GetFontSize() : 12;
    const int textY = static_cast<int>(h * 0.5 - fs / 2);
    bool bCaption = true;
    COLORREF crCaption = m_crText;
    switch (state) {
    case 0:
        c->SetBackColor(m_crNormal);
        c->Clear();
        c->SetAlpha(1.0);
        c->SetFont(fs, m_bBold ? 600 : 400, "宋体");
        break;
    case 1:
        c->SetBackColor(m_crHover);
        c->Clear();
        c->SetAlpha(1.0);
        break;
    case 2:
        c->SetAlpha(1.0);
        // A pressed colour of 0 means inverting what is already on the row, caption included, so
        // the caption is not drawn again. With another colour the row is repainted and the caption
        // turns white.
        if (m_crPressed == 0) {
            c->InvertRect(0, 0, w, h);
            bCaption = false;
        } else {
            c->SetBackColor(m_crPressed);
            c->Clear();
            crCaption = 0xffffff;
        }
        break;
    case 3:
        c->Clear();
        // Bold is dropped here, and the alpha of 0.3 stays on the canvas until one of the other
        // three looks sets it back to 1.
        c->SetFont(fs, 400, "宋体");
        c->SetAlpha(0.3);
        break;
    default:
        // An unknown state leaves the row blank, without caption, separator or icon.
        c->Clear();
        c->Changed();
        return;
    }
    if (bCaption) {
        c->SetColor(crCaption, 1.0);
        c->DrawText(m_nTextX, textY, GetCaption());
        // Puts the row's own colour back, so that the white of the pressed look does not stay on
        // the canvas.
        c->SetColor(m_crText, 1.0);
    }
    if (m_bSeparator) {
        const COLORREF keep = c->GetColor();
        c->SetColor(m_crSepDark, 1.0);
        c->DrawLine(m_nInset, h - 2, w - m_nInset, h - 2);
        c->SetColor(m_crSepLight, 1.0);
        c->DrawLine(m_nInset, h - 1, w - m_nInset, h - 1);
        c->SetColor(keep, 1.0);
    }
    if (m_icon.height > 0 && m_icon.record) {
        const int s = GetIconSize();
        // The icon is centred in the space left of the caption: with text at 40 and a size of 24
        // it starts at 8.
        c->DrawImage(&m_icon, (m_nTextX - s) / 2, static_cast<int>((h - s) * 0.5), s, s, 0.0, 1.0);
    }
    c->Changed();
}
