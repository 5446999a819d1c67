#pragma once
// The card-game tier of the notification handler: the notifications every card game of the platform shares (a
// player's start, the card layer's data, a player offline, the look-on request and reply, a hand shown, the turn
// notices, the boards' reset), decoded into their records and handed to the table view and the game-data holder;
// the rest goes down to the platform tier. A body shorter than what this tier reads is refused with a log line.
// UI thread, under the scene lock.

#include <span>

#include "app/NotifyHandlerBase.h"
#include "net/protocol/CardRecords.h"

class CCardTableView;

class CCardNotifyHandler : public CNotifyHandlerBase {
public:
    CCardNotifyHandler() = default;
    explicit CCardNotifyHandler(CGameApp* pApp) : CNotifyHandlerBase(pApp) {}
    ~CCardNotifyHandler() override = default;

    void OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength) override;
    // Also keeps the game sub-code of 229500 as the last sub-code.
    void AfterNotify(DWORD dwId, const BYTE* pBody, DWORD nLength) override;

    virtual void OnPlayerStarted(const IdentityBody& body);
    virtual void OnCardGameData(const CardGameData& data);
    virtual void OnPlayerOffline(const UserIdBody& body);
    virtual void OnLookOnRequest(const LookOnRequestBody& body);
    virtual void OnLookOnReply(const LookOnAnswerBody& body);
    virtual void OnHandShown(const ChairCards& cards);
    virtual void OnTurnState(const CardTurnStateBody& body);
    virtual void OnCardToTable(const PlayRecord& play);
    virtual void OnCardNotice221165(const TurnNoticeBody& body);
    virtual void OnCardNotice221168();
    virtual void OnBoardsReset();

protected:
    CCardTableView* View() const;
    // Hands a handled notification to the view's recording hook where the application records.
    void Record(DWORD dwId, const BYTE* pBody, DWORD nLength) const;
};
