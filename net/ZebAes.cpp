#include "net/ZebAes.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

// Each direction's context is made on first use: a transform needs only one of them.
struct CZebAes::Schedule {
    const EVP_CIPHER* pCipher = nullptr;
    DWORD nBits = 0;
    BYTE key[32] = {};
    EVP_CIPHER_CTX* pEncrypt = nullptr;
    EVP_CIPHER_CTX* pDecrypt = nullptr;
    ~Schedule()
    {
        EVP_CIPHER_CTX_free(pEncrypt);
        EVP_CIPHER_CTX_free(pDecrypt);
        OPENSSL_cleanse(key, sizeof(key));
    }
    EVP_CIPHER_CTX* Get(bool bEncrypt)
    {
        EVP_CIPHER_CTX*& pCtx = bEncrypt ? pEncrypt : pDecrypt;
        if (pCtx) return pCtx;
        EVP_CIPHER_CTX* pNew = EVP_CIPHER_CTX_new();
        if (!pNew) return nullptr;
        int ok = bEncrypt ? EVP_EncryptInit_ex(pNew, pCipher, nullptr, key, nullptr)
                          : EVP_DecryptInit_ex(pNew, pCipher, nullptr, key, nullptr);
        if (ok != 1) {
            EVP_CIPHER_CTX_free(pNew);
            return nullptr;
        }
        // The length rule around the cipher is our own: the library must not pad.
        EVP_CIPHER_CTX_set_padding(pNew, 0);
        pCtx = pNew;
        return pCtx;
    }
};

namespace {

// Keys are 16, 24 or 32 bytes: compared a word at a time, on every message.
bool SameKey(const BYTE* a, const BYTE* b, size_t n)
{
    for (size_t i = 0; i < n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    return true;
}

} // namespace

CZebAes::CZebAes() = default;
CZebAes::~CZebAes() = default;

BOOL CZebAes::SetKey(const BYTE* pKey, DWORD nBits)
{
    // The same key again keeps its schedule: a codec sets its key for every message.
    if (m_pSchedule && pKey && nBits == m_pSchedule->nBits && SameKey(pKey, m_pSchedule->key, nBits / 8))
        return TRUE;
    m_pSchedule.reset();
    if (!pKey) return FALSE;
    const EVP_CIPHER* pCipher = nullptr;
    switch (nBits) {
    case 128:
        pCipher = EVP_aes_128_ecb();
        break;
    case 192:
        pCipher = EVP_aes_192_ecb();
        break;
    case 256:
        pCipher = EVP_aes_256_ecb();
        break;
    default:
        return FALSE;
    }
    auto pSchedule = std::make_unique<Schedule>();
    pSchedule->pCipher = pCipher;
    pSchedule->nBits = nBits;
    std::memcpy(pSchedule->key, pKey, nBits / 8);
    m_pSchedule = std::move(pSchedule);
    return TRUE;
}

static BOOL RunBlocks(EVP_CIPHER_CTX* pCtx, bool bEncrypt, const BYTE* pIn, BYTE* pOut, size_t nBlocks)
{
    if (!pCtx) return FALSE;
    while (nBlocks > 0) {
        size_t nChunk = nBlocks > (INT_MAX / 16) ? (INT_MAX / 16) : nBlocks;
        int nOut = 0;
        int nIn = static_cast<int>(nChunk * 16);
        int ok =
            bEncrypt ? EVP_EncryptUpdate(pCtx, pOut, &nOut, pIn, nIn) : EVP_DecryptUpdate(pCtx, pOut, &nOut, pIn, nIn);
        if (ok != 1 || nOut != nIn) return FALSE;
        pIn += nIn;
        pOut += nIn;
        nBlocks -= nChunk;
    }
    return TRUE;
}

BOOL CZebAes::EncryptBlocks(const BYTE* pIn, BYTE* pOut, size_t nBlocks)
{
    if (!m_pSchedule || !pIn || !pOut) return FALSE;
    return RunBlocks(m_pSchedule->Get(true), true, pIn, pOut, nBlocks);
}

BOOL CZebAes::DecryptBlocks(const BYTE* pIn, BYTE* pOut, size_t nBlocks)
{
    if (!m_pSchedule || !pIn || !pOut) return FALSE;
    return RunBlocks(m_pSchedule->Get(false), false, pIn, pOut, nBlocks);
}

BOOL CZebAes::EncryptBlock(const BYTE* pIn, BYTE* pOut)
{
    return EncryptBlocks(pIn, pOut, 1);
}

BOOL CZebAes::DecryptBlock(const BYTE* pIn, BYTE* pOut)
{
    return DecryptBlocks(pIn, pOut, 1);
}
