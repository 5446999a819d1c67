/*
 * Shows the silver stored in the safe box and opens the two dialogs that move it in and out.
 * Create draws the amount it is given; Refresh asks for it again through the request sender and
 * redraws when it has changed. The button codes and the advert's click are acted on in OnEvent.
 * The advert, the explanation and both transfer dialogs are made once and kept, so a redraw
 * repaints only the main canvas.
 */
#include "panels/CSafeBoxDlg.h"

#include <cstring>
#include <string>

#include "app/GameApp.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "net/RequestSenderBase.h"
#include "panels/CSaveDepositDlg.h"
#include "panels/CTakeDepositDlg.h"
#include "panels/PanelApp.h"

namespace {

constexpr COLORREF FRAME_LINE = 0x96AFA5;
// The advert uses the engine's own left-click code, so any record with that code reaching the
// dialog's OnEvent opens the pay page.
constexpr uint32_t EVT_ADVERT_CLICK = LUMADEX_EVENT_LCLICK;

ImageRefState Image(CServiceObject* from, const char* name)
{
    ImageRefState state;
    from->FindResource(&state, name, 0);
    return state;
}

// The stored silver of the box, FALSE when it cannot be read.
BOOL ReadStoredSilver(const CPanelApp& app, int* pStored)
{
    CRequestSenderBase* pSender = app.GetSender();
    // On failure the caller's value is left untouched, so the result must be checked before it is
    // used.
    if (!pSender) return FALSE;
    SafeBoxOpenReply reply;
    CString strError;
    DWORD dwCode = 0;
    if (!pSender->OpenSafeBox(strError, reply, dwCode)) return FALSE;
    *pStored = reply.nStored;
    return TRUE;
}

} // namespace

void CSafeBoxDlg::SetStoredSilver(int nStored)
{
    // A negative amount is ignored and the former one stays.
    if (nStored >= 0) m_nStored = nStored;
}

void CSafeBoxDlg::SetClientSizeHint(int nWidth, int nHeight)
{
    // Both sides must be positive, or the former pair is kept whole.
    if (nWidth > 0 && nHeight > 0) {
        m_nClientWidth = nWidth;
        m_nClientHeight = nHeight;
    }
}

void CSafeBoxDlg::Create(int nStored)
{
    SetName("SafeBoxDlg");
    SetStoredSilver(nStored);
    SetClientSizeHint(366, 235);
    // The order matters: the frame gives the client area that Layout measures, and Layout makes
    // the canvas without which DrawTexts returns at once.
    BuildFrame(m_nClientWidth, m_nClientHeight, "保险箱");
    Layout();
    DrawTexts();
    CreateButtons();
}

void CSafeBoxDlg::Layout()
{
    RECT rc{};
    GetClientRect(&rc);
    MakeCanvas(rc.right - rc.left + 1, rc.bottom - rc.top, 0, 0);
}

void CSafeBoxDlg::DrawTexts()
{
    if (!m_pCanvas) return;
    ++m_nRedraws;
    const ImageRefState a = Image(this, "保险箱广告");
    const ImageRefState l = Image(this, "保险箱框线");
    const int w = m_pCanvas->GetSurfaceWidth(), h = m_pCanvas->GetSurfaceHeight();
    m_pCanvas->Clear();
    // While the picture is not found the advert stays null, and the next redraw tries again.
    if (!m_pAdvert && a.record) {
        m_pAdvert = CreateCanvas(a.width, a.height, 0xFF00FF);
        if (m_pAdvert) {
            m_pAdvert->DrawImage(&a, 0, 0, a.width, a.height, 0.0, 1.0);
            m_pAdvert->SetTopLayer();
            m_pAdvert->SetDepth(m_pCanvas->GetDepth() + 0.01);
            // MoveTo takes the centre, hence half the height: a picture 80 high covers rows 1 to
            // 80, between the lines drawn at 0 and 81.
            m_pAdvert->MoveTo(m_pCanvas->GetX(), m_pCanvas->GetTop() + 1 + a.height / 2.0);
            m_pAdvert->SetInputEnabled(TRUE);
            m_pAdvert->Bind(LUMADEX_EVENT_LCLICK, GetId(), EVT_ADVERT_CLICK, 0, 0);
            AddChild(m_pAdvert, LINK_BODY);
            if (IsVisible()) m_pAdvert->Show();
        }
    }
    m_pCanvas->SetColor(FRAME_LINE, 1.0);
    m_pCanvas->DrawLine(0, 0, w, 0);
    m_pCanvas->DrawLine(0, a.height + 1, w, a.height + 1);
    m_pCanvas->DrawLine(0, 0, 0, h);
    m_pCanvas->DrawLine(w - 1, 0, w - 1, h);
    const int y0 = a.height + 15;
    if (l.record) m_pCanvas->DrawImage(&l, 5, y0 + 5, l.width, l.height, 0.0, 1.0);
    m_pCanvas->SetColor(0, 1.0);
    m_pCanvas->SetFont(12, 400, "宋体");
    m_pCanvas->SetSpacing(0, 4);
    m_pCanvas->DrawText(13, y0, "您在保险箱存有现银：");
    const std::string stored = std::to_string(m_nStored) + " 两";
    m_pCanvas->SetFont(25, 1200, "宋体");
    m_pCanvas->SetSpacing(1, 4);
    // Centres the amount by counting 13 pixels a byte: 8 bytes make 104, which starts at 131 on a
    // canvas 366 wide.
    m_pCanvas->DrawText((w - 13 * static_cast<int>(stored.size())) / 2, y0 + 18, stored.c_str());
    if (!m_pExplanation) {
        m_pExplanation = CreateCanvas(w - 40, 30, 0xFF00FF);
        if (m_pExplanation) {
            m_pExplanation->SetFont(12, 400, "宋体");
            m_pExplanation->SetColor(0, 1.0);
            m_pExplanation->SetSpacing(0, 4);
            m_pExplanation->DrawTextLines(
                "您可以在游戏开始之前取出银子划拨到某个游戏，或者从游戏中划出银子存入到保险箱中，确保安全。", 0);
            m_pExplanation->SetTopLayer();
            m_pExplanation->SetDepth(m_pCanvas->GetDepth() + 0.01);
            m_pExplanation->MoveTo(m_pCanvas->GetX(), m_pCanvas->GetTop() + y0 + l.height + 30);
            AddChild(m_pExplanation, LINK_BODY);
            if (IsVisible()) m_pExplanation->Show();
        }
    }
    m_pCanvas->Changed();
}

void CSafeBoxDlg::CreateButtons()
{
    const ImageRefState b = Image(this, "保险箱按钮");
    const ImageRefState s = Image(this, "系统通知框_按钮");
    const ImageRefState a = Image(this, "保险箱广告");
    const ImageRefState l = Image(this, "保险箱框线");
    RECT rc{};
    GetClientRect(&rc);
    // The lower edge of the explanation, measured from the canvas top: DrawTexts puts its centre
    // 30 below the frame-line picture's height and it is 30 high, so 45 is 30 plus half of 30.
    // Keep the two in step. The buttons sit halfway between this edge and the client bottom.
    const int c0 = a.height + 15 + l.height + 45;
    const double y = GetTop() + rc.top + (c0 + (rc.bottom - rc.top)) / 2.0;
    // Two wide buttons, one narrow one and two gaps of 24. With widths of 80 and 60 the row is
    // 268, and the centres fall at -94, 10 and 104 from the middle.
    const int rowWidth = 2 * b.width + s.width + 48;
    const double x1 = GetLeft() + rc.left + (rc.right - rc.left) / 2.0 - rowWidth / 2.0 + b.width / 2.0;
    const double x2 = x1 + b.width + 24;
    const double x3 = x2 + b.width / 2.0 + 24 + s.width / 2.0;
    m_pTakeButton = MakeButton("保险箱按钮", "划拨到游戏", EVT_SAFEBOX_OPEN_TAKE, x1, y);
    m_pSaveButton = MakeButton("保险箱按钮", "存入保险箱", EVT_SAFEBOX_OPEN_SAVE, x2, y);
    MakeButton("系统通知框_按钮", "关闭", EVT_SAFEBOX_CLOSE, x3, y);
    MakeCloseButton(EVT_SAFEBOX_CLOSE);
    CGameApp* pApp = m_app.App();
    // Without the app, or while it does not allow silver to be moved, both transfer buttons are
    // disabled; closing still works.
    if (!pApp || !pApp->CanMoveSilver()) {
        for (CButtonObject* button : {m_pTakeButton, m_pSaveButton})
            if (button) button->SetEnabled(FALSE);
    }
}

void CSafeBoxDlg::Refresh()
{
    int nStored = 0;
    // A failed read tells the player and keeps the old amount on show.
    if (!ReadStoredSilver(m_app, &nStored)) {
        Confirm("保险箱打开失败。");
        return;
    }
    if (nStored != m_nStored && nStored >= 0) {
        m_nStored = nStored;
        DrawTexts();
    }
}

void CSafeBoxDlg::RecentreChildren()
{
    // The casts give the list one element type. A hidden dialog can be skipped, since opening it
    // centres it anyway.
    for (CSafeBoxPanel* dlg : {static_cast<CSafeBoxPanel*>(m_pSave), static_cast<CSafeBoxPanel*>(m_pTake)})
        if (dlg && dlg->IsVisible()) dlg->ShowCentred();
}

// Makes the dialog at the first opening and stores it in the owner's member through slot; later
// calls just centre, show and focus it. If AddObject refuses, slot goes back to null, so the next
// click tries afresh instead of using a deleted dialog.
template <class T> static T* MakeTransferDialog(CSafeBoxDlg* owner, const CPanelApp& app, T*& slot, double depth)
{
    if (!slot) {
        slot = new T(app);
        if (!owner->AddObject(slot)) {
            delete slot;
            slot = nullptr;
            return nullptr;
        }
        owner->AddChild(slot, 0x1);
        slot->SetDepth(depth);
        CGameApp* pApp = app.App();
        // The game name is read only here, at the first opening, and is empty without the app.
        slot->Create(pApp ? pApp->GetGameName().GetString() : "");
        slot->MakeDraggable(TRUE);
    }
    slot->ShowCentred();
    slot->FocusInput();
    return slot;
}

void CSafeBoxDlg::OpenSaveDialog()
{
    MakeTransferDialog(this, m_app, m_pSave, 89970);
}

void CSafeBoxDlg::OpenTakeDialog()
{
    MakeTransferDialog(this, m_app, m_pTake, 89960);
}

uint32_t CSafeBoxDlg::OnEvent(const EventRecord* record)
{
    if (record) switch (record->code) {
        case EVT_SAFEBOX_OPEN_TAKE: OpenTakeDialog(); break;
        case EVT_SAFEBOX_OPEN_SAVE: OpenSaveDialog(); break;
        case EVT_SAFEBOX_CLOSE: Close(); break;
        case EVT_SAFEBOX_REFRESH: Refresh(); break;
        case EVT_ADVERT_CLICK:
            if (CGameApp* pApp = m_app.App()) {
                const CString url = pApp->GetPayUrl();
                // With no pay address nothing is sent.
                if (!url.IsEmpty()) pApp->SendHallText(url, 1);
            }
            break;
        default: break;
        }
    // The base class gets the record after the switch as well, whether or not a case handled it.
    return CSafeBoxPanel::OnEvent(record);
}
