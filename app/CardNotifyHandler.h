#pragma once
// The card-game tier of the notification handler.

#include "app/NotifyHandlerBase.h"

class CCardNotifyHandler : public CNotifyHandlerBase {
public:
    ~CCardNotifyHandler() override = default;
};
