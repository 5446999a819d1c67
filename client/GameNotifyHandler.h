#pragma once
// This game's tier of the notification handler: the application's one handler.

#include "app/CardNotifyHandler.h"

class CGameNotifyHandler : public CCardNotifyHandler {
public:
    ~CGameNotifyHandler() override = default;
};
