#include <cstring>

#include "net/GameRequestSender.h"
#include "net/LotteryRecords.h"
#include "net/NetApp.h"
#include "net/RequestIds.h"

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
    CString strError;
    return SendWaited(strError, LOTTERY_DRAW, reinterpret_cast<const BYTE*>(&body), sizeof(body));
}

DWORD CGameRequestSender::SendPhoneNumber(const char* pszNumber)
{
    if (!IsElevenDigits(pszNumber)) return 0;
    PhoneNumberBody body{};
    FillIdentity(reinterpret_cast<BYTE*>(&body));
    std::memcpy(body.szNumber, pszNumber, PHONE_NUMBER_DIGITS);
    CString strError;
    return SendWaited(strError, REQ_LOTTERY_PHONE, reinterpret_cast<const BYTE*>(&body), sizeof(body));
}
