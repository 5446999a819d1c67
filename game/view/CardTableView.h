#pragma once
// The card-game tier of the table view "MainGame": what every card game of the platform has on its table. One
// sprite per card, one player board per seat, the shared buttons (start, pass, throw, hint, auto-play, result,
// ask-to-see-cards and six pick and sort buttons), the turn clock, the background, the waiting animation and the
// records the hint and selection operations keep; the seat numbering; the boards re-arranged as players come and
// go; the routing of the view's events, the hand gestures, the hand queries and layout, the turn clock, the card
// layer's commands, the look-on requests and offline notices, the recording hand-over. This game's tier derives
// from it and replaces the operations marked "game tier" with its own. UI thread, also the notification entry
// points (they run under the scene lock).
//
// Every body from the server reaches this tier with its length; a body too short for what it claims, a chair
// outside 0..3 and a card id outside the card range are dropped with a line in the log, and the table stays as it
// was.
//
// Where the tier's operations live, one concern a file:
//   CardTableView.cpp           construction, the session queries, seats and boards, the table state, the skin
//                               metrics, the sprites, buttons and clock made, layout, players entering and leaving
//   CardTableViewEvents.cpp     the routing of the view's events to the operations below
//   CardTableViewGestures.cpp   the hand gestures on the own cards
//   CardTableViewHand.cpp       hand queries, selection, hand layout and the combination searches
//   CardTableViewHints.cpp      the pick, sort and hint buttons
//   CardTableViewActions.cpp    start, continue, auto-play, the result box and the default actions
//   CardTableViewClock.cpp      the turn clock, the turn display, the info boxes and the table defaults
//   CardTableViewCommands.cpp   the card layer's commands and turn notices
//   CardTableViewLookOn.cpp     look-on requests and offline notices
//   CardTableViewRecording.cpp  the hand-over of notifications to the replay recorder
//   CardTableViewInstant.cpp    the timed calls, run at once while a replay seeks
//
// Seats: seat = (chair - own chair) mod 4, seat 0 the own chair at the bottom; a looker has the chair of the player
// it watches. Boards and everything else of a player are found by seat.
//
// The game tier's names for operations of this tier: OnEnterTable "RefreshSeatsAndScores", CreateBackground
// "CreateTableDecor", OnStartButton "OnStartGameButton", OnThrowButton "OnPlaySelected", OnPassButton
// "OnPassOrCollect", ApplySoundSetting "StartBackgroundMusic", OnChairCards "OnHandShown", OnAutoPlayOn and
// OnAutoPlayOff "StartAutoPlay" and "StopAutoPlay", the two empty hooks StartDeal and DealNextCard, BeginPlay
// "OnDealFinished", CloseResultBox "OnResultBoxClosed", ShowActionButtons "ShowGameButtons", UpdateTurnControls
// "UpdateTurnButtons", AutoPlayStep "AutoAct", ShowInfoBox "ShowGameInfoBox", RefreshHandButtons
// "UpdateButtonsBySelection", SendPlayCards "PlaySelectedCards", LoadSkinMetrics "PublishTableMetrics",
// RecordNormalNotification "RecordNormalRoomNotification", RecordReplaySnapshot "RecordResultSnapshot",
// OnStartupComplete "OnStartupDone", FindSprite "FindSpriteByCardId", FindHandSprite "TakeHandSprite",
// GetOwnHandCards / GetSelectedCards / GetOwnCardsOfCount "CollectHandCards" / "CollectSelectedCards" /
// "CollectCardsOfGroupSize", LayOutHand "ArrangeHand", RevealHand "ShowHandCards", IsWatchedHandShown
// "CanLookerSeeHand", ShowPassMark "ShowActionText", SendCardGameData "SendCardGameCommand", OnTurnMoved /
// OnTurnRestarted "OnCardNotice221165" / "OnCardNotice221168", OnCardsThrown / OnPlayerPassed "OnCardToTable" /
// "OnTurnState", PlaceRemainingCount its hand-size notice; m_nDragAnchor is its last-card word and m_LastHint and
// m_HintBase its two arrays of 68 words.

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/rules/Combination.h"
#include "game/view/CardSpriteBase.h"
#include "game/view/GameViewBase.h"
#include "game/view/InstantTimeline.h"
#include "net/protocol/CardRecords.h"
#include "net/protocol/MessageIds.h"
#include "platform/base/Types.h"

class CButtonObject;
class CCanvasObject;
class CCardPlayerBoard;
class CCardRules;
class CNumberDisplay;
class CPictureObject;
struct PlayerRecord;
struct SeatTimerRecord;

constexpr int VIEW_MAX_BOARDS = 8;
constexpr int VIEW_CARD_LIST = 64;
constexpr int VIEW_CHAIRS = 4;
constexpr int VIEW_VALUE_COUNTS = 16;

// Events of the view (80000000 + n); the game tier takes some of these codes itself.
constexpr uint32_t EVT_VIEW_ROUND_NOTICE = 80000002;
constexpr uint32_t EVT_VIEW_REPLAY_STARTED = 80000003;
constexpr uint32_t EVT_VIEW_START = 80000004;
constexpr uint32_t EVT_VIEW_LOOK_ON_ANSWER = 80000007;
constexpr uint32_t EVT_VIEW_ENTERED_210200 = 80000011;
constexpr uint32_t EVT_VIEW_ENTERED_210210 = 80000012;
constexpr uint32_t EVT_VIEW_ENTERED_210220 = 80000013;
constexpr uint32_t EVT_VIEW_PLAYER_ENTERED = 80000014;
constexpr uint32_t EVT_VIEW_LOOKER_JOINED = 80000015;
constexpr uint32_t EVT_VIEW_PLAYER_LEFT = 80000016;
constexpr uint32_t EVT_VIEW_LOOKER_LEFT = 80000017;
constexpr uint32_t EVT_VIEW_SEATING_DONE = 80000018;
constexpr uint32_t EVT_VIEW_TABLE_CHANGED = 80000020;
constexpr uint32_t EVT_VIEW_MATCH_RANKS = 80000022;
constexpr uint32_t EVT_VIEW_MATCH_SEAT = 80000030;
constexpr uint32_t EVT_VIEW_MATCH_RESULT_SHOWN = 80000052;
constexpr uint32_t EVT_VIEW_MATCH_RESULT_SHOWING = 80000053;
constexpr uint32_t EVT_VIEW_SETTINGS_APPLIED = 80000077;
constexpr uint32_t EVT_VIEW_CHANGE_TABLE = 80000093;
constexpr uint32_t EVT_VIEW_PLATFORM_201302 = 80000094;
constexpr uint32_t EVT_VIEW_DEAL_STEP = 80000098;
constexpr uint32_t EVT_VIEW_CLOCK_TICK = 80000099;
constexpr uint32_t EVT_VIEW_RESULT_BOX_DRAG = 80000100;
constexpr uint32_t EVT_VIEW_GAME_END_WAIT = 80000101;
constexpr uint32_t EVT_VIEW_PRESS_ANYWHERE = 80000102;
constexpr uint32_t EVT_VIEW_RESULT_ROW_ENTER = 80000103;
constexpr uint32_t EVT_VIEW_RESULT_ROW_LEAVE = 80000104;
constexpr uint32_t EVT_VIEW_DELAYED_PASS = 80000141;
// Buttons.
constexpr uint32_t EVT_BTN_THROW = 80000117;
constexpr uint32_t EVT_BTN_PASS = 80000118;
constexpr uint32_t EVT_BTN_REMIND = 80000119;
constexpr uint32_t EVT_BTN_ASK_CARD_VIEW = 80000120;
constexpr uint32_t EVT_BTN_ASK_CARD_VIEW2 = 80000121;
constexpr uint32_t EVT_BTN_CHECK_RESULT = 80000122;
constexpr uint32_t EVT_BTN_RESULT_CLOSE = 80000123;
constexpr uint32_t EVT_BTN_RESULT_CONTINUE = 80000124;
constexpr uint32_t EVT_BTN_SORT1 = 80000125;
constexpr uint32_t EVT_BTN_SORT2 = 80000126;
constexpr uint32_t EVT_BTN_SORT3 = 80000127;
constexpr uint32_t EVT_BTN_SORT_BIG = 80000128;
constexpr uint32_t EVT_BTN_SORT_BOMB = 80000129;
constexpr uint32_t EVT_BTN_SORT_TYPE = 80000130;
constexpr uint32_t EVT_BTN_SORT_ALT = 80000131;
constexpr uint32_t EVT_BTN_AUTO_PLAY = 80000132;
constexpr uint32_t EVT_BTN_CLOSE_WINDOW = 80000133;
constexpr uint32_t EVT_BTN_NOTHING = 80000134;
constexpr uint32_t EVT_BTN_TABLE_OPTION_FIRST = 80000135;
constexpr uint32_t EVT_BTN_TABLE_OPTION_LAST = 80000138;

// The card-game data record: {room, user, sub-code, 0, payload length} and the payload.
constexpr DWORD CARD_DATA_HEAD_SIZE = sizeof(CardGameDataHead);
// A chair's cards: {not read, chair, count, count card ids}.
constexpr DWORD CHAIR_CARDS_HEAD_SIZE = sizeof(ChairCardsHead);
// Notification bodies as this tier reads them.
constexpr DWORD LOOK_ON_REQUEST_SIZE = sizeof(IdentityBody);
constexpr DWORD LOOK_ON_ANSWER_SIZE = sizeof(AnswerBody);
constexpr DWORD TURN_MOVED_MIN_SIZE = sizeof(TurnNoticeBody);
// The lead on the table in the table's card state: the lead chair, then its combination.
constexpr DWORD TABLE_LEAD_CHAIR_OFFSET = 0;
constexpr DWORD TABLE_LEAD_COMBINATION_OFFSET = 4;
constexpr DWORD TABLE_CARD_STATE_SIZE = 4 + sizeof(CombinationEntry);

// Combination kind masks of the hint and pick searches.
constexpr uint32_t HINT_KINDS = 0x81767;
constexpr uint32_t BOMB_PICK_KIND = 0x80000;
constexpr uint32_t PASS_MARK_KIND = 0x20000000;

constexpr double VIEW_BUTTON_DEPTH = 10000.0;
constexpr double VIEW_CLOCK_DEPTH = 10500.0;
constexpr double VIEW_BACKGROUND_DEPTH = -999990.0;
// The game's info box at the table's top left, when its picture is missing.
constexpr int REPLAY_PANEL_INFO_HEIGHT = 92;
constexpr double VIEW_WAIT_ANIM_DEPTH = 52000.0;
constexpr int VIEW_TOOLTIP_WIDTH = 120;
constexpr uint32_t CLOCK_TICK_MS = 1000;
constexpr uint32_t ASK_BUTTON_PAUSE_MS = 15000;
constexpr uint32_t AUTO_PLAY_OFF_PAUSE_MS = 5000;
constexpr uint32_t HOVER_AFTER_RAISE_MS = 300;

// The signed 32-bit word at a byte offset of a body whose length the caller has checked.
inline int32_t BodyWordAt(const BYTE* pBody, size_t nOffset)
{
    int32_t v;
    std::memcpy(&v, pBody + nOffset, 4);
    return v;
}

class CCardTableView : public CGameViewBase {
public:
    explicit CCardTableView(CGameApp* pApp);
    CCardTableView();
    ~CCardTableView() override = default;

    // Names the view, then builds the table (Create).
    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;
    // The background, sprites, boards, clock and buttons laid over the view's rectangle.
    void OnViewResized() override;
    // Seat 0's board takes the own chair; in replay mode the panel is centred in the view.
    void OnStartupComplete() override;
    void ArrangeTable() override;
    void RelayoutTable() override;
    // Every card collected, the boards' round marks, boxes and action buttons cleared (game tier).
    void ResetCardsAndBoards() override;
    // A game's table rebuilt: presence, hands, clock, turn and buttons (game tier).
    void AddRoundHeader() override;
    void SendPlatformRequest201302() override;

    // The table.
    virtual void Create();
    virtual BYTE* GetTableState();
    virtual SeatTimerRecord* GetSeatRecord(int nChair);
    virtual int GetCardCount() { return CARD_TIER_MAX_CARDS; }
    virtual void RecordNotification(DWORD dwId, const BYTE* pData, DWORD nLength);
    virtual void RecordNormalNotification(DWORD dwId, const BYTE* pData, DWORD nLength);
    virtual void RecordMatchNotification(DWORD dwId, const BYTE* pData, DWORD nLength);
    virtual void RecordReplaySnapshot() {}
    virtual CGameApp* GetApp();

    // Board maintenance.
    virtual void OnMatchSeat();
    virtual void OnEnterTable();
    virtual void RefreshPlayerBoards();
    virtual void RefreshPlayerBoards2();
    virtual void OnPlayerEntered(const PlayerRecord* pRecord);
    virtual void OnPlayerLeft(const PlayerRecord* pRecord);
    virtual void OnLookerJoined(const PlayerRecord* /*pRecord*/) {}
    virtual void OnPlatformNotice211020(EventParam /*param*/) {}
    virtual void ArrangeTableBoards();
    virtual void ArrangeSeatedBoards();

    // Routing.
    virtual uint32_t OnSpriteCommand(const EventRecord* record);
    virtual uint32_t DispatchButton(const EventRecord* record);
    virtual uint32_t OnDelayedCommand(const EventRecord* record);

    // Creators (each adds its object to the scene under the view first).
    virtual void CreatePlayerBoards(int nCount);
    virtual void CreateCardSprites();
    virtual void RegisterSpriteCommands();
    virtual void CreateButtons();
    virtual void CreateClock();
    virtual void CreateBackground();
    virtual CButtonObject* CreateButton(const char* pszResource, const EventRecord* pClick, const char* pszTooltip,
                                        int nOption, uint32_t nCreateFlags, uint32_t nBodyFlags);
    virtual void CreateTooltip(CEngineObject* pTarget, const char* pszText);

    // Buttons and actions.
    virtual void OnStartButton();
    virtual void OnThrowButton();
    virtual void OnPassButton();
    virtual void OnRemindButton();
    virtual void AutoSelectHint();
    virtual int SelectGroupKeepingHint();
    virtual void OnClockTick();
    virtual void ToggleAutoPlay();
    virtual void SetAutoPlay(int bOn);
    virtual void ApplySoundSetting();
    virtual void ToggleResultBox();
    virtual void AskToSeeCards();
    virtual void AnswerLookOnRequest(int nLookerId, int bAllow);
    virtual void ChangeTable();
    virtual void PickSingles(uint32_t nCode);
    virtual void PickPairs(uint32_t nCode);
    virtual void PickTriples(uint32_t nCode);
    virtual void PickBombs(uint32_t nCode);
    virtual void ToggleCountSort();
    virtual void ToggleAltSort();
    virtual void ToggleSizeSort();

    // The card layer's notifications and commands; every body comes with its length.
    virtual void OnPlayerStarted(int nChair);
    virtual void OnGameStart();
    virtual void OnPlayerOffline(int nUserId);
    virtual void OnLookOnReply(const LookOnAnswerBody& body);
    virtual void OnLookOnRequest(const LookOnRequestBody& body);
    virtual void OnCardGameData(const CardGameData& data);
    // A sub-code's payload (nLength bytes), decoded by the command that reads it.
    virtual void OnCardGameCommand(DWORD dwSubCode, const BYTE* pPayload, DWORD nLength);
    virtual void OnCardGameCommand2(DWORD dwSubCode, const BYTE* pPayload, DWORD nLength);
    virtual void OnCardsThrown(const PlayRecord& play);
    virtual void OnPlayerPassed(const CardTurnStateBody& body);
    virtual void OnChairCards(const ChairCards& cards);
    virtual void OnTurnMoved(const TurnNoticeBody& body);
    virtual void OnTurnRestarted();
    virtual DWORD SendCardGameData(DWORD dwSubCode, int nLength, const void* pPayload, int bWantReply);
    virtual void OnAutoPlayOn(int nChair);
    virtual void OnAutoPlayOff(int nChair);
    virtual void ResetTable();
    virtual void ShowStartButton();

    // The deal and the end of a game.
    virtual void StartDeal() {}
    virtual void DealNextCard() {}
    virtual void BeginPlay();
    virtual void ResetAfterGameEnd();
    virtual void CloseResultBox();
    virtual void OnContinueButton();
    virtual void ShowMatchRanks();
    virtual void RefreshOwnBoard();
    virtual void ShowWaitingAnimation();
    virtual void HideWaitingAnimation();
    virtual void OnBoardsReset();

    // Turns, hands, selection and combinations. Card lists hold VIEW_CARD_LIST ids, -1 for none.
    virtual void PlayThrowSound(uint32_t nKind, int nCount);
    virtual void ShowPassMark(int nChair, uint32_t nKind, int nUnused);
    virtual void LayOutHand(int nChair);
    virtual void PlaceRemainingCount(int nChair, int nCount);
    virtual void OrderOtherHand(int nChair);
    virtual void SortHand(int nMode);
    virtual void OnCardClick(CCardSpriteBase* pSprite);
    virtual void ClearSelection();
    virtual void AutoPickLead();
    virtual int PickLowestOfCount(int n);
    virtual int SelectCardsOfValue(int nValue);
    virtual void StartClock();
    virtual void StopClock();
    virtual void ShowActionButtons(int bShow);
    virtual void UpdateTurnControls();
    virtual void HideActionButtons();
    virtual void AutoPlayStep();
    virtual void ShowInfoBox();
    virtual void ShowMatchInfoBox();
    virtual void AutoPlayTick();
    virtual void SelectCards(const int32_t* pCards, int nCount);
    virtual void SelectValueGroupsOf(int n);
    virtual int SelectCombinationOfKind(const int32_t* pCards, int nCount, uint32_t nMask, int bSelect);
    virtual int SelectOwnCombinationOfKind(uint32_t nMask, int bSelect);
    virtual void MarkTableCardsDone(int nChair);
    virtual int SmartSelect();
    virtual void RefreshHandButtons();
    virtual void ShowPassHint();
    // The next combination of the hand (of a kind in nMask) that beats pFound, which starts as the base; its ids
    // go into pOut (nOutSize entries, -1 after the last). 1 when one was found.
    virtual int FindBeatingCombination(const int32_t* pHand, int nHandCount, int32_t* pOut, int nOutSize,
                                       CombinationEntry base, CombinationEntry* pFound, uint32_t nMask, int nFlag);
    // As FindBeatingCombination, the runs and bombs tried from the longest down.
    virtual int HintSearch(const int32_t* pHand, int nHandCount, int32_t* pOut, int nOutSize, CombinationEntry base,
                           CombinationEntry* pFound, uint32_t nMask, int nFlag);
    virtual void RevealHand(int nChair, const int32_t* pCards, int n);
    virtual DWORD SendPlayCards(const int32_t* pCards, int nCount);
    virtual void SendTableOption(int nValueA, int nValueB);
    virtual CCardSpriteBase* FindSprite(int nCardId);
    virtual CCardSpriteBase* FindHandSprite(int nChair, int nCardId);
    virtual CCardSpriteBase* FindHandSpriteAt(int nChair, int nIndex);
    virtual int IsWatchedHandShown();
    virtual int CountSprites(int nChair, int nState);
    virtual int IsOppositeChair(int nChair);
    virtual int GetSelectedCards(int32_t* pOut);
    virtual int GetOwnCardsOfCount(int32_t* pOut, int n);
    virtual int GetOwnHandCards(int32_t* pOut);
    virtual int CountHandByValue(int32_t* pCounts, int n);
    virtual int CountDistinctValues(const int32_t* pCards, int nCount);
    virtual int SortCardsDescending(int32_t* pCards, int n);
    virtual int CountSelectedCards();

    // Metrics and seats.
    virtual void LoadSkinMetrics();
    virtual int SeatToChair(int nSeat);
    virtual int ChairToSeat(int nChair);
    virtual int PrevSeat(int nSeat);
    virtual int NextSeat(int nSeat);
    virtual int PrevChair(int nChair);
    virtual int NextChair(int nChair);
    virtual void SetTurn(int nChair, int nSeconds);

    // Replay seeks (CardTableViewInstant.cpp). While instant, the view's timed steps go to its timeline and run
    // to their end at FinishInstantSteps, in order and with their completions; the engine gets what it declines.
    void SetInstant(BOOL bOn);
    BOOL IsInstant() const { return m_bInstant; }
    void FinishInstantSteps();
    // Stops the view's timed steps still running in the engine (the turn clock aside): the table is about to be
    // laid anew and no flight of before may land on it.
    virtual void CancelSteps();
    // FALSE while something the view shows is still on its way, or waits for it.
    virtual BOOL IsTableSettled() { return TRUE; }
    EventGroup* BeginGroup() override;
    EventGroup* NextGroup() override;
    void EndGroup() override;
    uint64_t Delay(uint32_t ms, const EventRecord* record) override;
    uint64_t MoveToOverTime(CEngineObject* object, int32_t x, int32_t y, double speed, double acceleration,
                            double limit, const EventRecord* record) override;
    uint64_t RotateTo(CEngineObject* object, double step, double target, uint32_t interval,
                      const EventRecord* record) override;
    uint64_t FlipImage(CPictureObject* picture, int32_t angleStep, int32_t endAngle, const ImageRefState* other,
                       uint32_t interval, const EventRecord* record) override;
    uint64_t FadeTo(CEngineObject* object, double step, double target, uint32_t interval,
                    const EventRecord* record) override;
    uint64_t ShowHideLater(CEngineObject* object, BOOL show, const EventRecord* record) override;
    uint64_t RepeatEvent(uint32_t interval, int32_t count, const EventRecord* record) override;
    void StopTimedEvent(uint64_t id) override;
    void StopTimedEventsOf(uint32_t id) override;

    // The board of a chair; null for a chair without a seat or a seat without a board.
    CCardPlayerBoard* BoardAtChair(int nChair);
    CCardPlayerBoard* BoardAtSeat(int nSeat);
    CCardSpriteBase* GetSprite(int nIndex);
    int GetSpriteCount();
    int IsOwnHandSprite(const CCardSpriteBase* pSprite);

    // Read by the tiers above and by tests.
    CButtonObject* GetStartButton() const { return m_pBtnStart; }
    CButtonObject* GetAutoPlayButton() const { return m_pBtnAutoPlay; }
    CButtonObject* GetAskCardViewButton() const { return m_pBtnAskCardView; }
    CNumberDisplay* GetClock() const { return m_pClock; }
    CPictureObject* GetWaitAnim() const { return m_pWaitAnim; }
    CPictureObject* GetBackground() const { return m_pBackground; }
    int IsAutoPlay() const { return m_bAutoPlay; }
    int GetDragAnchor() const { return m_nDragAnchor; }
    int GetSortMode() const { return m_nSortMode; }
    int GetPrevSortMode() const { return m_nPrevSortMode; }
    int GetPickKind() const { return m_nPickKind; }
    uint64_t GetClockTickEvent() const { return m_clockTickEvent; }
    int GetClockOverdue() const { return m_nClockOverdue; }
    int GetBoardCount() const { return m_nBoardCount; }
    const CombinationEntry& GetLastHint() const { return m_LastHint; }

protected:
    // The application's chair count (3 or 4) and its own chair.
    int Chairs();
    int OwnChair();
    BOOL IsLooker();
    BOOL IsGamePlaying();
    // The seconds of a turn and the level of the game, as the application keeps them.
    int TurnSeconds();
    int LevelValue();
    // The lead on the table: its chair (-1 when the table is free) and its combination (empty without a lead).
    int TableLeadChair();
    CombinationEntry TableCombination();
    // The own hand's sprites in sprite order.
    template <typename F> void ForEachOwnHandSprite(F fn);
    // Sorting helper: the sprites take the hand indexes 0, 1, ... in the order of their keys.
    void OrderByKeys(CCardSpriteBase** ppSprites, int64_t* pKeys, int n, bool bHighestFirst);
    // The own hand's card ids (VIEW_CARD_LIST entries, -1 after them) and their counts by value; answers how many.
    int OwnHandWithCounts(int32_t* pHand, int32_t* pCounts);
    // One step of the card tier's pick buttons.
    void PickGroups(uint32_t nCode, const int* pCounts, int nCountsLength, bool bBombs);
    void SetButtonPicture(CButtonObject* pButton, const char* pszResource);
    void PlaceButtons();
    // The replay bar, in replay mode, where it hides nothing of the game.
    void PlaceReplayPanel();
    // A short line in the daily log for a body that was dropped.
    void DropBody(const char* pszWhat, DWORD dwLength);

    HCURSOR m_hHandCursor = nullptr;
    HCURSOR m_hArrowCursor = nullptr;
    CCardSpriteBase* m_pCardSprites[CARD_TIER_MAX_CARDS] = {};
    CCanvasObject* m_pInfoBox = nullptr;
    CNumberDisplay* m_pInfoBaseScore = nullptr;
    CPictureObject* m_pBackground = nullptr;
    int m_nBoardCount = 0;
    CCardPlayerBoard* m_pBoards[VIEW_MAX_BOARDS] = {};
    int m_nDealCount = 0;
    int m_nDragAnchor = 0;
    int m_nSelectionState = 0;
    CButtonObject* m_pBtnStart = nullptr;
    int m_bAutoPlay = 0;
    uint32_t m_dwAutoPlayOffTime = 0;
    CButtonObject* m_pBtnPass = nullptr;
    CButtonObject* m_pBtnThrow = nullptr;
    CButtonObject* m_pBtnRemind = nullptr;
    CPictureObject* m_pPassHint = nullptr;
    CButtonObject* m_pBtnAutoPlay = nullptr;
    CButtonObject* m_pBtnCheckResult = nullptr;
    CButtonObject* m_pBtnAskCardView = nullptr;
    CButtonObject* m_pBtnSort1 = nullptr;
    CButtonObject* m_pBtnSort2 = nullptr;
    CButtonObject* m_pBtnSort3 = nullptr;
    CButtonObject* m_pBtnSortBomb = nullptr;
    CButtonObject* m_pBtnSortBig = nullptr;
    CButtonObject* m_pBtnSortType = nullptr;
    int m_nPickKind = 0;
    int m_nSortMode = 0;
    int m_nPrevSortMode = 0;
    CPanelObject* m_pResultBox = nullptr;
    int m_nResultValues[VIEW_MAX_BOARDS] = {};
    CCanvasObject* m_pAvatarPopup = nullptr;
    CPanelObject* m_pResultBoxAction = nullptr;
    uint64_t m_clockTickEvent = 0;
    CNumberDisplay* m_pClock = nullptr;
    int m_nClockOverdue = 0;
    CombinationEntry m_LastHint{};
    CombinationEntry m_HintBase{};
    CPictureObject* m_pWaitAnim = nullptr;
    int m_nAutoPlayDelay = 2;
    int m_nAutoPlayTicks = 0;

private:
    // The ids of the timed steps the view handed the engine, the latest last; CancelSteps stops them.
    uint64_t KeepStep(uint64_t id);
    CInstantTimeline m_instant;
    BOOL m_bInstant = FALSE;
    std::vector<uint64_t> m_engineSteps;
};

template <typename F> void CCardTableView::ForEachOwnHandSprite(F fn)
{
    const int nOwn = OwnChair();
    const int n = GetSpriteCount();
    for (int i = 0; i < n; ++i) {
        CCardSpriteBase* pSprite = m_pCardSprites[i];
        if (pSprite && pSprite->m_nState == SPRITE_STATE_HAND && pSprite->m_nOwnerChair == nOwn) fn(pSprite);
    }
}
