// Construction, creation, layout, the table state, the events of the table and the notification path.

#include "game/view/GameTableView.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "app/MainGameBase.h"
#include "app/MatchPanels.h"
#include "app/services/LogFile.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/rules/CardModel.h"
#include "game/view/PlayerBoard.h"
#include "game/view/TierAccess.h"
#include "platform/window/Cursor.h"

namespace {

struct GameButton {
    CButtonObject* CGameTableView::*pMember;
    const char* pszImage;
    const char* pszTooltip;
    uint32_t nCode;
};

// Fields of the card tier are reached through these accessors of the derived class.
struct TierButton {
    int nSlot;
    const char* pszImage;
    const char* pszTooltip;
    uint32_t nCode;
};

// Card numbers start at 0, so an unused slot needs a negative mark; zero-filled arrays would name
// a real card.
constexpr int32_t EMPTY_CARD = -1;

} // namespace

// The static outlives the views: a destructor writes the mode here and the next constructor reads
// it, so the player's sort order survives from one table to the next.
int& CGameTableView::StoredSortMode()
{
    static int s_nSortMode = 0;
    return s_nSortMode;
}

CGameTableView::CGameTableView() : CGameTableView(GetGameApp()) {}

CGameTableView::CGameTableView(CGameApp* pApp) : CCardTableView(pApp)
{
    std::fill(std::begin(m_nTaken), std::end(m_nTaken), EMPTY_CARD);
    std::fill(std::begin(m_nLastRound), std::end(m_nLastRound), EMPTY_CARD);
    std::fill(std::begin(m_nThisRound), std::end(m_nThisRound), EMPTY_CARD);
    // The hand fix is read only after a notification filled it; -1 keeps a stray event from moving cards.
    for (auto& row : m_nHandFix)
        std::fill(std::begin(row), std::end(row), EMPTY_CARD);
    const int nStored = StoredSortMode();
    // A stored value outside the range from SORT_MODE_SUIT to SORT_MODE_VALUE is replaced by the
    // trump gap mode.
    m_nSortMode = nStored >= SORT_MODE_SUIT && nStored <= SORT_MODE_VALUE ? nStored : SORT_MODE_TRUMP_GAP;
}

CGameTableView::~CGameTableView() { StoredSortMode() = m_nSortMode; }

CGameDataHolder* CGameTableView::GetGameDataHolder()
{
    return GetHeldGameData(GetApp());
}

VeskTableState* CGameTableView::State()
{
    return GetHeldTableState(GetApp());
}

VeskTableBody* CGameTableView::Body()
{
    VeskTableState* pState = State();
    return pState ? &pState->body : nullptr;
}

// Gives the bytes of the record's body alone, without its header or seat records. Offsets used on
// the result count from the body's start.
BYTE* CGameTableView::GetTableState()
{
    VeskTableBody* pBody = Body();
    return pBody ? reinterpret_cast<BYTE*>(pBody) : nullptr;
}

// Indexed by chair number, not by the seat position on screen, and null outside the table's chairs
// or without a state record.
SeatTimerRecord* CGameTableView::GetSeatRecord(int nChair)
{
    VeskTableState* pState = State();
    if (!pState || nChair < 0 || nChair >= TABLE_CHAIRS) return nullptr;
    return &pState->seats[nChair];
}

// Derived from the flipped bottom card each time, so it follows m_nBottomCard and means something
// only once that card is set.
int CGameTableView::TrumpSuit() { return GetCardSuit(m_nBottomCard, 0); }

int CGameTableView::GameNumber()
{
    VeskTableState* pState = State();
    return pState ? pState->header.nRoundCount : 0;
}

// The holder's state word 14 is the one record of whose turn it is: SetTurn writes it and this
// reads it. Without an application or holder the answer is -1.
int CGameTableView::CurrentChair()
{
    CGameApp* pApp = GetApp();
    CGameDataHolderBase* pHolder = pApp ? pApp->GetGameDataHolder() : nullptr;
    return pHolder ? pHolder->GetStateWord14() : -1;
}

// Checks the index against both the fixed array and the present sprite count. Callers pass -1, as
// for an unknown bottom sprite, and rely on getting null.
CCardSprite* CGameTableView::Sprite(int nIndex)
{
    return nIndex >= 0 && nIndex < GAME_CARDS && nIndex < GetSpriteCount() ? m_pGameSprites[nIndex] : nullptr;
}

CCardSprite* CGameTableView::FindSpriteByCardId(int nCard) { return dynamic_cast<CCardSprite*>(FindSprite(nCard)); }

CCardSprite* CGameTableView::TakeHandSprite(int nChair, int nCard)
{
    return dynamic_cast<CCardSprite*>(FindHandSprite(nChair, nCard));
}

// The one gate for showing faces in a hand. Other chairs are refused, and a looker sees the
// watched hand only while it is shown. A negative chair is refused first, so a card without an
// owner could not match an own chair of -1.
int CGameTableView::MaySeeHandOf(int nChair)
{
    if (nChair < 0 || nChair != OwnChair()) return 0;
    return IsLooker() ? IsWatchedHandShown() : 1;
}

// Creation.

void CGameTableView::Create()
{
    CreateClock();
    CreateBackground();
    RegisterSpriteCommands();
    CreatePlayerBoards(VIEW_CHAIRS);
    CreateCardSprites();
    CreateButtons();
    if (m_pBtnStart) {
        ImageRefState state;
        m_pSlogan = CreatePicture(FindResource(&state, "slogan", 0));
        if (m_pSlogan) {
            m_pBtnStart->AddChild(m_pSlogan, LINK_MOVE | LINK_DEPTH | LINK_DESTROY);
            m_pSlogan->SetSize(state.width, state.height);
            m_pSlogan->SetDepth(m_pBtnStart->GetDepth());
            // Positions are centres, so the distance down is half of both heights plus a gap of
            // 20. A button 40 high and a picture 30 high give 35 + 20 = 55 below the button's
            // centre.
            m_pSlogan->MoveTo(m_pBtnStart->GetX(),
                              m_pBtnStart->GetY() + (m_pBtnStart->GetHeight() + state.height) / 2 + 20);
            m_pSlogan->Hide();
        }
    }
    CreateReplayRecorder();
    // In a running game the reset is skipped, because it would clear the hand counts and last
    // chair in the held state record.
    if (!IsGamePlaying()) ResetTable();
    m_hHandCursor = LoadCursor(nullptr, IDC_HAND);
    m_hArrowCursor = LoadCursor(nullptr, IDC_ARROW);
    StartBackgroundMusic();
    m_boards.Create(this);
    OnViewResized();
}

void CGameTableView::ArrangeTable()
{
    CCardTableView::ArrangeTable();
    m_boards.RefreshCardCounterNames();
}

void CGameTableView::CreatePlayerBoards(int nCount)
{
    m_nBoardCount = std::clamp(nCount, 0, VIEW_CHAIRS);
    for (int nChair = 0; nChair < m_nBoardCount; ++nChair) {
        // Boards are stored by seat, the position on screen. When a chair has no seat yet its own
        // number is used, which keeps the index into m_pBoards from going negative.
        int nSeat = ChairToSeat(nChair);
        if (nSeat < 0) nSeat = nChair;
        auto* pBoard = new CPlayerBoard(m_pApp);
        AddObject(pBoard);
        pBoard->BuildPlayerBoard(nSeat);
        m_pBoards[nSeat] = pBoard;
    }
}

void CGameTableView::CreateCardSprites()
{
    for (int i = 0; i < GAME_CARDS; ++i) {
        auto* pSprite = new CCardSprite(m_pApp);
        AddObject(pSprite);
        pSprite->Create();
        pSprite->Hide();
        pSprite->Changed();
        // The same sprite goes into both arrays at the same index: one is read through the base
        // class, the other gives this game's type without a cast. They must be filled together.
        m_pCardSprites[i] = pSprite;
        m_pGameSprites[i] = pSprite;
    }
}

void CGameTableView::CreateBackground()
{
    CCardTableView::CreateBackground();
    ImageRefState state;
    m_pSmallBack = CreatePicture(FindResource(&state, "牌背面50x68", 0));
    if (m_pSmallBack) {
        // Linked for destruction only. Its position is set by LayOutForState from the flipped
        // card's place while it is visible.
        AddChild(m_pSmallBack, LINK_DESTROY);
        m_pSmallBack->SetSize(state.width, state.height);
        m_pSmallBack->SetDepth(VIEW_BUTTON_DEPTH - 1);
        m_pSmallBack->Hide();
    }
}

void CGameTableView::CreateButtons()
{
    struct ButtonRow {
        CButtonObject** ppButton;
        const char* pszImage;
        const char* pszTooltip;
        uint32_t nCode;
    };
    // Throw and defend share one event code, as do pass and collect, so a handler can't tell from
    // the code which of the pair was pressed. Each row points at the member that receives its
    // button.
    const ButtonRow BUTTONS[] = {
        {&m_pBtnStart, "btn_StartGame", nullptr, EVT_VIEW_START},
        {&m_pBtnThrow, "btnThrow", nullptr, EVT_BTN_THROW},
        {&m_pBtnPass, "btnPass", nullptr, EVT_BTN_PASS},
        {&m_pBtnGive, "按钮_给牌", nullptr, EVT_GIVE_CARDS},
        {&m_pBtnGiveUp, "按钮_放弃", nullptr, EVT_GIVE_UP},
        {&m_pBtnDefend, "按钮_挨牌", nullptr, EVT_BTN_THROW},
        {&m_pBtnCollect, "按钮_收牌", nullptr, EVT_BTN_PASS},
        {&m_pBtnSwap, "按钮_换底", nullptr, EVT_SWAP_BOTTOM},
        {&m_pBtnPassCards, "按钮_过牌", nullptr, EVT_PASS_CARDS},
        {&m_pBtnSortMode, "按钮_排序", nullptr, EVT_SORT},
        {&m_pBtnRemind, "btnRemaind", nullptr, EVT_BTN_REMIND},
        {&m_pBtnSort1, "btn_Sort1", "单张", EVT_BTN_SORT1},
        {&m_pBtnSort2, "btn_Sort2", "对子", EVT_BTN_SORT2},
        {&m_pBtnSort3, "btn_Sort3", "三张", EVT_BTN_SORT3},
        {&m_pBtnSortBomb, "btn_SortBomb", "炸弹", EVT_BTN_SORT_BOMB},
        {&m_pBtnSortBig, "btn_SortBig", "大小排序", EVT_BTN_SORT_BIG},
        {&m_pBtnSortType, "btn_SortType", "张数排序", EVT_BTN_SORT_TYPE},
        {&m_pBtnAutoPlay, "btn_AutoPlay", nullptr, EVT_BTN_AUTO_PLAY},
        {&m_pBtnCheckResult, "btn_CheckResult", nullptr, EVT_BTN_CHECK_RESULT},
        {&m_pBtnAskCardView, "btn_AskCardView", nullptr, EVT_BTN_ASK_CARD_VIEW},
        {&m_pBtnLastRound, "按钮_上圈", nullptr, EVT_LAST_ROUND},
    };
    for (const ButtonRow& b : BUTTONS) {
        // The click carries this view's id, which brings it back to OnEvent.
        const EventRecord click = MakeEventRecord(GetId(), b.nCode);
        const int nOption = b.ppButton == &m_pBtnAskCardView ? 0 : 1;
        *b.ppButton = CreateButton(b.pszImage, &click, b.pszTooltip, nOption, 0, OBJECT_FLAG_PIXEL_HIT);
    }
}

// Layout.

void CGameTableView::PublishTableMetrics(int /*nUnused1*/, int /*nUnused2*/)
{
    // The card pictures are chosen by table width and their measured sizes published as settings.
    // A width of 1200 gives the 82x110 face with the 50x68 small card; at 1000 the face drops to
    // 71x96, and above 1400 the sizes are 98x132 and 71x96.
    const RECT rc = GetTableRect();
    const int w = rc.right - rc.left;
    const char* pszBig = w <= 1000 ? "牌背面71x96" : (w <= 1400 ? "牌背面82x110" : "牌背面98x132");
    const char* pszSmall = w <= 1400 ? "牌背面50x68" : "牌背面71x96";
    ImageRefState state;
    SetInt(50013, 0x408000);
    SetInt(50014, 0xf67130);
    SetInt(50015, 0x404040);
    FindResource(&state, "PlayerBoardSmall", 0);
    SetInt(SETTING_BOARD_HEIGHT, state.height);
    FindResource(&state, pszBig, 0);
    SetInt(SETTING_FACE_WIDTH, state.width);
    SetInt(SETTING_FACE_HEIGHT, state.height);
    FindResource(&state, pszSmall, 0);
    SetInt(SETTING_SMALL_WIDTH, state.width);
    SetInt(SETTING_SMALL_HEIGHT, state.height);
}

namespace {

// Takes a null object, so optional buttons can be passed directly. Where a position is worked out
// from the object's own size, the caller must still test the pointer, since the arguments are
// evaluated before the call.
void PlaceAt(CEngineObject* p, double x, double y)
{
    if (!p) return;
    p->MoveTo(x, y);
    p->Changed();
}

} // namespace

void CGameTableView::OnViewResized()
{
    // Comes first because the pass hint's position below reads the face and board heights
    // published here.
    PublishTableMetrics(0, 0);
    const RECT rc = GetTableRect();
    const int L = rc.left, T = rc.top, W = rc.right - rc.left, H = rc.bottom - rc.top, R = rc.right, B = rc.bottom;
    const auto place = PlaceAt;
    // The felt and the waiting picture as the card tier places them.
    CCardTableView::OnViewResized();
    if (m_pDeckFrame) place(m_pDeckFrame, W / 2, H / 2);
    // Every sprite takes its new size set before LayOutForState redraws and arranges the cards
    // with it.
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i)) p->LoadSizeSet();
    LayOutForState();
    place(m_pBtnSortBomb, R - 17, B - 17);
    place(m_pBtnSort3, R - 45, B - 17);
    place(m_pBtnSort2, R - 73, B - 17);
    place(m_pBtnSort1, R - 101, B - 17);
    place(m_pBtnSortType, R - 129, B - 17);
    place(m_pBtnSortBig, R - 157, B - 17);
    // The sort row is this game's: the card tier's pick buttons stay hidden, the sort mode button cycles.
    if (m_pBtnAutoPlay) place(m_pBtnAutoPlay, R - 38 - m_pBtnAutoPlay->GetWidth(), B - 18);
    // Three buttons of equal width stand side by side with a gap of 4. At width 60, last round is
    // centred at R - 34, auto play at R - 98 and sort at R - 162, so they cover R - 64 to R - 4, R
    // - 128 to R - 68 and R - 192 to R - 132.
    if (m_pBtnSortMode) place(m_pBtnSortMode, R - 42 - 2 * m_pBtnSortMode->GetWidth(), B - 18);
    if (m_pBtnLastRound) {
        place(m_pBtnLastRound, R - 34, B - 18);
        if (m_pDiscardPanel)
            place(m_pDiscardPanel, R - m_pDiscardPanel->GetWidth() / 2,
                  B - m_pBtnLastRound->GetHeight() - m_pDiscardPanel->GetHeight() / 2 - 3);
    }
    place(m_pBtnCheckResult, L + 107, B - 18);
    if (m_pBtnAskCardView) place(m_pBtnAskCardView, L + 43 + m_pBtnAskCardView->GetWidth() / 2, B - 20);
    if (m_pPassHint && m_pBtnPass)
        place(m_pPassHint, L + W / 2,
              static_cast<int>(B - GetInt(SETTING_FACE_HEIGHT) - GetInt(SETTING_BOARD_HEIGHT) - 30 -
                               m_pBtnPass->GetHeight() / 2) +
                  28);
    if (m_pResultBox) place(m_pResultBox, L + W / 2, T + H / 2);
    if (m_pWaitAnim) place(m_pWaitAnim, L + W / 2, T + 3 * H / 4);
    // This game's sort row is three wide buttons, not the card tier's small ones: the card counter's button goes
    // left of them, not over the first.
    double rowTop = -1;
    // A negative rowTop means no button has been seen yet; after that the smallest top wins, which
    // is the upper edge of the tallest button. If none exists, -1 is passed on.
    for (CButtonObject* p : {m_pBtnSortMode, m_pBtnAutoPlay, m_pBtnLastRound})
        if (p) rowTop = rowTop < 0 ? p->GetTop() : std::min(rowTop, p->GetTop());
    m_boards.Layout(m_pBtnSortMode ? m_pBtnSortMode->GetLeft() : -1, rowTop);
    // Remembers the rectangle and card sizes this layout was made for. LayOutRestored compares
    // against them to decide whether the fixed parts may stay.
    m_laidOut.rc = rc;
    m_laidOut.set = Sprite(0) ? SizeSetOf(*Sprite(0)) : LaidOut::SizeSet{};
    RedrawAll();
}

// LayOutRestored compares these sets byte by byte with memcmp. Padding between members could make
// equal sets look different, which would cost a full layout.
CGameTableView::LaidOut::SizeSet CGameTableView::SizeSetOf(const CCardSpriteBase& sprite)
{
    return {sprite.m_nSizeClass, sprite.m_nFaceWidth, sprite.m_nFaceHeight, sprite.m_nSmallWidth,
            sprite.m_nSmallHeight};
}

// Places what depends on the game's state: cards, hands, turn buttons, clock and info box. It runs
// at the end of a restore and inside each full layout, so it must work from the present state
// alone.
void CGameTableView::LayOutForState()
{
    const RECT rc = GetTableRect();
    const int L = rc.left, T = rc.top, W = rc.right - rc.left, H = rc.bottom - rc.top;
    const auto place = PlaceAt;
    // Hidden cards still in the deck are passed over; a sprite is redrawn if it is visible or has
    // left the deck.
    for (int i = 0; i < GAME_CARDS; ++i)
        if (CCardSprite* p = Sprite(i); p && (p->IsVisible() || p->m_nState != SPRITE_STATE_DECK)) p->UpdateImage();
    UpdateRestCardCounter();
    for (int c = 0; c < VIEW_CHAIRS; ++c) {
        if (CCardPlayerBoard* pBoard = BoardAtChair(c)) pBoard->ArrangeBoard();
        ArrangeHand(c);
    }
    ImageRefState small;
    FindResource(&small, "PlayerBoardSmall", 0);
    auto* pOwnBoard = dynamic_cast<CPlayerBoard*>(BoardAtSeat(0));
    // While the own board shows its figure, the start button moves right of the centre and stands
    // above the board's height; otherwise it is centred at three quarters of the table's height.
    if (pOwnBoard && pOwnBoard->IsFigureVisible())
        place(m_pBtnStart, W / 2 + 127, T + H - small.height - 135);
    else
        place(m_pBtnStart, W / 2, 3 * H / 4);
    if (m_pBtnPass) LayoutActionButtons();
    if (m_pBtnGiveUp) LayoutGiveButtons();
    if (m_pClock) {
        // CurrentChair may be -1; if no board is found the clock stays where it was.
        if (CCardPlayerBoard* pBoard = BoardAtChair(CurrentChair())) {
            const CardPoint pt = pBoard->GetClockPoint(0);
            place(m_pClock, pt.x, pt.y);
        }
    }
    CGameApp* pApp = GetApp();
    if (m_pInfoBox) {
        if (pApp && pApp->IsMatch())
            place(m_pInfoBox, L + m_pInfoBox->GetWidth() / 2, T + m_pInfoBox->GetHeight() / 2);
        else
            place(m_pInfoBox, L + 10 + m_pInfoBox->GetWidth() / 2, T + 10 + m_pInfoBox->GetHeight() / 2);
    }
    if (m_pTrumpFrame && m_pTrumpFrame->IsVisible()) BuildTrumpCallFrame();
    if (m_pSmallBack && m_pSmallBack->IsVisible()) {
        const CardPoint pt = GetFlippedCardPosition();
        place(m_pSmallBack, pt.x, pt.y);
    }
}

void CGameTableView::LayOutRestored()
{
    // What follows from the table's size alone (the felt, the fixed buttons, the boards' panels, the cards' sizes)
    // stands as laid out last while the size and the cards' pictures stay: only what the table's state moves is
    // placed again. The one sprite's size set is what every sprite's is.
    CCardSprite* pFirst = Sprite(0);
    const RECT rc = GetTableRect();
    // Loads the present sizes into the first sprite before the comparison; without this the old
    // sizes would be compared with themselves and a change missed.
    if (pFirst) pFirst->LoadSizeSet();
    const LaidOut::SizeSet set = pFirst ? SizeSetOf(*pFirst) : LaidOut::SizeSet{};
    // Before any full layout the remembered rectangle is empty, which also leads to the full path.
    if (!m_laidOut.rc || !EqualRect(&*m_laidOut.rc, &rc) || std::memcmp(&set, &m_laidOut.set, sizeof(set)) != 0) {
        OnViewResized();
        return;
    }
    LayOutForState();
}

void CGameTableView::OnStartupComplete()
{
    CCardTableView::OnStartupComplete();
    if (CCardPlayerBoard* pBoard = BoardAtSeat(0)) pBoard->SetPlayer(OwnChair());
}

// Reset and restore.

void CGameTableView::ResetRoundState()
{
    VeskTableState* pState = State();
    if (!pState) return;
    for (int c = 0; c < VIEW_CHAIRS; ++c) {
        pState->seats[c].nHandCount = 0;
        pState->seats[c].nReserved28 = 0;
        pState->seats[c].nReserved32 = 0;
    }
    pState->body.nLastChair = -1;
    pState->body.nLevel = 1;
    pState->body.nReserved2324[0] = pState->body.nReserved2324[1] = 0;
    std::fill(std::begin(pState->body.nReserved2228), std::end(pState->body.nReserved2228), -1);
}

int CGameTableView::SpriteSlots() { return std::min(GAME_CARDS, GetSpriteCount()); }

// One DeckBackImage serves the whole loop and is handed to each sprite's Restack along with its
// index in the deck.
void CGameTableView::StackDeck()
{
    DeckBackImage back;
    for (int i = 0, n = SpriteSlots(); i < n; ++i)
        if (CCardSprite* p = m_pGameSprites[i]) p->Restack(i, back);
}

void CGameTableView::ResetTable() { ClearTable(true, true); }

void CGameTableView::ResetAfterGameAndTable()
{
    // The after-game reset stacks the deck and clears the boards' round marks unless a game goes on. A card's
    // place in the deck follows the width it had: one it stacked from another size is placed again by the table's
    // reset, the others stay as they lie. The boards it left without their marks are left so.
    const bool bStacked = !IsGamePlaying() && GetApp();
    // The sprites as Sprite(i) gives them, without asking the card count for each.
    double widths[GAME_CARDS] = {};
    // The widths must be read before ResetAfterGameEnd, which can change them. The last loop
    // compares against them and stacks again only the cards whose width differs.
    for (int i = 0, n = SpriteSlots(); i < n; ++i)
        if (CCardSprite* p = m_pGameSprites[i]) widths[i] = p->GetWidth();
    ResetAfterGameEnd();
    ClearTable(!bStacked, !bStacked);
    if (!bStacked) return;
    DeckBackImage back;
    for (int i = 0, n = SpriteSlots(); i < n; ++i)
        if (CCardSprite* p = m_pGameSprites[i]; p && p->GetWidth() != widths[i]) p->Restack(i, back);
}

void CGameTableView::ClearTable(bool bStackDeck, bool bClearMarks)
{
    m_nDealCount = 0;
    m_nDragAnchor = -1;
    ClearCombinationEntry(&m_LastHint);
    ClearCombinationEntry(&m_HintBase);
    if (bStackDeck) StackDeck();
    for (int c = 0; bClearMarks && c < VIEW_CHAIRS; ++c)
        if (CCardPlayerBoard* pBoard = BoardAtChair(c)) pBoard->ClearRoundMarks();
    ResetRoundState();
    // An id of 0 means no tick is running. The event is stopped before its id is dropped, since
    // afterwards nothing here could stop it.
    if (m_clockTickEvent) StopTimedEvent(m_clockTickEvent);
    m_clockTickEvent = 0;
    // The next turn at zero counts its own ticks past the end: its auto act comes at the first.
    m_nClockOverdue = 0;
    m_boards.ResetCardCounter();
}

// Clears what the last game left on screen: status images, round marks, result and info boxes,
// buttons and match panels. Unlike ClearTable it leaves the hints, the clock tick and the round
// fields of the state record alone.
void CGameTableView::ResetCardsAndBoards()
{
    // The next game takes the table: the lottery board opened over the last result closes (a draw goes on).
    m_boards.Lottery().CloseLotteryPanel();
    StackDeck();
    for (int c = 0; c < VIEW_CHAIRS; ++c)
        if (CCardPlayerBoard* pBoard = BoardAtChair(c)) {
            pBoard->HideStatusImage();
            pBoard->ClearRoundMarks();
        }
    if (m_pResultBox) {
        m_pResultBox->Hide();
        m_pResultBox->Changed();
    }
    if (m_pInfoBox) {
        m_pInfoBox->Hide();
        m_pInfoBox->Changed();
    }
    HideActionButtons();
    HideGiveButtons();
    ShowGameButtons(0);
    if (CGameApp* pApp = GetApp())
        if (CMainGameBase* pRoot = pApp->GetRootObject()) {
            pRoot->Match().HideMatchWaiting();
            pRoot->CloseMatchResult();
        }
}

void CGameTableView::WriteHeaderLine()
{
    CGameApp* pApp = GetApp();
    VeskTableState* pState = State();
    // A replay writes no header line. Otherwise the round number is followed by the base stake, in
    // silver for a silver room and in points elsewhere.
    if (!pApp || !pState || pApp->IsReplayMode()) return;
    CString strLine;
    if (pApp->GetSession().IsSilverRoom())
        strLine.Format("\r\n<size=12>【第%d局】基础银：<c=255>%d<>两\r\n", pState->header.nRoundCount,
                       pState->header.nBaseSilver);
    else
        strLine.Format("\r\n<size=12>【第%d局】基础分：<c=255>%d<>分\r\n", pState->header.nRoundCount,
                       pState->header.nBaseScore);
    pApp->AddSystemText(strLine);
}

// Rebuilds the view from the state record in one pass: sprites first, then the turn, the flipped
// card, table and played cards, info box and buttons. Most steps only set fields, and the closing
// layout draws the result, so the order of the steps decides which state a card ends in.
void CGameTableView::RestoreTable()
{
    CGameApp* pApp = GetApp();
    VeskTableState* pState = State();
    if (!pApp || !pState) return;
    // The record's cards are those of the moment it was sent; only a record that has just come describes the table.
    const int bFresh = m_bTableStateFresh;
    // The mark is used up here even when the short path is taken, so one record rebuilds the table
    // at most once. A later refresh without a new record only renews seats and scores.
    m_bTableStateFresh = 0;
    if (!IsGamePlaying() || !bFresh) {
        RefreshSeatsAndScores();
        return;
    }
    // A player at the table reports its presence to the server; a looker sends nothing.
    if (!IsLooker()) SendCardGameData(CARD_SUB_PRESENCE, 0, nullptr, 0);
    for (int s = 0; s < VIEW_CHAIRS; ++s)
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtSeat(s))) pBoard->HideFigure();
    WriteHeaderLine();
    const VeskTableBody& body = pState->body;
    // Each chair's seat (and none's), looked up once for the cards: the own chair stays while they are placed.
    int seatOf[VIEW_CHAIRS + 1];
    for (int c = -1; c < VIEW_CHAIRS; ++c)
        seatOf[c + 1] = ChairToSeat(c);
    // Never trust the record to hold a card twice or a hand this client may not see.
    bool seen[GAME_CARDS] = {};
    for (int k = 0; k < GAME_CARDS; ++k) {
        CCardSprite* p = Sprite(k);
        if (!p) continue;
        p->Reset();
        const CardRecord& r = body.cards[k];
        int nCard = r.nCard >= 0 && r.nCard < GAME_CARDS ? r.nCard : -1;
        // The first sprite to name a card keeps it; a later one with the same number becomes
        // unknown. Lookups by card number therefore have one clear answer.
        if (nCard >= 0 && seen[nCard]) nCard = -1;
        if (nCard >= 0) seen[nCard] = true;
        const int nOwner = r.nOwner >= 0 && r.nOwner < VIEW_CHAIRS ? r.nOwner : -1;
        p->m_nOwnerChair = nOwner;
        p->m_nSeat = seatOf[nOwner + 1];
        p->m_nCardId = nCard;
        p->m_bFaceKnown = nCard >= 0;
        switch (r.nStatus) {
        case CARD_IN_HAND:
            // A hand card without a valid owner falls back to the deck. MaySeeHandOf refuses its
            // owner of -1 as well, so its number is removed below.
            p->m_nState = nOwner >= 0 ? SPRITE_STATE_HAND : SPRITE_STATE_DECK;
            if (!MaySeeHandOf(nOwner)) {
                // The number itself is dropped, not just the face, so no search by card number can
                // find a card in a hidden hand.
                p->m_nCardId = -1;
                p->m_bFaceKnown = FALSE;
            }
            break;
        case CARD_ON_TABLE:
            p->m_nState = SPRITE_STATE_ASIDE;
            break;
        case CARD_DONE:
            p->m_nState = SPRITE_STATE_GONE;
            break;
        default:
            p->m_nState = SPRITE_STATE_DECK;
            p->m_bFaceKnown = FALSE;
            break;
        }
        p->m_nIndex = std::clamp(r.nDeckPos, 0, GAME_CARDS - 1);
        p->m_nGroupCount = std::clamp(r.nPlayed, 0, GAME_CARDS);
        // In the deck a sprite's place is its own number, not the position the record gives.
        if (p->m_nState == SPRITE_STATE_DECK) p->m_nIndex = k;
        // The closing layout places every card shown or out of the deck as the record leaves it: placed here too,
        // most cards were placed twice or three times. A hidden deck card is shown from here.
        if (p->m_nState == SPRITE_STATE_DECK && !p->IsVisible()) p->UpdateImage();
    }
    // The hands are arranged by the closing layout, once the table's and played cards have left them: nothing on
    // the way there reads where a hand's cards lie or their order among the other seats' hands.
    CreateRestCardCounter();
    UpdateRestCardCounter();
    StartClock();
    // The turn's seconds less those spent, both words of the server's of any value: counted in 64 bits.
    const int64_t nLeft = static_cast<int64_t>(pState->header.nWaitSeconds) - std::max(0, pState->header.nSpentSeconds);
    // A chair out of range is clamped to the nearest valid one, so the boards and the holder are
    // never given an invalid chair.
    SetTurn(std::clamp(pState->header.nCurrentChair, 0, VIEW_CHAIRS - 1),
            static_cast<int>(std::clamp<int64_t>(nLeft, 0, INT32_MAX)));
    for (int c = 0; c < VIEW_CHAIRS; ++c)
        if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtChair(c)))
            pBoard->SetTurnMark(c == body.nAttacker || c == body.nHelper);
    ShowRoleIcons();
    // The flipped card comes as two values, its number and the sprite that shows it. Each is
    // checked separately and becomes -1 if out of range.
    m_nBottomCard = body.nFlippedCard >= -1 && body.nFlippedCard < GAME_CARDS ? body.nFlippedCard : -1;
    m_nBottomSprite = body.nFlippedPos >= 0 && body.nFlippedPos < GAME_CARDS ? body.nFlippedPos : -1;
    // Turned face up only while it still lies in the deck; if it was drawn, its hand's rule
    // stands. This must precede the lookup table below, because it can change which card a sprite
    // holds.
    if (CCardSprite* p = Sprite(m_nBottomSprite))
        if (p->m_nState == SPRITE_STATE_DECK && m_nBottomCard >= 0) {
            p->m_nCardId = m_nBottomCard;
            p->m_bFaceKnown = TRUE;
        }
    // Each card's sprite, the first that holds it as FindSpriteByCardId finds it, looked up once: the table's and
    // the played cards below change where sprites lie, never which card they hold.
    CCardSprite* spriteOf[GAME_CARDS];
    bool found[GAME_CARDS] = {};
    for (int i = 0, count = GetSpriteCount(); i < count; ++i)
        if (CCardSpriteBase* p = m_pCardSprites[i]; p && p->m_nCardId >= 0 && p->m_nCardId < GAME_CARDS &&
                                                    !found[p->m_nCardId]) {
            found[p->m_nCardId] = true;
            spriteOf[p->m_nCardId] = dynamic_cast<CCardSprite*>(p);
        }
    const auto spriteHolding = [&](int nCard) -> CCardSprite* {
        if (nCard < 0 || nCard >= GAME_CARDS) return FindSpriteByCardId(nCard);
        return found[nCard] ? spriteOf[nCard] : nullptr;
    };
    int n = 0;
    // The list ends at its first negative entry: 12, 40, 7, -1 gives three cards on the table.
    while (n < GAME_CARDS && body.nTableCards[n] >= 0)
        ++n;
    m_nTableCards = n;
    for (int i = 0; i < n; ++i) {
        CCardSprite* p = spriteHolding(body.nTableCards[i]);
        if (!p) continue;
        // With nThrowIn at 0 the last card of the list lies aside and the earlier ones form the
        // row. Of three cards, the first two get indexes 0 and 1 in a group of 3 and the third is
        // set aside.
        if (body.nThrowIn == 0 && i == n - 1) {
            p->m_nState = SPRITE_STATE_ASIDE;
            p->m_bAsideRight = FALSE;
        } else {
            p->m_nState = SPRITE_STATE_ON_TABLE;
            p->m_nIndex = i;
            p->m_nGroupCount = n;
        }
    }
    // Runs after the table cards, so a card named in both lists ends as played, under the chair
    // and slot given here.
    for (int c = 0; c < VIEW_CHAIRS; ++c)
        for (int slot = 0; slot < GAME_CARDS; ++slot) {
            const int nCard = body.nPlayedCards[c][slot];
            CCardSprite* p = nCard >= 0 && nCard < GAME_CARDS ? spriteHolding(nCard) : nullptr;
            if (!p) continue;
            p->m_nOwnerChair = c;
            p->m_nSeat = seatOf[c + 1];
            p->m_nIndex = slot;
            p->m_nGroupCount = std::clamp(body.nPlayedCounts[c], 0, GAME_CARDS);
            p->m_nState = SPRITE_STATE_PLAYED;
        }
    m_nRoundEndKind = body.nLastRoundKind;
    for (int i = 0; i < GAME_CARDS; ++i)
        m_nLastRound[i] = body.nLastRoundCards[i] >= 0 && body.nLastRoundCards[i] < GAME_CARDS ? body.nLastRoundCards[i]
                                                                                               : EMPTY_CARD;
    if (pApp->IsMatch())
        ShowMatchInfoBox();
    else
        ShowGameInfoBox();
    // Sorting waits until the table and played cards have left the hands, so only cards still held
    // are put in order.
    SortHand(m_nSortMode);
    const int nStatus = pState->header.nStatus;
    // The phases are bits and are tested in a fixed order: if several were set, passing would win
    // over play, and play over giving.
    if (nStatus & (TABLE_PHASE_PASSING | TABLE_PHASE_PLAY | TABLE_PHASE_GIVING)) {
        ShowDeckFrame();
        ShowGameButtons(1);
        if (nStatus & TABLE_PHASE_PASSING)
            ShowPassButtons();
        else if (nStatus & TABLE_PHASE_PLAY)
            UpdateTurnButtons();
        else
            ShowGiveButtons();
        ShowPlaces(body.nPlaces);
    }
    for (int c = 0; c < VIEW_CHAIRS; ++c) {
        // A player's own board gets no offline mark from the record, but a looker's view can show
        // it for the watched chair too.
        if (c == OwnChair() && !IsLooker()) continue;
        if (body.nChairStatus[c] & (0x20 | 0x08))
            if (CCardPlayerBoard* pBoard = BoardAtChair(c)) pBoard->ShowOffline(1);
    }
    // Nothing placed after this would be drawn by the restore, so a new step that changes a card's
    // state belongs above it.
    LayOutRestored();
}

void CGameTableView::RefreshPlayerBoards()
{
    // Where the restore refreshes the seats, the boards are set there, once.
    if (GetApp() && State() && !(IsGamePlaying() && m_bTableStateFresh)) {
        AddRoundHeader();
        return;
    }
    // Reached when a fresh record of a running game is about to be restored, or when the
    // application or state is missing. That restore does not go through RefreshSeatsAndScores, so
    // the boards must be filled here.
    CCardTableView::RefreshPlayerBoards();
}

void CGameTableView::RefreshSeatsAndScores()
{
    CCardTableView::OnEnterTable();
    // The slogan appears only under a visible start button and gives way to the waiting animation.
    if ((!m_pWaitAnim || !m_pWaitAnim->IsVisible()) && m_pSlogan && m_pBtnStart && m_pBtnStart->IsVisible()) {
        m_pSlogan->Show();
        m_pSlogan->Changed();
    }
}

void CGameTableView::OnPlayerEntered(const PlayerRecord* pRecord)
{
    CCardTableView::OnPlayerEntered(pRecord);
    // A looker learns who sits where after the table was rebuilt: the board filled now takes the game's marks.
    VeskTableState* pState = State();
    if (!pRecord || !pState || !IsGamePlaying()) return;
    const int nChair = pRecord->nChairNo;
    auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtChair(nChair));
    if (!pBoard) return;
    pBoard->SetTurnMark(nChair == pState->body.nAttacker || nChair == pState->body.nHelper);
    CGameDataHolder* pHolder = GetGameDataHolder();
    // Takes the turn from the same holder word SetTurn writes, so a board filled late agrees with
    // those already marked.
    pBoard->SetActive(pHolder && pHolder->GetStateWord14() == nChair);
    ShowRoleIcons();
}

void CGameTableView::OnPlayerLeft(const PlayerRecord* pRecord)
{
    if (!pRecord) return;
    if (CCardPlayerBoard* pBoard = BoardAtChair(pRecord->nChairNo)) pBoard->ClearPlayer();
    // The started mark belongs to the player, not the chair; clearing it keeps the next one to sit
    // there from inheriting it.
    if (CGameDataHolder* pHolder = GetGameDataHolder()) pHolder->ClearChairStarted(pRecord->nChairNo);
}

// Makes one chair the current one on the clock, in its seat record, in the holder and on the
// boards. A chair without a board changes nothing at all. Negative seconds leave the clock's
// figure standing but are still stored in the seat record.
void CGameTableView::SetTurn(int nChair, int nSeconds)
{
    CCardPlayerBoard* pBoard = BoardAtChair(nChair);
    if (!pBoard) return;
    if (m_pClock && nSeconds >= 0) m_pClock->SetValue(nSeconds);
    if (m_pClock) {
        const CardPoint pt = pBoard->GetClockPoint(0);
        m_pClock->MoveTo(pt.x, pt.y);
        m_pClock->Changed();
    }
    pBoard->HideStatusImage();
    if (SeatTimerRecord* pSeat = GetSeatRecord(nChair)) pSeat->nSecondsLeft = nSeconds;
    if (CGameApp* pApp = GetApp())
        if (CGameDataHolderBase* pHolder = pApp->GetGameDataHolder()) pHolder->SetStateWord14(nChair);
    // Switches the active mark off on the other boards as well as on for this one; boards without
    // a chair are passed over.
    for (int c = 0; c < VIEW_CHAIRS; ++c)
        if (CCardPlayerBoard* p = BoardAtChair(c))
            if (p->GetChair() >= 0) p->SetActive(c == nChair);
}

// The notification path.

void CGameTableView::OnGameNotification(const GameNotification& notification)
{
    // Behind the flip and the deal, behind the animation of the last one, or behind earlier ones still waiting, a
    // notification waits its turn.
    if (m_bStarting || m_bSettling || (!m_pending.empty() && !m_bDraining)) {
        // The arrival time is kept with a copy of the notification, so a turn applied later can
        // have the time spent waiting taken off its seconds.
        m_pending.push_back({GetTime(), notification});
        return;
    }
    ApplyNotification(GetTime(), notification);
}

void CGameTableView::ScheduleSettle()
{
    // Closing the group first puts the settled event behind the animations already queued. The
    // number it carries is raised each time, so EndSettle can tell it from the event of an earlier
    // notification.
    NextGroup();
    ++m_nSettle;
    Delay(1, EVT_NOTIFICATION_SETTLED, m_nSettle);
    m_bSettling = 1;
}

void CGameTableView::EndSettle(uint32_t nSettle)
{
    // Drops late events: if the watch ended number 5 and number 6 is now running, the event for 5
    // changes nothing. An accepted one lets the waiting notifications go on.
    if (!m_bSettling || nSettle != m_nSettle) return;
    m_bSettling = 0;
    DrainPending();
}

// Takes the wait since arrival off the server's seconds. For 20 seconds and a wait of 2600 ms,
// (2600 + 500) / 1000 is 3 and 17 are left; for 2 seconds and 5000 ms the result is held at 1.
// Zero and negative values pass through unchanged.
int CGameTableView::TurnSecondsLeft(int nSeconds)
{
    if (nSeconds <= 0) return nSeconds;
    // The unsigned difference stays right when the tick counter wraps, and the cap of one hour
    // keeps the value well inside an int.
    const uint32_t nWaited = std::min<uint32_t>(GetTime() - m_dwArrival, 3600u * 1000u);
    // To the nearest second, and one at least: the time-out still comes from this side first.
    return std::max(1, nSeconds - static_cast<int>((nWaited + 500) / 1000));
}

void CGameTableView::DrainPending()
{
    // Applying a notification can lead back here; the flag leaves the work to the loop already
    // running.
    if (m_bDraining) return;
    m_bDraining = true;
    // Tested again after each notification, because applying one may start a deal or an animation
    // that the rest must wait for.
    while (!m_pending.empty() && !m_bStarting && !m_bSettling) {
        // Taken off the queue before it is applied, so a nested call can't find the same one
        // again.
        PendingNotification next = std::move(m_pending.front());
        m_pending.pop_front();
        ApplyNotification(next.dwArrival, next.notification);
    }
    m_bDraining = false;
}

void CGameTableView::ApplyNotification(uint32_t dwArrival, const GameNotification& notification)
{
    m_dwArrival = dwArrival;
    // Kept to see whether this notification scheduled an animation of its own; only then is a
    // watch posted for it below.
    const uint32_t nSettle = m_nSettle;
    // One call operator for each kind of notification. std::visit needs a match for every
    // alternative, so a new kind has to be given its handler here.
    struct Apply {
        CGameTableView& view;
        void operator()(const NotifyCardToTable& b) const { view.OnCardToTable(b); }
        void operator()(const NotifyTurnState& b) const { view.OnTurnState(b); }
        void operator()(const PlayCardsBody& b) const { view.OnCardsPlayed(b); }
        void operator()(const GiveUpBody& b) const { view.OnGaveUp(b); }
        void operator()(const SwapBottomBody& b) const { view.OnBottomSwapped(b); }
        void operator()(const PassCardsBody& b) const { view.OnCardsPassed(b); }
        void operator()(const GameEnd&) const { view.OnGameEnd(); }
    };
    std::visit(Apply{*this}, notification);
    // A settled event that never comes (a flight that never lands, an event lost) holds the table no longer than
    // the watch. Posted after the notification's groups are closed, it joins none of them.
    if (m_bSettling && m_nSettle != nSettle) Delay(SETTLE_WATCH_MS, EVT_SETTLE_WATCH, m_nSettle);
}

// Events.

uint32_t CGameTableView::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    // The boards see each event first, and one they take goes no further.
    if (m_boards.OnEvent(record)) return 1;
    const uint32_t code = record->code;
    const auto p1 = record->param1, p2 = record->param2;
    // The enter-room replies of a running game carry the table state the board refresh they raise rebuilds.
    if (code == EVT_VIEW_ENTERED_210210 || code == EVT_VIEW_ENTERED_210220) MarkTableStateFresh();
    switch (code) {
    case 80000159:
        return 1;
    case EVT_CARD_RBUTTON_DOWN:
        // A right click does what the visible buttons offer: with pass, throw or defend shown it
        // plays the selected cards, otherwise it acts as the give button.
        if (IsShown(m_pBtnPass) || IsShown(m_pBtnThrow) || IsShown(m_pBtnDefend))
            OnPlaySelected();
        else
            OnGiveCardsButton();
        return 1;
    case EVT_GIVE_CARDS:
        OnGiveCardsButton();
        return 1;
    case EVT_GIVE_UP:
        OnGiveUpButton();
        return 1;
    case EVT_SWAP_BOTTOM:
        OnSwapBottomButton();
        return 1;
    case EVT_CALL_TRUMP_SPADES:
        // The suit numbers run from 3 for spades down to 0 for diamonds, in the order of these
        // four cases.
        SelectOwnTwoOfSuit(3);
        return 1;
    case EVT_CALL_TRUMP_HEARTS:
        SelectOwnTwoOfSuit(2);
        return 1;
    case EVT_CALL_TRUMP_CLUBS:
        SelectOwnTwoOfSuit(1);
        return 1;
    case EVT_CALL_TRUMP_DIAMONDS:
        SelectOwnTwoOfSuit(0);
        return 1;
    case EVT_LAST_ROUND:
        ToggleDiscardPanel();
        return 1;
    case EVT_PASS_CARDS:
        OnPassCardsButton();
        return 1;
    case EVT_SORT:
        // Cycles through 8, 9 and 10: 8 gives 1 % 3 + 8 = 9, 9 gives 10, and 10 gives 3 % 3 + 8 =
        // 8.
        m_nSortMode = (m_nSortMode - 7) % 3 + 8;
        SortHand(m_nSortMode);
        return 1;
    case EVT_MARK_ATTACK_SIDE: {
        if (!p1) return 1;
        PlayGameStartSound();
        VeskTableBody* pBody = Body();
        for (int c = 0; c < VIEW_CHAIRS && pBody; ++c)
            if (auto* pBoard = dynamic_cast<CPlayerBoard*>(BoardAtChair(c)))
                pBoard->SetTurnMark(c == pBody->nAttacker || c == pBody->nHelper);
        ShowRoleIcons();
        return 1;
    }
    case EVT_BEGIN_PLAY:
        BeginTurnPlay();
        return 1;
    case EVT_NOTIFICATION_SETTLED:
        EndSettle(static_cast<uint32_t>(p1));
        return 1;
    case EVT_START_WATCH:
        // The number ties the watch to its own start, so one left over from an earlier start
        // doesn't cut short the present one.
        if (m_bStarting && static_cast<uint32_t>(p1) == m_nStart) FinishStartNow();
        return 1;
    case EVT_SETTLE_WATCH:
        if (m_bSettling && static_cast<uint32_t>(p1) == m_nSettle) {
            ZebLogWrite("table view: a notification's animation did not finish in %u ms; going on", SETTLE_WATCH_MS);
            EndSettle(m_nSettle);
        }
        return 1;
    case EVT_SAVE_REPLAY:
        if (m_pResultButtons[2]) {
            SaveReplayAndAnnounce();
            // Switched off after the save, so the same result is not offered for saving again.
            m_pResultButtons[2]->SetActive(FALSE);
        }
        return 1;
    case EVT_SHOW_FLIPPED_CARD: {
        // The bottom sprite receives its card number and face here, when the flip is shown, so
        // later searches by card number can find it.
        if (CCardSprite* p = Sprite(m_nBottomSprite)) {
            p->m_bFaceKnown = TRUE;
            p->m_nCardId = m_nBottomCard;
            p->UpdateImage();
        }
        PlaySound("Snd_Cai", 1, nullptr);
        int nColour = 0;
        const CString strCard = CardText(m_nBottomCard, &nColour);
        CString strLine;
        strLine.Format("<size=12>【第%d局】翻牌：<c=%d>%s<>\r\n", GameNumber(), nColour,
                       static_cast<const char*>(strCard));
        AddChatLine(strLine);
        CGameApp* pApp = GetApp();
        if (pApp && pApp->IsMatch())
            ShowMatchInfoBox();
        else
            ShowGameInfoBox();
        return 1;
    }
    case EVT_START_DEAL:
        // A flip that ends after its watch finished the start deals nothing more.
        if (!m_bStarting) return 1;
        if (GetCardSuit(m_nBottomCard, 0) == 5) BuildTrumpCallFrame();
        StartDeal();
        return 1;
    case EVT_LAID_CARD_ARRIVED:
        // The parameter is compared with the existing sprites instead of being turned back into a
        // pointer, so a value that matches none of them is ignored.
        for (int i = 0; i < GAME_CARDS; ++i)
            if (CCardSprite* p = Sprite(i); p && ToEventParam(p) == p1) {
                p->m_bMoving = FALSE;
                p->UpdateImage();
            }
        return 1;
    case EVT_TABLE_ROW: {
        VeskTableBody* pBody = Body();
        if (!p1 || !pBody) return 1;
        int nFound = 0;
        // The index counts only the sprites found, so a card without a sprite leaves no hole in
        // the row, while the group size still follows m_nTableCards.
        for (int i = 0; i < GAME_CARDS && pBody->nTableCards[i] != -1; ++i) {
            CCardSprite* p = FindSpriteByCardId(pBody->nTableCards[i]);
            if (!p) continue;
            p->m_nGroupCount = m_nTableCards;
            p->m_nIndex = nFound++;
            p->m_nState = SPRITE_STATE_ON_TABLE;
            p->UpdateImage();
        }
        return 1;
    }
    case EVT_LAID_TO_TABLE: {
        int nRun = 0;
        // Walks by card number, so cards lying aside join the row in ascending number, not in the
        // order they were laid.
        for (int nCard = 0; nCard < GAME_CARDS; ++nCard) {
            CCardSprite* p = FindSpriteByCardId(nCard);
            if (!p || p->m_nState != SPRITE_STATE_ASIDE) continue;
            p->m_nGroupCount = m_nTableCards;
            p->m_nIndex = nRun++;
            p->m_nState = SPRITE_STATE_ON_TABLE;
            p->UpdateImage();
        }
        return 1;
    }
    case EVT_TABLE_CLEARED:
        for (int i = 0; i < GAME_CARDS; ++i)
            if (CCardSprite* p = Sprite(i); p && (p->m_nState == SPRITE_STATE_ON_TABLE || p->m_nState == SPRITE_STATE_ASIDE)) {
                p->m_nState = SPRITE_STATE_GONE;
                p->UpdateImage();
            }
        m_nTableCards = 0;
        // The record's list is emptied together with the count; otherwise a later table row event
        // would bring the old cards back.
        if (VeskTableBody* pBody = Body()) std::fill(std::begin(pBody->nTableCards), std::end(pBody->nTableCards), -1);
        return 1;
    case EVT_TURN: {
        const int nChair = static_cast<int>(p1), nSeconds = static_cast<int>(p2);
        if (nSeconds <= 0 || nChair < 0 || nChair >= VIEW_CHAIRS) return 1;
        // The seconds are shortened by the wait of the notification applied last, whose arrival
        // time is in m_dwArrival.
        SetTurn(nChair, TurnSecondsLeft(nSeconds));
        ShowTurnClock();
        if (nChair == OwnChair())
            MarkPlayableCards();
        else
            ClearPlayableMarks();
        UpdateTurnButtons();
        return 1;
    }
    case EVT_TURN_PASS: {
        const int nChair = static_cast<int>(p1), nSeconds = static_cast<int>(p2);
        if (nSeconds <= 0 || nChair < 0 || nChair >= VIEW_CHAIRS) return 1;
        SetTurn(nChair, TurnSecondsLeft(nSeconds));
        ShowTurnClock();
        ShowPassButtons();
        return 1;
    }
    case EVT_HAND_FIX:
        if (!p1) return 1;
        for (int c = 0; c < VIEW_CHAIRS; ++c) {
            for (int e = 0; e < 3; ++e) {
                // Up to three cards for each chair; a slot of -1 is empty and skipped.
                const int nCard = m_nHandFix[c][e];
                if (CCardSprite* p = nCard >= 0 ? FindSpriteByCardId(nCard) : nullptr) {
                    p->m_nOwnerChair = c;
                    p->m_nState = SPRITE_STATE_HAND;
                }
            }
            // Counts the hand completely before renumbering it, since every card stores the size
            // of its group. A hand of six gets indexes 0 to 5 with a group size of 6.
            int n = 0, nIndex = 0;
            for (int nCard = 0; nCard < GAME_CARDS; ++nCard)
                if (CCardSprite* p = FindSpriteByCardId(nCard); p && p->m_nOwnerChair == c && p->m_nState == SPRITE_STATE_HAND) ++n;
            for (int nCard = 0; nCard < GAME_CARDS; ++nCard) {
                CCardSprite* p = FindSpriteByCardId(nCard);
                if (!p || p->m_nOwnerChair != c || p->m_nState != SPRITE_STATE_HAND) continue;
                p->m_nSeat = ChairToSeat(c);
                p->m_nGroupCount = n;
                p->m_nIndex = nIndex++;
                p->m_bRaised = FALSE;
                p->m_bFaceKnown = MaySeeHandOf(c) ? TRUE : FALSE;
                p->UpdateImage();
            }
            ArrangeHand(c);
            if (c == OwnChair()) SortHand(m_nSortMode);
        }
        return 1;
    case EVT_RESORT_HAND:
        SortHand(m_nSortMode);
        return 1;
    case EVT_TAKE_NEXT_CARD: {
        const int nChair = static_cast<int>(p1);
        if (nChair < 0 || nChair >= VIEW_CHAIRS) return 1;
        PlaySound("Snd_MoveCard", 1, nullptr);
        // The cursor walks through the list of taken cards, one for each event, and is checked
        // before it is used as an index.
        if (m_nTakenCursor < 0 || m_nTakenCursor >= GAME_CARDS) return 1;
        const int nCard = m_nTaken[m_nTakenCursor];
        CCardSprite* p = nCard >= 0 ? FindSpriteByCardId(nCard) : nullptr;
        if (!p) return 1;
        p->m_nSeat = ChairToSeat(nChair);
        p->m_nOwnerChair = nChair;
        p->m_nState = SPRITE_STATE_HAND;
        p->m_bRaised = FALSE;
        p->m_bFaceKnown = FALSE;
        p->m_bMoving = TRUE;
        // The sprite was found by its number above; for a hand this client may not see, the number
        // is now wiped so the card can't be looked up any more.
        if (MaySeeHandOf(nChair)) {
            p->m_bFaceKnown = TRUE;
            p->m_nCardId = nCard;
        } else {
            p->m_nCardId = -1;
        }
        // Counted after the card's state became a hand card, so it is included and takes the last
        // place: with five held before, the count is 6 and the index 5.
        p->m_nGroupCount = CountHandCards(nChair);
        p->m_nIndex = p->m_nGroupCount - 1;
        p->UpdateImage();
        const int nSeat = p->m_nSeat;
        // The first number is 150 divided by the step interval, so an interval of 15 gives 10. The
        // last angle depends on the seat: 270, 180 and 90 for seats 1 to 3, and 0 for the own
        // seat.
        FlyTo(p, p->GetHandPosition(), 150 / static_cast<int>(GetMinStepInterval()),
              nSeat == 1 ? 270.0 : (nSeat == 2 ? 180.0 : (nSeat == 3 ? 90.0 : 0.0)), EVT_CARD_TAKEN_LANDED, 0);
        ++m_nTakenCursor;
        return 1;
    }
    default:
        // Codes of this game's own range that no case handles stop here, so the card tier does not
        // see them; other codes go down to it.
        if (code >= 80000175 && code <= EVT_GAME_TIER_LAST) return 1;
        return CCardTableView::OnEvent(record);
    }
}
