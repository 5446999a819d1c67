#include "net/CardRequestSender.h"

#include "app/services/LogFile.h"
#include "net/RequestIds.h"
#include "net/WireBytes.h"
#include "platform/base/Time.h"

BOOL CCardRequestSender::SendRequest(CString& strError, DWORD dwRequestId, DWORD& nLength, const void* pBody,
                                     DWORD& dwResultCode, BYTE*& pReply, int bWait)
{
    const BOOL bOk = CRequestSenderBase::SendRequest(strError, dwRequestId, nLength, pBody, dwResultCode, pReply, bWait);
    if (dwRequestId > CARD_REQUEST_ID_FLOOR && bWait && !bOk)
        ZebLogWrite("ProcoessRequest Faild,ReQuestid:%ld,nResponse:%ld", static_cast<long>(dwRequestId),
                    static_cast<long>(dwResultCode));
    // A request sent without waiting answers whether it went out, also in this tier.
    return bOk;
}

UINT CCardRequestSender::GetRequestTimeout(DWORD dwRequestId)
{
    return dwRequestId > CARD_REQUEST_ID_FLOOR ? 5 : CRequestSenderBase::GetRequestTimeout(dwRequestId);
}

BOOL CCardRequestSender::SendClientStatus(DWORD dwCode, const BYTE* pRecord, DWORD dwValue)
{
    BYTE body[CLIENT_STATUS_SIZE] = {};
    CNetApp* pApp = GetApp();
    WriteLE32(body + 0, static_cast<DWORD>(pApp->GetUserId()));
    WriteLE32(body + 4, static_cast<DWORD>(pApp->GetRoomId()));
    WriteLE32(body + 8, static_cast<DWORD>(pApp->GetTableNo()));
    WriteLE32(body + 12, static_cast<DWORD>(pApp->GetTableNo()));
    WriteLE32(body + 16, pApp->IsLookOn() ? 1 : 0);
    WriteLE32(body + 20, dwCode);
    if (dwCode == NTF_CARD_GAME_DATA && pRecord && dwValue >= 12) WriteLE32(body + 24, ReadLE32(pRecord + 8));
    WriteLE32(body + 28, dwValue);
    WriteLE32(body + 32, GetTickCount());
    DWORD last[4];
    pApp->GetLastNotification(last);
    for (int i = 0; i < 4; ++i)
        WriteLE32(body + 36 + 4 * i, last[i]);
    return SendOnly(REQ_CLIENT_STATUS, body, sizeof(body));
}
