/*
 * Keeps the server's table state as raw bytes that are read and written as 32-bit words, next to
 * the last result and a flag word per chair. BeginGame replaces the head of the state and empties
 * the result, StoreResult fills the result, and StoreTableState overwrites the state. A short body
 * leaves the rest of the state as it was, but the rest of the result zero.
 */
#include "game/view/GameDataHolder.h"

#include <algorithm>
#include <cstring>

CGameDataHolder::CGameDataHolder()
{
    std::memset(&m_result, 0, sizeof(m_result));
    ResetTableState();
}

// Word 15 is bytes 60 to 63. The index is not checked, so it must lie inside the record.
int CGameDataHolder::Word(int n) const
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(&m_state) + n * 4, 4);
    return v;
}

void CGameDataHolder::SetWord(int n, int nValue)
{
    std::memcpy(reinterpret_cast<BYTE*>(&m_state) + n * 4, &nValue, 4);
}

BOOL CGameDataHolder::IsWord15Bit1() { return (Word(15) & 1) == 1; }

BOOL CGameDataHolder::IsChairStarted(int nChair)
{
    return nChair >= 0 && nChair < HOLDER_CHAIRS && (m_nChairFlags[nChair] & CHAIR_STARTED_BIT);
}

int CGameDataHolder::SetStateWord15(int nValue)
{
    SetWord(15, nValue);
    return nValue;
}

void CGameDataHolder::ResetTableState()
{
    std::memset(&m_state, 0, sizeof(m_state));
    ::ResetTableState(&m_state);
}

int CGameDataHolder::SetChairStarted(const BYTE* pBody, DWORD nLength)
{
    // The chair is the fourth word, at bytes 12 to 15, hence the minimum of 16.
    if (!pBody || nLength < 16) return -1;
    int32_t nChair;
    std::memcpy(&nChair, pBody + 12, 4);
    if (nChair < 0 || nChair >= HOLDER_CHAIRS) return -1;
    m_nChairFlags[nChair] |= CHAIR_STARTED_BIT;
    return nChair;
}

int CGameDataHolder::Reset()
{
    ClearAllStarted();
    return 0;
}

void CGameDataHolder::ClearAllStarted()
{
    // Clears the one bit and leaves the others of each flag word.
    for (int& f : m_nChairFlags)
        f &= ~CHAIR_STARTED_BIT;
}

int CGameDataHolder::ClearChairStarted(int nChair)
{
    if (nChair >= 0 && nChair < HOLDER_CHAIRS) m_nChairFlags[nChair] &= ~CHAIR_STARTED_BIT;
    return nChair;
}

int CGameDataHolder::BeginGame(const BYTE* pBody, DWORD nLength)
{
    ClearAllStarted();
    if (pBody) std::memcpy(&m_state, pBody, std::min(nLength, GAME_START_HEAD_SIZE));
    std::memset(&m_result, 0, sizeof(m_result));
    return 0;
}

void CGameDataHolder::StoreResult(const BYTE* pBody, DWORD nLength)
{
    SetWord(15, 0);
    std::memset(&m_result, 0, sizeof(m_result));
    if (pBody) std::memcpy(&m_result, pBody, std::min<DWORD>(nLength, sizeof(m_result)));
}

void CGameDataHolder::StoreTableState(const BYTE* pBody, DWORD nLength)
{
    if (!pBody || nLength == 0) return;
    std::memcpy(&m_state, pBody, std::min<DWORD>(nLength, sizeof(m_state)));
}
