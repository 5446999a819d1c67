#include "game/view/TableBoards.h"

#include <algorithm>

#include "app/CardGameApp.h"
#include "app/GameSettings.h"
#include "engine/widgets/CButtonObject.h"
#include "game/view/CardMasterPanel.h"
#include "game/view/CardSpriteBase.h"
#include "game/view/CardTableView.h"
#include "game/view/GameSetBoard.h"
#include "game/view/GameViewBase.h"
#include "game/view/TierAccess.h"

CGameApp* CTableBoards::App() const
{
    return m_pView ? m_pView->GetApp() : nullptr;
}

void CTableBoards::Create(CCardTableView* pView)
{
    if (!pView || m_pView) return;
    m_pView = pView;
    CGameApp* pApp = App();
    if (pApp && pApp->IsCardCounterEnabled()) CreateCardMaster();
    m_lottery.BuildLotteryPanel(pView);
}

void CTableBoards::CreateCardMaster()
{
    CGameApp* pApp = App();
    if (!m_pView || m_pCardMaster || (pApp && pApp->IsReplayMode())) return;
    const EventRecord click = MakeEventRecord(m_pView->GetId(), EVT_CARD_COUNTER);
    m_pCardMasterButton = m_pView->CreateButton("btn_Cardmaster", &click, "记牌器", 1, 0, 4);
    if (m_pCardMasterButton) m_pCardMasterButton->Show();
    m_pCardMaster = new CCardMasterPanel(App());
    m_pView->AddObject(m_pCardMaster);
    m_pCardMaster->Hide();
}

void CTableBoards::Layout(double dRowLeft, double dRowTop)
{
    if (!m_pView) return;
    m_dRowTop = dRowTop;
    const RECT rc = m_pView->GetTableRect();
    if (m_pCardMasterButton) {
        const double x = dRowLeft < 0 ? rc.right - 185 : dRowLeft - 4 - m_pCardMasterButton->GetWidth() / 2;
        m_pCardMasterButton->MoveTo(x, rc.bottom - 17);
        m_pCardMasterButton->Changed();
    }
    if (m_pCardMaster) {
        m_pCardMaster->Relayout();
        // The panel's own place is the view's corner, which lies under the system area: an open counter stays
        // above its button, where the button put it, through fit and restore.
        if (m_pCardMaster->IsVisible()) PlaceCardCounter();
    }
    if (m_pGameSet) m_pGameSet->MoveTo((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    m_lottery.LayoutLotteryPanel();
}

uint32_t CTableBoards::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    if (record->code == EVT_GAME_SETTINGS) {
        ToggleGameSettings();
        return 1;
    }
    if (record->code == EVT_CARD_COUNTER) {
        ToggleCardCounter();
        return 1;
    }
    return m_lottery.OnEvent(record);
}

void CTableBoards::ToggleGameSettings()
{
    if (!m_pView) return;
    if (!m_pGameSet) {
        CGameApp* pApp = App();
        m_pGameSet = new CGameSetBoard(pApp && pApp->GetSession().IsRoomFlag8() ? 1 : 0, pApp);
        m_pView->AddObject(m_pGameSet);
        const RECT rc = m_pView->GetTableRect();
        m_pGameSet->MoveTo((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        m_pGameSet->Hide();
    }
    if (!m_pGameSet->IsVisible()) {
        m_pGameSet->SetDepth(GAMESET_BOARD_DEPTH);
        m_pGameSet->Show();
    } else {
        m_pGameSet->Hide();
    }
    m_pGameSet->Changed();
}

void CTableBoards::ToggleCardCounter()
{
    if (!m_pCardMaster || !m_pView) return;
    if (m_pCardMaster->IsVisible()) {
        m_pCardMaster->Hide();
        m_pCardMaster->Changed();
        return;
    }
    PlaceCardCounter();
    m_pCardMaster->Redraw();
    m_pCardMaster->Show();
    m_pCardMaster->Changed();
}

void CTableBoards::PlaceCardCounter()
{
    const RECT rc = m_pView->GetTableRect();
    const double hb = m_pCardMasterButton ? m_pCardMasterButton->GetHeight() : 0;
    double bottom = rc.bottom - hb;
    // Clear of every button of the row under it, which a counter over their upper edges would half hide.
    if (m_pCardMasterButton) bottom = std::min(bottom, m_pCardMasterButton->GetTop() - 2);
    if (m_dRowTop >= 0) bottom = std::min(bottom, m_dRowTop - 2);
    m_pCardMaster->MoveTo(rc.right - m_pCardMaster->GetWidth() / 2, bottom - m_pCardMaster->GetHeight() / 2);
    m_pCardMaster->Changed();
}

void CTableBoards::FillCardCounter()
{
    if (!m_pCardMaster || !m_pView) return;
    for (int nCard = 0; nCard < CARDMASTER_CARDS; ++nCard)
        m_pCardMaster->AddPoolCard(nCard);
    CGameApp* pApp = App();
    const int nOwn = pApp ? pApp->GetChairNo() : 0;
    const int n = m_pView->GetSpriteCount();
    // The known cards of the others go in before their unseen ones: a known card entered later would take the
    // place of one of the unseen cards of the same hand, and the sheet would show a card too few.
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (int i = 0; i < n; ++i) {
            const CCardSpriteBase* p = m_pView->GetSprite(i);
            if (!p || p->m_nState != SPRITE_STATE_HAND) continue;
            const bool bKnown = p->m_nCardId >= 0 && p->m_nCardId < CARDMASTER_CARDS;
            if (p->m_nOwnerChair == nOwn) {
                if (bKnown && nPass == 0) m_pCardMaster->RemovePoolCard(p->m_nCardId);
            } else if (bKnown == (nPass == 0)) {
                m_pCardMaster->AddSeatCard(p->m_nOwnerChair, bKnown ? p->m_nCardId : CARDMASTER_UNSEEN);
            }
        }
    }
    if (m_pCardMaster->IsVisible()) m_pCardMaster->Redraw();
    if (pApp && !pApp->IsLookOn()) ToggleCardCounter();
}

void CTableBoards::ResetCardCounter()
{
    if (!m_pCardMaster) return;
    m_pCardMaster->Reset();
    m_pCardMaster->Redraw();
    m_pCardMaster->Hide();
    m_pCardMaster->Changed();
}

void CTableBoards::RefreshCardCounterNames()
{
    if (m_pCardMaster) m_pCardMaster->RefreshPlayerNames();
}

void CTableBoards::StartBackgroundMusic()
{
    if (!m_pView) return;
    auto* pApp = GetCardApp(App());
    const GameSettings* pSettings = pApp ? pApp->GetGameSettingsRecord() : nullptr;
    if (!pSettings) return;
    // A stored SoundEffect of 1 mutes the effects.
    const bool bEffects = pSettings->nSoundEffect == 0;
    const bool bMusic = pSettings->nMusic != 0;
    // The module is open for the tune's start or stop, and then as the effects setting says.
    m_pView->SetSoundOff(FALSE);
    // The tune starts unless it plays already (an effect that happens to sound does not keep it off).
    if (bMusic && !m_bTunePlaying) {
        m_nTuneChannel = m_pView->PlaySound("default", 10000, nullptr);
        m_bTunePlaying = true;
    } else if (!bMusic && m_bTunePlaying) {
        m_pView->StopSound(m_nTuneChannel);
        m_bTunePlaying = false;
    }
    m_pView->SetSoundOff(bEffects ? FALSE : TRUE);
}
