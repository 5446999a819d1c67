#pragma once
// The card-game tier of the request sender: card and game requests (ids above 220000) wait 5 s, and a waited one
// that fails leaves a line in the daily log; it also reports a notification whose handling failed, wraps a game's
// data into the card request 229510 and builds the card requests 221070, 221080, 223000 and 229550.

#include <vector>

#include "net/RequestSenderBase.h"
#include "net/protocol/CardRecords.h"
#include "net/protocol/MessageIds.h"

class CCardRequestSender : public CRequestSenderBase {
public:
    CCardRequestSender() : CRequestSenderBase(nullptr, 0, 0, 0) {}

    BOOL SendRequest(CString& strError, DWORD dwRequestId, DWORD& nLength, const void* pBody, DWORD& dwResultCode,
                     BYTE*& pReply, int bWait) override;
    UINT GetRequestTimeout(DWORD dwRequestId) override;
    // The notification (id, body, body length) whose handling failed.
    BOOL SendClientStatus(DWORD dwCode, const BYTE* pRecord, DWORD dwValue) override;

    // 229550: a looker asks the watched player to show the cards; not waited for. The result of the send.
    virtual BOOL AskLookOn();
    // 221080: the play's head and its count of card ids; waited for. The reply's result code, or 10100 when it
    // failed or the count is not 0 to 64.
    virtual DWORD SendRequest221080(CString& strError, const PlayRecord& play);
    // The same from nSize bytes at pBody, which must hold the head and its count of ids.
    DWORD SendRequest221080(CString& strError, const BYTE* pBody, DWORD nSize);
    // 223000: waited for. The reply's result code, or 10100.
    virtual DWORD SendRequest223000(CString& strError, const EndTurnBody& body);
    DWORD SendRequest223000(CString& strError, const BYTE* pBody56);
    // 221070: the identity block, a and b; waited for. 1 when the reply's code is 10.
    virtual BOOL SendRequest221070(int nValueA, int nValueB);

    // 229510: the 20-byte head {room, user, sub-code, 0, payload length} and the payload (null for length 0). The
    // reply's result code (0 when none was waited for), or 10100 when the request did not go out: a payload larger
    // than the server takes (CARD_GAME_PAYLOAD_MAX) is not sent.
    DWORD SendGameData(DWORD dwSubCode, DWORD nLength, const void* pPayload, int bWait);
    // As SendGameData, waited for: the reply body (the caller frees it with delete[]) and its length in *pLength,
    // or null with *pResultCode 10100 and *pLength 0. *pLength gives the payload length on the way in.
    BYTE* SendGameDataReply(DWORD dwSubCode, DWORD* pResultCode, DWORD* pLength, const void* pPayload);

protected:
    // Sends with waiting and drops the reply body: the reply's result code, or 10100 when nothing came back.
    DWORD SendWaited(CString& strError, DWORD dwId, const BYTE* pBody, DWORD nLength);
    template <WireRecord T> DWORD SendWaited(CString& strError, DWORD dwId, const T& body)
    {
        const std::span<const BYTE> bytes = Encode(body);
        return SendWaited(strError, dwId, bytes.data(), static_cast<DWORD>(bytes.size()));
    }

private:
    // The head and payload of a 229510 body; empty when the payload is too large.
    std::vector<BYTE> BuildGameData(DWORD dwSubCode, DWORD nLength, const void* pPayload);
};
