#include "net/CardRequestSender.h"

#include <cstring>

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

BOOL CCardRequestSender::AskLookOn()
{
    BYTE body[32] = {};
    FillIdentity(body);
    return SendOnly(MSG_LOOK_ON_REQUEST, body, sizeof(body));
}

namespace {

// A waited card request: the reply's code, or 10100 when nothing usable came back; the reply is not kept.
} // namespace

DWORD CCardRequestSender::SendWaited(CString& strError, DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    DWORD dwCode = 0;
    BYTE* pReply = nullptr;
    const BOOL bOk = SendRequest(strError, dwId, nLength, pBody, dwCode, pReply, 1);
    delete[] pReply;
    return bOk ? dwCode : RC_GAME_REQUEST_FAILED;
}

DWORD CCardRequestSender::SendRequest221080(CString& strError, const BYTE* pBody, DWORD nSize)
{
    strError.Empty();
    if (!pBody || nSize < CARD_PLAY_HEAD_SIZE) return RC_GAME_REQUEST_FAILED;
    const DWORD nCount = ReadLE32(pBody + 60);
    if (nCount > CARD_PLAY_MAX_CARDS || CARD_PLAY_HEAD_SIZE + 4 * nCount > nSize) return RC_GAME_REQUEST_FAILED;
    return SendWaited(strError, REQ_CARD_221080, pBody, CARD_PLAY_HEAD_SIZE + 4 * nCount);
}

DWORD CCardRequestSender::SendRequest223000(CString& strError, const BYTE* pBody56)
{
    strError.Empty();
    if (!pBody56) return RC_GAME_REQUEST_FAILED;
    return SendWaited(strError, REQ_CARD_223000, pBody56, CARD_PASS_BODY_SIZE);
}

BOOL CCardRequestSender::SendRequest221070(int nValueA, int nValueB)
{
    BYTE body[40] = {};
    FillIdentity(body);
    WriteLE32(body + 16, static_cast<DWORD>(nValueA));
    WriteLE32(body + 20, static_cast<DWORD>(nValueB));
    CString strError;
    return SendWaited(strError, REQ_CARD_221070, body, sizeof(body)) == RC_SUCCESS;
}

std::vector<BYTE> CCardRequestSender::BuildGameData(DWORD dwSubCode, DWORD nLength, const void* pPayload)
{
    std::vector<BYTE> body;
    if (nLength > CARD_GAME_PAYLOAD_MAX || (nLength && !pPayload)) return body;
    body.assign(CARD_GAME_DATA_HEAD_SIZE + nLength, 0);
    CNetApp* pApp = GetApp();
    WriteLE32(body.data() + 0, static_cast<DWORD>(pApp->GetRoomId()));
    WriteLE32(body.data() + 4, static_cast<DWORD>(pApp->GetUserId()));
    WriteLE32(body.data() + 8, dwSubCode);
    WriteLE32(body.data() + 16, nLength);
    if (nLength) std::memcpy(body.data() + CARD_GAME_DATA_HEAD_SIZE, pPayload, nLength);
    return body;
}

DWORD CCardRequestSender::SendGameData(DWORD dwSubCode, DWORD nLength, const void* pPayload, int bWait)
{
    std::vector<BYTE> body = BuildGameData(dwSubCode, nLength, pPayload);
    if (body.empty()) return RC_GAME_REQUEST_FAILED;
    CString strError;
    DWORD dwCode = 0;
    BYTE* pReply = nullptr;
    DWORD n = static_cast<DWORD>(body.size());
    const BOOL bOk = SendRequest(strError, REQ_CARD_GAME_DATA, n, body.data(), dwCode, pReply, bWait);
    delete[] pReply;
    return bOk ? dwCode : RC_GAME_REQUEST_FAILED;
}

BYTE* CCardRequestSender::SendGameDataReply(DWORD dwSubCode, DWORD* pResultCode, DWORD* pLength, const void* pPayload)
{
    std::vector<BYTE> body = BuildGameData(dwSubCode, *pLength, pPayload);
    *pLength = 0;
    *pResultCode = RC_GAME_REQUEST_FAILED;
    if (body.empty()) return nullptr;
    CString strError;
    DWORD dwCode = 0;
    BYTE* pReply = nullptr;
    DWORD n = static_cast<DWORD>(body.size());
    if (!SendRequest(strError, REQ_CARD_GAME_DATA, n, body.data(), dwCode, pReply, 1)) {
        delete[] pReply;
        return nullptr;
    }
    *pResultCode = dwCode;
    *pLength = pReply ? n : 0;
    return pReply;
}
