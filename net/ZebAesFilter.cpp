/*
 * Enciphers or deciphers a buffer as a run of whole blocks plus one last block. The form taking a
 * raw key sets up a cipher and hands over to the form taking a ready one. Both run the same check
 * first, which also sets the output length.
 */
#include "net/ZebAesFilter.h"

#include <cstring>

#include "net/CodecStageHeader.h"
#include "net/ZebAes.h"

namespace {

// The flags and lengths both forms check; false refuses the call.
bool CheckCall(DWORD nLength, DWORD* pnOutLength, DWORD dwFlags, bool& bEncrypt)
{
    if (!(dwFlags & CODEC_FLAG_AES) || !pnOutLength) return false;
    bEncrypt = (dwFlags & CODEC_MODE_ENCODE) != 0;
    bool bDecrypt = (dwFlags & CODEC_MODE_DECODE) != 0;
    if (bEncrypt == bDecrypt) return false;
    // Up to 16 bytes are added to the length, which must not wrap in 32 bits.
    if (nLength > 0xFFFFFFFFu - 16) return false;
    // Ciphertext is whole blocks; a ragged tail would be read as garbage.
    if (bDecrypt && nLength % 16 != 0) return false;
    *pnOutLength = CZebAesFilter::GetOutputLength(nLength);
    return true;
}

} // namespace

BOOL CZebAesFilter::Transform(const BYTE* pKey, DWORD nKeyBits, const BYTE* pIn, DWORD nLength, BYTE* pOut,
                              DWORD* pnOutLength, DWORD dwFlags)
{
    bool bEncrypt = false;
    if (!CheckCall(nLength, pnOutLength, dwFlags, bEncrypt)) return FALSE;
    // A size query ends here, before the key is looked at.
    if (!pOut) return TRUE;
    CZebAes aes;
    if (!aes.SetKey(pKey, nKeyBits)) return FALSE;
    return Transform(aes, pIn, nLength, pOut, pnOutLength, dwFlags);
}

BOOL CZebAesFilter::Transform(CZebAes& aes, const BYTE* pIn, DWORD nLength, BYTE* pOut, DWORD* pnOutLength,
                              DWORD dwFlags)
{
    bool bEncrypt = false;
    if (!CheckCall(nLength, pnOutLength, dwFlags, bEncrypt)) return FALSE;
    if (!pOut) return TRUE;
    if (nLength && !pIn) return FALSE;
    DWORD nWhole = nLength / 16;
    if (bEncrypt && pOut == pIn) return EncryptInPlace(aes, pOut, nLength);
    if (bEncrypt) {
        BYTE tail[16] = {};
        // For 20 bytes in, nWhole is 1 and the tail is 4 bytes and 12 zeros, so 32 bytes go out.
        if (nLength % 16) std::memcpy(tail, pIn + nWhole * 16, nLength % 16);
        if (nWhole && !aes.EncryptBlocks(pIn, pOut, nWhole)) return FALSE;
        return aes.EncryptBlock(tail, pOut + nWhole * 16);
    }
    if (nWhole && !aes.DecryptBlocks(pIn, pOut, nWhole)) return FALSE;
    // 32 bytes deciphered report an output length of 48, so pOut needs room for this block too.
    std::memset(pOut + nWhole * 16, 0, 16);
    return TRUE;
}
