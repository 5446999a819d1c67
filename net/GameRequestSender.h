#pragma once
// This game's tier of the request sender: the application's one connection to the game server, with one operation
// per game request of the table. Each empties the error text, sends its record and waits for the reply, and answers
// the reply's result code (10100 when none came back); the table changes only with the notification that answers
// it.

#include "net/CardRequestSender.h"
#include "net/protocol/PlayRecords.h"

class CGameRequestSender : public CCardRequestSender {
public:
    CGameRequestSender() = default;
    ~CGameRequestSender() override = default;

    // 19840351: the draw request, the own identity and name; waited for. The reply's result code, or 10100 when
    // nothing usable came back. The outcome arrives as the draw result notification.
    virtual DWORD SendLotteryRequest();
    // 19840352: the own identity and the number; waited for. 0 without sending for anything but exactly 11
    // digits; else the reply's result code, or 10100 when the request failed on the way.
    virtual DWORD SendPhoneNumber(const char* pszNumber);

    // 19840340: give cards.
    DWORD SendPlayCards(CString& strError, const PlayCardsBody& body);
    // 19840342: give up.
    DWORD SendGiveUp(CString& strError, const GiveUpBody& body);
    // 19840346: pass the beaten cards on.
    DWORD SendPassCards(CString& strError, const PassCardsBody& body);
    // 19840344: swap a 2 for the bottom card.
    DWORD SendSwapBottom(CString& strError, const SwapBottomBody& body);

    // The same from the record's bytes at pBody.
    DWORD SendRequest19840340(CString& strError, const BYTE* pBody);
    DWORD SendRequest19840342(CString& strError, const BYTE* pBody);
    DWORD SendRequest19840346(CString& strError, const BYTE* pBody);
    DWORD SendRequest19840344(CString& strError, const BYTE* pBody);
};
