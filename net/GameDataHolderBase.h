#pragma once
// The platform tier of the game-data holder: the player's own exit requests at the current table. The game tier
// keeps the server's records of the game and answers the accessors. UI thread.

#include "platform/base/Types.h"

class CGameDataHolderBase {
public:
    virtual ~CGameDataHolderBase() = default;

    virtual BOOL IsWord15Bit1() = 0;
    virtual int GetStateWord12() = 0;
    virtual BOOL IsChairStarted(int nChair) = 0;
    virtual int GetStateWord15() = 0;
    virtual int SetStateWord15(int nValue) = 0;
    virtual int GetStateWord8() = 0;
    virtual int GetStateWord9() = 0;
    virtual int GetStateWord10() = 0;
    virtual int GetStateWord14() = 0;
    virtual int GetStateWord13() = 0;
    virtual void ResetTableState() = 0;
    virtual void SetStateWord14(int nValue) = 0;
    // The chair in body word 3; -1 when the body holds none or it is out of range.
    virtual int SetChairStarted(const BYTE* pBody, DWORD nLength) = 0;
    // Both exit-request fields back to 0.
    virtual int Reset()
    {
        m_nExitRequestCount = 0;
        m_dwLastExitRequestTick = 0;
        m_dwExitAgreedChairs = 0;
        return 0;
    }

    // Read and written directly by the scene root and the frame.
    int m_nExitRequestCount = 0;
    DWORD m_dwLastExitRequestTick = 0; // 0 when none, or after a refusal
    DWORD m_dwExitAgreedChairs = 0;    // bit n: chair n agreed to the request pending
};
