#pragma once
// The AES block cipher (128, 192 or 256-bit keys) on 16-byte blocks.

#include <cstdint>
#include <cstring>

#include "platform/base/Types.h"

struct evp_cipher_ctx_st;
struct evp_cipher_st;

class CZebAes {
public:
    CZebAes() = default;
    virtual ~CZebAes();
    CZebAes(const CZebAes&) = delete;
    CZebAes& operator=(const CZebAes&) = delete;

    virtual BOOL SetKey(const BYTE* pKey, DWORD nBits);
    virtual BOOL EncryptBlock(const BYTE* pIn, BYTE* pOut);
    virtual BOOL DecryptBlock(const BYTE* pIn, BYTE* pOut);

    // Whether the key schedule in place is the one of this key: a codec asks on every message, and sets the key
    // only when it has changed.
    bool HasKey(const BYTE* pKey, DWORD nBits) const
    {
        if (!m_pCipher || !pKey || nBits != m_nBits) return false;
        // 16, 24 or 32 bytes, compared a word at a time with no branch per word.
        uint64_t diff = (Word(pKey, 0) ^ Word(m_key, 0)) | (Word(pKey, 8) ^ Word(m_key, 8));
        if (nBits > 128) diff |= Word(pKey, 16) ^ Word(m_key, 16);
        if (nBits > 192) diff |= Word(pKey, 24) ^ Word(m_key, 24);
        return diff == 0;
    }

    // Whole blocks in one call; in and out may be the same buffer.
    BOOL EncryptBlocks(const BYTE* pIn, BYTE* pOut, size_t nBlocks);
    BOOL DecryptBlocks(const BYTE* pIn, BYTE* pOut, size_t nBlocks);

private:
    static uint64_t Word(const BYTE* p, size_t i)
    {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        return x;
    }
    // Each direction's context is made on first use: a transform needs only one of them.
    evp_cipher_ctx_st* Context(bool bEncrypt);
    void Forget();

    const evp_cipher_st* m_pCipher = nullptr; // null: no key
    DWORD m_nBits = 0;
    BYTE m_key[32] = {};
    evp_cipher_ctx_st* m_pEncrypt = nullptr;
    evp_cipher_ctx_st* m_pDecrypt = nullptr;
};
