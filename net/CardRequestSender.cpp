/*
 * Fills request bodies with the application's current room, user and table values and passes them
 * to the base sender by way of the overridden SendRequest, which adds the failure log line. The
 * waited calls fold a failed exchange into RC_GAME_REQUEST_FAILED, so a caller reads one code for
 * both transport and server results. Reply bodies are heap arrays: they are deleted here, except
 * the one SendGameDataReply hands to its caller.
 */
#include "net/CardRequestSender.h"

#include <algorithm>
#include <cstring>

#include "app/services/LogFile.h"
#include "net/protocol/MessageIds.h"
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
    // The comparison is strict, so the floor id itself still gets the base class's timeout.
    return dwRequestId > CARD_REQUEST_ID_FLOOR ? 5 : CRequestSenderBase::GetRequestTimeout(dwRequestId);
}

BOOL CCardRequestSender::SendClientStatus(DWORD dwCode, const BYTE* pRecord, DWORD dwValue)
{
    ClientStatusRecord body{};
    CNetApp* pApp = GetApp();
    body.nUserId = pApp->GetUserId();
    body.nRoomId = pApp->GetRoomId();
    body.nTableNo = pApp->GetTableNo();
    body.nTableNo2 = pApp->GetTableNo();
    body.nLookOn = pApp->IsLookOn() ? 1 : 0;
    body.nFailedId = static_cast<int32_t>(dwCode);
    // The sub-code is read only when the body reaches up to nZero, that is 12 bytes of room, user
    // and sub-code. A shorter or null body leaves the field 0.
    if (dwCode == NTF_CARD_GAME_DATA && pRecord && dwValue >= offsetof(CardGameDataHead, nZero))
        body.nFailedSubCode = static_cast<int32_t>(ReadLE32(pRecord + offsetof(CardGameDataHead, nSubCode)));
    body.nFailedLength = static_cast<int32_t>(dwValue);
    body.dwTick = GetTickCount();
    pApp->GetLastNotification(body.dwLast);
    return SendOnly(REQ_CLIENT_STATUS, body);
}

BOOL CCardRequestSender::AskLookOn()
{
    return SendOnly(MSG_LOOK_ON_REQUEST, IdentityBody{GetIdentity(), {}});
}

DWORD CCardRequestSender::SendWaited(CString& strError, DWORD dwId, const BYTE* pBody, DWORD nLength)
{
    DWORD dwCode = 0;
    BYTE* pReply = nullptr;
    // nLength is this method's own copy, so whatever SendRequest writes back into it is dropped
    // along with the reply.
    const BOOL bOk = SendRequest(strError, dwId, nLength, pBody, dwCode, pReply, 1);
    delete[] pReply;
    return bOk ? dwCode : RC_GAME_REQUEST_FAILED;
}

DWORD CCardRequestSender::SendRequest221080(CString& strError, const PlayRecord& play)
{
    strError.Empty();
    const std::vector<BYTE> body = Encode(play);
    // An empty encoding means the record was refused, as with a card count above 64, and nothing
    // is sent.
    if (body.empty()) return RC_GAME_REQUEST_FAILED;
    return SendWaited(strError, REQ_CARD_221080, body.data(), static_cast<DWORD>(body.size()));
}

DWORD CCardRequestSender::SendRequest221080(CString& strError, const BYTE* pBody, DWORD nSize)
{
    strError.Empty();
    PlayRecord play{};
    if (!pBody || nSize < PLAY_RECORD_HEAD_SIZE) return RC_GAME_REQUEST_FAILED;
    // Copies no more than the record holds, so an oversized buffer cannot overrun it, and ids that
    // were not supplied stay 0.
    std::memcpy(&play, pBody, std::min<size_t>(nSize, sizeof(play)));
    // The sign is tested first because a count of -1, cast to size_t and multiplied by 4, wraps to
    // -4 and would pass the size test. A count of 3 needs the head and 12 more bytes.
    if (play.nCardCount < 0 || PLAY_RECORD_HEAD_SIZE + 4 * static_cast<size_t>(play.nCardCount) > nSize)
        return RC_GAME_REQUEST_FAILED;
    return SendRequest221080(strError, play);
}

DWORD CCardRequestSender::SendRequest223000(CString& strError, const EndTurnBody& body)
{
    strError.Empty();
    return SendWaited(strError, REQ_CARD_223000, body);
}

// No length comes with the pointer: it must have sizeof(EndTurnBody) readable bytes behind it.
DWORD CCardRequestSender::SendRequest223000(CString& strError, const BYTE* pBody56)
{
    EndTurnBody body;
    if (!pBody56) return RC_GAME_REQUEST_FAILED;
    std::memcpy(&body, pBody56, sizeof(body));
    return SendRequest223000(strError, body);
}

// A failed exchange and a reply with another code both come out as FALSE, and the error text is
// dropped.
BOOL CCardRequestSender::SendRequest221070(int nValueA, int nValueB)
{
    CString strError;
    return SendWaited(strError, REQ_CARD_221070, AnswerBody{GetIdentity(), nValueA, nValueB, {}}) == RC_SUCCESS;
}

std::vector<BYTE> CCardRequestSender::BuildGameData(DWORD dwSubCode, DWORD nLength, const void* pPayload)
{
    // A null payload is accepted with length 0 only; the body is then just the head, so an empty
    // result always means a refusal.
    if (nLength && !pPayload) return {};
    CNetApp* pApp = GetApp();
    const CardGameDataHead head{pApp->GetRoomId(), pApp->GetUserId(), static_cast<int32_t>(dwSubCode), 0, 0};
    return Encode(head, std::span<const BYTE>(static_cast<const BYTE*>(pPayload), nLength));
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
    // The payload length has to be read here, before the next lines turn *pLength into an output.
    // Those lines set the failure values in advance for both early returns.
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
    // n was the request size going in and is taken as the reply size coming out. With no reply
    // body it could be stale, hence the 0 above. The caller now owns the array.
    return pReply;
}
