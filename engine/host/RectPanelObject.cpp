/*
 * Keeps the rectangle by value, so no caller's pointer is held.
 */
#include "engine/host/RectPanelObject.h"

void CRectPanelObject::SetRect(const RECT* rect)
{
    if (!rect) return;
    m_rect = *rect;
    OnViewResized();
}

RECT* CRectPanelObject::GetRect(RECT* out)
{
    if (out) *out = m_rect;
    return out;
}
