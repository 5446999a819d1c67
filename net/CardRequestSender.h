#pragma once
// The card-game tier of the request sender: card and game requests (ids above 220000) wait 5 s, and a waited one
// that fails leaves a line in the daily log; it also reports a notification whose handling failed.

#include "net/RequestSenderBase.h"

constexpr DWORD CARD_REQUEST_ID_FLOOR = 220000;
constexpr DWORD NTF_CARD_GAME_DATA = 229500;
constexpr DWORD CLIENT_STATUS_SIZE = 128;

class CCardRequestSender : public CRequestSenderBase {
public:
    CCardRequestSender() : CRequestSenderBase(nullptr, 0, 0, 0) {}

    BOOL SendRequest(CString& strError, DWORD dwRequestId, DWORD& nLength, const void* pBody, DWORD& dwResultCode,
                     BYTE*& pReply, int bWait) override;
    UINT GetRequestTimeout(DWORD dwRequestId) override;
    // The notification (id, body, body length) whose handling failed.
    BOOL SendClientStatus(DWORD dwCode, const BYTE* pRecord, DWORD dwValue) override;
};
