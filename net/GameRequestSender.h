#pragma once
// This game's tier of the request sender: the application's one connection to the game server.

#include "net/CardRequestSender.h"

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
};
