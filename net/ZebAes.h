#pragma once
// The AES block cipher (128, 192 or 256-bit keys) on 16-byte blocks.

#include <memory>

#include "platform/base/Types.h"

class CZebAes {
public:
    CZebAes();
    virtual ~CZebAes();
    CZebAes(const CZebAes&) = delete;
    CZebAes& operator=(const CZebAes&) = delete;

    virtual BOOL SetKey(const BYTE* pKey, DWORD nBits);
    virtual BOOL EncryptBlock(const BYTE* pIn, BYTE* pOut);
    virtual BOOL DecryptBlock(const BYTE* pIn, BYTE* pOut);

    // Whole blocks in one call; in and out may be the same buffer.
    BOOL EncryptBlocks(const BYTE* pIn, BYTE* pOut, size_t nBlocks);
    BOOL DecryptBlocks(const BYTE* pIn, BYTE* pOut, size_t nBlocks);

private:
    struct Schedule;
    std::unique_ptr<Schedule> m_pSchedule;
};
