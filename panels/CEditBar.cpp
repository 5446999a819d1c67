/*
 * Builds a body canvas, a background picture and a digit field, and lays them out over a chosen
 * width. MakeParts has to run first, since the field and the background are attached to the body.
 * LayoutBackground settles the width and returns it, and Layout then fits the field to the
 * background. The text calls pass straight to the field and do nothing if it could not be made.
 */
#include "panels/CEditBar.h"

#include "engine/paint/CCanvasObject.h"
#include "panels/CEditField.h"
#include "panels/PanelDrawing.h"
#include "panels/PanelEvents.h"

namespace {

constexpr uint32_t FIELD_FLAGS = 0x42000;
constexpr COLORREF FIELD_BACK = 0xdcf0e6;

} // namespace

// Needs the body to exist. A null result means the field was not taken over and has already been
// freed.
CEditField* CEditBar::MakeField(int width, int height)
{
    auto* field = new CEditField();
    if (!AddObject(field)) {
        delete field;
        return nullptr;
    }
    field->Create(width > 1 ? width : 1, height > 1 ? height : 1, FIELD_FLAGS);
    field->SetBackColor(FIELD_BACK);
    field->SetTextColor(0);
    field->SetDepth(GetDepth() + 0.2);
    m_pBody->AddChild(field, LINK_EDIT_PART);
    return field;
}

void CEditBar::MakeParts(int nFieldInset)
{
    ImageRefState back;
    FindResource(&back, "InputBoxBkg", 0);
    // A picture that was not found still gives a canvas of at least 1 by 1.
    const int iw = back.width > 0 ? back.width : 1, ih = back.height > 0 ? back.height : 1;
    m_pBody = CreateCanvas(iw, ih, 0xff00ff);
    if (!m_pBody) return;
    m_pBody->Show();
    SetBody(m_pBody, LINK_BODY);
    m_pBackground = CreateCanvas(iw, ih, 0xff00ff);
    if (m_pBackground) {
        if (back.record) m_pBackground->DrawImage(&back, 0, 0, 0, 0, 0.0, 1.0);
        m_pBackground->SetDepth(GetDepth() + 0.1);
        m_pBody->AddChild(m_pBackground, LINK_EDIT_PART);
    }
    m_pField = MakeField(iw - nFieldInset, ih - 4);
}

void CEditBar::OnCreate()
{
    MakeParts(4);
    if (m_pField) m_pField->TakeFocus();
}

int CEditBar::LayoutBackground()
{
    ImageRefState back;
    FindResource(&back, "InputBoxBkg", 0);
    const int ih = back.height > 0 ? back.height : 1;
    if (m_pBody) m_pBody->SetSize(m_nWidth, ih);
    // A width of 0 is replaced for good by the picture's own, so later layouts keep that number.
    // If the picture has none either, 1 is used.
    if (m_nWidth == 0) m_nWidth = back.width;
    const int width = m_nWidth > 0 ? m_nWidth : 1;
    if (m_pBody) m_pBody->SetSize(width, ih);
    if (m_pBackground) {
        m_pBackground->ResizeSurface(width, ih);
        m_pBackground->Resize(width, ih);
        m_pBackground->Clear();
        DrawEndsAcross(m_pBackground, back, 0, 0, width);
        // MoveTo takes the centre: a left edge of 10 and a width of 100 give 60.
        m_pBackground->MoveTo(GetLeft() + width / 2, GetTop() + ih / 2);
        m_pBackground->Show();
        m_pBackground->Changed();
    }
    return width;
}

void CEditBar::Layout()
{
    const int width = LayoutBackground();
    if (m_pField && m_pBackground) {
        m_pField->SetTextAreaSize(width - 4, m_pField->GetTextAreaHeight());
        // The field's ground goes with its width, inside the frame.
        m_pField->SetBackSize(width - 4, static_cast<int>(m_pField->GetHeight()));
        m_pField->MoveTo(m_pBackground->GetX(), m_pBackground->GetY());
        m_pField->Show();
        m_pField->Changed();
    }
}

void CEditBar::SetWidth(int nWidth)
{
    m_nWidth = nWidth;
    Layout();
}

void CEditBar::TakeFocus()
{
    if (m_pField) m_pField->TakeFocus();
}

void CEditBar::Clear()
{
    if (m_pField) m_pField->Clear();
}

void CEditBar::SetText(const char* pszText)
{
    if (!m_pField) return;
    m_pField->AddText(pszText);
    m_pField->TakeFocus();
}

char* CEditBar::GetText()
{
    if (m_pField) return m_pField->GetText();
    // Without a field the caller still gets an array of its own, so it can use delete[] in either
    // case.
    char* empty = new char[1];
    empty[0] = '\0';
    return empty;
}

void CEditBar::SetMaxLength(int nBytes)
{
    if (m_pField) m_pField->SetMaxLength(nBytes);
}
