/*
 * Adds a typed answer to the notice box. MeasureText reserves room for the field below the text,
 * DrawText paints the border there and makes the field on its first call, and OnOk sends out what
 * was typed. Until that first drawing there is no field, so the setters and readers must do
 * without one.
 */
#include "panels/boxes/CInputNoticeBox.h"

#include <algorithm>
#include <cstring>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CRichEditBox.h"

void CInputNoticeBox::ShowInput(const char* text, const EventRecord* ok, const EventRecord* cancel, int lines)
{
    m_nLines = lines > 0 ? lines : 3;
    Show(text, ok, cancel, 0, INFOBOX_TWO_BUTTONS | INFOBOX_TIMEOUT_CANCELS, nullptr, nullptr, nullptr);
}

void CInputNoticeBox::FocusField()
{
    if (m_pField) m_pField->TakeFocus();
}

void CInputNoticeBox::SetMaxLength(int nBytes)
{
    m_nMaxLength = nBytes;
    // The limit is also remembered, because DrawText applies it when it makes the field later.
    if (m_pField) m_pField->SetMaxLength(nBytes);
}

int CInputNoticeBox::MeasureText(CCanvasObject* canvas, const char* text, int fs)
{
    m_nTextWidth = GetCharsPerLine() * fs;
    std::string shown = text ? text : "";
    // Carriage returns are dropped here and in DrawText alike, so the text drawn is the text
    // measured.
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    // With a font size of 16 and 3 lines, 48 + 6 pixels are added below the text: the field, its
    // border and a small gap.
    m_nTextHeight = std::max(canvas->MeasureText(shown.c_str(), m_nTextWidth), GetMinLines() * fs) + m_nLines * fs + 6;
    return 1;
}

void CInputNoticeBox::DrawText(CCanvasObject* canvas, const char* text)
{
    if (!canvas) return;
    const int fs = GetFontSize();
    std::string shown = text ? text : "";
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    canvas->Clear();
    canvas->DrawText(0, 0, shown.c_str());
    const int fieldHeight = m_nLines * fs;
    canvas->SetColor(0x5a5151, 1.0);
    canvas->DrawRect(0, m_nTextHeight - fieldHeight - 2, m_nTextWidth - 1, m_nTextHeight - 1, FALSE);
    canvas->SetColor(0x000000, 1.0);
    // Later drawings repaint only the text and border; the field and what was typed in it stay.
    if (m_pField) return;
    m_pField = new CRichEditBox();
    AddObject(m_pField);
    m_pField->Create(m_nTextWidth + 6, fieldHeight + 6, 0);
    // Inside the one-pixel border drawn on the text.
    m_pField->Resize(m_nTextWidth - 2, fieldHeight);
    m_pField->SetBackColor(0xeaf2f2);
    m_pField->SetFontSize(fs);
    m_pField->SetTextColor(0x000000);
    if (m_nMaxLength > 0) m_pField->SetMaxLength(m_nMaxLength);
    // The height is that of the field's middle: 48 high, it sits 25 above the canvas bottom, which
    // leaves one pixel for the border.
    m_pField->MoveTo(canvas->GetX(), canvas->GetBottom() - 1 - fieldHeight / 2.0);
    m_pField->SetDepth(canvas->GetDepth() + 0.001);
    AddChild(m_pField, LINK_BODY);
    if (IsVisible()) m_pField->Show();
    m_pField->Changed();
}

char* CInputNoticeBox::CopyTypedText()
{
    if (char* typed = m_pField ? m_pField->GetText() : nullptr) return typed;
    // A zeroed block of one char, so the caller has something to pass on and delete[] in this case
    // too.
    return new char[1]();
}

void CInputNoticeBox::OnOk()
{
    if (m_bAnswered) return;
    // The receiver owns the copy; a box whose record reaches nobody frees it here.
    char* text = CopyTypedText();
    // The parameter goes into a copy, leaving the stored record as the caller gave it.
    EventRecord ok = m_okEvent;
    ok.param1 = ToEventParam(text);
    if (!Answer(ok) || !ok.receiver || !ok.code) delete[] text;
}
