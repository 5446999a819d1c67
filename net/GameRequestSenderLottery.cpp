#include <cstring>

#include "net/GameRequestSender.h"
#include "net/LotteryRecords.h"
#include "net/NetApp.h"
#include "net/RequestIds.h"

namespace {

DWORD SendWaitedBody(CGameRequestSender* pSender, DWORD dwId, const void* pBody, DWORD nLength)
{
    CString strError;
    DWORD dwCode = 0;
    BYTE* pReply = nullptr;
    const BOOL bOk = pSender->SendRequest(strError, dwId, nLength, pBody, dwCode, pReply, 1);
    delete[] pReply;
    return bOk ? dwCode : RC_GAME_REQUEST_FAILED;
}

} // namespace

DWORD CGameRequestSender::SendLotteryRequest()
{
    LotteryDrawBody body{};
    FillIdentity(reinterpret_cast<BYTE*>(&body));
    if (CNetApp* pApp = GetApp()) {
        if (const PlayerRecord* pRecord = pApp->FindUser(pApp->GetUserId())) {
            // The name field is as long as the record's; its last byte stays the NUL.
            std::strncpy(body.szPlayerName, pRecord->szName, sizeof(body.szPlayerName) - 1);
        }
    }
    return SendWaitedBody(this, LOTTERY_DRAW, &body, sizeof(body));
}

DWORD CGameRequestSender::SendPhoneNumber(const char* pszNumber)
{
    if (!IsElevenDigits(pszNumber)) return 0;
    PhoneNumberBody body{};
    FillIdentity(reinterpret_cast<BYTE*>(&body));
    std::memcpy(body.szNumber, pszNumber, PHONE_NUMBER_DIGITS);
    return SendWaitedBody(this, REQ_LOTTERY_PHONE, &body, sizeof(body));
}
