// The table and a replay: whether the table has settled, the stop of what still runs before a seek lays it anew,
// the other hands shown after a replayed deal, and what a tournament game's recording keeps.

#include "app/GameApp.h"
#include "game/view/GameTableView.h"
#include "game/view/ReplayPanelPort.h"

namespace {

constexpr int SNAPSHOT_CARDS = 54;

// This game's plays: a recording without them shows the deal and the result and nothing in between.
bool IsPlayNotification(DWORD dwId)
{
    switch (dwId) {
    case NTF_CARD_TO_TABLE:
    case NTF_TURN_STATE:
    case NTF_CARDS_PLAYED:
    case NTF_GAVE_UP:
    case NTF_BOTTOM_SWAPPED:
    case NTF_CARDS_PASSED:
        return true;
    default:
        return false;
    }
}

} // namespace

BOOL CGameTableView::IsTableSettled()
{
    return !m_bStarting && !m_bSettling && !m_bDealing && m_pending.empty() ? TRUE : FALSE;
}

void CGameTableView::CancelSteps()
{
    CCardTableView::CancelSteps();
    // What waited for those steps would wait for ever; the records it holds are replayed with the rest.
    m_bStarting = 0;
    m_bSettling = 0;
    m_bDealing = 0;
    m_pending.clear();
}

void CGameTableView::RecordMatchNotification(DWORD dwId, const BYTE* pData, DWORD nLength)
{
    if (m_pReplayPanel && m_pReplayPanel->IsRecording() && IsPlayNotification(dwId)) {
        m_pReplayPanel->RecordMessage(dwId, pData, nLength);
        return;
    }
    CCardTableView::RecordMatchNotification(dwId, pData, nLength);
}

BOOL CGameTableView::ShowReplayHands()
{
    CGameApp* pApp = GetApp();
    if (!pApp || !pApp->IsReplayMode() || !m_pReplayPanel) return FALSE;
    // Every chair's hand as dealt; the own one is shown and sorted already.
    if (const int32_t* pHands = m_pReplayPanel->GetSnapshot())
        for (int c = 0; c < VIEW_CHAIRS; ++c) {
            if (MaySeeHandOf(c)) continue;
            RevealHand(c, pHands + SNAPSHOT_CARDS * c, SNAPSHOT_CARDS);
            ArrangeHand(c);
        }
    m_pReplayPanel->SetResetEnabled(FALSE);
    m_pReplayPanel->SetPrevStepEnabled(FALSE);
    // A seek goes on to where it was asked to; playback that runs already goes on.
    if (!IsInstant() && !m_pReplayPanel->IsPlaying()) m_pReplayPanel->TogglePlay();
    return TRUE;
}
