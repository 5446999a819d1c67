#pragma once
// The platform tier of the notification handler: the frame window hands it every notification the server sends,
// under the engine's scene lock, and then lets it note what it handled. The tiers above dispatch by id; until they
// stand, a notification is only noted. UI thread.

#include "platform/base/Types.h"

class CNotifyHandlerBase {
public:
    virtual ~CNotifyHandlerBase() = default;

    // The body (nLength bytes) is valid during the call.
    virtual void OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength);
    // After every notification, handled or not: keeps its id, sub-code, length and the tick count.
    virtual void AfterNotify(DWORD dwId, const BYTE* pBody, DWORD nLength);

    // The last notification: id, sub-code, length, tick count.
    void GetLastNotification(DWORD out[4]) const;
    DWORD GetLastId() const { return m_dwLastId; }

protected:
    DWORD m_dwLastId = 0;
    DWORD m_dwLastSubCode = 0;
    DWORD m_dwLastLength = 0;
    DWORD m_dwLastTick = 0;
};
