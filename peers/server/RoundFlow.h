#pragma once
// The flow of one game at a table, by the rules in RULES.md, over the table model of game/rules: who acts after
// each action, throw-ins, taking and giving, closing a round, refilling, roles, places and the end of the game.
// Every action either changes nothing and returns a refusal code, or returns RC_SUCCESS and describes what it did
// in one FlowEvent, from which the table builds the notification of that action. Not thread-safe: the table that
// owns it locks around every call.

#include <cstdint>
#include <vector>

#include "game/rules/VeskTable.h"
#include "platform/base/Types.h"

enum class FlowPhase {
    Idle,    // no game
    Play,    // opening, defence or throw-in
    Giving,  // the defender takes; the givers may add cards
    Closing, // every card is beaten; the defender passes or takes
    Over,    // the game has ended
};

enum class FlowEventKind {
    CardToTable,
    TurnState,
    CardsGiven,
    GaveUp,
    BottomSwapped,
    CardsPassed,
};

constexpr int FLOW_HAND_SIZE = 8;
constexpr int FLOW_MAX_ROUNDS = 300;

struct FlowEvent {
    FlowEventKind kind = FlowEventKind::TurnState;
    int nActor = -1;
    int nCard = -1; // the card laid, or the 2 given for the bottom card
    int nOldBottom = -1;
    int nNext = -1;
    int nTurnSeconds = 0;
    bool bRoundOver = false;
    bool bAttackerTurn = false;
    bool bTakeOrPass = false;
    bool bTake = false;
    bool bGive = false;
    bool bPass = false;
    bool bGameOver = false;
    int nActorPlace = 0;
    int32_t nPlaces[VESK_CHAIRS] = {};
    int nRefillSprite = -1;
    int nRefillChair = -1;
    int32_t nRefill[VESK_CHAIRS][FLOW_HAND_SIZE]; // real ids; a row ends at the first -1
    int nAttacker = -1;
    int nDefender = -1;
    int nHelper = -1;
    int nCollector = -1;
    int32_t nTableList[TABLE_CARD_COUNT]; // after the action, before a round end clears it
    int32_t nTaken[TABLE_CARD_COUNT];
    int32_t nGiven[TABLE_CARD_COUNT];
    int nGivenCount = 0;
};

class RoundFlow {
public:
    // A game still running after nMaxRounds rounds ends as a draw.
    explicit RoundFlow(CVeskTable& table, int nMaxRounds = FLOW_MAX_ROUNDS);

    // The first round of a game the table has just begun (dealt, roles set).
    void BeginGame();
    void EndGame();
    // Ends the game where it stands, without scores.
    void Abort();

    FlowPhase GetPhase() const { return m_phase; }
    int GetCurrentChair() const { return m_nCurrent; }
    int GetRoundCount() const { return m_nRounds; }
    // The game ended without every place decided (the round limit): nobody scores.
    bool IsDraw() const { return m_bDraw; }
    // The wait of the current turn's phase, in seconds.
    int GetTurnSeconds() const;
    // How many cards the givers may still give in this round.
    int GetGiveRoom() const;
    bool IsAttackingChair(int nChair) const;
    int GetPileCount() const;

    DWORD Play(int nChair, const PlayRecord& play, FlowEvent& ev);
    DWORD EndTurn(int nChair, FlowEvent& ev);
    DWORD Give(int nChair, const int32_t* pCards, int nCount, FlowEvent& ev);
    DWORD GiveUp(int nChair, FlowEvent& ev);
    DWORD PassCards(int nChair, FlowEvent& ev);
    DWORD SwapBottom(int nChair, int nCard, FlowEvent& ev);

private:
    enum class RoundEnd { Discard, Take };

    bool InGame(int nChair) const;
    int HandSize(int nChair) const;
    bool HoldsOnlyJokers(int nChair) const;
    int NextInGame(int nChair) const;
    void SetTurn(int nChair, FlowPhase phase);
    void Begin(FlowEvent& ev, FlowEventKind kind, int nActor) const;
    void Finish(FlowEvent& ev) const;
    void NoteEmptied(int nChair, FlowEvent& ev);
    void EndRound(RoundEnd end, FlowEvent& ev);
    void StartRound(int nAttacker);
    void NextGiver(FlowEvent& ev);
    void PlaceEmptyChairs();
    bool CheckGameOver();
    void EndWithRemainingPlaces(bool bByCardCount);

    CVeskTable& m_table;
    FlowPhase m_phase = FlowPhase::Idle;
    int m_nCurrent = -1;
    int m_nRounds = 0;
    int m_nMaxRounds;
    int m_nNextPlace = 1;
    bool m_bDraw = false;
    bool m_bDeclined[VESK_CHAIRS] = {};
    int m_nEmptiedAt[VESK_CHAIRS] = {}; // order in which hands ran empty; 0 while holding cards
    int m_nEmptySequence = 0;
    std::vector<int> m_givers;
    size_t m_nGiver = 0;
    std::vector<int32_t> m_given;
};
