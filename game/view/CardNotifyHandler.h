#pragma once
// The card-game tier of the notification handler: the notifications every card game of the platform shares (a
// player's start, the card layer's data, a player offline, the look-on request and reply, a hand shown, the turn
// notices, the boards' reset), handed to the table view and the game-data holder; the rest goes down to the
// platform tier. Bodies reach the view with their lengths; the view checks them. UI thread, under the scene lock.

#include "app/NotifyHandlerBase.h"

class CCardTableView;

class CCardNotifyHandler : public CNotifyHandlerBase {
public:
    ~CCardNotifyHandler() override = default;

    void OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength) override;
    // Also keeps the game sub-code of 229500 as the last sub-code.
    void AfterNotify(DWORD dwId, const BYTE* pBody, DWORD nLength) override;

    virtual void OnPlayerStarted(const BYTE* pBody, DWORD nLength);
    virtual void OnCardGameData(const BYTE* pBody, DWORD nLength);
    virtual void OnPlayerOffline(const BYTE* pBody, DWORD nLength);
    virtual void OnLookOnRequest(const BYTE* pBody, DWORD nLength);
    virtual void OnLookOnReply(const BYTE* pBody, DWORD nLength);
    virtual void OnHandShown(const BYTE* pBody, DWORD nLength);
    virtual void OnTurnState(const BYTE* pBody, DWORD nLength);
    virtual void OnCardToTable(const BYTE* pBody, DWORD nLength);
    virtual void OnCardNotice221165(const BYTE* pBody, DWORD nLength);
    virtual void OnCardNotice221168(const BYTE* pBody, DWORD nLength);
    virtual void OnBoardsReset();

protected:
    static CCardTableView* View();
    // Hands a handled notification to the view's recording hook where the application records.
    static void Record(DWORD dwId, const BYTE* pBody, DWORD nLength);
};
