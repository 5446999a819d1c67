/*
 * Draws a menu entry's look for each state on its canvas. The normal, hover and disabled looks
 * start from a cleared canvas, while the pressed look is made from the pixels already there. Each
 * sets the alpha, since the disabled look leaves it at 0.3.
 */
#include "engine/widgets/CMenuItem.h"

#include "engine/paint/CCanvasObject.h"

namespace {

constexpr COLORREF MENU_HOVER_TINT = 0xFF0000;
constexpr COLORREF MENU_HOVER_BORDER = 0xBB5B6C;

} // namespace

void CMenuItem::DrawCentredCaption(int weight)
{
    m_pCanvas->SetFont(m_nFontSize, weight, "宋体");
    m_pCanvas->DrawTextCentred(static_cast<int32_t>(m_pCanvas->GetWidth() * 0.5),
                               static_cast<int32_t>(m_pCanvas->GetHeight() * 0.5), m_strCaption);
}

void CMenuItem::SetState(int state)
{
    if (!m_pCanvas) return;
    switch (state) {
    case TEXT_ITEM_STATE_NORMAL:
        m_pCanvas->Clear();
        m_pCanvas->SetAlpha(1.0);
        DrawCentredCaption(400);
        break;
    case TEXT_ITEM_STATE_HOVER:
        m_pCanvas->Clear();
        m_pCanvas->SetAlpha(1.0);
        DrawCentredCaption(700);
        // The tint follows the caption and so colours it too; the border comes last and keeps its
        // own colour.
        m_pCanvas->BlendColor(MENU_HOVER_TINT, 0.2);
        m_pCanvas->DrawBorder(MENU_HOVER_BORDER, 1);
        break;
    case TEXT_ITEM_STATE_PRESSED:
        m_pCanvas->SetAlpha(1.0);
        // Inverting twice restores the pixels, so two pressed states in a row undo each other.
        m_pCanvas->InvertRect(0, 0, m_pCanvas->GetSurfaceWidth() - 1, m_pCanvas->GetSurfaceHeight() - 1);
        break;
    case TEXT_ITEM_STATE_DISABLED:
        m_pCanvas->Clear();
        m_pCanvas->SetAlpha(0.3);
        DrawCentredCaption(400);
        break;
    default:
        return;
    }
    m_pCanvas->Changed();
}
