#pragma once
// This game's data holder: the table-state record, the result of the last game and which chairs have pressed
// start, as the server sent them. Plain copies; every body is bounded by its length. UI thread.

#include "game/rules/GameResultBlock.h"
#include "game/rules/VeskTableState.h"
#include "net/GameDataHolderBase.h"

constexpr int HOLDER_CHAIRS = 8;
constexpr int CHAIR_STARTED_BIT = 0x4;
constexpr DWORD GAME_START_HEAD_SIZE = 152;

class CGameDataHolder : public CGameDataHolderBase {
public:
    CGameDataHolder();
    ~CGameDataHolder() override = default;

    BOOL IsWord15Bit1() override;
    int GetStateWord12() override { return Word(12); }
    BOOL IsChairStarted(int nChair) override;
    int GetStateWord15() override { return Word(15); }
    int SetStateWord15(int nValue) override;
    int GetStateWord8() override { return Word(8); }
    int GetStateWord9() override { return Word(9); }
    int GetStateWord10() override { return Word(10); }
    int GetStateWord14() override { return Word(14); }
    int GetStateWord13() override { return Word(13); }
    void ResetTableState() override;
    void SetStateWord14(int nValue) override { SetWord(14, nValue); }
    int SetChairStarted(const BYTE* pBody, DWORD nLength) override;
    // This slot clears the started marks and keeps the exit-request fields.
    int Reset() override;
    void ClearAllStarted();
    GameResultBlock* GetResultBlock() { return &m_result; }
    VeskTableState* GetTableState() { return &m_state; }
    int GetStateWord17() { return Word(17); }
    int GetStateWord18() { return Word(18); }
    int GetValue13() { return 13; }
    int GetStateWord16() { return Word(16); }
    int ClearChairStarted(int nChair);
    // The game-start body: the started marks cleared, its first 38 words over the table state's, the result zeroed.
    int BeginGame(const BYTE* pBody, DWORD nLength);
    // The game-result body: word 15 cleared, the body into the result block.
    void StoreResult(const BYTE* pBody, DWORD nLength);
    // The table-state notification's body over the whole record.
    void StoreTableState(const BYTE* pBody, DWORD nLength);

private:
    int Word(int n) const;
    void SetWord(int n, int nValue);

    int m_nChairFlags[HOLDER_CHAIRS] = {};
    VeskTableState m_state;
    GameResultBlock m_result;
    int m_nReserved = 0;
};
