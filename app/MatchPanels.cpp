/*
 * Drives the pictures, glyph texts and buttons a player sees while waiting for and playing a
 * tournament. Creation runs in two steps, the wait picture first, because the rest-table text is
 * placed from it; later calls change, show or hide the same objects. The session supplies the
 * state: its seconds-left word is counted down in place, and the match state (below 500, from 500,
 * from 600) decides what may appear. Delays, repeats and animation steps are queued on the scene
 * root, so the wait picture's timed events are stopped before it gets a new image.
 */
#include "app/MatchPanels.h"

#include <cstring>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "app/TableViewPort.h"
#include "app/services/HallLinkRecords.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CImageFontText.h"
#include "net/RequestSenderBase.h"
#include "platform/base/CodePage.h"
#include "platform/mfc/Afx.h"

namespace {

constexpr int TEXT_CELL_WIDTH = 40;
constexpr int TEXT_CELL_HEIGHT = 42;
// How long a clicked sign-up or give-up button stays inactive, which keeps a burst of clicks from
// sending a burst of requests.
constexpr uint32_t BUTTON_REST_MS = 5000;

// Reads four bytes in the machine's byte order from any offset; memcpy avoids the alignment a cast
// would need. A null record, or one too short for the whole word, reads as 0: offset 224 needs at
// least 228 bytes. Callers treat 0 as nothing to show.
int32_t ReadWord(const uint8_t* p, size_t nLength, size_t nOffset)
{
    if (!p || nOffset + 4 > nLength) return 0;
    int32_t v;
    std::memcpy(&v, p + nOffset, 4);
    return v;
}

// Null while there is no application object, so callers test the result before asking for the
// match state.
CGameSession* Session()
{
    CGameApp* pApp = CMainGameBase::App();
    return pApp ? &pApp->GetSession() : nullptr;
}

// Returns a reference into the session so that the countdown can decrement the stored word itself.
// Without a session it hands out a static word, set back to 0 on every such call, so a write made
// through it is lost. The index is not checked.
int32_t& StatusWord(int n)
{
    static int32_t none = 0;
    CGameSession* pSession = Session();
    return pSession ? pSession->Data().matchStatus[n] : (none = 0);
}

// Callback of the begin group. The data holds the bytes of a CMatchPanels pointer, not the object,
// because OnMatchBegin passes the address and size of its pointer variable; memcpy reads it
// without assuming alignment.
void MarkBeginGroupDone(void* data)
{
    CMatchPanels* pPanels;
    std::memcpy(&pPanels, data, sizeof(pPanels));
    pPanels->OnMatchBeginGroupDone();
}

} // namespace

// The object joins the scene root before its cells and glyphs are set up. Glyphs come from two
// images: the words given by the caller and the digits shared by the four texts, so a formatted
// number can stand among the words.
CImageFontText* CMatchPanels::MakeText(const char* pszCharacters, const char* pszWordImage)
{
    auto* pText = new CImageFontText();
    m_root.AddObject(pText);
    pText->Create(TEXT_CELL_WIDTH, TEXT_CELL_HEIGHT, IMAGE_FONT_PROPORTIONAL);
    pText->LoadGlyphs(pszCharacters, pszWordImage);
    pText->LoadGlyphs("0123456789", "digit_waitmatchstart");
    return pText;
}

// A second call keeps the existing picture. The result may be null, and later operations then skip
// the wait picture.
void CMatchPanels::CreateWaitDisplay()
{
    if (m_pWait) return;
    ImageRefState state{};
    m_root.FindResource(&state, "animation_WaitArrangeTable", 0);
    m_pWait = m_root.CreatePicture(&state);
    if (m_pWait) m_pWait->SetTopLayer();
}

// Can be called again: each object is made only if its pointer is still null. The countdown and
// the fee are made only while the match state is below 500; on a later entry they stay null and
// the code that uses them does nothing.
void CMatchPanels::CreateTexts()
{
    CGameSession* pSession = Session();
    const BOOL bBefore = pSession && pSession->IsMatchStateBelow500();
    if (!m_pCountdown && bBefore) m_pCountdown = MakeText("比赛倒计时:天时分秒小", "word_waitmatchstart");
    if (!m_pSignUp) {
        m_pSignUp = m_root.MakeButton("btn_signup", MakeEventRecord(m_root.GetId(), EVT_ROOT_SIGN_UP));
        m_pSignUp->Hide();
    }
    if (!m_pGiveUp) {
        m_pGiveUp = m_root.MakeButton("btn_giveup", MakeEventRecord(m_root.GetId(), EVT_ROOT_GIVE_UP));
        m_pGiveUp->Hide();
    }
    // The sign-up button has to exist by now, since the fee becomes its child. The character list
    // is the countdown's list with the fee words added, both cut from the same word image.
    if (!m_pFee && bBefore) {
        m_pFee = MakeText("比赛倒计时:天时分秒小报名费银两通宝", "word_waitmatchstart");
        m_pSignUp->AddChild(m_pFee, LINK_BODY);
        m_pFee->Hide();
    }
    if (!m_pRound) m_pRound = MakeText("定局淘汰第轮", "word_washturn");
    if (!m_pRest) {
        m_pRest = MakeText("还有桌游戏中前名晋级，", "word_resttable");
        // MoveTo takes the centre of an object, so half the text's height is subtracted to leave
        // 10 pixels above the picture: with the picture's top at 300 and a height of 42, the
        // centre goes to 300 - 10 - 21 = 269.
        if (m_pWait) m_pRest->MoveTo(m_pWait->GetX(), m_pWait->GetTop() - 10 - m_pRest->GetHeight() / 2);
    }
    // Everything starts hidden, the wait picture included; the events of the match bring each
    // object out when it is due.
    for (CEngineObject* p : {static_cast<CEngineObject*>(m_pCountdown), static_cast<CEngineObject*>(m_pRound),
                             static_cast<CEngineObject*>(m_pRest), static_cast<CEngineObject*>(m_pWait)})
        if (p) p->Hide();
}

// Places the objects for a new view rectangle without showing or hiding them. The wait picture,
// countdown and round text share the centre of the view. The fee is not placed here, being linked
// to the sign-up button.
void CMatchPanels::Layout(const RECT& rc)
{
    const int L = rc.left, T = rc.top, w = rc.right - rc.left, h = rc.bottom - rc.top;
    auto moveTo = [](CEngineObject* p, double x, double y) {
        if (!p) return;
        p->MoveTo(x, y);
        p->Changed();
    };
    moveTo(m_pTip, L + w / 2, T + h / 3);
    moveTo(m_pWait, L + w / 2, T + h / 2);
    // Must follow the move of the wait picture, whose new position is read here.
    if (m_pWait && m_pRest) moveTo(m_pRest, m_pWait->GetX(), m_pWait->GetTop() - m_pRest->GetHeight() / 2 - 5);
    moveTo(m_pCountdown, L + w / 2, T + h / 2);
    moveTo(m_pRound, L + w / 2, T + h / 2);
    // Half the button's own size is added on the left and taken off at the bottom, which puts it
    // flush in the lower left corner.
    if (m_pGiveUp) moveTo(m_pGiveUp, L + m_pGiveUp->GetWidth() / 2, T + h - m_pGiveUp->GetHeight() / 2);
    moveTo(m_pSignUp, L + w / 2, T + 2 * h / 3);
}

// The string is kept before the object is tested, so the getters report the last text even when
// there is no object to draw it. Setting a text also shows it.
void CMatchPanels::SetText(CImageFontText* pText, const CString& strText, CString* pKept)
{
    if (pKept) *pKept = strText;
    if (!pText) return;
    pText->SetText(strText);
    pText->Show();
    pText->Changed();
}

// Swaps the image only. Callers stop the old timed events before it, then show the picture and
// start the frames.
void CMatchPanels::SetWaitImage(const char* pszImage)
{
    if (!m_pWait) return;
    ImageRefState state{};
    m_root.FindResource(&state, pszImage, 0);
    m_pWait->SetImage(&state, TRUE);
}

// Kinds 1, 3 and 4 have an image. Any other kind still stops the picture's timed events, then
// leaves its image and visibility as they were.
void CMatchPanels::ShowWaitAnimation(int nKind)
{
    if (!m_pWait) return;
    m_root.StopTimedEventsOf(m_pWait->GetId());
    const char* pszImage = nKind == 1   ? "animation_WaitArrangeTable"
                           : nKind == 3 ? "animation_WaitCaclRank"
                           : nKind == 4 ? "animation_WaitFinal"
                                        : nullptr;
    if (!pszImage) return;
    SetWaitImage(pszImage);
    m_pWait->Show();
    m_pWait->Changed();
    m_root.PlayFrames(m_pWait, FRAMES_LOOP, -1, 0, 0, nullptr);
}

// Clears the waiting displays but leaves the countdown running; HideSignUpPanel is the one that
// also stops that.
void CMatchPanels::HideMatchWaiting()
{
    if (m_pWait) {
        m_root.StopTimedEventsOf(m_pWait->GetId());
        m_pWait->Hide();
        m_pWait->Changed();
    }
    for (CEngineObject* p : {static_cast<CEngineObject*>(m_pRest), static_cast<CEngineObject*>(m_pSignUp),
                             static_cast<CEngineObject*>(m_pGiveUp)})
        if (p) {
            p->Hide();
            p->Changed();
        }
}

// The tip is made on first use and reused afterwards. Its depth of 52000 lies between the result
// dialog's shade at 50000 and the dialog at 60000.
void CMatchPanels::ShowMatchTip(const char* pszImage)
{
    ImageRefState state{};
    m_root.FindResource(&state, pszImage, 0);
    if (!m_pTip) {
        m_pTip = m_root.CreatePicture(&state);
        if (!m_pTip) return;
        m_pTip->SetTopLayer();
        m_pTip->SetDepth(52000.0);
    } else {
        m_pTip->SetImage(&state, TRUE);
        // The fade in OnMatchBegin takes the alpha down to 0, so a reused tip would stay invisible
        // without this reset.
        m_pTip->SetAlpha(1.0);
    }
    RECT rc{};
    m_root.GetTableViewRect(&rc);
    m_pTip->MoveTo(rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) / 3);
    m_pTip->Show();
    m_pTip->Changed();
    m_root.PlayFrames(m_pTip, FRAMES_LOOP, 1, 0, 0, nullptr);
}

// Stopping the timed events first ends a fade in progress, which could otherwise lower the alpha
// again after it is restored here.
void CMatchPanels::HideMatchTip()
{
    if (!m_pTip) return;
    m_root.StopTimedEventsOf(m_pTip->GetId());
    m_pTip->SetAlpha(1.0);
    m_pTip->Hide();
    m_pTip->Changed();
}

void CMatchPanels::OnButtonClicked(BOOL bSignUp)
{
    CButtonObject* pButton = bSignUp ? m_pSignUp : m_pGiveUp;
    // A button resting after a click sends nothing.
    if (pButton && !pButton->IsInputEnabled()) return;
    CGameApp* pApp = CMainGameBase::App();
    if (CRequestSenderBase* pSender = pApp ? pApp->GetRequestSender() : nullptr) {
        if (bSignUp) {
            pSender->SendRequest201231();
        } else {
            pSender->SendRequest201232();
        }
    }
    // The request above does not depend on the button, but the rest period does. The delayed event
    // is addressed to the button itself and makes it active again after 5000 ms.
    if (!pButton) return;
    pButton->SetActive(FALSE);
    const EventRecord wake = MakeEventRecord(pButton->GetId(), LUMADEX_EVENT_PANEL_ACTIVATE);
    m_nButtonEvents[bSignUp ? 0 : 1] = m_root.Delay(BUTTON_REST_MS, &wake);
}

// The reply code is used directly as the event code, and both panels get the record through
// OnEvent with target id 0. The idle-kick seconds are loaded first, so the panels react with the
// new value in place.
void CMatchPanels::OnLoginReply(uint32_t code, BOOL bReloadIdleKick)
{
    if (bReloadIdleKick)
        if (CTableViewPort* pView = m_root.GetTableViewPort()) pView->LoadIdleKickSeconds();
    const EventRecord record = MakeEventRecord(0, code);
    if (CRectPanelObject* pView = m_root.GetTableViewObject()) pView->OnEvent(&record);
    if (CRectPanelObject* pArea = m_root.GetSubSystemObject()) pArea->OnEvent(&record);
}

// Without a wait picture the function returns before the close is queued, so the client then stays
// open. With the default of 15 seconds the close event comes after 15000 ms.
void CMatchPanels::ShowStatePicture(const char* pszImage, BOOL bStopCountdown)
{
    if (bStopCountdown) StopMatchCountdown();
    if (!m_pWait) return;
    m_root.StopTimedEventsOf(m_pWait->GetId());
    SetWaitImage(pszImage);
    m_pWait->Show();
    m_pWait->Changed();
    m_root.PlayFrames(m_pWait, FRAMES_LOOP, -1, 0, 0, nullptr);
    // The client closes after the picture has been shown for a while.
    const EventRecord close = MakeEventRecord(m_root.GetId(), EVT_ROOT_POST_CLOSE);
    m_root.Delay(static_cast<uint32_t>(m_nStateBoardSeconds) * 1000, &close);
}

void CMatchPanels::PlaceFee(int nGap)
{
    CGameSession* pSession = Session();
    if (!m_pFee || !m_pSignUp || !pSession) return;
    const uint8_t* pMatch = pSession->Data().matchRecord;
    const int32_t nCurrency = ReadWord(pMatch, MATCH_RECORD_SIZE, MATCH_FEE_CURRENCY_OFFSET);
    const int32_t nAmount = ReadWord(pMatch, MATCH_RECORD_SIZE, MATCH_FEE_AMOUNT_OFFSET);
    // No fee is due: the text keeps its previous content and visibility.
    if (!nAmount) return;
    CString strFee;
    if (nCurrency == 1) {
        strFee.Format("报名费%d两\r\n", nAmount);
    } else if (nCurrency == 2) {
        strFee.Format("报名费%d通宝\r\n", nAmount);
    }
    SetText(m_pFee, strFee, &m_strFee);
    // The text is set first because its width depends on the digits. With the button's right edge
    // at 500, a width of 120 and a gap of 10, the centre goes to 570 and the text starts at 510.
    m_pFee->MoveTo(m_pSignUp->GetRight() + m_pFee->GetWidth() / 2 + nGap, m_pSignUp->GetY());
    m_pFee->Changed();
}

void CMatchPanels::OfferSignUp(const char* pszImage, int nFeeGap)
{
    if (m_pWait) {
        m_root.StopTimedEventsOf(m_pWait->GetId());
        SetWaitImage(pszImage);
        m_pWait->Show();
        m_pWait->Changed();
        m_root.PlayFrames(m_pWait, FRAMES_LOOP, -1, 0, 0, nullptr);
    }
    if (m_pSignUp) {
        m_pSignUp->SetActive(TRUE);
        m_pSignUp->Show();
        // Adding the full height to the picture's bottom leaves half a button of space: bottom 400
        // and height 40 give a centre of 440 and a top edge of 420. The fee is placed afterwards,
        // from this new position.
        if (m_pWait) m_pSignUp->MoveTo(m_pWait->GetX(), m_pWait->GetBottom() + m_pSignUp->GetHeight());
        m_pSignUp->Changed();
    }
    PlaceFee(nFeeGap);
}

void CMatchPanels::ShowNoSignUp() { OfferSignUp("animation_NoSignUp", 10); }

// The countdown is stopped and hidden first because it shares the view's centre with the picture
// shown next. ShowNoSignUp leaves it alone.
void CMatchPanels::ShowSelfCancel()
{
    StopMatchCountdown();
    OfferSignUp("bit_SelfCancel", 5);
}

// The sign-up button stands for the whole panel: if it was not created, nothing is hidden and the
// countdown is not stopped. The system board goes too, so a message meant to stay must be shown
// after this call.
void CMatchPanels::HideSignUpPanel()
{
    if (!m_pSignUp) return;
    if (m_pWait) m_root.StopTimedEventsOf(m_pWait->GetId());
    for (CEngineObject* p :
         {static_cast<CEngineObject*>(m_pSignUp), static_cast<CEngineObject*>(m_pGiveUp),
          static_cast<CEngineObject*>(m_pWait), static_cast<CEngineObject*>(m_root.GetSystemBoard()),
          static_cast<CEngineObject*>(m_pFee), static_cast<CEngineObject*>(m_pRest)})
        if (p) {
            p->Hide();
            p->Changed();
        }
    StopMatchCountdown();
}

void CMatchPanels::OnSignUpOutcome(const char* pszText)
{
    // Must come before the new message, since it hides the system board.
    HideSignUpPanel();
    m_root.ShowSystemBoard(pszText, 0xffffff, 16);
    if (CGameApp* pApp = CMainGameBase::App()) pApp->EnterMatchRoom();
}

// Announces the seat to both panels, the seating before the sign-up count, and starts the
// countdown. The give-up button is offered only while the match state is below 500.
void CMatchPanels::OnMatchSeat()
{
    StartMatchCountdown();
    const EventParam nCount = static_cast<EventParam>(StatusWord(MATCH_STATUS_SIGN_UP_COUNT));
    for (CRectPanelObject* p : {m_root.GetTableViewObject(), m_root.GetSubSystemObject()}) {
        if (!p) continue;
        const EventRecord seated = MakeEventRecord(p->GetId(), EVT_MATCH_SEATED);
        const EventRecord count = MakeEventRecord(p->GetId(), EVT_SIGN_UP_COUNT, nCount);
        m_root.DispatchEvent(&seated);
        m_root.DispatchEvent(&count);
    }
    CGameSession* pSession = Session();
    if (m_pGiveUp && pSession && pSession->IsMatchStateBelow500()) {
        RECT rc{};
        m_root.GetTableViewRect(&rc);
        m_pGiveUp->SetActive(TRUE);
        m_pGiveUp->Show();
        m_pGiveUp->MoveTo(rc.left + m_pGiveUp->GetWidth() / 2, rc.bottom - m_pGiveUp->GetHeight() / 2);
        m_pGiveUp->Changed();
    }
    if (CRectPanelObject* pArea = m_root.GetSubSystemObject()) {
        const EventRecord record = MakeEventRecord(pArea->GetId(), EVT_MATCH_SEATED_AREA);
        m_root.DispatchEvent(&record);
    }
    ShowMatchWelcome();
}

// Does nothing until the user has a record among the match players. Words 24 and 25 of that record
// are the level and rank points that the result dialog writes. With 500 points needed, 320 held
// and level 3, the line asks for 180 more points and shows grade picture 4.
void CMatchPanels::ShowMatchWelcome()
{
    CGameApp* pApp = CMainGameBase::App();
    if (!pApp) return;
    MatchPlayerRecord* pMe = pApp->GetSession().FindMatchPlayer(pApp->GetUserId());
    if (!pMe) return;
    // Words of the server's records, each of any value: the points still needed and the next grade in 64 bits.
    const long long nNeed = static_cast<long long>(StatusWord(MATCH_STATUS_POINTS_NEEDED)) - MatchWord(*pMe, 25);
    const long long nNextGrade = static_cast<long long>(MatchWord(*pMe, 24)) + 1;
    CString strLine;
    strLine.Format(" <z=zr系统通知><c=%d> 欢迎加入比赛,您还需要获得:\r\n<c=%d>%lld段位分<c=%d>升入<z=bit_Duan,%lld><m=kwf加油>\r\n",
                   0x80de5, 0xff0000, nNeed, 0x80de5, nNextGrade);
    pApp->AddSystemText(strLine);
}

void CMatchPanels::StartMatchCountdown()
{
    if (!m_pCountdown) return;
    CGameSession* pSession = Session();
    if (!pSession || !pSession->IsMatchStateBelow500()) return;
    const int nSeconds = StatusWord(MATCH_STATUS_SECONDS);
    if (nSeconds > 0) {
        // The first tick runs at once, so the text appears without a second's wait. Starting from
        // 90 it shows 1分29秒; of the 90 repeats the 89th reaches 0 and the last finds nothing left
        // and hides the text.
        TickMatchCountdown();
        const EventRecord tick = MakeEventRecord(m_root.GetId(), EVT_ROOT_COUNTDOWN_TICK);
        // A repeat still running from an earlier start would take a second off twice per second.
        if (m_nCountdownEvent) m_root.StopTimedEvent(m_nCountdownEvent);
        m_nCountdownEvent = m_root.RepeatEvent(1000, nSeconds, &tick);
    } else {
        SetText(m_pCountdown, "比赛倒计时:0时0分0秒", &m_strCountdown);
    }
}

// Takes one second off the session's own word, so the time left survives between ticks. It ends
// the countdown once the state reaches 500 or no time is left.
void CMatchPanels::TickMatchCountdown()
{
    CGameSession* pSession = Session();
    int32_t& nLeft = StatusWord(MATCH_STATUS_SECONDS);
    if (!pSession || pSession->IsMatchStateFrom500() || nLeft <= 0) {
        StopMatchCountdown();
        return;
    }
    const int s = --nLeft;
    // Splits the seconds into units: 93784 gives 1 day, 2 hours, 3 minutes and 4 seconds. Leading
    // zero units are dropped, but a unit below a shown one is kept, so 3605 reads 1小时0分5秒.
    const int days = s / 86400;
    const int hours = (s - days * 86400) / 3600;
    const int minutes = (s - (days * 24 + hours) * 3600) / 60;
    const int seconds = s % 60;
    CString strText = "比赛倒计时:";
    if (days > 0) strText.AppendFormat("%d天", days);
    if (hours > 0 || days > 0) strText.AppendFormat("%d小时", hours);
    if (minutes > 0 || days > 0 || hours > 0) strText.AppendFormat("%d分", minutes);
    strText.AppendFormat("%d秒", seconds);
    SetText(m_pCountdown, strText, &m_strCountdown);
    // No withdrawing in the last minute.
    if (s <= 60 && m_pGiveUp) {
        m_pGiveUp->Hide();
        m_pGiveUp->Changed();
    }
}

// Can be called when nothing runs. Zero means no event, and clearing the handle keeps a later call
// from stopping an event that is already gone.
void CMatchPanels::StopMatchCountdown()
{
    if (m_nCountdownEvent) m_root.StopTimedEvent(m_nCountdownEvent);
    m_nCountdownEvent = 0;
    if (!m_pCountdown) return;
    m_pCountdown->Hide();
    m_pCountdown->Changed();
}

// Clears the sign-up displays and queues the opening as one group in three stages: the tip plays,
// the tip fades out and then triggers the send event, and the wait picture appears.
void CMatchPanels::OnMatchBegin()
{
    if (!m_pWait) return;
    if (CWnd* pMain = AfxGetMainWnd()) pMain->SetForegroundWindow();
    if (CRectPanelObject* pArea = m_root.GetSubSystemObject()) {
        const EventRecord record = MakeEventRecord(pArea->GetId(), EVT_MATCH_BEGINS);
        m_root.DispatchEvent(&record);
    }
    // Has to precede ShowWaitAnimation, because it stops the wait picture's timed events and would
    // end the loop started there. The picture is then hidden again until the last stage of the
    // group.
    HideSignUpPanel();
    ShowWaitAnimation(1);
    for (CEngineObject* p : {static_cast<CEngineObject*>(m_pWait), static_cast<CEngineObject*>(m_pRest)})
        if (p) {
            p->Hide();
            p->Changed();
        }
    m_root.PlaySound("Snd_GameStart", 1, nullptr);
    StopMatchBeginGroup();
    m_pBeginGroup = m_root.BeginGroup();
    ShowMatchTip("animation_MatchBegin");
    m_root.NextGroup();
    const EventRecord send = MakeEventRecord(m_root.GetId(), EVT_ROOT_SEND_201221);
    // The alpha falls by 0.02 a step, so a full fade from 1.0 takes 50 steps.
    if (m_pTip) m_root.FadeTo(m_pTip, -0.02, 0.0, 30, &send);
    m_root.NextGroup();
    m_root.ShowHideLater(m_pWait, TRUE, nullptr);
    CMatchPanels* pSelf = this;
    // Clears m_pBeginGroup as the last step, so StopMatchBeginGroup does not act on a group that
    // has finished.
    m_root.CallLater(MarkBeginGroupDone, &pSelf, sizeof(pSelf));
    m_root.EndGroup();
}

void CMatchPanels::StopMatchBeginGroup()
{
    if (m_pBeginGroup) m_root.StopGroup(m_pBeginGroup);
    m_pBeginGroup = nullptr;
}

// A round of 0 or less, which is also what a missing session gives, shows no text, while the view
// is still rearranged and the timer still queued. The text hides itself after two seconds through
// an event addressed to it.
void CMatchPanels::OnEliminationRoundStart()
{
    HideMatchWaiting();
    HideMatchTip();
    CGameSession* pSession = Session();
    const int32_t nRound =
        pSession ? ReadWord(reinterpret_cast<const uint8_t*>(&pSession->Data().matchStart), sizeof(MatchStartRecord),
                            MATCH_START_ROUND_OFFSET)
                 : 0;
    if (m_pRound && nRound > 0) {
        CString strText;
        strText.Format("定局淘汰第%d轮", nRound);
        SetText(m_pRound, strText, &m_strRound);
        const EventRecord hide = MakeEventRecord(m_pRound->GetId(), LUMADEX_EVENT_HIDE);
        m_root.Delay(2000, &hide);
    }
    if (CRectPanelObject* pView = m_root.GetTableViewObject()) {
        const EventRecord record = MakeEventRecord(pView->GetId(), EVT_VIEW_ARRANGE);
        m_root.DispatchEvent(&record);
    }
    const EventRecord timer = MakeEventRecord(m_root.GetId(), EVT_ROOT_ELIMINATION_TIMER);
    m_root.Delay(15000, &timer);
}

// The state may have changed in the 15 seconds since the round started, so the request is sent
// only if the user is playing now. The string is just an argument the call needs.
void CMatchPanels::OnEliminationRoundTimer()
{
    CGameApp* pApp = CMainGameBase::App();
    if (!pApp || !pApp->IsPlaying()) return;
    if (CRequestSenderBase* pSender = pApp->GetRequestSender()) {
        CString strIgnored;
        pSender->SendRequest201161(strIgnored);
    }
}

// Ignored from state 600 on. The text has two uses: with bPicture set it names the image for the
// wait picture, otherwise it is a line for the system messages.
void CMatchPanels::OnMatchPromotion(const MatchPromotionBody& body)
{
    CGameSession* pSession = Session();
    if (!m_pWait || !pSession || pSession->IsMatchStateFrom600()) return;
    const int32_t bPicture = body.bPicture;
    const int32_t nTables = body.nTablesPlaying;
    const int32_t nPromoted = body.nPromoted;
    const std::string_view text = FieldView(body.szText);
    // The field is cut to a length that fits GBK text and copied into a string, which gives both
    // uses a terminating null.
    const std::string strText(text.substr(0, GbkFitLength(text, text.size())));
    if (bPicture) {
        m_root.StopTimedEventsOf(m_pWait->GetId());
        SetWaitImage(strText.c_str());
        RECT rc{};
        m_root.GetTableViewRect(&rc);
        m_pWait->MoveTo(rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) / 2);
        m_pWait->Show();
        m_pWait->Changed();
        m_root.PlayFrames(m_pWait, FRAMES_LOOP, -1, 0, 0, nullptr);
    } else if (!strText.empty()) {
        CString strLine;
        strLine.Format(" <z=zr系统通知><c=255> %s", strText.c_str());
        if (CGameApp* pApp = CMainGameBase::App()) pApp->AddSystemText(strLine);
    }
    // Independent of the text above. Three tables and eight promoted give 还有3桌游戏中，前8名晋级; without a
    // promoted count the second half is left out, and with no tables the old text stays as it is.
    if (nTables > 0) {
        CString strRest;
        if (nPromoted > 0) {
            strRest.Format(" 还有%d桌游戏中，前%d名晋级", nTables, nPromoted);
        } else {
            strRest.Format("还有%d桌游戏中", nTables);
        }
        SetText(m_pRest, strRest, &m_strRest);
    }
}
