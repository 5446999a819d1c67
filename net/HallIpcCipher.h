#pragma once
// The cipher of the hall link's payloads: AES-128 in ECB mode with the hall key. Whole blocks are enciphered as
// they are and a last partial block zero-padded, so a payload whose length is a multiple of 16 keeps its length
// (unlike the packet codec, which always adds a block). Deciphering takes the received length, which must be a
// multiple of 16.

#include "net/ZebAes.h"
#include "platform/base/Types.h"

class CHallIpcCipher {
public:
    static constexpr DWORD BLOCK = 16;

    // FALSE for a null key; the cipher then refuses every payload.
    BOOL SetKey(const BYTE* pKey16);
    BOOL HasKey() const { return m_bKey; }

    static DWORD GetEncipheredLength(DWORD nLength) { return (nLength + BLOCK - 1) / BLOCK * BLOCK; }
    // pOut holds GetEncipheredLength(nLength) bytes; it may be pIn when that is as large.
    BOOL Encipher(DWORD nLength, const void* pIn, void* pOut) const;
    BOOL Decipher(DWORD nLength, void* pOut, const void* pIn) const;

private:
    mutable CZebAes m_aes;
    BOOL m_bKey = FALSE;
};
