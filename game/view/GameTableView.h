#pragma once
// This game's table view "MainGame": the 54 cards, the four boards, the action buttons of each phase, the turn
// clock and the table's decorations; it turns the player's clicks into game requests and the server's
// notifications into card flights, sounds and chat lines. The tiers below give the seats, boards, clock and the
// card layer's commands; this tier replaces what the game needs.
//
// Notifications reach it through OnGameNotification, which checks every body against its size and every chair,
// card id and sprite index against its range before anything changes (a bad body is logged and dropped), and which
// holds them back while the start of a game (the flip and the deal) is still on the screen: they are applied in
// order once play begins. A replay feeds the same path. UI thread.
//
// Where the tier's operations live (the card tier's are listed in CardTableView.h):
//   GameTableView.cpp         construction, creation, layout, the table state, the table's events and the
//                             notification path (OnGameNotification and its hold-back)
//   GameTableViewPlay.cpp     a game on the table: the flip, the deal, the turns, the laid, given, passed and
//                             swapped cards, the round ends with their refills, the result box
//   GameTableViewActions.cpp  the player's side: sorting, selection, the buttons of each phase, the game requests,
//                             auto-play, the clock, hints and card marks, decorations, sounds and voices
//   GameTableViewReplay.cpp   the table and a replay: settling, the stop before a seek, the hands after a deal

#include <optional>
#include <cstdint>
#include <deque>
#include <variant>
#include <vector>

#include "game/rules/VeskTableState.h"
#include "game/view/CardSprite.h"
#include "game/view/CardTableView.h"
#include "game/view/TableBoards.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlayRecords.h"

class CGameDataHolder;

// Events the game tier takes (80000000 + n).
constexpr uint32_t EVT_GIVE_CARDS = 80000146;
constexpr uint32_t EVT_GIVE_UP = 80000147;
constexpr uint32_t EVT_SWAP_BOTTOM = 80000148;
constexpr uint32_t EVT_CALL_TRUMP_SPADES = 80000149;
constexpr uint32_t EVT_CALL_TRUMP_HEARTS = 80000150;
constexpr uint32_t EVT_CALL_TRUMP_CLUBS = 80000151;
constexpr uint32_t EVT_CALL_TRUMP_DIAMONDS = 80000152;
constexpr uint32_t EVT_LAST_ROUND = 80000153;
constexpr uint32_t EVT_PASS_CARDS = 80000154;
constexpr uint32_t EVT_SORT = 80000155;
constexpr uint32_t EVT_MARK_ATTACK_SIDE = 80000156;
constexpr uint32_t EVT_BEGIN_PLAY = 80000157;
constexpr uint32_t EVT_SAVE_REPLAY = 80000158;
constexpr uint32_t EVT_SHOW_FLIPPED_CARD = 80000160;
constexpr uint32_t EVT_START_DEAL = 80000161;
constexpr uint32_t EVT_LAID_CARD_ARRIVED = 80000165;
constexpr uint32_t EVT_TABLE_ROW = 80000166;
constexpr uint32_t EVT_LAID_TO_TABLE = 80000167;
constexpr uint32_t EVT_TABLE_CLEARED = 80000168;
constexpr uint32_t EVT_TURN = 80000169;
constexpr uint32_t EVT_TURN_PASS = 80000170;
constexpr uint32_t EVT_HAND_FIX = 80000171;
constexpr uint32_t EVT_RESORT_HAND = 80000172;
constexpr uint32_t EVT_TAKE_NEXT_CARD = 80000174;
constexpr uint32_t EVT_GAME_TIER_LAST = 80000183;
// The last timed step of a notification has run: the next held notification may come (param1: its settle number).
constexpr uint32_t EVT_NOTIFICATION_SETTLED = 80000184;
// A notification's steps have had their time: if its settled event has not come, the held ones come anyway
// (param1: the settle number it watches).
constexpr uint32_t EVT_SETTLE_WATCH = 80000185;
// How long a notification's steps may hold the ones behind it, on the engine's time.
constexpr uint32_t SETTLE_WATCH_MS = 6000;
// The flip and the deal have had their time: what of them has not come comes at once (param1: the start's number).
constexpr uint32_t EVT_START_WATCH = 80000186;
constexpr uint32_t START_WATCH_MS = 45000;

// Table status flags of the header.
constexpr int32_t TABLE_PHASE_GIVING = 0x80;
constexpr int32_t TABLE_PHASE_PLAY = 0x100;
constexpr int32_t TABLE_PHASE_PASSING = 0x800;

// The game's result as the table applies it: the records of the result itself go to the holder and the session.
struct GameEnd {};
// A game notification the view applies in its turn.
using GameNotification = std::variant<NotifyCardToTable, NotifyTurnState, PlayCardsBody, GiveUpBody, SwapBottomBody,
                                      PassCardsBody, GameEnd>;

constexpr int GAME_CARDS = 54;
constexpr int SORT_MODE_SUIT = 8;
constexpr int SORT_MODE_TRUMP_GAP = 9;
constexpr int SORT_MODE_VALUE = 10;

class CGameTableView : public CCardTableView {
public:
    explicit CGameTableView(CGameApp* pApp);
    CGameTableView();
    ~CGameTableView() override;

    // The engine's add.
    void Create() override;
    uint32_t OnEvent(const EventRecord* record) override;
    void OnViewResized() override;
    void OnStartupComplete() override;
    void ResetCardsAndBoards() override;
    void RestoreTable() override;
    void AddRoundHeader() override { RestoreTable(); }
    // The card tier's board refresh sets every taken chair's board and then restores the table; a restore that
    // does not rebuild a running game refreshes the seats, which sets each of those boards again at once: then
    // they are set there alone.
    void RefreshPlayerBoards() override;
    BYTE* GetTableState() override;
    SeatTimerRecord* GetSeatRecord(int nChair) override;
    int GetCardCount() override { return GAME_CARDS; }
    void RecordNormalNotification(DWORD dwId, const BYTE* pData, DWORD nLength) override
    {
        RecordNormalRoomNotification(dwId, pData, nLength);
    }
    void RecordReplaySnapshot() override { RecordResultSnapshot(); }
    void OnEnterTable() override { RefreshSeatsAndScores(); }
    void OnPlayerEntered(const PlayerRecord* pRecord) override;
    void OnPlayerLeft(const PlayerRecord* pRecord) override;
    void CreatePlayerBoards(int nCount) override;
    void CreateCardSprites() override;
    void CreateButtons() override;
    void CreateBackground() override;
    void OnStartButton() override { OnStartGameButton(); }
    void OnThrowButton() override { OnPlaySelected(); }
    void OnPassButton() override { OnPassOrCollect(); }
    void OnClockTick() override;
    void ToggleAutoPlay() override;
    void ApplySoundSetting() override { StartBackgroundMusic(); }
    void OnPlayerStarted(int nChair) override;
    void OnGameStart() override;
    void OnCardGameCommand2(DWORD dwSubCode, const BYTE* pPayload, DWORD nLength) override;
    void OnChairCards(const ChairCards& cards) override { OnHandShown(cards); }
    void OnAutoPlayOn(int nChair) override { StartAutoPlay(nChair); }
    void OnAutoPlayOff(int nChair) override { StopAutoPlay(nChair); }
    void ResetTable() override;
    // The table as after a game and then as a new table starts it (ResetAfterGameEnd, then ResetTable), with the
    // deck stacked once, for a scene that is used again from the start.
    void ResetAfterGameAndTable();
    void ShowStartButton() override;
    void StartDeal() override;
    void DealNextCard() override;
    void BeginPlay() override { OnDealFinished(); }
    void CloseResultBox() override { OnResultBoxClosed(); }
    void SortHand(int nMode) override;
    void OnCardClick(CCardSpriteBase* pSprite) override;
    void ShowActionButtons(int bShow) override { ShowGameButtons(bShow); }
    void UpdateTurnControls() override { UpdateTurnButtons(); }
    void HideActionButtons() override;
    void AutoPlayStep() override { AutoAct(); }
    void ShowInfoBox() override { ShowGameInfoBox(); }
    void AutoPlayTick() override;
    void RefreshHandButtons() override { UpdateButtonsBySelection(); }
    DWORD SendPlayCards(const int32_t* pCards, int nCount) override;
    void LoadSkinMetrics() override { PublishTableMetrics(0, 0); }
    void SetTurn(int nChair, int nSeconds) override;

    // The game tier's own names for its operations.
    void RefreshSeatsAndScores();
    void OnStartGameButton();
    void OnPlaySelected();
    void OnPassOrCollect();
    void StartAutoPlay(int nChair);
    void StopAutoPlay(int nChair);
    void StartBackgroundMusic();
    void OnHandShown(const ChairCards& cards);
    void OnDealFinished();
    void BeginTurnPlay(); // event 80000157
    void OnResultBoxClosed();
    void ShowGameButtons(int bShow);
    void UpdateTurnButtons();
    void AutoAct();
    void ShowGameInfoBox();
    void UpdateButtonsBySelection();
    DWORD PlaySelectedCards(const int32_t* pCards, int nCount);
    void PublishTableMetrics(int nUnused1, int nUnused2);
    CGameDataHolder* GetGameDataHolder();
    void ToggleCardCounter() { m_boards.ToggleCardCounter(); }
    // The card tier's arrangement, then the counter's names.
    void ArrangeTable() override;
    // The card counter, the settings board and the lottery board.
    CTableBoards& Boards() { return m_boards; }
    void OnGameEnd();
    // A line in the chat, once a run, when there is no sound output.
    void TellWhenSilent();
    void RefreshRankingPage();
    void ShowResultBox();

    // The live path of every game notification, decoded: applied now, or held back behind what still runs.
    void OnGameNotification(const GameNotification& notification);
    // A table-state record has just arrived: the next rebuild reads it. Rebuilds asked for otherwise (the player
    // list's events) while a game is on the screen leave the cards where the notifications put them.
    void MarkTableStateFresh() { m_bTableStateFresh = 1; }
    // Notifications held back behind the start of a game.
    size_t PendingNotifications() const { return m_pending.size(); }

    // The play notifications; each checks its record's chairs, cards and counts first.
    void OnCardToTable(const NotifyCardToTable& body);
    void OnTurnState(const NotifyTurnState& body);
    void OnCardsPlayed(const PlayCardsBody& body);
    void OnGaveUp(const GiveUpBody& body);
    void OnBottomSwapped(const SwapBottomBody& body);
    void OnCardsPassed(const PassCardsBody& body);

    // The game requests of the table.
    void OnGiveCardsButton();
    void OnGiveUpButton();
    void OnSwapBottomButton();
    void OnPassCardsButton();
    DWORD SendPlayCardsBody(const int32_t* pCards, int nCount);

    // Replay (GameTableViewReplay.cpp): the table settled, the steps of before stopped with what waits for them,
    // a tournament recording with the game's plays, and the other hands shown after a replayed deal (FALSE
    // outside replay mode).
    BOOL IsTableSettled() override;
    void CancelSteps() override;
    void RecordMatchNotification(DWORD dwId, const BYTE* pData, DWORD nLength) override;
    BOOL ShowReplayHands();

    // Replay recording hooks (nothing without a recorder).
    void RecordNormalRoomNotification(DWORD dwId, const BYTE* pData, DWORD nLength);
    void RecordResultSnapshot();
    void SaveReplayAndAnnounce();

    // Hints, marks and small views of the table.
    void MarkPlayableCards();
    void ClearPlayableMarks();
    void ClearUnplayableMarks();
    void MarkUnplayableCards();
    void HintPlayCard(int bAttacking);
    void HintThrowIn();
    int CanSwapBottomNow();
    int CountHandCards(int nChair);
    int CountPlayedCards();

    // Buttons, clock and roles.
    void LayoutActionButtons();
    void LayoutGiveButtons();
    void ShowGiveButtons();
    void HideGiveButtons();
    void ShowPassButtons();
    void HidePassButtons();
    void ShowSwapButton();
    void HideSwapButton();
    void ShowTurnClock();
    void HideTurnClock();
    void ShowRoleIcons();

    // Decorations, sounds and voices.
    CardPoint GetFlippedCardPosition();
    void ShowFlippedCard(int nCard);
    void HideFlippedCard();
    void BuildTrumpCallFrame();
    void HideTrumpCallFrame();
    void ShowDeckFrame();
    void HideDeckFrame();
    void AddRoundCard(int nCard);
    void CloseRoundCards();
    void ToggleDiscardPanel();
    void HideDiscardPanel();
    void DrawDiscardPile();
    void CreateRestCardCounter();
    void UpdateRestCardCounter();
    void PlayGameStartSound();
    void PlayThrowSound(int nChair, int nCard);
    void PlayActionVoice(int nChair, int nKind);

    // Restore and turn.
    // The layout of what the table's state places: the cards, hands, boards, the start and turn buttons, the clock,
    // the info box, the trump's frame and the flipped card.
    void LayOutForState();
    // After the table is restored: laid out whole when the table's size or its cards' sizes changed since the last
    // layout, else for its state only.
    void LayOutRestored();
    void ResetRoundState();
    // Every sprite back to a blank deck card at its own place in the deck.
    void StackDeck();
    // ResetTable's work; the deck is left as it lies unless bStackDeck, the boards' round marks unless bClearMarks.
    void ClearTable(bool bStackDeck, bool bClearMarks);
    void RelayoutChairHand(int nChair);
    void OnDealtCardLanded(CCardSprite* pSprite);

    // The card tier's operations under this game's names.
    void ArrangeHand(int nChair) { LayOutHand(nChair); }
    CCardSprite* FindSpriteByCardId(int nCard);
    CCardSprite* TakeHandSprite(int nChair, int nCard);
    CCardSprite* Sprite(int nIndex);
    // How many of the sprites Sprite gives: the first ones, up to the card count.
    int SpriteSlots();
    // The own chair sees a hand: its own as a player, or a looker allowed to see the watched hand.
    int MaySeeHandOf(int nChair);
    int GetOwnChair() { return OwnChair(); }

    // Read by tests.
    int IsDealing() const { return m_bDealing; }
    int IsStartingGame() const { return m_bStarting; }
    int GetBottomCard() const { return m_nBottomCard; }
    int GetBottomSprite() const { return m_nBottomSprite; }
    int GetTableCardCount() const { return m_nTableCards; }
    int IsTableClosed() const { return m_bTableClosed; }
    void SetTableClosed(int bClosed) { m_bTableClosed = bClosed; }
    int GetTimeoutCount() const { return m_nTimeouts; }
    CButtonObject* GetThrowButton() const { return m_pBtnThrow; }
    CButtonObject* GetPassButton() const { return m_pBtnPass; }
    CButtonObject* GetGiveButton() const { return m_pBtnGive; }
    CButtonObject* GetGiveUpButton() const { return m_pBtnGiveUp; }
    CButtonObject* GetDefendButton() const { return m_pBtnDefend; }
    CButtonObject* GetCollectButton() const { return m_pBtnCollect; }
    CButtonObject* GetSwapButton() const { return m_pBtnSwap; }
    CButtonObject* GetPassCardsButton() const { return m_pBtnPassCards; }
    CButtonObject* GetSortButton() const { return m_pBtnSortMode; }
    CButtonObject* GetLastRoundButton() const { return m_pBtnLastRound; }
    // The deck's count of cards left and its frame, once a game made them.
    CNumberDisplay* GetRestCounter() const { return m_pRestCounter; }
    CPictureObject* GetDeckFrame() const { return m_pDeckFrame; }
    // The slogan under the start button.
    CPictureObject* GetSlogan() const { return m_pSlogan; }
    CPanelObject* GetResultBox() const { return m_pResultBox; }
    CCanvasObject* GetResultCanvas() const { return m_pResultCanvas; }
    // The result box's close, OK and continue buttons (0 to 2).
    CButtonObject* GetResultButton(int i) const { return i >= 0 && i < 3 ? m_pResultButtons[i] : nullptr; }
    CCanvasObject* GetDiscardPanel() const { return m_pDiscardPanel; } // the 上圈 panel, once it was first shown
    CCanvasObject* GetResultAvatar(int nChair) const { return nChair >= 0 && nChair < 4 ? m_pResultAvatars[nChair] : nullptr; }
    CCanvasObject* GetInfoBox() const { return m_pInfoBox; }
    const int32_t* GetLastRoundCards() const { return m_nLastRound; }
    int GetRoundEndKind() const { return m_nRoundEndKind; }
    // The process-wide sort mode a new view starts with.
    static int& StoredSortMode();

protected:
    // The game part of the table state as its record, or null.
    VeskTableBody* Body();
    VeskTableState* State();
    int TrumpSuit();
    int GameNumber();
    int CurrentChair();
    void ApplyNotification(uint32_t dwArrival, const GameNotification& notification);
    // The visible round end of the three round-ending plays and the turn states.
    void RefillHands(int nFirstSprite, int nFirstChair, const int32_t (*pRows)[WIRE_REFILL_ROW]);
    void TakeTableCards(int nCollector, const int32_t* pTaken, uint32_t nDelayMs);
    // The end of a round as the body says it: the collector takes the cards (given cards or a give-up), or the
    // defender passed them on (no collector).
    struct RoundEnd {
        int nCollector;
        const int32_t* pTaken;
        uint32_t nTakeDelayMs;
        int nRefillSprite;
        int nRefillChair;
        const int32_t (*pRefill)[WIRE_REFILL_ROW];
        const int32_t* pHandFix; // null: no hand fix
        int nHandFixFlag;
        const int32_t* pPlaces;
        int nNext;
        int nSeconds;
    };
    void EndRoundByTaking(const RoundEnd& end);
    // The end every kind of round shares once its cards have left the table (nEndKind 1 taken, 0 passed on).
    void CloseRound(int nEndKind, const RoundEnd& end, int nRoundOver = 1);
    void ClearRoundTable(VeskTableBody& body);
    void NextGiver(int nNext, int nSeconds);
    void ShowPlaces(const int32_t* pPlaces);
    void SetRoles(int nAttacker, int nDefender, int nHelper);
    void HideStatusMarks();
    void ScheduleTurnTail(int nRoundOver, int nNext, int nSeconds);
    void ScheduleHandFix(int nFlag, const int32_t* pFix);
    // Closes a notification's timed steps with the settled event; later notifications wait for it.
    void ScheduleSettle();
    // The held notifications come again: the settle numbered nSettle is over (a settled event or its watch).
    void EndSettle(uint32_t nSettle);
    void DrainPending();
    // A start whose flip or deal never ended: the rest of the deal at once, then the first turn.
    void FinishStartNow();
    // The turn's seconds less those its notification waited behind earlier ones: the server counts from sending.
    int TurnSecondsLeft(int nSeconds);
    // One step's wait, so that a stage of a timed group is never empty.
    void FillStage();
    // Turns the card's picture to the angle within the steps of its flight.
    void RotateOver(CCardSprite* pSprite, double angle, int nSteps);
    void FlyTo(CCardSprite* pSprite, CardPoint to, int nSteps, double angle, uint32_t nArrival, EventParam p1);
    void Delay(uint32_t ms, uint32_t nCode, EventParam p1 = 0, EventParam p2 = 0);
    void ShowButton(CButtonObject* pButton, bool bShow, int bActive = -1);
    static bool IsShown(CButtonObject* pButton);
    static bool IsPressable(CButtonObject* pButton);
    int CollectOwnSelected(int32_t* pOut, int nMax);
    int CollectOwnHand(int32_t* pOut, int nMax);
    void SelectOwnTwoOfSuit(int nSuit);
    CString CardText(int nCard, int* pColour);
    void AddChatLine(const char* pszLine);
    void WriteHeaderLine();
    void CountRestCards(int* pCount, CCardSprite** ppLast);

    CButtonObject* m_pBtnGive = nullptr;
    CButtonObject* m_pBtnGiveUp = nullptr;
    CButtonObject* m_pBtnDefend = nullptr;
    CButtonObject* m_pBtnCollect = nullptr;
    CButtonObject* m_pBtnSwap = nullptr;
    CButtonObject* m_pBtnPassCards = nullptr;
    CButtonObject* m_pBtnSortMode = nullptr;
    CButtonObject* m_pBtnLastRound = nullptr;
    CButtonObject* m_pBtnTrump[4] = {}; // spades, hearts, clubs, diamonds
    CCanvasObject* m_pTrumpFrame = nullptr;
    CPictureObject* m_pSmallBack = nullptr;
    CPictureObject* m_pSlogan = nullptr;
    CPictureObject* m_pDeckFrame = nullptr;
    CCanvasObject* m_pDiscardPanel = nullptr;
    CNumberDisplay* m_pRestCounter = nullptr;
    CNumberDisplay* m_pInfoDigits = nullptr;
    CButtonObject* m_pResultButtons[3] = {};
    CCanvasObject* m_pResultAvatars[4] = {};
    CCanvasObject* m_pResultCanvas = nullptr;
    int m_nDealWord = 0;
    int m_nTimeouts = 0;
    int m_nTableCards = 0;
    int m_nBottomSprite = -1;
    int m_nBottomCard = -1;
    int32_t m_nTaken[GAME_CARDS];
    int m_nTakenCursor = 0;
    int32_t m_nHandFix[WIRE_CHAIRS][3];
    int m_nRoundEndKind = 0;
    int m_nRoundCount = 0;
    int32_t m_nLastRound[GAME_CARDS];
    int32_t m_nThisRound[GAME_CARDS];
    int m_bTableClosed = 0;
    int m_nDealCounter = 0;
    int m_bDealing = 0;
    // From the game start to the first turn: notifications wait behind the flip and the deal (m_nStart numbers
    // the starts for their watch).
    int m_bStarting = 0;
    uint32_t m_nStart = 0;
    bool m_bDraining = false;
    // A notification's timed steps still run; m_nSettle numbers them, so that the settled event or the watch
    // of an earlier one ends none that came after it.
    int m_bSettling = 0;
    int m_bTableStateFresh = 0;
    bool m_bToldSilent = false;
    uint32_t m_nSettle = 0;
    // The engine time at which the notification now applied (or the game start) arrived.
    uint32_t m_dwArrival = 0;
    struct PendingNotification {
        uint32_t dwArrival;
        GameNotification notification;
    };
    std::deque<PendingNotification> m_pending;
    CTableBoards m_boards;
    // What the last whole layout was for.
    struct LaidOut {
        std::optional<RECT> rc; // none before the first
        struct SizeSet {
            int32_t nClass, nFaceWidth, nFaceHeight, nSmallWidth, nSmallHeight;
        } set;
    } m_laidOut{};
    static LaidOut::SizeSet SizeSetOf(const CCardSpriteBase& sprite);
    // The sprites CreateCardSprites made, as this game's own (the card tier's m_pCardSprites holds the same ones):
    // Sprite is asked for every card of the deck at every stacking and check.
    CCardSprite* m_pGameSprites[GAME_CARDS] = {};
};
