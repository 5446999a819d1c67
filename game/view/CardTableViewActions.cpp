// Start, continue, auto-play and the result box; the card tier's defaults of the throw, pass and table-option
// actions and of a player's start and a game's start.

#include <cstring>

#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/MainGameBase.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "game/rules/VeskTableState.h"
#include "game/view/CardPlayerBoard.h"
#include "game/view/CardTableView.h"
#include "game/view/MarkupText.h"
#include "game/view/TierAccess.h"
#include "net/CardRequestSender.h"
#include "net/WireBytes.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

namespace {

// 8421504 is 0x808080: the three channels are equal, so the line is mid grey whichever byte order
// the markup uses.
constexpr int PLAYER_STARTED_COLOUR = 8421504;

// A missing button counts as not usable, so callers can pass a member that was never created.
// Shown and enabled are separate states, and both are required.
BOOL IsShownAndEnabled(CButtonObject* pButton) { return pButton && pButton->IsVisible() && pButton->IsInputEnabled(); }

} // namespace

void CCardTableView::SetButtonPicture(CButtonObject* pButton, const char* pszResource)
{
    if (!pButton) return;
    ImageRefState state;
    pButton->SetImage(FindResource(&state, pszResource, 0), 1);
    pButton->Changed();
}

// Runs for a click and at the end of OnContinueButton. The button is hidden before any check, so a
// second click cannot send a second start; the paths that still need it must call ShowStartButton.
void CCardTableView::OnStartButton()
{
    if (m_pBtnStart) {
        m_pBtnStart->Hide();
        m_pBtnStart->Changed();
    }
    m_nAutoPlayTicks = 0;
    CGameApp* pApp = GetApp();
    if (!pApp || IsGamePlaying()) return;
    ResetCardsAndBoards();
    CGameDataHolderBase* pHolder = pApp->GetGameDataHolder();
    for (int c = 0; c < Chairs(); ++c)
        if (pHolder && pHolder->IsChairStarted(c))
            if (CCardPlayerBoard* pBoard = BoardAtChair(c)) pBoard->ShowReady();
    CRequestSenderBase* pSender = pApp->GetRequestSender();
    CString strError;
    // With both option bits set, another request takes the place of the plain start. Its failure
    // is mild: the button returns for another try and the client stays open.
    if (pApp->IsRoomOptionBit40() && pApp->IsRoomOptionBit80()) {
        if (!pSender || !pSender->SendRequest201165(strError)) ShowStartButton();
        return;
    }
    // A standalone game carries on without a successful send. Otherwise strError holds whatever
    // the sender wrote, and stays empty if there was no sender.
    if ((!pSender || !pSender->SendStart(strError)) && !pApp->IsStandalone()) {
        // Without its start the client cannot play on: it says why and ends.
        HWND hOwner = pApp->m_pMainWnd ? pApp->m_pMainWnd->m_hWnd : nullptr;
        ::MessageBox(hOwner, strError, pApp->GetGameName(), MB_ICONINFORMATION);
        // Posting queues the close, so this method returns before the window handles it.
        if (pApp->m_pMainWnd) pApp->m_pMainWnd->PostMessage(WM_CLOSE, 0, 0);
    }
}

// Leaves the result display and goes on to the next start through OnStartButton. A running game or
// a looker stops it before anything changes.
void CCardTableView::OnContinueButton()
{
    CGameApp* pApp = GetApp();
    if (!pApp || pApp->IsPlaying() || pApp->IsLookOn()) return;
    if (m_pResultBox) {
        m_pResultBox->Hide();
        m_pResultBox->Changed();
    }
    // In a replay the button only dismisses the box; the cards stay and no start is sent.
    if (pApp->IsReplayMode()) return;
    ResetCardsAndBoards();
    CGameDataHolderBase* pHolder = pApp->GetGameDataHolder();
    for (int c = 0; c < Chairs(); ++c)
        if (pHolder && pHolder->IsChairStarted(c))
            if (CCardPlayerBoard* pBoard = BoardAtChair(c)) pBoard->ShowReady();
    OnStartButton();
}

// Closing returns early, so the action button's state is worked out only on opening. It is not
// refreshed here if play begins while the box stays up.
void CCardTableView::ToggleResultBox()
{
    if (!m_pResultBox) return;
    if (m_pResultBox->IsVisible()) {
        m_pResultBox->Hide();
        m_pResultBox->Changed();
        return;
    }
    CGameApp* pApp = GetApp();
    if (m_pResultBoxAction) {
        m_pResultBoxAction->SetActive(pApp && !pApp->IsPlaying());
        m_pResultBoxAction->Changed();
    }
    m_pResultBox->Show();
    m_pResultBox->Changed();
}

// Changes only the local flag and display; the requests go out from ToggleAutoPlay. Any non-zero
// argument is stored as 1. The picture names what the next click does, so it shows the cancel
// image while auto-play is on.
void CCardTableView::SetAutoPlay(int bOn)
{
    m_bAutoPlay = bOn ? 1 : 0;
    CGameApp* pApp = GetApp();
    if (pApp && !pApp->IsReplayMode())
        if (CMainGameBase* pRoot = GetMainGameObject(m_pApp)) pRoot->ShowAutoPlay(m_bAutoPlay);
    SetButtonPicture(m_pBtnAutoPlay, m_bAutoPlay ? "btn_CancelAutoPlay" : "btn_AutoPlay");
}

// Asks for the switch but leaves m_bAutoPlay alone; that flag changes in SetAutoPlay. Switching
// off is allowed at once, while switching on may have to wait out a pause.
void CCardTableView::ToggleAutoPlay()
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    const int32_t nChair = OwnChair();
    if (m_bAutoPlay) {
        SendCardGameData(CARD_SUB_AUTO_PLAY_OFF, 4, &nChair, 0);
        return;
    }
    const uint32_t now = GetTime();
    // Zero means no pause is running. The unsigned subtraction still gives the right elapsed time
    // after the tick counter wraps.
    if (m_dwAutoPlayOffTime != 0 && now - m_dwAutoPlayOffTime < AUTO_PLAY_OFF_PAUSE_MS) {
        // The remaining milliseconds are cut to whole seconds and one is added: 2500 left shows 3,
        // 999 left shows 1. The test above guarantees at least 1 ms left, so the player is not
        // told 0 seconds.
        const int nSeconds = static_cast<int>(m_dwAutoPlayOffTime - now + AUTO_PLAY_OFF_PAUSE_MS) / 1000 + 1;
        CString strLine;
        strLine.Format(" <z=zr系统通知> #b您还需要%d秒才能再次开启托管功能!\r\n", nSeconds);
        pApp->AddSystemText(strLine);
        return;
    }
    SendCardGameData(CARD_SUB_AUTO_PLAY_ON, 4, &nChair, 0);
}

void CCardTableView::ApplySoundSetting()
{
    CGameApp* pApp = GetApp();
    SetSoundOff(pApp && pApp->IsSoundMuted());
}

// Brings the start button back only between ordinary games. During play, in a match or for a
// looker, the box just closes.
void CCardTableView::CloseResultBox()
{
    if (m_pResultBox) {
        m_pResultBox->Hide();
        m_pResultBox->Changed();
    }
    CGameApp* pApp = GetApp();
    if (pApp && !pApp->IsPlaying() && !pApp->IsMatch() && !pApp->IsLookOn()) ShowStartButton();
}

// AutoPlayStep also throws through here, so automatic moves pass the same looker and button checks
// as a click.
void CCardTableView::OnThrowButton()
{
    if (IsLooker() || !IsShownAndEnabled(m_pBtnThrow)) return;
    int32_t cards[VIEW_CARD_LIST];
    std::fill(std::begin(cards), std::end(cards), -1);
    const int n = GetSelectedCards(cards);
    // An empty selection leaves the buttons up, so the player can still pick cards.
    if (n == 0) return;
    // Hidden before sending: the check at the top then refuses a second throw in the same turn.
    HideActionButtons();
    SendPlayCards(cards, n);
}

void CCardTableView::OnPassButton()
{
    CGameApp* pApp = GetApp();
    if (!pApp || IsLooker() || !IsShownAndEnabled(m_pBtnPass)) return;
    HideActionButtons();
    // Passing drops the raised cards too, so they are not still selected when the next turn comes.
    ClearSelection();
    auto* pSender = GetCardRequestSender(pApp);
    if (!pSender) return;
    const EndTurnBody body{pApp->GetUserId(), pApp->GetRoomId(), OwnChair(), pApp->GetTableNo(), TableLeadChair(), {}};
    CString strError;
    pSender->SendRequest223000(strError, body);
}

// Needs the same two option bits that select the special request in OnStartButton. The own ready
// mark and the start button change only once the request has gone out, so a failed send leaves the
// display as it was.
void CCardTableView::ChangeTable()
{
    CGameApp* pApp = GetApp();
    if (!pApp || !pApp->IsRoomOptionBit40() || !pApp->IsRoomOptionBit80() || pApp->IsForceExitOff()) return;
    CRequestSenderBase* pSender = pApp->GetRequestSender();
    CString strError;
    if (!pSender || !pSender->ChangeTable(strError)) return;
    if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->HideReady();
    ShowStartButton();
}

void CCardTableView::SendTableOption(int nValueA, int nValueB)
{
    CGameApp* pApp = GetApp();
    if (auto* pSender = GetCardRequestSender(pApp))
        pSender->SendRequest221070(nValueA, nValueB);
}

// The ready mark is set for any chair, but the chat line is left out in matches and for the
// player's own start.
void CCardTableView::OnPlayerStarted(int nChair)
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    if (!pApp->IsMatch() && nChair != OwnChair()) {
        CString strLine;
        // The label goes through MarkupSafeText because it joins a line in which angle brackets
        // carry markup.
        strLine.Format("<c=%d> %s 已经开始\r\n", PLAYER_STARTED_COLOUR,
                       static_cast<const char*>(MarkupSafeText(pApp->GetSession().GetChairUserLabel(nChair))));
        pApp->AddSystemText(strLine);
    }
    if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->ShowReady();
}

// Announces the game, then clears the table and puts up the information box. Replays skip the
// announcements but still get the reset and the box.
void CCardTableView::OnGameStart()
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    VeskTableState* pState = GetHeldTableState(pApp);
    if (!pApp->IsReplayMode()) {
        int32_t nRound = 0;
        // Copied bytewise, so the field at offset 224 need not be aligned for an int32_t.
        std::memcpy(&nRound, reinterpret_cast<const BYTE*>(&pApp->GetSession().Data().matchStart) + 224, 4);
        CString strLine;
        // A match whose round number is zero or negative falls through to the ordinary table and
        // game lines.
        if (pApp->IsMatch() && nRound > 0) {
            strLine.Format(" <c=%d><size=16>淘汰赛第%s轮\r\n", 255, static_cast<const char*>(NumberToChinese(nRound)));
            pApp->AddSystemText(strLine);
        } else {
            // Without a held table state, the game number and the base amounts below are printed
            // as 0.
            const int nGame = pState ? pState->header.nRoundCount : 0;
            strLine.Format("\r\n<c=%d><size=16><第%d桌,第%d局>\r\n", 16711680, pApp->GetTableNo(), nGame);
            pApp->AddSystemText(strLine);
            if (pApp->GetSession().IsSilverRoom())
                strLine.Format("\r\n<size=12>【第%d局】基础银：<c=255>%d<>两\r\n", nGame,
                               pState ? pState->header.nBaseSilver : 0);
            else
                strLine.Format("\r\n<size=12>【第%d局】基础分：<c=255>%d<>分\r\n", nGame,
                               pState ? pState->header.nBaseScore : 0);
            pApp->AddSystemText(strLine);
        }
    }
    ResetTable();
    if (pApp->IsMatch())
        ShowMatchInfoBox();
    else
        ShowInfoBox();
    HideWaitingAnimation();
}
