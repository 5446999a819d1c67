/*
 * Shows a leave request in two parts: the request line goes through the base box's text, while the
 * reason is kept here and measured and drawn below it. ShowRequest stores both and opens the box;
 * the countdown then sends the box a tick each second until OnTick answers in the player's place.
 */
#include "panels/boxes/CExitRequestBox.h"

#include <algorithm>
#include <cstring>

#include "engine/paint/CCanvasObject.h"

void CExitRequestBox::ShowRequest(const char* name, const char* reason, const char* face, const EventRecord* ok,
                                  const EventRecord* cancel, int seconds)
{
    m_nNameLength = name ? static_cast<int>(std::strlen(name)) : 0;
    m_strReason = reason ? reason : "";
    CString strText;
    strText.Format("<c=255>%s<c=0> 请求退出!", name ? name : "");
    Show(strText, ok, cancel, seconds, INFOBOX_TWO_BUTTONS | INFOBOX_TIMEOUT_CANCELS | INFOBOX_FACE, face, "同意",
         "拒绝");
}

void CExitRequestBox::StartCountdown(int seconds)
{
    m_nSecondsLeft = seconds;
    if (seconds <= 0) return;
    const EventRecord tick = MakeEventRecord(GetId(), INFOBOX_EVENT_TICK);
    // The three spare ticks outlast the count: from 10 it falls below 0 on the 11th tick, and 13
    // are asked for.
    m_nCountdownEvent = RepeatEvent(1000, seconds + 3, &tick);
}

void CExitRequestBox::OnTick()
{
    --m_nSecondsLeft;
    if (m_nSecondsLeft >= 0) return;
    if (m_dwFlags & INFOBOX_TIMEOUT_CANCELS) {
        OnCancel();
    } else {
        OnOk();
    }
}

void CExitRequestBox::CreateFace(const char* face)
{
    CSystemInfoBox::CreateFace(face);
    AddFaceBackground();
}

int CExitRequestBox::MeasureText(CCanvasObject* canvas, const char* /*text*/, int fs)
{
    m_nTextWidth = RequestTextWidth(m_nNameLength, fs);
    // The two font heights are the request line's room; DrawText starts the reason at the same 2 *
    // fs, so both must change together.
    m_nTextHeight = canvas->MeasureText(m_strReason, m_nTextWidth) + 2 * fs;
    return 1;
}

void CExitRequestBox::DrawText(CCanvasObject* canvas, const char* text)
{
    if (!canvas) return;
    const int fs = GetFontSize();
    DrawRequestLine(canvas, text, fs);
    canvas->DrawText(0, 2 * fs, m_strReason);
}
