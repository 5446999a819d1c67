// The routing of the view's events: sprite input to the gestures, button clicks to their operations, the table's
// own codes to theirs, and the rest to the platform tier.

#include "game/view/CardTableView.h"
#include "game/view/GameViewBase.h"

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "app/services/PlayerRecord.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "game/view/CardPlayerBoard.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

namespace {

// About half of the 135 given to the popup canvas as its width, used to set it off from the left
// edge of the result box.
constexpr double AVATAR_POPUP_HALF_WIDTH = 67.0;
// The avatar beside the result box moves, hides, is redrawn and destroyed with the box.
constexpr uint32_t LINK_RESULT_BOX_PART = LINK_MOVE | LINK_DEPTH | LINK_CHANGED | LINK_HIDE | LINK_DESTROY;

} // namespace

// Two code ranges are tested before the switch, so sprite and button codes never reach a case
// below. Codes with a case return 1, as does a null record, while the default returns the platform
// tier's own answer.
uint32_t CCardTableView::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    const uint32_t code = record->code;
    if (code >= EVT_CARD_LBUTTON_DOWN && code <= EVT_CARD_MOVE_DONE) return OnSpriteCommand(record);
    if (code >= EVT_BTN_THROW && code <= EVT_BTN_TABLE_OPTION_LAST) return DispatchButton(record);
    if (code == EVT_VIEW_DELAYED_PASS) return OnDelayedCommand(record);
    switch (code) {
    case EVT_VIEW_ROUND_NOTICE:
        ArrangeTable();
        break;
    case EVT_VIEW_REPLAY_STARTED:
        RelayoutTable();
        break;
    case EVT_VIEW_START:
        OnStartButton();
        break;
    case EVT_VIEW_LOOK_ON_ANSWER:
        AnswerLookOnRequest(static_cast<int>(record->param1), static_cast<int>(record->param2));
        break;
    case EVT_VIEW_ENTERED_210200:
        OnEnterTable();
        break;
    case EVT_SCORE_CHANGED:
        // A chair's silver or score changed between results (the safe box, a top-up, a penalty): the boards
        // show what the player list shows.
        for (int nChair = 0; nChair < Chairs(); ++nChair)
            if (CCardPlayerBoard* pBoard = BoardAtChair(nChair); pBoard && pBoard->GetChair() >= 0)
                pBoard->RefreshBoard();
        break;
    case EVT_VIEW_ENTERED_210210:
        RefreshPlayerBoards();
        break;
    case EVT_VIEW_ENTERED_210220:
        RefreshPlayerBoards2();
        break;
    // The record travels as a pointer packed into param1, so it must stay alive until
    // OnPlayerEntered returns. The looker-joined and player-left events work the same way, while
    // looker-left passes the bare param1 on.
    case EVT_VIEW_PLAYER_ENTERED:
        OnPlayerEntered(FromEventParam<const PlayerRecord>(record->param1));
        break;
    case EVT_VIEW_LOOKER_JOINED:
        OnLookerJoined(FromEventParam<const PlayerRecord>(record->param1));
        break;
    case EVT_VIEW_PLAYER_LEFT:
        OnPlayerLeft(FromEventParam<const PlayerRecord>(record->param1));
        break;
    case EVT_VIEW_LOOKER_LEFT:
        OnPlatformNotice211020(record->param1);
        break;
    case EVT_VIEW_SEATING_DONE:
        ArrangeTableBoards();
        break;
    case EVT_VIEW_TABLE_CHANGED:
        ArrangeSeatedBoards();
        break;
    case EVT_VIEW_MATCH_RANKS:
        ShowMatchRanks();
        break;
    case EVT_VIEW_MATCH_SEAT:
        OnMatchSeat();
        break;
    case EVT_VIEW_MATCH_RESULT_SHOWN:
        RefreshOwnBoard();
        break;
    case EVT_VIEW_MATCH_RESULT_SHOWING:
        StopClock();
        break;
    // Accepted with no action; without this case the code would go on to CGameViewBase.
    case 80000076:
        break;
    case EVT_VIEW_SETTINGS_APPLIED:
        ApplySoundSetting();
        break;
    case EVT_VIEW_CHANGE_TABLE:
        ChangeTable();
        break;
    case EVT_VIEW_PLATFORM_201302:
        SendPlatformRequest201302();
        break;
    case EVT_VIEW_DEAL_STEP:
        DealNextCard();
        break;
    case EVT_VIEW_CLOCK_TICK:
        OnClockTick();
        break;
    case EVT_VIEW_RESULT_BOX_DRAG:
        // param2 carries a pointer to the input state, and zero means there is none. The box moves
        // by the step in dx and dy, not to a position.
        if (m_pResultBox && record->param2) {
            const auto* pState = FromEventParam<const InputState>(record->param2);
            m_pResultBox->MoveBy(pState->dx, pState->dy);
            m_pResultBox->Changed();
        }
        break;
    case EVT_VIEW_GAME_END_WAIT:
        ResetAfterGameEnd();
        break;
    case EVT_VIEW_PRESS_ANYWHERE: {
        // Auto-play must be on already, so a press here can end it but not start it, which matches
        // the click that the chat line in OnAutoPlayOn asks for.
        if (!m_bAutoPlay || !record->param2) break;
        const auto* pState = FromEventParam<const InputState>(record->param2);
        // A press with a non-zero hoverId does not toggle, nor does one outside this rectangle:
        // with left 0 and right 800, x = 0 counts and x = 800 does not.
        const RECT rc = GetTableRect();
        // Left and top borders belong to the view, right and bottom do not.
        if (pState->hoverId == 0 && pState->x >= rc.left && pState->x < rc.right && pState->y >= rc.top &&
            pState->y < rc.bottom)
            ToggleAutoPlay();
        break;
    }
    case EVT_VIEW_RESULT_ROW_ENTER: {
        if (!m_pResultBox) break;
        // The popup is made when a row is first entered and reused while the pointer is set. Its
        // place and depth are set only here; afterwards the link flags given to AddChild tie it to
        // the box.
        if (!m_pAvatarPopup) {
            m_pAvatarPopup = CreateCanvas(135, 270, IMAGE_DEFAULT_COLOR_KEY);
            if (!m_pAvatarPopup) break;
            m_pAvatarPopup->SetSize(135, 270);
            m_pAvatarPopup->MoveTo(m_pResultBox->GetLeft() - AVATAR_POPUP_HALF_WIDTH, m_pResultBox->GetY());
            m_pAvatarPopup->SetDepth(m_pResultBox->GetDepth());
            m_pAvatarPopup->Changed();
            m_pResultBox->AddChild(m_pAvatarPopup, LINK_RESULT_BOX_PART);
        }
        const CString strImage = GetAvatarImagePath(m_pApp, static_cast<int>(record->param1), AVATAR_TYPE_FIGURE);
        // The canvas is reused, so it is cleared before the path is tested; a row with no image
        // then shows blank instead of the figure drawn before.
        m_pAvatarPopup->Clear();
        if (!strImage.IsEmpty()) {
            ImageRefState state;
            m_pAvatarPopup->DrawImage(FindResource(&state, strImage, 0), 0, 0, -1, -1, 0.0, 1.0);
        }
        m_pAvatarPopup->Show();
        m_pAvatarPopup->Changed();
        break;
    }
    // Hiding keeps the canvas, so the next row entered needs only a redraw.
    case EVT_VIEW_RESULT_ROW_LEAVE:
        if (m_pAvatarPopup) {
            m_pAvatarPopup->Hide();
            m_pAvatarPopup->Changed();
        }
        break;
    default:
        return CGameViewBase::OnEvent(record);
    }
    return 1;
}

// Returns 1 even for a code without a case, so a button code in the range never goes on to the
// platform tier.
uint32_t CCardTableView::DispatchButton(const EventRecord* record)
{
    const uint32_t code = record->code;
    switch (code) {
    case EVT_BTN_THROW:
        OnThrowButton();
        break;
    case EVT_BTN_PASS:
        OnPassButton();
        break;
    case EVT_BTN_REMIND:
        OnRemindButton();
        break;
    case EVT_BTN_ASK_CARD_VIEW:
    case EVT_BTN_ASK_CARD_VIEW2:
        AskToSeeCards();
        break;
    case EVT_BTN_CHECK_RESULT:
        ToggleResultBox();
        break;
    case EVT_BTN_RESULT_CLOSE:
        CloseResultBox();
        break;
    case EVT_BTN_RESULT_CONTINUE:
        OnContinueButton();
        break;
    case EVT_BTN_SORT1:
        PickSingles(code);
        break;
    case EVT_BTN_SORT2:
        PickPairs(code);
        break;
    case EVT_BTN_SORT3:
        PickTriples(code);
        break;
    case EVT_BTN_SORT_BIG:
        ToggleSizeSort();
        break;
    case EVT_BTN_SORT_BOMB:
        PickBombs(code);
        break;
    case EVT_BTN_SORT_TYPE:
        ToggleCountSort();
        break;
    case EVT_BTN_SORT_ALT:
        ToggleAltSort();
        break;
    case EVT_BTN_AUTO_PLAY:
        ToggleAutoPlay();
        break;
    case EVT_BTN_CLOSE_WINDOW:
        // The close is posted, not sent, so this event can finish before the window handles
        // WM_CLOSE.
        if (CGameApp* pApp = GetApp())
            if (pApp->m_pMainWnd) pApp->m_pMainWnd->PostMessage(WM_CLOSE, 0, 0);
        break;
    case EVT_BTN_NOTHING:
        break;
    case EVT_BTN_TABLE_OPTION_LAST:
        SendTableOption(1, 0);
        break;
    default:
        // Option numbers count from EVT_BTN_NOTHING, so within the option range a code three above
        // it sends (0, 3). The last code has its own case and sends (1, 0); a code that matches
        // nothing is ignored.
        if (code >= EVT_BTN_TABLE_OPTION_FIRST && code < EVT_BTN_TABLE_OPTION_LAST)
            SendTableOption(0, static_cast<int>(code - EVT_BTN_NOTHING));
        break;
    }
    return 1;
}

// Runs the pass through the same method as a button click, so both follow one path. The record is
// ignored, since OnEvent sends just one code here.
uint32_t CCardTableView::OnDelayedCommand(const EventRecord* /*record*/)
{
    OnPassButton();
    return 1;
}
