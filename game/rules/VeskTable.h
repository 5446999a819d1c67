#pragma once
// This game's table: shuffles and deals the 54-card deck to four chairs, fixes the trump by a flipped card,
// chooses attacker, defender and helper, checks and applies the cards put on the table, moves the turn, builds the
// per-receiver snapshots and status headers, settles a finished game by the finishing places and keeps a 30-game
// score history. The view also builds short-lived tables for hints.

#include <cstdint>
#include <memory>
#include <string>

#include "game/rules/CardRules.h"
#include "game/rules/VeskTableState.h"

constexpr int VESK_CHAIRS = 4;
constexpr int VESK_DEAL_CARDS = 32;
constexpr int VESK_PASS_LIMIT = 3;

class CVeskTable : public CCardRules {
public:
    // The arguments every creator of this system passes.
    CVeskTable();
    CVeskTable(int nTableId, int nRoomWord, int nLevelMultiplier, int nChairCount, uint32_t dwTableFlags,
               int nFifthWord, int nUnused, int nCardCount, int nDeckCount, int nHandLimit, int nCardInt4,
               int nCardInt5, int nCardInt6, int nCardInt7, const int32_t* pExtraBlock, int nAuctionA, int nAuctionB,
               int nAuctionC, int nAuctionUpper, int nAuctionLower, int nAuctionDefault, CardAttributeFn pfnValue,
               CardAttributeFn pfnSuit, CardAttributeFn pfnFace, CardAttributeFn pfnPoints,
               CardSortValueFn pfnSortValue, LevelRankFn pfnLevelRank);
    ~CVeskTable() override;

    VeskTableState* GetTableStateBlock();
    VeskTableBody* GetTableState();
    // Null for a chair outside 0..3.
    SeatTimerRecord* GetSeatRecord(int nChair);
    // "VeskSvr.ini" in the program folder, unless SetServerIniPath named another file.
    std::string GetServerIniPath() const;
    void SetServerIniPath(const std::string& strPath) { m_strIniPath = strPath; }
    int ChairAfterDefender() const;

    void ResetState(BOOL bAll) override;
    void ResetTable() override;
    void StartGame() override;
    void AllocTableState() override;
    int BuildRoundHistory(void* pOut, int nSize) override;
    int GetTableStateSize() const override;
    int BuildSeatSnapshot(void* pOut, int nSize, int nChair, BOOL bHideAll) override;
    int GetStatusSize() const override;
    int BuildStatus(void* pOut, int nSize, int nChair, BOOL bNoHand) override;
    int GetResultSize() const override;
    int BuildGameResult(GameResultBlock* pResult, int nSize, int nChair) override;
    int PickNextBanker() override { return GetWinnerChair(); }
    int GetWinnerChair() const;
    int SettlePoints(GameResultBlock* pResult, int nSize, int nChair, int32_t* pPoints) override;
    void FillResultBase(GameResultBlock* pResult) override { GetBaseScore(pResult); }
    void GetBaseScore(GameResultBlock* pResult);
    void RecordScoreHistory(GameResultBlock* pResult, int nSize) override;
    int ComputeScoreChanges(GameResultBlock* pResult, int nSize, int32_t* pScores, int32_t* pSilver) override;

    BOOL IsCardGameRequest(int nId) const override { return IsVeskRequest(nId); }
    BOOL IsVeskRequest(int nId) const;
    void FillStatusHeader(TableStatusHeader* pOut) override;
    int DealCard(int nChair) override;
    int MoveCard(int nFrom, int nTo, int nCard) override;
    int SetCardStatus(int nCard, int nOwner, int nStatus) override;
    void MarkSeatTableCardsDone(int nOwner) override;
    void MarkTableCardsDone() override;
    int HighestCardOfSeat(int nChair) override;
    CardRecord* FindCardRecord(int nCard) override;
    int GetSeatHand(int nChair, int32_t* pOut, int nOutSize) override;
    BOOL CanGiveUp(const PlayRecord* pRequest) override;
    BOOL CheckPlay(const PlayRecord* pPlay) override;
    int ApplyPlay(PlayRecord* pPlay) override;
    int UpdateSeatTime(int nChair) override;
    // Writes the chair to act next and whether a new turn starts; the caller starts that chair's turn.
    void NextActor(PlayRecord* pOut) override;
    void SetLevel(int nLevel) override;
    int GetLevel() const override;
    int GetHandSize(int nChair) const override;

    // Exchanges a "2" of the chair's hand for the bottom card while the bottom card is still in the pile and
    // CanSwapBottom allows it (colour match off): the 2 takes the bottom card's place in the pile and becomes the
    // flipped card (so it fixes the trump), the old bottom card joins the hand. 1 when swapped, else 0 and nothing
    // changes.
    int SwapBottomCard(int nChair, int nCard);
    // The bottom card lies in the pile, not yet drawn.
    BOOL IsBottomInPile() const;

    int ChairAtPlace(int nPlace) const;
    BOOL CheckDeck() const;

    int GetThrowWait() const { return m_nThrowWait; }
    int GetFirstDealChair() const { return m_nFirstDealChair; }
    int GetAttacker() const { return m_nAttacker; }
    int GetDefender() const { return m_nDefender; }
    int GetHelper() const { return m_nHelper; }
    int GetPassCount() const { return m_nPassCount; }
    // New roles for the next round (the round flow between rounds is the server's); the pass count starts again.
    void SetRoles(int nAttacker, int nDefender, int nHelper);
    const int32_t* GetScoreHistory() const { return m_nHistory; }
    const int32_t* GetScoreTotals() const { return m_nTotals; }
    int GetCardCodeCount(int nChair, int nCode) const;
    // The suit of the flipped card; SUIT_JOKER (no trump) when there is none or it is a joker.
    int GetTrumpSuit() const;

private:
    BOOL IsChair(int nChair) const { return nChair >= 0 && nChair < VESK_CHAIRS; }
    int ReadSetting(const char* pszSection, int nDefault) const;
    BOOL HoldsAnyCard(int nChair) const { return GetHandSize(nChair) > 0; }

    std::unique_ptr<VeskTableState> m_pState;
    int m_nThrowWait;
    int32_t m_nHistory[TABLE_STATUS_CHAIRS * HISTORY_GAMES];
    int32_t m_nTotals[TABLE_STATUS_CHAIRS];
    int32_t m_nCardCodeCounts[VESK_CHAIRS][CARD_CODE_COUNT];
    int m_nFirstDealChair;
    int m_nAttacker;
    int m_nDefender;
    int m_nHelper;
    int m_nPassCount;
    std::string m_strIniPath;
};
