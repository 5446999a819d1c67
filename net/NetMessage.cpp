/*
 * Builds, copies and frees messages that own their body in a separate heap block.
 */
#include "net/NetMessage.h"

#include <cstring>
#include <new>

NetMessage::~NetMessage()
{
    delete[] pBody;
}

NetMessage* NetMessage::Create(DWORD dwMessageId, const void* pBodyBytes, DWORD nLength)
{
    NetMessage* pMsg = new (std::nothrow) NetMessage;
    if (!pMsg) return nullptr;
    pMsg->header.dwMessageId = dwMessageId;
    if (nLength) {
        pMsg->pBody = new (std::nothrow) BYTE[nLength];
        if (!pMsg->pBody) {
            delete pMsg;
            return nullptr;
        }
        // A length without bytes gives a zeroed body of that length.
        if (pBodyBytes)
            std::memcpy(pMsg->pBody, pBodyBytes, nLength);
        else
            std::memset(pMsg->pBody, 0, nLength);
        pMsg->dwBodyLength = nLength;
    }
    return pMsg;
}

NetMessage* NetMessage::Clone() const
{
    NetMessage* pCopy = Create(header.dwMessageId, pBody, dwBodyLength);
    // Create fills in only the id, so the reserved words need this copy of the whole header.
    if (pCopy) pCopy->header = header;
    return pCopy;
}
