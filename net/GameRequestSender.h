#pragma once
// This game's tier of the request sender: the application's one connection to the game server.

#include "net/CardRequestSender.h"

class CGameRequestSender : public CCardRequestSender {
public:
    CGameRequestSender() = default;
    ~CGameRequestSender() override = default;
};
