/*
 * Shows a player's tournament result: a closing tip and sound first, then a dialog with rank,
 * avatar and winnings over a dark shade. Show copies the server's record, writes its values into
 * the session, and draws rank and avatar onto the dialog's canvas, while a text box holds the
 * winnings. The dialog, text box and shade are made once and reused, and Close merely hides the
 * dialog and shade; the two buttons are made anew for each shown result.
 */
#include "app/MatchResultDlg.h"

#include <algorithm>
#include <cstring>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "app/MatchPanels.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "engine/widgets/CRichTextBox.h"

// The old tip is hidden before the new one is shown, so that timed events left from it cannot act
// on the new animation.
void CMatchResultDlg::PlayMatchEnd()
{
    m_root.Match().HideMatchWaiting();
    m_root.Match().HideMatchTip();
    m_root.PlaySound("Snd_GameWin", 1, nullptr);
    m_root.Match().ShowMatchTip("animation_MatchEnd");
}

// The markup is kept even before the text box exists. The box is cleared first because AddText
// would add to the previous result.
void CMatchResultDlg::SetResultText(const CString& strMarkup)
{
    m_strText = strMarkup;
    if (!m_pText) return;
    m_pText->Clear();
    m_pText->AddText(strMarkup);
    m_pText->Changed();
}

// The caller must supply at least sizeof(MatchResultRecord) bytes, as no length is passed. Null is
// ignored.
void CMatchResultDlg::Show(const uint8_t* pBytes)
{
    if (!pBytes) return;
    MatchResultRecord r;
    std::memcpy(&r, pBytes, sizeof(r));
    // The award text is printed with %s later, so it must end inside its field whatever the record
    // holds.
    r.szAwardText[sizeof(r.szAwardText) - 1] = '\0';
    m_root.SetAwardRecord(pBytes);
    m_root.Match().HideMatchWaiting();
    CRectPanelObject* pView = m_root.GetTableViewObject();
    if (pView) {
        const EventRecord first = MakeEventRecord(pView->GetId(), EVT_MATCH_RESULT_FIRST);
        m_root.DispatchEvent(&first);
    }
    // A result arriving while the dialog is open has by now replaced the award record and raised
    // the first event, but it changes neither the session nor the dialog.
    if (m_pDialog && m_pDialog->IsVisible()) return;
    CGameApp* pApp = CMainGameBase::App();
    if (pApp) {
        GameSessionData& data = pApp->GetSession().Data();
        data.nMatchResultValue = r.nMatchValue;
        data.nMatchResultRank = r.nRank;
        if (MatchPlayerRecord* pMe = pApp->GetSession().FindMatchPlayer(r.nUserId)) {
            // The welcome line in CMatchPanels reads words 24 and 25, so it reflects this result
            // from now on.
            SetMatchWord(*pMe, 24, r.nLevel);
            SetMatchWord(*pMe, 25, r.nRankPoints);
            SetMatchWord(*pMe, 66, r.nNextLevelPoints);
        }
    }
    ImageRefState ground{};
    m_root.FindResource(&ground, "MatchResultDlg", 0);
    if (!m_pDialog) {
        // A picture that was not found may have no size; the canvas still gets at least 1 by 1.
        m_pDialog = m_root.CreateCanvas(std::max(1, ground.width), std::max(1, ground.height), IMAGE_DEFAULT_COLOR_KEY);
        if (!m_pDialog) return;
        m_pDialog->SetTopLayer();
        m_pDialog->MakeDraggable(TRUE);
        m_pRank = new CNumberDisplay();
        m_root.AddObject(m_pRank);
        m_pRank->CreateDigits("digit_MatchRank", 2);
        for (const char* c : {"第", "名"}) {
            ImageRefState glyph{};
            m_root.FindResource(&glyph, (std::string("char_") + c).c_str(), 0);
            m_pRank->AddGlyph(c, &glyph);
        }
        // Stays hidden because it serves as a glyph store: DrawString paints its digits and the
        // two added characters onto the dialog's canvas.
        m_pRank->Hide();
        m_pText = new CRichTextBox();
        m_root.AddObject(m_pText);
        m_pText->Create(220, 100, 0x409, 0x200);
        m_pText->SetBackColor(IMAGE_DEFAULT_COLOR_KEY);
        m_pText->SetMaxFontSize(30);
        m_pText->SetFontSize(12);
        m_pText->SetTextColor(0xffffff);
        m_pText->MoveTo(m_pDialog->GetLeft() + 140, m_pDialog->GetTop() + 140);
        m_pText->SetDepth(m_pDialog->GetDepth() + 0.01);
        m_pDialog->AddChild(m_pText, LINK_BODY);
    }
    m_pDialog->Clear();
    if (ground.record) m_pDialog->DrawImage(&ground, 0, 0, -1, -1, 0.0, 1.0);
    if (pApp) {
        const int nChair = pApp->GetChairNo();
        // The chair number is checked against the range before it is used as an index. Without a
        // seated player, character 0 is asked for.
        const PlayerRecord* pMe = nChair >= 0 && nChair < SESSION_CHAIRS ? pApp->GetSession().ChairSlot(nChair) : nullptr;
        const CString strAvatar = m_root.GetAvatarImageName(pMe ? pMe->nCharacterId : 0, 2);
        ImageRefState avatar{};
        if (!strAvatar.IsEmpty()) m_root.FindResource(&avatar, strAvatar, 0);
        if (avatar.record) {
            // The middle 48 x 48 of the picture.
            avatar.srcX += std::max(0, (avatar.width - 48) / 2);
            avatar.srcY += std::max(0, (avatar.height - 48) / 2);
            avatar.width = std::min(48, avatar.width);
            avatar.height = std::min(48, avatar.height);
            m_pDialog->DrawImage(&avatar, 15, 15, 48, 48, 0.0, 1.0);
        }
    }
    CString strRank;
    strRank.Format("第%d名", r.nRank);
    if (m_pRank) m_pRank->DrawString(m_pDialog, 170, 30, strRank, 2);
    CString strText = "\r\n";
    // A line is added only for what was won, so the text may consist of empty lines alone.
    if (r.nAwardId > 0) strText.AppendFormat("  <c=%d>%s\r\n", 0xffff, r.szAwardText);
    if (r.nSilver != 0) strText.AppendFormat("  银两   +%d\r\n", r.nSilver);
    if (r.nTickets != 0) strText.AppendFormat("  奖券   +%d\r\n", r.nTickets);
    strText += "\r\n";
    if (r.nRankPointsGained > 0) strText.AppendFormat("  <c=%d>段位分   +%d", 0xffff00, r.nRankPointsGained);
    SetResultText(strText);

    RECT rc{};
    m_root.GetTableViewRect(&rc);
    // Multiplying before dividing matters in whole numbers, where 3 / 5 alone would be 0. A view
    // 500 high puts the centre 300 below its top.
    m_pDialog->MoveTo(rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) * 3 / 5);
    m_pDialog->SetDepth(60000.0);
    m_pDialog->Show();
    m_pDialog->Changed();

    // Each shown dialog carries the buttons of its own result.
    for (CButtonObject* p : {m_pClose, m_pAward})
        if (p) {
            m_pDialog->RemoveChild(p->GetId());
            m_root.RemoveObject(p, TRUE);
        }
    m_pClose = m_root.MakeButton("btn_redcrossEx", MakeEventRecord(m_root.GetId(), EVT_ROOT_POST_CLOSE));
    m_pClose->MoveTo(m_pDialog->GetRight() - 20, m_pDialog->GetTop() + 20);
    const bool bAward = r.nAwardId > 0;
    m_pAward = m_root.MakeButton(bAward ? "btn_Award" : "btn_ExChange",
                                 MakeEventRecord(m_root.GetId(), bAward ? EVT_ROOT_AWARD_PAGE : EVT_ROOT_MATCH_PAGE));
    // Placed after the dialog has moved, since its edges are read here; the button ends 10 pixels
    // above the bottom edge.
    m_pAward->MoveTo(m_pDialog->GetX(), m_pDialog->GetBottom() - m_pAward->GetHeight() / 2 - 10);
    for (CButtonObject* p : {m_pClose, m_pAward}) {
        p->SetDepth(m_pDialog->GetDepth() + 0.02);
        m_pDialog->AddChild(p, LINK_BODY);
        p->Show();
        p->Changed();
    }
    const int w = std::max(1, static_cast<int>(rc.right - rc.left)), h = std::max(1, static_cast<int>(rc.bottom - rc.top));
    if (!m_pShade) {
        m_pShade = m_root.CreateCanvas(w, h, 0x000000);
        if (m_pShade) {
            m_pShade->SetAlpha(0.7);
            m_pShade->SetTopLayer();
            m_pShade->SetInputEnabled(TRUE);
        }
    }
    // At depth 50000 the shade lies behind the dialog at 60000 and its buttons slightly above
    // that.
    if (m_pShade) {
        m_pShade->MoveTo(rc.left + w / 2.0, rc.top + h / 2.0);
        m_pShade->SetDepth(50000.0);
        m_pShade->Show();
        m_pShade->Changed();
    }
    // Sorting and refreshing come after the player's words were updated above, so the ranking uses
    // the new points.
    if (pApp) pApp->SortMatchRanking();
    m_root.RefreshShownMatchPlayer();
    if (pView) {
        const EventRecord shown = MakeEventRecord(pView->GetId(), EVT_MATCH_RESULT_SHOWN);
        m_root.DispatchEvent(&shown);
    }
}

// The objects stay in the scene for the next result. Hiding the dialog is also what lets Show get
// past its visibility test.
void CMatchResultDlg::Close()
{
    for (CCanvasObject* p : {m_pDialog, m_pShade})
        if (p) {
            p->Hide();
            p->Changed();
        }
}

// Uses the same position as Show, three fifths down the view, so a resize does not shift the
// dialog within it.
void CMatchResultDlg::Layout(const RECT& rc)
{
    if (!m_pDialog) return;
    m_pDialog->MoveTo(rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) * 3 / 5);
    m_pDialog->Changed();
}
