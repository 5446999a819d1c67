/*
 * Fits the message box to a one-line request. ShowRequest stores the name's byte length before
 * Show, because Show calls back into MeasureText, DrawText and CreateFace here.
 */
#include "panels/boxes/CLookOnRequestBox.h"

#include <cstring>

#include "engine/paint/CCanvasObject.h"

void CLookOnRequestBox::ShowRequest(const char* name, const char* face, const EventRecord* ok,
                                    const EventRecord* cancel)
{
    m_nNameLength = name ? static_cast<int>(std::strlen(name)) : 0;
    CString strText;
    strText.Format("<c=255>%s<c=0> 请求看牌!", name ? name : "");
    Show(strText, ok, cancel, 0, INFOBOX_TWO_BUTTONS | INFOBOX_TIMEOUT_CANCELS | INFOBOX_FACE, face, "同意", "拒绝");
}

void CLookOnRequestBox::CreateFace(const char* face)
{
    CSystemInfoBox::CreateFace(face);
    AddFaceBackground();
}

int CLookOnRequestBox::MeasureText(CCanvasObject* /*canvas*/, const char* /*text*/, int fs)
{
    // At size 14 a 20-byte name gives (20 + 10) / 2 * 14 = 210 pixels.
    m_nTextWidth = RequestTextWidth(m_nNameLength, fs);
    m_nTextHeight = 2 * fs;
    // Nonzero keeps Show from measuring wrapped text.
    return 1;
}

void CLookOnRequestBox::DrawText(CCanvasObject* canvas, const char* text)
{
    if (canvas) DrawRequestLine(canvas, text, GetFontSize());
}
