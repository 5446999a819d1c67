// The card tier's ground: construction and creation, the session queries, seats and boards, the table state, the
// skin metrics, the sprites, buttons and clock it makes, their layout, and players entering and leaving.
#include "game/view/CardTableView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/CardGameApp.h"
#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/MainGameBase.h"
#include "app/services/LogFile.h"
#include "engine/core/EngineEvents.h"
#include "engine/host/TimedAnimations.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "engine/widgets/CTooltip.h"
#include "game/rules/VeskTableState.h"
#include "game/view/CardPlayerBoard.h"
#include "game/view/ReplayPanelPort.h"
#include "game/view/TierAccess.h"
#include "platform/window/Cursor.h"

namespace {

// A COLORREF keeps red in its lowest byte, so 0x408000 is red 0, green 0x80, blue 0x40, and
// 0xF67130 is red 0x30, green 0x71, blue 0xF6. Read as web colours, red and blue would come out
// swapped.
constexpr COLORREF CHAT_OWN_NAME_COLOUR = 0x408000;
constexpr COLORREF CHAT_OTHER_NAME_COLOUR = 0xF67130;
constexpr COLORREF CHAT_OTHER_TEXT_COLOUR = 0x404040;
constexpr uint32_t SETTING_CHAT_OWN_NAME = 50013;
constexpr uint32_t SETTING_CHAT_OTHER_NAME = 50014;
constexpr uint32_t SETTING_CHAT_OTHER_TEXT = 50015;

// The card tier's buttons: where the card tier keeps each, its image, tooltip and event.
struct ButtonSpec {
    // A pointer to member names the slot without a view, so one static table can serve each view
    // that is made.
    CButtonObject* CCardTableView::*pMember;
    const char* pszResource;
    const char* pszTooltip;
    uint32_t nCode;
};

} // namespace

CCardTableView::CCardTableView() : CCardTableView(GetGameApp()) {}

// Only plain fields are set here. The scene objects wait for OnCreate, because the creators are
// virtual and a call from a constructor would not reach a derived tier's versions.
CCardTableView::CCardTableView(CGameApp* pApp) : CGameViewBase(pApp)
{
    ClearCombinationEntry(&m_LastHint);
    ClearCombinationEntry(&m_HintBase);
    // The kind is set to 0 by hand after the clearing, so both records start without a kind
    // whatever ClearCombinationEntry leaves in that field.
    m_LastHint.nKind = 0;
    m_HintBase.nKind = 0;
}

void CCardTableView::OnCreate()
{
    CGameViewBase::OnCreate();
    // Create is virtual: a derived tier that replaces it replaces the whole build order below.
    Create();
}

// The session queries go through this virtual, while the boards and sprites are handed m_pApp
// itself. An override must answer the same application, or the two would read different sessions.
CGameApp* CCardTableView::GetApp() { return m_pApp; }

// Answers 3 only for exactly three chairs. Every other count, and a view without an application,
// gives 4, so the result can be used as a divisor in the seat arithmetic.
int CCardTableView::Chairs()
{
    CGameApp* pApp = GetApp();
    return pApp && pApp->GetChairCount() == 3 ? 3 : VIEW_CHAIRS;
}

int CCardTableView::OwnChair()
{
    CGameApp* pApp = GetApp();
    return pApp ? pApp->GetChairNo() : -1;
}

BOOL CCardTableView::IsLooker()
{
    CGameApp* pApp = GetApp();
    return pApp && pApp->IsLookOn();
}

BOOL CCardTableView::IsGamePlaying()
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    return pHolder && pHolder->IsWord15Bit1();
}

int CCardTableView::TurnSeconds()
{
    auto* pApp = GetCardApp(GetApp());
    return pApp ? pApp->GetStateWord16() : 0;
}

int CCardTableView::LevelValue()
{
    auto* pApp = GetCardApp(GetApp());
    return pApp ? pApp->GetValue13() : 0;
}

void CCardTableView::DropBody(const char* pszWhat, DWORD dwLength)
{
    // The cast matches the %u of the format, because DWORD is an unsigned long and the argument is
    // variadic.
    ZebLogWrite("table view: %s of %u bytes dropped", pszWhat, static_cast<unsigned>(dwLength));
}

// Seats.

int CCardTableView::ChairToSeat(int nChair)
{
    const int nChairs = Chairs();
    int nAt = OwnChair();
    if (nAt < 0 || nAt >= nChairs || nChair < 0 || nChair >= nChairs) return -1;
    for (int nSteps = 0; nSteps < nChairs; ++nSteps) {
        if (nAt == nChair) return nSteps;
        nAt = (nAt + 1) % nChairs;
    }
    return -1;
}

// The inverse of ChairToSeat: own chair 2 and seat 3 of four give (2 + 3) % 4 = chair 1. The range
// checks are the same, so a value that passes one way also passes back.
int CCardTableView::SeatToChair(int nSeat)
{
    const int nChairs = Chairs();
    const int nOwn = OwnChair();
    if (nOwn < 0 || nOwn >= nChairs || nSeat < 0 || nSeat >= nChairs) return -1;
    return (nOwn + nSeat) % nChairs;
}

// No range check here or in PrevChair: the caller passes a chair it has already checked, as
// NextSeat and PrevSeat do.
int CCardTableView::NextChair(int nChair) { return (nChair + 1) % Chairs(); }

// Adding Chairs() - 1 instead of subtracting 1 keeps the dividend from going negative: chair 0 of
// four gives 3 % 4 = 3, where -1 % 4 would stay -1 in C++.
int CCardTableView::PrevChair(int nChair) { return (nChair + Chairs() - 1) % Chairs(); }

// Goes through the chair numbers, so an unknown own chair or a bad seat gives -1 instead of
// wrapping to a seat that looks valid.
int CCardTableView::NextSeat(int nSeat)
{
    const int nChair = SeatToChair(nSeat);
    return nChair < 0 ? -1 : ChairToSeat(NextChair(nChair));
}

int CCardTableView::PrevSeat(int nSeat)
{
    const int nChair = SeatToChair(nSeat);
    return nChair < 0 ? -1 : ChairToSeat(PrevChair(nChair));
}

CCardPlayerBoard* CCardTableView::BoardAtSeat(int nSeat)
{
    // The first two checks guard the array, the last one the boards really made. The slot itself
    // may still be null, so callers test the result.
    if (nSeat < 0 || nSeat >= VIEW_MAX_BOARDS || nSeat >= m_nBoardCount) return nullptr;
    return m_pBoards[nSeat];
}

// A chair that has no seat arrives as -1 and is turned into null by BoardAtSeat, so callers need
// only the one null test.
CCardPlayerBoard* CCardTableView::BoardAtChair(int nChair) { return BoardAtSeat(ChairToSeat(nChair)); }

// GetCardCount is virtual and may answer anything, while m_pCardSprites is a fixed array. The
// clamp keeps each loop over the sprites inside it.
int CCardTableView::GetSpriteCount() { return std::clamp(GetCardCount(), 0, CARD_TIER_MAX_CARDS); }

CCardSpriteBase* CCardTableView::GetSprite(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSpriteCount()) return nullptr;
    return m_pCardSprites[nIndex];
}

int CCardTableView::IsOwnHandSprite(const CCardSpriteBase* pSprite)
{
    return pSprite && pSprite->m_nState == SPRITE_STATE_HAND && pSprite->m_nOwnerChair == OwnChair();
}

// The table.

void CCardTableView::Create()
{
    CreateClock();
    CreateBackground();
    RegisterSpriteCommands();
    CGameApp* pApp = GetApp();
    CreatePlayerBoards(pApp ? pApp->GetChairCount() : VIEW_CHAIRS);
    CreateCardSprites();
    CreateButtons();
    LoadSkinMetrics();
    // A view made while a game is running skips the reset, so that the running game's table is not
    // cleared.
    if (!IsGamePlaying()) ResetTable();
    m_hHandCursor = LoadCursor(nullptr, IDC_HAND);
    m_hArrowCursor = LoadCursor(nullptr, IDC_ARROW);
    m_nSortMode = 1;
    m_nPrevSortMode = 1;
    ApplySoundSetting();
    CreateReplayRecorder();
    OnViewResized();
}

// Points into the state the application's side holds: the caller must not free it, and gets null
// when no state is held.
BYTE* CCardTableView::GetTableState()
{
    CGameApp* pApp = GetApp();
    VeskTableState* pState = GetHeldTableState(pApp);
    return pState ? reinterpret_cast<BYTE*>(&pState->body) : nullptr;
}

SeatTimerRecord* CCardTableView::GetSeatRecord(int /*nChair*/) { return nullptr; }

int CCardTableView::TableLeadChair()
{
    const BYTE* pState = GetTableState();
    if (!pState) return -1;
    int32_t nChair;
    // Copied bytewise, because the state is a plain byte block with no promise of alignment for a
    // 32-bit read. TableCombination copies its record for the same reason.
    std::memcpy(&nChair, pState + TABLE_LEAD_CHAIR_OFFSET, 4);
    return nChair;
}

CombinationEntry CCardTableView::TableCombination()
{
    CombinationEntry entry;
    ClearCombinationEntry(&entry);
    const BYTE* pState = GetTableState();
    // The combination bytes are taken only while some chair has the lead. With a free table or no
    // state the caller gets the cleared entry, not what a former lead left behind.
    if (pState && TableLeadChair() >= 0) std::memcpy(&entry, pState + TABLE_LEAD_COMBINATION_OFFSET, sizeof(entry));
    return entry;
}

// The sizes come from the pictures themselves, not from the numbers in their names, so a skin with
// other card sizes lays out by its own. One state is reused throughout: each pair of sizes must be
// stored before the next FindResource overwrites it.
void CCardTableView::LoadSkinMetrics()
{
    ImageRefState state;
    FindResource(&state, "牌背面71x96", 0);
    SetInt(SETTING_FACE_WIDTH, state.width);
    SetInt(SETTING_FACE_HEIGHT, state.height);
    FindResource(&state, "牌背面50x68", 0);
    SetInt(SETTING_SMALL_WIDTH, state.width);
    SetInt(SETTING_SMALL_HEIGHT, state.height);
    FindResource(&state, "PlayerBoardSmall", 0);
    SetInt(SETTING_BOARD_HEIGHT, state.height);
    SetInt(SETTING_CHAT_OWN_NAME, static_cast<int32_t>(CHAT_OWN_NAME_COLOUR));
    SetInt(SETTING_CHAT_OTHER_NAME, static_cast<int32_t>(CHAT_OTHER_NAME_COLOUR));
    SetInt(SETTING_CHAT_OTHER_TEXT, static_cast<int32_t>(CHAT_OTHER_TEXT_COLOUR));
}

// Creators.

void CCardTableView::CreateBackground()
{
    ImageRefState state;
    // FindResource fills the state while the argument is evaluated, so width and height are ready
    // for the SetSize below. The position, and the final size, follow in OnViewResized.
    m_pBackground = CreatePicture(FindResource(&state, "bit_BkgPattern", 0));
    if (m_pBackground) {
        AddChild(m_pBackground, LINK_DESTROY);
        m_pBackground->SetSize(state.width, state.height);
        m_pBackground->SetDepth(VIEW_BACKGROUND_DEPTH);
        m_pBackground->Show();
        m_pBackground->Changed();
    }
    auto* pPen = new CNumberDisplay();
    AddObject(pPen);
    pPen->CreateDigits("digit_Pen", 0);
    // The signs come from indexes 10 and 11 of the image that also gives the digits. DigitPen2
    // gets no signs.
    pPen->AddGlyph("+", FindResource(&state, "digit_Pen", 10));
    pPen->AddGlyph("-", FindResource(&state, "digit_Pen", 11));
    pPen->SetDepth(VIEW_CLOCK_DEPTH);
    pPen->Hide();
    // The view keeps no pointer to the two pens, so the name is what remains to find them by.
    pPen->SetName("DigitPen");
    auto* pPen2 = new CNumberDisplay();
    AddObject(pPen2);
    pPen2->CreateDigits("digit_Pen2", 0);
    pPen2->SetDepth(VIEW_CLOCK_DEPTH);
    pPen2->Hide();
    pPen2->SetName("DigitPen2");
    m_pPassHint = CreatePicture(FindResource(&state, "过牌提示", 0));
    if (m_pPassHint) {
        AddChild(m_pPassHint, LINK_DESTROY);
        m_pPassHint->SetSize(state.width, state.height);
        m_pPassHint->SetDepth(VIEW_CLOCK_DEPTH);
        m_pPassHint->Hide();
    }
}

void CCardTableView::CreateClock()
{
    m_pClock = new CNumberDisplay();
    AddObject(m_pClock);
    m_pClock->CreateDigits("digiti_Clock", 0);
    m_pClock->SetDepth(VIEW_CLOCK_DEPTH);
    m_pClock->Hide();
}

// The button comes back hidden and without a place: PlaceButtons positions it, and whoever needs
// it shows it. The object joins the scene before its body is created, and a null tooltip text
// means no tooltip.
CButtonObject* CCardTableView::CreateButton(const char* pszResource, const EventRecord* pClick,
                                            const char* pszTooltip, int nOption, uint32_t nCreateFlags,
                                            uint32_t nBodyFlags)
{
    auto* pButton = new CButtonObject();
    AddObject(pButton);
    ImageRefState state;
    pButton->Create(FindResource(&state, pszResource, 0), pClick, nCreateFlags, nBodyFlags);
    pButton->SetString(BUTTON_SOUND_ENTER, "SndTouchButton");
    pButton->SetString(BUTTON_SOUND_PRESS, "SndHitButton");
    pButton->SetDepth(VIEW_BUTTON_DEPTH);
    pButton->SetHandCursor(static_cast<uint32_t>(nOption));
    if (pszTooltip) CreateTooltip(pButton, pszTooltip);
    pButton->Hide();
    return pButton;
}

void CCardTableView::CreateTooltip(CEngineObject* pTarget, const char* pszText)
{
    auto* pTip = new CTooltip();
    AddObject(pTip);
    pTip->Attach(pTarget, pszText, VIEW_TOOLTIP_WIDTH);
}

void CCardTableView::CreateButtons()
{
    static const ButtonSpec BUTTONS[] = {
        {&CCardTableView::m_pBtnStart, "btn_StartGame", nullptr, EVT_VIEW_START},
        {&CCardTableView::m_pBtnThrow, "btnThrow", nullptr, EVT_BTN_THROW},
        {&CCardTableView::m_pBtnPass, "btnPass", nullptr, EVT_BTN_PASS},
        {&CCardTableView::m_pBtnRemind, "btnRemaind", nullptr, EVT_BTN_REMIND},
        {&CCardTableView::m_pBtnSort1, "btn_Sort1", "单张", EVT_BTN_SORT1},
        {&CCardTableView::m_pBtnSort2, "btn_Sort2", "对子", EVT_BTN_SORT2},
        {&CCardTableView::m_pBtnSort3, "btn_Sort3", "三张", EVT_BTN_SORT3},
        {&CCardTableView::m_pBtnSortBomb, "btn_SortBomb", "炸弹", EVT_BTN_SORT_BOMB},
        {&CCardTableView::m_pBtnSortBig, "btn_SortBig", "大小排序", EVT_BTN_SORT_BIG},
        {&CCardTableView::m_pBtnSortType, "btn_SortType", "张数排序", EVT_BTN_SORT_TYPE},
        {&CCardTableView::m_pBtnAutoPlay, "btn_AutoPlay", nullptr, EVT_BTN_AUTO_PLAY},
        {&CCardTableView::m_pBtnCheckResult, "btn_CheckResult", nullptr, EVT_BTN_CHECK_RESULT},
        {&CCardTableView::m_pBtnAskCardView, "btn_AskCardView", nullptr, EVT_BTN_ASK_CARD_VIEW},
    };
    for (const ButtonSpec& b : BUTTONS) {
        // The click record carries this view's id, so a press comes back to the view as the event
        // code of its table row.
        const EventRecord click = MakeEventRecord(GetId(), b.nCode);
        // The result goes straight into the member the row names. CreateButton is virtual, so a
        // derived tier can change how the buttons are built and keep the table.
        this->*b.pMember = CreateButton(b.pszResource, &click, b.pszTooltip, 1, 0, OBJECT_FLAG_PIXEL_HIT);
    }
}

void CCardTableView::CreatePlayerBoards(int nCount)
{
    m_nBoardCount = std::clamp(nCount, 0, VIEW_MAX_BOARDS);
    for (int nChair = 0; nChair < m_nBoardCount; ++nChair) {
        int nSeat = ChairToSeat(nChair);
        // Without a known own chair no seat can be worked out, so the chair number stands in. With
        // four boards the slots 0 to 3 are then still each filled once.
        if (nSeat < 0) nSeat = nChair;
        auto* pBoard = new CCardPlayerBoard(m_pApp);
        AddObject(pBoard);
        pBoard->BuildPlayerBoard(nSeat);
        m_pBoards[nSeat] = pBoard;
    }
}

// Slots from the sprite count upward stay null. The sprites are hidden and show no card until the
// view sets their fields and asks for a redraw.
void CCardTableView::CreateCardSprites()
{
    const int n = GetSpriteCount();
    for (int i = 0; i < n; ++i) {
        auto* pSprite = new CCardSpriteBase(m_pApp);
        AddObject(pSprite);
        pSprite->Create();
        pSprite->Hide();
        m_pCardSprites[i] = pSprite;
    }
}

// Layout.

void CCardTableView::OnViewResized()
{
    const RECT rc = GetTableRect();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (m_pBackground && w > 0 && h > 0) {
        // The felt covers the whole view, scaled alike both ways when the view is larger, and cut at its edges.
        ImageRefState felt;
        m_pBackground->GetImageState(&felt);
        // The larger ratio wins, so no side is left bare, and 1.0 is the floor. A felt of 800x600
        // in a view of 1200x750 has ratios 1.5 and 1.25: it becomes 1200x900, and 75 pixels are
        // cut at the top and at the bottom.
        const double scale = felt.width > 0 && felt.height > 0
                                 ? std::max({1.0, static_cast<double>(w) / felt.width, static_cast<double>(h) / felt.height})
                                 : 1.0;
        m_pBackground->SetSize(std::ceil(felt.width * scale), std::ceil(felt.height * scale));
        // The position is the picture's centre, so whatever the scaling adds beyond the view is
        // cut evenly on both sides.
        m_pBackground->MoveTo(rc.left + w / 2.0, rc.top + h / 2.0);
        m_pBackground->SetClipRect(rc.left, rc.top, rc.right, rc.bottom);
        m_pBackground->AddFlags(OBJECT_FLAG_CLIP | (scale > 1.0 ? OBJECT_FLAG_SMOOTH_SCALE : 0));
        m_pBackground->Changed();
    }
    for (int i = 0; i < GetSpriteCount(); ++i)
        if (CCardSpriteBase* pSprite = m_pCardSprites[i]) {
            // Hidden sprites take the new sizes too, so a card shown later fits the window. The
            // redraw is spared for cards that are neither visible nor in a hand.
            pSprite->LoadSizeSet();
            if (pSprite->IsVisible() || pSprite->m_nState == SPRITE_STATE_HAND) pSprite->UpdateImage();
        }
    for (int s = 0; s < m_nBoardCount; ++s)
        if (m_pBoards[s]) m_pBoards[s]->ArrangeBoard();
    PlaceButtons();
    if (m_pWaitAnim) {
        m_pWaitAnim->MoveTo(rc.left + w / 2, rc.top + 3 * h / 4);
        m_pWaitAnim->Changed();
    }
    PlaceReplayPanel();
}

void CCardTableView::PlaceReplayPanel()
{
    CPanelObject* pPanel = m_pReplayPanel ? m_pReplayPanel->GetPanelObject() : nullptr;
    if (!pPanel) return;
    // At the top left, under the game's info box: clear of the cards on the table, the boards, the hands and the
    // result box, which the middle of the table holds.
    const RECT rc = GetTableRect();
    ImageRefState info;
    FindResource(&info, "游戏信息框", 0);
    // The fallback height serves when the info picture is missing. With a height of 92 the box
    // ends at 102, and a panel 40 high gets its centre at 102 + 8 + 20 = 130, which puts its top
    // edge at 110.
    const int nInfoBottom = 10 + (info.height > 0 ? info.height : REPLAY_PANEL_INFO_HEIGHT);
    pPanel->MoveTo(rc.left + 10 + pPanel->GetWidth() / 2.0, rc.top + nInfoBottom + 8 + pPanel->GetHeight() / 2.0);
    pPanel->Changed();
}

void CCardTableView::PlaceButtons()
{
    const RECT rc = GetTableRect();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Negative settings count as 0, so they cannot push the row down over the hand.
    const int bh = std::max(GetInt(SETTING_BOARD_HEIGHT), 0);
    const int fh = std::max(GetInt(SETTING_FACE_HEIGHT), 0);
    // The start button and the play row above the own hand; the pick and sort row and the toggles at the right.
    const int yRow = rc.top + h - bh - fh - 40;
    auto place = [](CButtonObject* pButton, double x, double y) {
        if (!pButton) return;
        pButton->MoveTo(x, y);
        pButton->Changed();
    };
    place(m_pBtnStart, rc.left + w / 2, yRow);
    place(m_pBtnThrow, rc.left + w / 2 - 90, yRow);
    // The hint button shares its point with the start button, so the two must not be shown
    // together.
    place(m_pBtnRemind, rc.left + w / 2, yRow);
    place(m_pBtnPass, rc.left + w / 2 + 90, yRow);
    // Two rows of four at the bottom right, clear of the own board.
    CButtonObject* const rows[2][4] = {{m_pBtnSort1, m_pBtnSort2, m_pBtnSort3, m_pBtnSortBomb},
                                       {m_pBtnSortBig, m_pBtnSortType, m_pBtnAutoPlay, m_pBtnCheckResult}};
    for (int r = 0; r < 2; ++r) {
        // x is the right edge still free. Filling from the right, a button 60 wide gets its centre
        // at right - 38 and leaves right - 72 as the next edge, so buttons of different widths
        // keep a gap of 4 and a missing one leaves no hole.
        double x = rc.right - 8;
        // Row 0 lies 56 above the bottom and row 1 lies 22 above it; the ask button below takes
        // the next step up, at 90.
        const double y = rc.bottom - 22 - (1 - r) * 34;
        for (int i = 3; i >= 0; --i) {
            CButtonObject* pButton = rows[r][i];
            if (!pButton) continue;
            const double bw = pButton->GetWidth();
            place(pButton, x - bw / 2, y);
            x -= bw + 4;
        }
    }
    const double y = rc.bottom - 22 - 2 * 34;
    place(m_pBtnAskCardView, rc.right - 8 - (m_pBtnAskCardView ? m_pBtnAskCardView->GetWidth() / 2 : 0), y);
}

void CCardTableView::OnStartupComplete()
{
    if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->SetPlayer(OwnChair());
    CGameApp* pApp = GetApp();
    if (pApp && pApp->IsReplayMode() && m_pReplayPanel && m_pReplayPanel->GetPanelObject()) {
        // Placed again here, so that the panel stands in the current rectangle before a file
        // starts to play.
        PlaceReplayPanel();
        // The file named on the command line plays once the table stands.
        if (auto* pCardApp = GetCardApp(pApp); pCardApp && !pCardApp->GetReplayPath().IsEmpty())
            m_pReplayPanel->LoadFile(pCardApp->GetReplayPath());
    }
}

// Board maintenance.

void CCardTableView::OnPlayerEntered(const PlayerRecord* pRecord)
{
    if (!pRecord) return;
    // Only the chair number of the record is used. A chair without a board is passed over in
    // silence.
    if (CCardPlayerBoard* pBoard = BoardAtChair(pRecord->nChairNo)) pBoard->SetPlayer(pRecord->nChairNo);
}

void CCardTableView::OnPlayerLeft(const PlayerRecord* pRecord)
{
    if (!pRecord) return;
    if (CCardPlayerBoard* pBoard = BoardAtChair(pRecord->nChairNo)) pBoard->ClearPlayer();
}

void CCardTableView::OnMatchSeat()
{
    if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->SetPlayer(OwnChair());
}

// Boards of empty chairs are left as they are, not cleared; ArrangeSeatedBoards is the one that
// clears them. The round header comes last, after the players are on their boards.
void CCardTableView::RefreshPlayerBoards()
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    for (int nChair = 0; nChair < Chairs(); ++nChair)
        if (pApp->GetSession().IsChairTaken(nChair))
            if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->SetPlayer(nChair);
    AddRoundHeader();
}

void CCardTableView::RefreshPlayerBoards2() { RefreshPlayerBoards(); }

void CCardTableView::OnEnterTable()
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    CGameDataHolderBase* pHolder = pApp->GetGameDataHolder();
    for (int nChair = 0; nChair < Chairs(); ++nChair) {
        if (!pApp->GetSession().IsChairTaken(nChair)) continue;
        CCardPlayerBoard* pBoard = BoardAtChair(nChair);
        if (!pBoard) continue;
        pBoard->SetPlayer(nChair);
        if (pHolder && pHolder->IsChairStarted(nChair)) pBoard->ShowReady();
    }
    // Decides what a seated player waits with. With forced exit off and field 9 at 0 it is the
    // waiting animation, unless a game is running; in the other cases it is the start button. A
    // looker gets neither.
    if (pApp->IsForceExitOff() && pApp->GetSession().GetField9() == 0) {
        if (!pApp->IsLookOn() && !IsGamePlaying()) ShowWaitingAnimation();
    } else if (!pApp->IsLookOn()) {
        ShowStartButton();
    }
}

void CCardTableView::ArrangeTableBoards()
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    // Goes by the number of players, so it suits a table filled from chair 0 without gaps.
    // ArrangeSeatedBoards asks chair by chair and suits any seating.
    const int nPlayers = std::clamp(pApp->GetSession().GetPlayerCount(), 0, Chairs());
    for (int nChair = 0; nChair < nPlayers; ++nChair)
        if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) {
            // The board is emptied first, so that nothing of a former player stays when another
            // takes the chair.
            pBoard->ClearPlayer();
            pBoard->SetPlayer(nChair);
        }
    PlaySound("snd_ArrageTable", 1, nullptr);
}

void CCardTableView::ArrangeTable()
{
    CGameApp* pApp = GetApp();
    // The holder is reset first, so whatever ResetCardsAndBoards reads from it is no longer the
    // last game's table.
    if (CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr) pHolder->ResetTableState();
    ResetCardsAndBoards();
    // The qualified name bypasses virtual dispatch: a derived ArrangeTableBoards is not run from
    // here. RelayoutTable calls ArrangeTable in the same way, so a derived tier that wants its own
    // version there must override both.
    CCardTableView::ArrangeTableBoards();
}

void CCardTableView::RelayoutTable() { CCardTableView::ArrangeTable(); }

void CCardTableView::ArrangeSeatedBoards()
{
    CGameApp* pApp = GetApp();
    if (!pApp) return;
    for (int nChair = 0; nChair < Chairs(); ++nChair) {
        CCardPlayerBoard* pBoard = BoardAtChair(nChair);
        if (!pBoard) continue;
        pBoard->ClearPlayer();
        if (pApp->GetSession().IsChairTaken(nChair)) pBoard->SetPlayer(nChair);
    }
    PlaySound("snd_ArrageTable", 1, nullptr);
}

void CCardTableView::OnBoardsReset()
{
    for (int nChair = 0; nChair < Chairs(); ++nChair)
        if (CCardPlayerBoard* pBoard = BoardAtChair(nChair)) pBoard->HideReady();
    ShowWaitingAnimation();
}

void CCardTableView::ShowWaitingAnimation()
{
    CGameApp* pApp = GetApp();
    if (pApp && pApp->IsPlaying()) return;
    // Made at the first need and then kept. The place is set only here, and OnViewResized moves
    // the picture afterwards.
    if (!m_pWaitAnim) {
        ImageRefState state;
        m_pWaitAnim = CreatePicture(FindResource(&state, "waitsolo", 0));
        if (!m_pWaitAnim) return;
        AddChild(m_pWaitAnim, LINK_DESTROY);
        m_pWaitAnim->SetSize(state.width, state.height);
        m_pWaitAnim->SetDepth(VIEW_WAIT_ANIM_DEPTH);
        const RECT rc = GetTableRect();
        m_pWaitAnim->MoveTo(rc.left + (rc.right - rc.left) / 2, rc.top + 3 * (rc.bottom - rc.top) / 4);
    }
    // Ends a loop that may still be running from an earlier call; otherwise repeated calls would
    // stack several loops on the one picture.
    StopTimedEventsOf(m_pWaitAnim->GetId());
    m_pWaitAnim->SetFrame(0);
    PlayFrames(m_pWaitAnim, FRAMES_LOOP, -1, 0, 0, nullptr);
    m_pWaitAnim->Show();
    m_pWaitAnim->Changed();
}

// The frame loop is stopped as well as the picture hidden, since it would otherwise go on unseen.
// The picture is kept for the next ShowWaitingAnimation.
void CCardTableView::HideWaitingAnimation()
{
    if (!m_pWaitAnim) return;
    StopTimedEventsOf(m_pWaitAnim->GetId());
    m_pWaitAnim->Hide();
    m_pWaitAnim->Changed();
}

void CCardTableView::SendPlatformRequest201302() { CGameViewBase::SendPlatformRequest201302(); }
