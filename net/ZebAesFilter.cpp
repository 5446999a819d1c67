#include "net/ZebAesFilter.h"

#include <cstring>

#include "net/CodecStageHeader.h"
#include "net/ZebAes.h"

BOOL CZebAesFilter::Transform(const BYTE* pKey, DWORD nKeyBits, const BYTE* pIn, DWORD nLength, BYTE* pOut,
                              DWORD* pnOutLength, DWORD dwFlags)
{
    if (!(dwFlags & CODEC_FLAG_AES) || !pnOutLength) return FALSE;
    bool bEncrypt = (dwFlags & CODEC_MODE_ENCODE) != 0;
    bool bDecrypt = (dwFlags & CODEC_MODE_DECODE) != 0;
    if (bEncrypt == bDecrypt) return FALSE;
    if (nLength > 0xFFFFFFFFu - 16) return FALSE;
    // Ciphertext is whole blocks; a ragged tail would be read as garbage.
    if (bDecrypt && nLength % 16 != 0) return FALSE;
    DWORD nOut = GetOutputLength(nLength);
    *pnOutLength = nOut;
    if (!pOut) return TRUE;
    if (nLength && !pIn) return FALSE;

    CZebAes aes;
    if (!aes.SetKey(pKey, nKeyBits)) return FALSE;
    DWORD nWhole = nLength / 16;
    if (bEncrypt) {
        if (nWhole && !aes.EncryptBlocks(pIn, pOut, nWhole)) return FALSE;
        BYTE tail[16] = {};
        if (nLength % 16) std::memcpy(tail, pIn + nWhole * 16, nLength % 16);
        return aes.EncryptBlock(tail, pOut + nWhole * 16);
    }
    if (nWhole && !aes.DecryptBlocks(pIn, pOut, nWhole)) return FALSE;
    std::memset(pOut + nWhole * 16, 0, 16);
    return TRUE;
}
