#pragma once
// The cipher stage's transform: AES in ECB mode with our own length rule.

#include <cstring>

#include "net/ZebAes.h"
#include "platform/base/Types.h"

class CZebAesFilter {
public:
    virtual ~CZebAesFilter() = default;

    // Output length is always nLength - nLength % 16 + 16: the tail block is the remainder padded with zeros,
    // a whole zero block when the input is block-aligned. With a null pOut only *pnOutLength is set.
    // dwFlags needs CODEC_FLAG_AES and one of CODEC_MODE_ENCODE / CODEC_MODE_DECODE.
    static BOOL Transform(const BYTE* pKey, DWORD nKeyBits, const BYTE* pIn, DWORD nLength, BYTE* pOut,
                          DWORD* pnOutLength, DWORD dwFlags);
    // The same with a key schedule made beforehand. pOut may be pIn: the transform then works in place.
    static BOOL Transform(CZebAes& aes, const BYTE* pIn, DWORD nLength, BYTE* pOut, DWORD* pnOutLength,
                          DWORD dwFlags);
    static DWORD GetOutputLength(DWORD nLength) { return nLength - nLength % 16 + 16; }
    // The codec's own forms, in place. Encrypting: p holds nLength bytes and room for GetOutputLength(nLength).
    // Decrypting: nLength, whole blocks, are deciphered where they lie; the zero block the transform puts behind
    // them is left out (the caller keeps only the original length, which the ciphertext covers).
    static BOOL EncryptInPlace(CZebAes& aes, BYTE* p, DWORD nLength)
    {
        if (!p || nLength > 0xFFFFFFFFu - 16) return FALSE;
        // The padded last block is made where it lies, and every block goes through the cipher at once.
        const DWORD nOut = GetOutputLength(nLength);
        std::memset(p + nLength, 0, nOut - nLength);
        return aes.EncryptBlocks(p, p, nOut / 16);
    }
    static BOOL DecryptInPlace(CZebAes& aes, BYTE* p, DWORD nLength)
    {
        // Ciphertext is whole blocks; a ragged tail would be read as garbage.
        if (!p || nLength == 0 || nLength % 16 != 0) return FALSE;
        return aes.DecryptBlocks(p, p, nLength / 16);
    }
};
