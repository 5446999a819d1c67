/*
 * Runs the root object of the client's scene, which holds the table view and the side area and
 * stands between them, the application and the player. Buttons and boxes carry an EventRecord that
 * comes back through OnEvent, where the root codes are turned into method calls. Window chrome,
 * match panels, player details and the match result are left to helper objects built in the
 * constructor, so many methods only pass a call on. Notifications about players and scores are
 * relayed to the two children, either of which may be absent. Match end and match result take a
 * detour through m_pEventQueue and return as payload events.
 */
#include "app/MainGameBase.h"

#include <algorithm>
#include <cstring>

#include "app/GameApp.h"
#include "app/GameFrameWnd.h"
#include "app/MatchPanels.h"
#include "app/MatchResultDlg.h"
#include "app/PlayerDetailBoard.h"
#include "app/SplitterPort.h"
#include "app/SystemAreaPort.h"
#include "app/TableViewPort.h"
#include "app/WindowChrome.h"
#include "app/services/HallLinkRecords.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CEventQueueObject.h"
#include "net/GameDataHolderBase.h"
#include "net/RequestSenderBase.h"
#include "panels/boxes/CExitRequestBox.h"
#include "panels/boxes/CInputNoticeBox.h"
#include "panels/boxes/CSystemInfoBox.h"
#include "platform/base/CodePage.h"
#include "platform/base/Time.h"
#include "platform/mfc/Afx.h"
#include "platform/window/Input.h"
#include "platform/window/IpcLink.h"

namespace {

// Matches the prompt in ShowForceExitBox, which allows 30 Chinese characters: at two GBK bytes
// each that is 30 * 2 = 60.
constexpr int EXIT_REASON_MAX_BYTES = 60;
constexpr int EXIT_REQUEST_SECONDS = 30;

// A panel answers its body's depth while SetDepth moves its own: the depth the object shows is set.
void PlaceDepth(CEngineObject* pObject, double dDepth) { pObject->MoveDepth(dDepth - pObject->GetDepth()); }

} // namespace

CMainGameBase::CMainGameBase()
    : m_pChrome(std::make_unique<CWindowChrome>(*this)), m_pMatch(std::make_unique<CMatchPanels>(*this)),
      m_pDetail(std::make_unique<CPlayerDetailBoard>(*this)), m_pResult(std::make_unique<CMatchResultDlg>(*this))
{
    // Has to be set before the next line: with the flag off GetSideWidth returns a fixed 250
    // whatever the size of the work area.
    m_bFillWorkArea = TRUE;
    m_nSideWidth = m_nSideReserve = GetSideWidth();
}

// std::unique_ptr needs the complete helper types to delete them, and their headers are included
// here.
CMainGameBase::~CMainGameBase() = default;

CGameApp* CMainGameBase::App() { return GetGameApp(); }

void CMainGameBase::OnCreate()
{
    SetName("GameFrame");
    // The packs come first, because InitEngineSettings already looks up the scroll image and the
    // chrome and background are drawn after that.
    LoadResourcePacks();
    InitEngineSettings();
    CreateChrome();
    DrawTableBackground();
    CreateChildren();
    CGameApp* pApp = App();
    // Outside a match no queue is made here, and without a queue QueueMatchEnd and
    // QueueMatchResult drop their records.
    if (pApp && pApp->IsMatch()) {
        m_pMatch->CreateWaitDisplay();
        if (!m_pEventQueue) {
            m_pEventQueue = new CEventQueueObject();
            AddObject(m_pEventQueue);
        }
        m_pMatch->CreateTexts();
    }
}

void CMainGameBase::InitEngineSettings()
{
    SetInt(50007, 28);
    SetInt(50009, 26);
    SetInt(50010, 70);
    SetInt(50008, 22);
    const char* pszScroll = GetString(SETTING_SCROLL_IMAGE_NAME);
    // Zeroed so that the width stored below is 0 when no scroll image is named.
    ImageRefState state{};
    if (pszScroll && *pszScroll) FindResource(&state, pszScroll, 0);
    SetInt(50011, state.width);
    // Start value for the stacking of popups: ShowBox and SlideInPopup add 1 before use, so the
    // first popup gets number 2.
    SetInt(SETTING_POPUP_COUNTER, 1);
}

void CMainGameBase::DrawTableBackground() { m_pChrome->DrawTableBackground(); }
void CMainGameBase::DrawFrame() { m_pChrome->DrawFrame(); }
void CMainGameBase::DrawLeftBorder() { m_pChrome->DrawSideBorder(TRUE); }
void CMainGameBase::DrawRightBorder() { m_pChrome->DrawSideBorder(FALSE); }
void CMainGameBase::DrawBottomBorder() { m_pChrome->DrawBottomBorder(); }
void CMainGameBase::LayoutSplitter() { m_pChrome->LayoutSplitter(); }
void CMainGameBase::CreateChrome() { m_pChrome->Create(); }
void CMainGameBase::ToggleFit() { m_pChrome->ToggleFit(); }
void CMainGameBase::MinimizeWindow() { m_pChrome->Minimize(); }
void CMainGameBase::DragWindow() { m_pChrome->Drag(); }
void CMainGameBase::BeginWindowDrag(int x, int y) { m_pChrome->BeginDrag(x, y); }
void CMainGameBase::EndWindowDrag() { m_pChrome->EndDrag(); }
// The single equals sign is an assignment: asking the chrome also refreshes the flag that
// GetSideWidth reads.
BOOL CMainGameBase::IsFillingWorkArea() { return m_bFillWorkArea = m_pChrome->IsFillingWorkArea(); }

// The desktop without the taskbar; the width limits in GetDefaultWindowWidth and GetSideWidth are
// compared with this, not with the full screen.
void CMainGameBase::GetWorkArea(RECT* pRect) { ::SystemParametersInfo(SPI_GETWORKAREA, 0, pRect, 0); }

int CMainGameBase::GetDefaultWindowWidth()
{
    RECT rc{};
    GetWorkArea(&rc);
    // A work area 1279 pixels wide gives 800, one of 1280 gives 1050. If the query fails the
    // rectangle stays zero, which gives 800.
    return rc.right - rc.left < 1280 ? 800 : 1050;
}

void CMainGameBase::OpenGameSettings()
{
    if (CRectPanelObject* pView = GetTableViewObject()) {
        // Addressed to the view by its object id; with no view attached the request does nothing.
        const EventRecord record = MakeEventRecord(pView->GetId(), EVT_VIEW_GAME_SETTINGS);
        DispatchEvent(&record);
    }
}

void CMainGameBase::OpenShop()
{
    if (CGameApp* pApp = App()) pApp->SendHallText(pApp->GetShopHost(), 1);
}

void CMainGameBase::AttachTableView(CTableViewPort* pView)
{
    // The port is kept even when it has no object yet. GetTableViewObject asks it again on each
    // call, so the object itself is not cached here.
    m_pTableView = pView;
    CRectPanelObject* pObject = pView ? pView->GetViewObject() : nullptr;
    if (!pObject) return;
    pObject->SetName("MainGame");
    AddObject(pObject);
}

void CMainGameBase::AttachSubSystem(CSystemAreaPort* pArea)
{
    m_pSubSystem = pArea;
    CRectPanelObject* pObject = pArea ? pArea->GetAreaObject() : nullptr;
    if (!pObject) return;
    pObject->SetName("SubSystem");
    AddObject(pObject);
}

CRectPanelObject* CMainGameBase::GetTableViewObject() const
{
    return m_pTableView ? m_pTableView->GetViewObject() : nullptr;
}

CRectPanelObject* CMainGameBase::GetSubSystemObject() const
{
    return m_pSubSystem ? m_pSubSystem->GetAreaObject() : nullptr;
}

int CMainGameBase::GetSideWidth()
{
    if (!m_bFillWorkArea) return 250;
    RECT rc{};
    GetWorkArea(&rc);
    const int w = rc.right - rc.left;
    if (w >= 1280) return 282;
    // Two ninths of the work area, but at least 250: a width of 1200 gives 2400 / 9 = 266, while
    // 1024 gives 227 and is raised to 250.
    return std::max(250, w * 2 / 9);
}

void CMainGameBase::GetTableViewRect(RECT* pRect)
{
    // Without a view the whole root area stands in, so callers that centre something in the
    // rectangle still get a usable one.
    if (CRectPanelObject* pView = GetTableViewObject()) {
        pView->GetRect(pRect);
    } else {
        *pRect = RECT{0, 0, GetViewWidth(), GetViewHeight()};
    }
}

void CMainGameBase::GetSubSystemRect(RECT* pRect)
{
    if (CRectPanelObject* pArea = GetSubSystemObject()) {
        pArea->GetRect(pRect);
    } else {
        *pRect = RECT{0, 0, GetViewWidth(), GetViewHeight()};
    }
}

void CMainGameBase::OnViewResized()
{
    const int W = GetViewWidth(), H = GetViewHeight();
    // A window without an area, as when it is minimised, keeps its last layout.
    if (W <= 0 || H <= 0) return;
    // Set when the advert page was showing. The page is taken down while the areas move and put
    // back after the layout, so the state before the resize is restored.
    const BOOL bAdvertHidden = m_pSubSystem && m_pSubSystem->IsAdvertWebShown();
    if (bAdvertHidden) m_pSubSystem->HideAdvertWeb();
    // A missing splitter counts as expanded, so the side area is laid out in full.
    const BOOL bExpanded = !m_pSplitter || m_pSplitter->IsExpanded();
    const int nSplitter = m_pChrome->GetSplitterWidth();
    // Left edge of the side area. With W = 1280 and 282 for both side widths, a is 1280 - 282 - 4
    // = 994: the area runs from 994 to 1276 and the view from 4 to 994 less the splitter. When
    // collapsed, a is W, which puts the area just beyond the right edge, and the view reaches to W
    // - 4 less the splitter.
    const int a = bExpanded ? W - m_nSideReserve - 4 : W;
    const RECT rcArea{a, 25, a + m_nSideWidth, H - 4};
    const RECT rcView{4, 25, (bExpanded ? a : W - 4) - nSplitter, H - 4};
    if (CRectPanelObject* pArea = GetSubSystemObject()) pArea->SetRect(&rcArea);
    if (CRectPanelObject* pView = GetTableViewObject()) pView->SetRect(&rcView);
    DrawTableBackground();
    RECT rc{};
    // Read back after SetRect, so that the match panels, the result and the auto-play picture
    // follow the view to its new place.
    GetTableViewRect(&rc);
    m_pMatch->Layout(rc);
    m_pResult->Layout(rc);
    if (m_pAutoPlay) {
        m_pAutoPlay->MoveTo(rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) / 2);
        m_pAutoPlay->Changed();
    }
    if (bAdvertHidden) m_pSubSystem->ShowAdvertWeb();
    RedrawAll();
}

void CMainGameBase::OnStartupComplete()
{
    if (CRectPanelObject* pView = GetTableViewObject()) pView->OnStartupComplete();
    if (CRectPanelObject* pArea = GetSubSystemObject()) pArea->OnStartupComplete();
    // Comes last, once both children have run their own start-up step.
    if (CGameApp* pApp = App()) pApp->EnterRoom();
}

void CMainGameBase::SetTitle(LPCSTR pszTitle)
{
    m_strTitle = pszTitle ? pszTitle : "";
    m_pChrome->RefreshTitle();
}

// ---- events

void CMainGameBase::PostClose()
{
    // Posted, not sent: the event handler that asked for the close returns before the frame starts
    // to act on it.
    if (CWnd* pMain = AfxGetMainWnd()) pMain->PostMessage(WM_CLOSE);
}

void CMainGameBase::OnQueuedPayload(const EventRecord* record)
{
    if (m_pEventQueue) m_pEventQueue->Release();
    const BYTE* pPayload = FromEventParam<const BYTE>(record->param1);
    // A payload shorter than its record is read as if the rest were zero.
    const size_t nWant = record->code == EVT_ROOT_MATCH_END ? MATCH_END_PAYLOAD_SIZE : MATCH_RESULT_PAYLOAD_SIZE;
    std::vector<BYTE> padded(nWant, 0);
    // param2 is the payload's length in bytes. The smaller of the two sizes is copied, so a longer
    // payload is cut and a shorter one keeps zeros at its end.
    if (pPayload) std::memcpy(padded.data(), pPayload, std::min<size_t>(nWant, record->param2));
    if (record->code == EVT_ROOT_MATCH_END) {
        // padded ends with this method, so neither PlayMatchEnd nor ShowMatchResult may keep the
        // pointer it is given.
        PlayMatchEnd(padded.data());
    } else {
        ShowMatchResult(padded.data());
    }
    // The block behind param1 belongs to this handler and is freed on both paths, after its bytes
    // have been copied.
    if (record->param1) FreeEventBlock(record->param1);
}

uint32_t CMainGameBase::OnEvent(const EventRecord* record)
{
    // A null record or a code outside the root range goes to the base class, as does a code inside
    // the range that has no case below.
    if (!record || record->code < EVT_ROOT_FIRST || record->code > EVT_ROOT_LAST) return CRectPanelObject::OnEvent(record);
    CGameApp* pApp = App();
    CRequestSenderBase* pSender = pApp ? pApp->GetRequestSender() : nullptr;
    // Only the mouse events carry an InputState in param2. For an exit answer it is 0 or 1 and for
    // a payload a length, so pInput must not be dereferenced in those cases.
    const auto* pInput = FromEventParam<const InputState>(record->param2);
    switch (record->code) {
    case EVT_ROOT_SEND_201221:
        if (pSender) pSender->SendRequest201221();
        return 1;
    case EVT_ROOT_EXIT_REASON: {
        // The event hands over a char array; this case owns it and frees it with delete[] once the
        // reason has been copied into the fixed field.
        char* pszReason = FromEventParam<char>(record->param1);
        BYTE reason[EXIT_REASON_BYTES] = {};
        if (pszReason) CopyGbkField(reinterpret_cast<char*>(reason), sizeof(reason), pszReason);
        if (pSender) pSender->SendExitRequest(reason);
        if (CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr) {
            ++pHolder->m_nExitRequestCount;
            pHolder->m_dwLastExitRequestTick = GetTickCount();
            // Agreement belongs to a single request, so what was given to an earlier one is wiped
            // and cannot count for this one.
            pHolder->m_dwExitAgreedChairs = 0;
        }
        delete[] pszReason;
        // Only the pointer is dropped, here and on cancel; ShowForceExitBox can then open a new
        // box.
        m_pReasonBox = nullptr;
        return 1;
    }
    case EVT_ROOT_EXIT_REASON_CANCEL:
        m_pReasonBox = nullptr;
        return 1;
    case EVT_ROOT_EXIT_ANSWER:
        // param1 is the id of the user who asked and param2 is 1 to agree or 0 to refuse, as
        // ShowExitRequestBox sets them.
        if (pSender) pSender->SendExitAnswer(static_cast<int>(record->param1), static_cast<int>(record->param2));
        return 1;
    case EVT_ROOT_ELIMINATION_TIMER:
        m_pMatch->OnEliminationRoundTimer();
        return 1;
    case EVT_ROOT_MATCH_END:
    case EVT_ROOT_MATCH_RESULT:
        OnQueuedPayload(record);
        return 1;
    case EVT_ROOT_SIGN_UP:
        OnSignUpClicked();
        return 1;
    case EVT_ROOT_GIVE_UP:
        OnGiveUpClicked();
        return 1;
    case EVT_ROOT_CLOTHES_PAGE:
        OpenClothesPage(m_pDetail->GetShownCharacterId());
        return 1;
    case EVT_ROOT_COUNTDOWN_TICK:
        m_pMatch->TickMatchCountdown();
        return 1;
    case EVT_ROOT_AVATAR_LEFT:
        OnPlayerAvatarClick(static_cast<int>(record->param1), pInput ? pInput->x : 0, pInput ? pInput->y : 0);
        return 1;
    case EVT_ROOT_AVATAR_RIGHT:
        // The details stay while the pointer is over a part of the detail board itself; without an
        // input state they fade.
        if (!(pInput && m_pDetail->IsBoardObject(pInput->hoverId))) FadeOutPlayerDetail(static_cast<int>(record->param1));
        return 1;
    case EVT_ROOT_DETAIL_ENTER:
        m_pDetail->OnMouseEnter();
        return 1;
    case EVT_ROOT_DETAIL_LEAVE:
        m_pDetail->OnMouseLeave(pInput);
        return 1;
    case EVT_ROOT_DETAIL_CLOSE:
        m_pDetail->Close();
        return 1;
    case EVT_ROOT_SETTINGS:
        OpenGameSettings();
        return 1;
    case EVT_ROOT_HELP:
        OpenHelp();
        return 1;
    case EVT_ROOT_SHOP:
        OpenShop();
        return 1;
    case EVT_ROOT_CLOSE:
    case EVT_ROOT_POST_CLOSE:
        // Through the frame, so that the quit rules apply.
        PostClose();
        return 1;
    case EVT_ROOT_LEAVE:
        // Goes straight to LeaveTable, which asks the request sender, whereas the two close codes
        // above go through the frame's quit rules.
        LeaveTable();
        return 1;
    case EVT_ROOT_FIT:
        ToggleFit();
        return 1;
    case EVT_ROOT_MINIMIZE:
        MinimizeWindow();
        return 1;
    case EVT_ROOT_DRAG:
        DragWindow();
        return 1;
    case EVT_ROOT_DRAG_BEGIN:
        BeginWindowDrag(pInput ? pInput->x : 0, pInput ? pInput->y : 0);
        return 1;
    case EVT_ROOT_DRAG_END:
        EndWindowDrag();
        return 1;
    case EVT_ROOT_AWARD_PAGE:
        OpenAwardPage();
        return 1;
    case EVT_ROOT_MATCH_PAGE:
        OpenMatchPage();
        return 1;
    default:
        return CRectPanelObject::OnEvent(record);
    }
}

// ---- boxes

CButtonObject* CMainGameBase::MakeButton(const char* pszImage, const EventRecord& click)
{
    // The new button has no place, depth or parent yet. The callers set these afterwards, as they
    // are measured from the board the button sits on.
    auto* pButton = new CButtonObject();
    AddObject(pButton);
    ImageRefState state{};
    FindResource(&state, pszImage, 0);
    pButton->Create(&state, &click, 0, OBJECT_FLAG_PIXEL_HIT);
    pButton->SetString(BUTTON_SOUND_ENTER, "SndTouchButton");
    pButton->SetString(BUTTON_SOUND_PRESS, "SndHitButton");
    return pButton;
}

// Common path of the confirm, message and titled boxes. Each call makes a new box, so several can
// be open at once; a null or empty link leaves the box without one.
void CMainGameBase::ShowBox(LPCSTR pszText, const EventRecord* pOk, const EventRecord* pCancel, int nSeconds,
                            int nStyle, LPCSTR pszFace, LPCSTR pszLink, BOOL bLinkSigned)
{
    // Taking at least 1 covers a counter that was never set. SlideInPopup uses the same counter,
    // so both kinds of popup share one numbering.
    const int n = std::max(1, GetInt(SETTING_POPUP_COUNTER)) + 1;
    SetInt(SETTING_POPUP_COUNTER, n);
    auto* pBox = new CSystemInfoBox();
    AddObject(pBox);
    pBox->Show(pszText, pOk, pCancel, nSeconds, static_cast<uint32_t>(nStyle), pszFace, nullptr, nullptr);
    if (pszLink && *pszLink) pBox->SetLink(pszLink, bLinkSigned);
    pBox->Show();
    pBox->MakeDraggable(TRUE);
    pBox->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
    // A later box gets a greater depth than an earlier one: number 2 lies at 90004, number 3 at
    // 90006.
    PlaceDepth(pBox, 90000.0 + 2 * n);
    pBox->Changed();
    PlaySound("Snd_msg", 1, nullptr);
}

void CMainGameBase::ShowConfirmBox(LPCSTR pszText, const EventRecord* pOk, const EventRecord* pCancel, int nSeconds,
                                   int nStyle, LPCSTR pszFace)
{
    ShowBox(pszText, pOk, pCancel, nSeconds, nStyle, pszFace, nullptr, FALSE);
}

void CMainGameBase::ShowMessageBox(LPCSTR pszText, int nSeconds, int nStyle, LPCSTR pszFace)
{
    // Either answer takes the player away from the table: OK by way of LeaveTable, cancel by a
    // close that passes the frame's quit rules. A caller that wants other outcomes uses
    // ShowConfirmBox with its own events.
    const EventRecord ok = MakeEventRecord(GetId(), EVT_ROOT_LEAVE);
    const EventRecord cancel = MakeEventRecord(GetId(), EVT_ROOT_POST_CLOSE);
    ShowBox(pszText, &ok, &cancel, nSeconds, nStyle, pszFace, nullptr, FALSE);
}

void CMainGameBase::ShowTitledBox(LPCSTR pszText, LPCSTR pszLink, BOOL bLinkSigned, int nSeconds, int nStyle,
                                  LPCSTR pszFace, LPCSTR /*pszOkImage*/, LPCSTR /*pszCancelImage*/)
{
    const EventRecord ok = MakeEventRecord(GetId(), EVT_ROOT_LEAVE);
    const EventRecord cancel = MakeEventRecord(GetId(), EVT_ROOT_POST_CLOSE);
    ShowBox(pszText, &ok, &cancel, nSeconds, nStyle, pszFace, pszLink, bLinkSigned);
}

void CMainGameBase::ShowAutoPlay(BOOL bOn)
{
    // Made at the first call, even one that switches the sign off, and reused from then on. If the
    // picture cannot be created the pointer stays null and the next call tries again.
    if (!m_pAutoPlay) {
        ImageRefState state{};
        FindResource(&state, "animation_autoplaying", 0);
        m_pAutoPlay = CreatePicture(&state);
        if (!m_pAutoPlay) return;
        m_pAutoPlay->SetDepth(52000.0);
        RECT rc{};
        GetTableViewRect(&rc);
        // The centre of the view at this moment; OnViewResized repeats the sum whenever the view
        // changes.
        m_pAutoPlay->MoveTo(rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) / 2);
    }
    if (bOn) {
        PlayFrames(m_pAutoPlay, FRAMES_LOOP, -1, 0, 0, nullptr);
        m_pAutoPlay->Show();
    } else {
        // The frames were started as an endless loop, so their timed events are stopped before the
        // picture is hidden.
        StopTimedEventsOf(m_pAutoPlay->GetId());
        m_pAutoPlay->Hide();
    }
    m_pAutoPlay->Changed();
}

// ---- relays

void CMainGameBase::RelayToView(uint32_t code, EventParam param1)
{
    // The child's OnEvent is called directly, so it has run by the time the relay returns.
    // OnLookerLeft depends on this when it wipes the record it has just passed on.
    if (CRectPanelObject* pView = GetTableViewObject()) {
        const EventRecord record = MakeEventRecord(0, code, param1, 0);
        pView->OnEvent(&record);
    }
}

void CMainGameBase::RelayToArea(uint32_t code, EventParam param1)
{
    if (CRectPanelObject* pArea = GetSubSystemObject()) {
        const EventRecord record = MakeEventRecord(0, code, param1, 0);
        pArea->OnEvent(&record);
    }
}

void CMainGameBase::OnPlayerEntered(PlayerRecord* pRecord)
{
    RelayToView(EVT_PLAYER_ENTERED, ToEventParam(pRecord));
    RelayToArea(EVT_PLAYER_ENTERED, ToEventParam(pRecord));
    // The refresh follows the news itself, so the side area already knows of the change when it is
    // told to refresh its list. The other notifications that touch the list keep the same order.
    RelayToArea(EVT_PLAYER_LIST_REFRESH, 0);
}

void CMainGameBase::OnLookerJoined(const PlayerRecord& record)
{
    RelayToView(EVT_LOOKER_JOINED, ToEventParam(&record));
    RelayToArea(EVT_LOOKER_JOINED, ToEventParam(&record));
    RelayToArea(EVT_PLAYER_LIST_REFRESH, 0);
}

void CMainGameBase::OnPlayerLeft(PlayerRecord* pRecord)
{
    RelayToView(EVT_PLAYER_LEFT, ToEventParam(pRecord));
    RelayToArea(EVT_PLAYER_LEFT, ToEventParam(pRecord));
    RelayToArea(EVT_PLAYER_LIST_REFRESH, 0);
}

void CMainGameBase::OnLookerLeft(PlayerRecord* pRecord)
{
    RelayToView(EVT_LOOKER_LEFT, ToEventParam(pRecord));
    RelayToArea(EVT_LOOKER_LEFT, ToEventParam(pRecord));
    // Both children have seen the record; its slot is free from now on.
    if (pRecord) std::memset(pRecord, 0, sizeof(*pRecord));
    // Sent after the wipe; before it the looker's record would still be found in its slot.
    RelayToArea(EVT_PLAYER_LIST_REFRESH, 0);
}

void CMainGameBase::OnRandomTable()
{
    RelayToView(EVT_RANDOM_TABLE, 0);
    RelayToArea(EVT_RANDOM_TABLE, 0);
    RelayToArea(EVT_PLAYER_LIST_REFRESH, 0);
}

void CMainGameBase::OnTableChanged()
{
    RelayToView(EVT_TABLE_CHANGED, 0);
    RelayToArea(EVT_TABLE_CHANGED, 0);
    RelayToArea(EVT_PLAYER_LIST_REFRESH, 0);
}

void CMainGameBase::OnScoreChanged(const ChairScoreBody& body)
{
    RelayToView(EVT_SCORE_CHANGED, ToEventParam(&body));
    RelayToArea(EVT_SCORE_CHANGED, ToEventParam(&body));
}

// Uses the same code as OnScoreChanged but with 0 for the body, so the view has to check param1
// before reading a score from it.
void CMainGameBase::OnPlayerRecordsChanged() { RelayToView(EVT_SCORE_CHANGED, 0); }

void CMainGameBase::OnChairTextsChanged(const ChairTextsBody& body)
{
    RelayToArea(EVT_CHAIR_TEXTS, ToEventParam(&body));
    RelayToView(EVT_CHAIR_TEXTS, ToEventParam(&body));
}

void CMainGameBase::ResetTableView()
{
    if (CRectPanelObject* pView = GetTableViewObject()) {
        const EventRecord record = MakeEventRecord(pView->GetId(), EVT_VIEW_RESET);
        DispatchEvent(&record);
    }
}

void CMainGameBase::QueueMatchEnd(const MatchStatusBody& body)
{
    // Stopped at once and even without a queue, while the match end itself waits for its turn.
    m_pMatch->StopMatchBeginGroup();
    // The size given here comes back as param2 in OnQueuedPayload, which pads or cuts the payload
    // to the length it expects.
    if (m_pEventQueue) m_pEventQueue->Push(GetId(), EVT_ROOT_MATCH_END, &body, sizeof(body));
}

void CMainGameBase::QueueMatchResult(const MatchResultRecord& record)
{
    if (m_pEventQueue) m_pEventQueue->Push(GetId(), EVT_ROOT_MATCH_RESULT, &record, sizeof(record));
}

void CMainGameBase::SetAwardRecord(const BYTE* pRecord)
{
    // Cleared first, so null leaves an empty record and bytes beyond the kept part are 0. A record
    // that is passed in must hold at least AWARD_RECORD_KEPT bytes, as its length is not known
    // here.
    std::memset(m_awardRecord, 0, sizeof(m_awardRecord));
    if (pRecord) std::memcpy(m_awardRecord, pRecord, AWARD_RECORD_KEPT);
}

// ---- pages and details

void CMainGameBase::OpenClothesPage(int nClothesId)
{
    CGameApp* pApp = App();
    // A negative id stands for no character, so there is no page to open.
    if (nClothesId < 0 || !pApp) return;
    CString strUrl;
    strUrl.Format("http://%s/?clothesid=%d", pApp->GetShopHost().GetString(), nClothesId);
    // A standalone program opens the page itself; otherwise the address is handed to the hall.
    if (pApp->IsStandalone()) {
        pApp->OpenWebPage(strUrl, FALSE);
    } else {
        pApp->SendHallText(strUrl, 1);
    }
}

void CMainGameBase::OpenAwardPage()
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString strUrl;
    // The parameters are joined with '&', so the match text has to be an address that already
    // contains a '?'. The same holds for OpenMatchPage.
    strUrl.Format("%s&act=lj&awardid=%d", pApp->GetSession().GetMatchText2().GetString(), m_awardRecord[9]);
    pApp->SendHallText(strUrl, 1);
}

void CMainGameBase::OpenMatchPage()
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CString strUrl;
    strUrl.Format("%s&act=dj", pApp->GetSession().GetMatchText2().GetString());
    pApp->SendHallText(strUrl, 1);
}

void CMainGameBase::ShowUserInfo(int nUserId, BOOL bHideFirst)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    // Standalone, the details come from the session's own record and appear at the cursor; a user
    // who is not in the session shows nothing. Otherwise the hall is asked to show the user.
    if (pApp->IsStandalone()) {
        PlayerRecord* pRecord = pApp->FindUser(nUserId);
        if (!pRecord) return;
        DrawPlayerDetail(*pRecord);
        POINT pt{};
        ::GetCursorPos(&pt);
        // The cursor position is in screen coordinates, while the board is placed in those of the
        // main window's client area.
        if (CWnd* pMain = AfxGetMainWnd()) pMain->ScreenToClient(&pt);
        PlaceUserDetail(nUserId, pt.x, pt.y);
        return;
    }
    // Has an effect only on the way through the hall; the standalone branch has returned by now.
    if (bHideFirst) m_pDetail->Hide();
    CWnd* pMain = AfxGetMainWnd();
    pApp->GetHallLink().PostNotice(UM_HALL_SHOW_USER, HwndToId(pMain ? pMain->m_hWnd : nullptr),
                                   static_cast<LPARAM>(nUserId));
}

void CMainGameBase::OnPlayerAvatarClick(int nUserId, int x, int y) { m_pDetail->OnAvatarClick(nUserId, x, y); }
void CMainGameBase::FadeOutPlayerDetail(int nUserId) { m_pDetail->FadeOut(nUserId); }
void CMainGameBase::PlaceUserDetail(int nUserId, int x, int y) { m_pDetail->PlaceBeside(nUserId, x, y, FALSE); }
void CMainGameBase::PlaceUserDetailAtSide(int nUserId, BOOL bLock) { m_pDetail->PlaceAtSide(nUserId, bLock); }
void CMainGameBase::DrawMatchPlayerDetail(const MatchPlayerDetail& detail) { m_pDetail->DrawMatch(detail); }
void CMainGameBase::DrawPlayerDetail(const PlayerRecord& record) { m_pDetail->DrawNormal(record); }
void CMainGameBase::RefreshPlayerDetail() { m_pDetail->Refresh(); }
BOOL CMainGameBase::IsPlayerDetailShown(int nUserId) { return m_pDetail->IsShownFor(nUserId); }
void CMainGameBase::OnMatchPlayerDetail(const MatchPlayerDetail& detail) { m_pDetail->OnMatchDetail(detail); }
CString CMainGameBase::GetAvatarImageName(int nCharacterId, int nSize)
{
    return m_pDetail->AvatarImageName(nCharacterId, nSize);
}

// ---- the match

void CMainGameBase::OnLoginReply210200() { m_pMatch->OnLoginReply(EVT_LOGIN_210200, TRUE); }
void CMainGameBase::OnLoginReply210210() { m_pMatch->OnLoginReply(EVT_LOGIN_210210, FALSE); }
void CMainGameBase::OnLoginReply210220() { m_pMatch->OnLoginReply(EVT_LOGIN_210220, FALSE); }
void CMainGameBase::OnMatchSeat() { m_pMatch->OnMatchSeat(); }
void CMainGameBase::ShowNoSignUp() { m_pMatch->ShowNoSignUp(); }
void CMainGameBase::ShowWashout() { m_pMatch->ShowStatePicture("bit_Washout", FALSE); }
void CMainGameBase::ShowMatchEnd() { m_pMatch->ShowStatePicture("bit_MatchEnd", FALSE); }
void CMainGameBase::ShowMatchLate() { m_pMatch->ShowStatePicture("bit_MatchLate", FALSE); }
void CMainGameBase::ShowSystemCancel() { m_pMatch->ShowStatePicture("bit_SystemCancel", TRUE); }
void CMainGameBase::ShowSelfCancel() { m_pMatch->ShowSelfCancel(); }
void CMainGameBase::ShowWaitSignUpCheck() { m_pMatch->ShowStatePicture("bit_WaitSignUpCheck", FALSE); }
void CMainGameBase::ShowSystemRejected() { m_pMatch->ShowStatePicture("bit_SystemRejected", FALSE); }
void CMainGameBase::ShowMatchStarted() { m_pMatch->ShowStatePicture("bit_MatchStarted", FALSE); }
void CMainGameBase::OnSignUpDone() { m_pMatch->OnSignUpOutcome("恭喜您，报名成功！"); }
void CMainGameBase::OnWithdrawn() { m_pMatch->OnSignUpOutcome("您已退赛！"); }
// TRUE stands for the sign-up button and FALSE for the give-up button; both clicks arrive through
// OnEvent.
void CMainGameBase::OnSignUpClicked() { m_pMatch->OnButtonClicked(TRUE); }
void CMainGameBase::OnGiveUpClicked() { m_pMatch->OnButtonClicked(FALSE); }
void CMainGameBase::ShowMatchWelcome() { m_pMatch->ShowMatchWelcome(); }
void CMainGameBase::OnEliminationRoundStart() { m_pMatch->OnEliminationRoundStart(); }
void CMainGameBase::OnMatchBegin(const MatchStatusBody& /*body*/) { m_pMatch->OnMatchBegin(); }
void CMainGameBase::OnMatchPromotion(const MatchPromotionBody& body) { m_pMatch->OnMatchPromotion(body); }
void CMainGameBase::ShowMatchResult(const BYTE* pRecord) { m_pResult->Show(pRecord); }
void CMainGameBase::PlayMatchEnd(const BYTE* /*pBody*/) { m_pResult->PlayMatchEnd(); }
void CMainGameBase::CloseMatchResult() { m_pResult->Close(); }
void CMainGameBase::RefreshShownMatchPlayer() { m_pDetail->RefreshShownMatchPlayer(); }

// ---- the system board and the sliding popups

void CMainGameBase::ShowSystemBoard(LPCSTR pszText, COLORREF crText, int nFontSize)
{
    ImageRefState state{};
    FindResource(&state, "bit_systemboard", 0);
    // The board takes its size from this image, so without it nothing is shown.
    if (!state.record) return;
    // Built once and kept: the OK button only hides the board, and later calls redraw it with the
    // new text.
    if (!m_pSystemBoard) {
        m_pSystemBoard = CreateCanvas(state.width, state.height, IMAGE_DEFAULT_COLOR_KEY);
        if (!m_pSystemBoard) return;
        m_pSystemBoard->SetTopLayer();
        m_pSystemBoard->MakeDraggable(TRUE);
        m_pSystemBoard->SetMargins(20, 20);
        CButtonObject* pOk = MakeButton("btn_gameset_ok", MakeEventRecord(m_pSystemBoard->GetId(), LUMADEX_EVENT_HIDE));
        pOk->MoveTo(m_pSystemBoard->GetLeft() + 135, m_pSystemBoard->GetTop() + 163);
        pOk->SetDepth(m_pSystemBoard->GetDepth() + 0.1);
        // As a child the button moves with its board. It can therefore be placed against the
        // board's present corner, before the board gets its final position below.
        m_pSystemBoard->AddChild(pOk, LINK_BODY);
        pOk->Changed();
    }
    const int nSize = nFontSize > 0 ? nFontSize : 16;
    m_pSystemBoard->SetFont(nSize, 400, "宋体");
    m_pSystemBoard->SetColor(crText, 1.0);
    // The line spacing is a quarter of the font size: 4 for the default of 16.
    m_pSystemBoard->SetSpacing(0, nSize / 4);
    // Text and background share one canvas, so removing the old text means drawing the image
    // again.
    m_pSystemBoard->Clear();
    m_pSystemBoard->DrawImage(&state, 0, 0, -1, -1, 0.0, 1.0);
    m_pSystemBoard->DrawTextLines(pszText ? pszText : "", 50);
    RECT rc{};
    GetTableViewRect(&rc);
    // Centred across the view but a third of the way down: a view from 25 to 625 puts it at 25 +
    // 600 / 3 = 225.
    m_pSystemBoard->MoveTo(rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) / 3);
    m_pSystemBoard->Show();
    m_pSystemBoard->Changed();
    PlaySound("snd_dang", 1, nullptr);
}

void CMainGameBase::SlideInPopup(CEngineObject* pPopup)
{
    if (!pPopup) return;
    const int n = std::max(1, GetInt(SETTING_POPUP_COUNTER)) + 1;
    SetInt(SETTING_POPUP_COUNTER, n);
    // Steps of 10 instead of the 2 in ShowBox: popup number 2 lies at 90020.
    PlaceDepth(pPopup, 90000.0 + 10 * n);
    const int W = GetViewWidth(), H = GetViewHeight();
    const double w = pPopup->GetWidth(), h = pPopup->GetHeight();
    // MoveTo takes the centre, so the popup starts just below the bottom edge. With H = 700 and a
    // height of 200 it starts at 800 and ends at 700 - 100 - 4 = 596; x is the same in both
    // places, so it rises straight up.
    pPopup->MoveTo(W - w / 2 - 4, H + h / 2);
    pPopup->Show();
    pPopup->Changed();
    MoveToOverTime(pPopup, static_cast<int32_t>(W - w / 2 - 4), static_cast<int32_t>(H - h / 2 - 4), 15, 0, 15,
                   nullptr);
    FlashMainWindow();
}

// ---- quitting

void CMainGameBase::OnExitRequest()
{
    CGameApp* pApp = App();
    CGameFrameWnd* pFrame = pApp ? pApp->GetFrame() : nullptr;
    // LeaveTable goes along as a callback, so the frame decides whether and when it runs. The
    // lambda holds a bare this, which must still exist at that time.
    if (pFrame) pFrame->ApplyQuitRules(FALSE, [this] { LeaveTable(); });
}

void CMainGameBase::LeaveTable()
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CRequestSenderBase* pSender = pApp->GetRequestSender();
    CString strText;
    // TRUE means the player may not leave yet: the returned text is shown for 5 seconds and
    // nothing else is changed.
    if (pSender && pSender->AskQuitGame(strText, pApp->GetUserId(), pApp->GetChairNo())) {
        // An empty event for both buttons makes the box purely informative.
        const EventRecord none{};
        pApp->ShowConfirmBox(strText, &none, &none, 5, 0, nullptr);
        return;
    }
    CWnd* pMain = AfxGetMainWnd();
    // The hall gets the state report before the communication thread is stopped and the window
    // closes.
    pApp->SendHallState(HwndToId(pMain ? pMain->m_hWnd : nullptr));
    pApp->StopCommThread();
    // The leave is granted: the frame closes without asking again.
    pApp->SetLeaving();
    PostClose();
}

void CMainGameBase::ShowForceExitBox()
{
    // A visible box without an answer stays as it is, so a second request does not throw away a
    // reason being typed.
    if (m_pReasonBox && m_pReasonBox->IsVisible() && !m_pReasonBox->IsAnswered()) return;
    CGameApp* pApp = App();
    CString strPrompt;
    // The penalty is named as silver in a silver room and as points elsewhere, also when there is
    // no application object.
    strPrompt.Format("游戏还没结束，强退操作将扣除大量%s。输入理由请求其他玩家同意。（最多30个汉字，最多请求2次）",
                     pApp && pApp->GetSession().IsSilverRoom() ? "银两" : "积分");
    auto* pBox = new CInputNoticeBox();
    AddObject(pBox);
    pBox->SetMaxLength(EXIT_REASON_MAX_BYTES);
    const EventRecord ok = MakeEventRecord(GetId(), EVT_ROOT_EXIT_REASON);
    const EventRecord cancel = MakeEventRecord(GetId(), EVT_ROOT_EXIT_REASON_CANCEL);
    pBox->ShowInput(strPrompt, &ok, &cancel, 3);
    pBox->SetMaxLength(EXIT_REASON_MAX_BYTES);
    pBox->SetCaption("请求强退");
    pBox->MakeDraggable(TRUE);
    PlaceDepth(pBox, 90000.0);
    PlaySound("SndHi", 1, nullptr);
    RECT rc{};
    GetTableViewRect(&rc);
    pBox->MoveTo((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    pBox->Show();
    pBox->Changed();
    pBox->FocusField();
    // Remembered for the test at the top; both the OK and the cancel event reset it in OnEvent.
    m_pReasonBox = pBox;
}

void CMainGameBase::ShowExitRequestBox(const ExitRequestBody& body)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    const int32_t nUserId = body.id.nUserId;
    PlayerRecord* pAsker = pApp->FindUser(nUserId);
    // A request from someone who is neither in a chair nor looking on is ignored, as there is no
    // name or picture to show.
    if (!pAsker) return;
    const std::string_view reason = FieldView(body.szReason);
    // Cut to whole GBK characters, so a text that breaks off inside a two-byte character does not
    // end in half of one.
    const CString strReason(std::string(reason.substr(0, GbkFitLength(reason, reason.size()))).c_str());
    auto* pBox = new CExitRequestBox();
    AddObject(pBox);
    // The asker's id travels in the event, so the answer reaches the right request even if several
    // boxes are open.
    const EventRecord agree = MakeEventRecord(GetId(), EVT_ROOT_EXIT_ANSWER, static_cast<EventParam>(nUserId), 1);
    const EventRecord refuse = MakeEventRecord(GetId(), EVT_ROOT_EXIT_ANSWER, static_cast<EventParam>(nUserId), 0);
    // strnlen stops at the end of the field, so a name that fills it without a NUL is not read
    // past its end.
    const std::string strName(pAsker->szName, strnlen(pAsker->szName, sizeof(pAsker->szName)));
    pBox->ShowRequest(strName.c_str(), strReason, GetAvatarImageName(pAsker->nCharacterId, 1), &agree, &refuse,
                      EXIT_REQUEST_SECONDS);
    pBox->MakeDraggable(TRUE);
    PlaceDepth(pBox, 90000.0);
    PlaySound("SndHi", 1, nullptr);
    SlideInPopup(pBox);
}

void CMainGameBase::ShowQuitBoard()
{
    RECT rc{};
    GetTableViewRect(&rc);
    if (!m_pQuitBoard) {
        ImageRefState board{}, sure{};
        FindResource(&board, "bit_systemboard", 0);
        FindResource(&sure, "bit_SureQuit", 0);
        // At least 1 by 1, so that a missing image still gives a canvas; ShowSystemBoard gives up
        // in that case.
        m_pQuitBoard = CreateCanvas(std::max(1, board.width), std::max(1, board.height), IMAGE_DEFAULT_COLOR_KEY);
        if (!m_pQuitBoard) return;
        m_pQuitBoard->DrawImage(&board, 0, 0, -1, -1, 0.0, 1.0);
        if (sure.record) m_pQuitBoard->DrawImage(&sure, 23, 67, -1, -1, 0.0, 1.0);
        m_pQuitBoard->SetTopLayer();
        m_pQuitBoard->MakeDraggable(TRUE);
        // OK only posts a close, so the frame's quit rules still have their say; cancel hides the
        // board and keeps it for the next call.
        CButtonObject* pOk = MakeButton("btn_gameset_ok", MakeEventRecord(GetId(), EVT_ROOT_POST_CLOSE));
        CButtonObject* pCancel =
            MakeButton("btn_gameset_cancel", MakeEventRecord(m_pQuitBoard->GetId(), LUMADEX_EVENT_HIDE));
        pOk->MoveTo(m_pQuitBoard->GetLeft() + 145, m_pQuitBoard->GetTop() + 163);
        pCancel->MoveTo(m_pQuitBoard->GetLeft() + 200, m_pQuitBoard->GetTop() + 163);
        for (CButtonObject* p : {pOk, pCancel}) {
            p->SetDepth(m_pQuitBoard->GetDepth() + 0.1);
            m_pQuitBoard->AddChild(p, LINK_BODY);
        }
    }
    // Done on each call and not just at creation, because the view may have been resized or the
    // board dragged away since.
    m_pQuitBoard->MoveTo((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    m_pQuitBoard->Show();
    m_pQuitBoard->Changed();
}
