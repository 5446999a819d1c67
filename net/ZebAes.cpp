#include "net/ZebAes.h"

#include <climits>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/base/Thread.h"

CZebAes::~CZebAes()
{
    Forget();
}

void CZebAes::Forget()
{
    EVP_CIPHER_CTX_free(m_pEncrypt);
    EVP_CIPHER_CTX_free(m_pDecrypt);
    m_pEncrypt = m_pDecrypt = nullptr;
    m_pCipher = nullptr;
    m_nBits = 0;
    OPENSSL_cleanse(m_key, sizeof(m_key));
}

BOOL CZebAes::SetKey(const BYTE* pKey, DWORD nBits)
{
    // The same key again keeps its schedule.
    if (HasKey(pKey, nBits)) return TRUE;
    Forget();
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
    std::memcpy(m_key, pKey, nBits / 8);
    m_nBits = nBits;
    m_pCipher = pCipher;
    return TRUE;
}

EVP_CIPHER_CTX* CZebAes::Context(bool bEncrypt)
{
    EVP_CIPHER_CTX*& pCtx = bEncrypt ? m_pEncrypt : m_pDecrypt;
    if (pCtx || !m_pCipher) return pCtx;
    // Setting a context up gives the calling thread the library's error state; a thread of ours hands it back
    // before its end is signalled, not after, when the process may be ending under it.
    static const BOOL bHandsBack = AddThreadEndHandler(&OPENSSL_thread_stop);
    (void)bHandsBack;
    EVP_CIPHER_CTX* pNew = EVP_CIPHER_CTX_new();
    if (!pNew) return nullptr;
    int ok = bEncrypt ? EVP_EncryptInit_ex(pNew, m_pCipher, nullptr, m_key, nullptr)
                      : EVP_DecryptInit_ex(pNew, m_pCipher, nullptr, m_key, nullptr);
    if (ok != 1) {
        EVP_CIPHER_CTX_free(pNew);
        return nullptr;
    }
    // The length rule around the cipher is our own: the library must not pad.
    EVP_CIPHER_CTX_set_padding(pNew, 0);
    pCtx = pNew;
    return pCtx;
}

namespace {

// What the library's int cannot count, in pieces; a message never comes near it.
BOOL RunBlocksInPieces(EVP_CIPHER_CTX* pCtx, bool bEncrypt, const BYTE* pIn, BYTE* pOut, size_t nBlocks)
{
    if (!pCtx || !pIn || !pOut) return FALSE;
    while (nBlocks > 0) {
        const size_t nChunk = nBlocks > (INT_MAX / 16) ? (INT_MAX / 16) : nBlocks;
        int nOut = 0;
        const int nIn = static_cast<int>(nChunk * 16);
        const int ok =
            bEncrypt ? EVP_EncryptUpdate(pCtx, pOut, &nOut, pIn, nIn) : EVP_DecryptUpdate(pCtx, pOut, &nOut, pIn, nIn);
        if (ok != 1 || nOut != nIn) return FALSE;
        pIn += nIn;
        pOut += nIn;
        nBlocks -= nChunk;
    }
    return TRUE;
}

} // namespace

// A message is one call into the library, straight from here.
BOOL CZebAes::EncryptBlocks(const BYTE* pIn, BYTE* pOut, size_t nBlocks)
{
    EVP_CIPHER_CTX* pCtx = m_pEncrypt ? m_pEncrypt : Context(true);
    if (!pCtx || !pIn || !pOut || nBlocks > INT_MAX / 16) return RunBlocksInPieces(pCtx, true, pIn, pOut, nBlocks);
    int nOut = 0;
    const int nIn = static_cast<int>(nBlocks * 16);
    return EVP_EncryptUpdate(pCtx, pOut, &nOut, pIn, nIn) == 1 && nOut == nIn;
}

BOOL CZebAes::DecryptBlocks(const BYTE* pIn, BYTE* pOut, size_t nBlocks)
{
    EVP_CIPHER_CTX* pCtx = m_pDecrypt ? m_pDecrypt : Context(false);
    if (!pCtx || !pIn || !pOut || nBlocks > INT_MAX / 16) return RunBlocksInPieces(pCtx, false, pIn, pOut, nBlocks);
    int nOut = 0;
    const int nIn = static_cast<int>(nBlocks * 16);
    return EVP_DecryptUpdate(pCtx, pOut, &nOut, pIn, nIn) == 1 && nOut == nIn;
}

BOOL CZebAes::EncryptBlock(const BYTE* pIn, BYTE* pOut)
{
    return EncryptBlocks(pIn, pOut, 1);
}

BOOL CZebAes::DecryptBlock(const BYTE* pIn, BYTE* pOut)
{
    return DecryptBlocks(pIn, pOut, 1);
}
