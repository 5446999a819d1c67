#pragma once
// Turns a plain message into the bytes that are cut into fragments, and back:
// [cipher stage header][cipher output of ([zip stage header][zip output of the plain message])].
// A codec kept from message to message keeps its key schedule; stored data and the cipher work in place.

#include "net/ZebAes.h"
#include "net/ZebAesFilter.h"
#include "net/ZebBuffer.h"
#include "net/ZebZipFilter.h"
#include "platform/base/Types.h"

class CZebPacketCodec {
public:
    CZebPacketCodec(const BYTE* pKey, DWORD nKeyBits, DWORD dwCipherFlags, DWORD dwCompressFlags);
    virtual ~CZebPacketCodec() = default;

    // dwMode CODEC_MODE_ENCODE or CODEC_MODE_DECODE; works in place. Decoding follows the received
    // stage flags, whatever the local settings.
    virtual BOOL Process(CZebBuffer& buffer, DWORD dwMode);
    virtual BOOL SetParams(const BYTE* pKey, DWORD nKeyBits, DWORD dwCipherFlags, DWORD dwCompressFlags);
    virtual BOOL ZipStage(CZebBuffer& buffer, DWORD dwMode);
    virtual BOOL CipherStage(CZebBuffer& buffer, DWORD dwMode);

private:
    // The key schedule for the key set now: kept from message to message, made again only for a new key.
    BOOL KeyReady() { return m_aes.HasKey(m_pKey, m_nKeyBits) || m_aes.SetKey(m_pKey, m_nKeyBits); }

    const BYTE* m_pKey;
    DWORD m_nKeyBits;
    DWORD m_dwCipherFlags;
    DWORD m_dwCompressFlags;
    CZebZipFilter m_zipFilter;
    CZebAesFilter m_aesFilter;
    // The cipher's key schedule, made on first use and kept while the key stays the same.
    CZebAes m_aes;
};
