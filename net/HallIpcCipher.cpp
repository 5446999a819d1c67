/*
 * Enciphers and deciphers payloads in whole blocks, and refuses both until SetKey has accepted a
 * key.
 */
#include "net/HallIpcCipher.h"

#include <cstring>

BOOL CHallIpcCipher::SetKey(const BYTE* pKey16)
{
    // A failed call also drops the use of an earlier key.
    m_bKey = pKey16 && m_aes.SetKey(pKey16, 128);
    return m_bKey;
}

BOOL CHallIpcCipher::Encipher(DWORD nLength, const void* pIn, void* pOut) const
{
    if (!m_bKey || (nLength && (!pIn || !pOut))) return FALSE;
    const auto* in = static_cast<const BYTE*>(pIn);
    auto* out = static_cast<BYTE*>(pOut);
    const DWORD nWhole = nLength / BLOCK;
    if (nWhole && !m_aes.EncryptBlocks(in, out, nWhole)) return FALSE;
    const DWORD nTail = nLength % BLOCK;
    // With 20 bytes, one block is enciphered directly; the last 4 bytes and 12 zeros make the
    // second, so 32 are written.
    if (nTail) {
        BYTE block[BLOCK] = {};
        std::memcpy(block, in + nWhole * BLOCK, nTail);
        if (!m_aes.EncryptBlock(block, out + nWhole * BLOCK)) return FALSE;
    }
    return TRUE;
}

BOOL CHallIpcCipher::Decipher(DWORD nLength, void* pOut, const void* pIn) const
{
    if (!m_bKey || nLength % BLOCK || (nLength && (!pIn || !pOut))) return FALSE;
    return nLength == 0 || m_aes.DecryptBlocks(static_cast<const BYTE*>(pIn), static_cast<BYTE*>(pOut), nLength / BLOCK);
}
