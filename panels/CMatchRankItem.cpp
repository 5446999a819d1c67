/*
 * Draws one ranking row on its own canvas from a copied entry, repainting the whole row whenever
 * its width or highlight changes. Create has to run first, because it makes the canvas that Draw
 * and the resizing in OnEvent need. Presses and pointer moves are bound straight to the owner, so
 * OnEvent here handles just the fit-size notice and leaves the rest to the base class.
 */
#include "panels/CMatchRankItem.h"

#include <cstdio>

#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "panels/PanelEvents.h"

void CMatchRankItem::Create(uint32_t nOwner, int nWidth, int nHeight, const MatchRankingEntry& entry, int nStyle,
                            bool bDraw)
{
    m_entry = entry;
    std::memcpy(m_szName, entry.szName, sizeof entry.szName);
    // Index 32 is the last of the 33 bytes, so the name ends there even when the copied field has
    // no terminator.
    m_szName[32] = '\0';
    m_nStyle = nStyle;
    m_pCanvas = CreateCanvas(nWidth > 0 ? nWidth : 1, nHeight > 0 ? nHeight : 1, 0xff00ff);
    if (!m_pCanvas) return;
    m_pCanvas->SetColor(0, 1.0);
    SetBody(m_pCanvas, LINK_BODY);
    // By id: a row may go (the ranking is rebuilt) while its event is on its way.
    const EventParam self = static_cast<EventParam>(GetId());
    m_pCanvas->Bind(LUMADEX_EVENT_LBUTTON_DOWN, nOwner, LIST_EVT_LBUTTON_DOWN, self, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_RBUTTON_DOWN, nOwner, LIST_EVT_RBUTTON_DOWN, self, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_MOUSE_ENTER, nOwner, LIST_EVT_ENTER, self, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_MOUSE_LEAVE, nOwner, LIST_EVT_LEAVE, self, 0);
    if (bDraw) Draw();
}

void CMatchRankItem::Draw()
{
    if (!m_pCanvas) return;
    const int w = m_pCanvas->GetSurfaceWidth(), h = m_pCanvas->GetSurfaceHeight(), y = h / 2;
    m_pCanvas->Clear();
    // Frame 0 is the highlight. Style 5 borrows frame 1 and stands out by its bold font instead;
    // the other styles use their own number as the frame.
    const uint32_t frame = m_bHighlight ? 0 : (m_nStyle == 5 ? 1 : static_cast<uint32_t>(m_nStyle));
    ImageRefState block;
    FindResource(&block, "MatchListBlock", frame);
    if (block.record) m_pCanvas->DrawImage(&block, 0, 0, w, h, 0.0, 1.0);
    m_pCanvas->SetColor(m_bHighlight ? 0x407382 : 0x415928, 1.0);
    m_pCanvas->SetFont(12, m_nStyle == 5 ? 700 : 400, "宋体");
    char text[32];
    std::snprintf(text, sizeof text, "%d", m_entry.nRank);
    m_pCanvas->DrawTextCentred(w / 8, y, text);
    m_pCanvas->DrawTextCentred(w / 2, y, m_szName);
    // In state -4 the number is shown even when nOut is set.
    if (m_entry.nOut && m_entry.nState != -4)
        std::snprintf(text, sizeof text, "出局");
    else
        std::snprintf(text, sizeof text, "%d", m_entry.nValue);
    m_pCanvas->DrawTextCentred(7 * w / 8, y, text);
    m_pCanvas->Changed();
    m_bDrawn = true;
}

void CMatchRankItem::SetHighlight(BOOL bOn)
{
    m_bHighlight = bOn;
    Draw();
}

uint32_t CMatchRankItem::OnEvent(const EventRecord* record)
{
    if (record && record->code == RICHTEXT_ID_FIT_SIZE && m_pCanvas) {
        const int w = static_cast<int>(record->param1);
        // A width of 0 or less changes nothing, yet the event still counts as handled.
        if (w > 0) {
            m_pCanvas->ResizeSurface(w, m_pCanvas->GetSurfaceHeight());
            m_pCanvas->Resize(w, m_pCanvas->GetSurfaceHeight());
            Draw();
        }
        return 1;
    }
    return CInlineObject::OnEvent(record);
}
