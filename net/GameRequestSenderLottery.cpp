#include <cstring>

#include "net/GameRequestSender.h"
#include "net/NetApp.h"
#include "net/protocol/LotteryRecords.h"

namespace {

// The lottery's bodies begin with the identity in words of their own.
template <class T> void PutIdentity(T& body, const IdentityBlock& id)
{
    body.dwUserId = static_cast<uint32_t>(id.nUserId);
    body.dwRoomId = static_cast<uint32_t>(id.nRoomId);
    body.dwTableNo = static_cast<uint32_t>(id.nTableNo);
    body.dwChair = static_cast<uint32_t>(id.nChair);
}

} // namespace

DWORD CGameRequestSender::SendLotteryRequest()
{
    LotteryDrawBody body{};
    PutIdentity(body, GetIdentity());
    if (CNetApp* pApp = GetApp()) {
        if (const PlayerRecord* pRecord = pApp->FindUser(pApp->GetUserId())) {
            // The name field is as long as the record's; its last byte stays the NUL.
            const size_t n = strnlen(pRecord->szName, sizeof(body.szPlayerName) - 1);
            std::memcpy(body.szPlayerName, pRecord->szName, n);
        }
    }
    CString strError;
    return SendWaited(strError, LOTTERY_DRAW, body);
}

DWORD CGameRequestSender::SendPhoneNumber(const char* pszNumber)
{
    if (!IsElevenDigits(pszNumber)) return 0;
    PhoneNumberBody body{};
    PutIdentity(body, GetIdentity());
    std::memcpy(body.szNumber, pszNumber, PHONE_NUMBER_DIGITS);
    CString strError;
    return SendWaited(strError, REQ_LOTTERY_PHONE, body);
}
