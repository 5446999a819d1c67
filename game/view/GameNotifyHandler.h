#pragma once
// This game's tier of the notification handler, the application's one handler: the game's start, result and table
// state go to the game-data holder and the table view; the card laid, the turn state and the four play
// notifications take the view's queued path as their records; a closed table also closes the view's table.
// Everything else goes down to the card tier. A body shorter than its record is refused with a log line. UI
// thread, under the scene lock.

#include <span>

#include "game/rules/GameResultBlock.h"
#include "game/rules/VeskTableState.h"
#include "game/view/CardNotifyHandler.h"

class CGameDataHolder;
class CGameTableView;

class CGameNotifyHandler : public CCardNotifyHandler {
public:
    CGameNotifyHandler() = default;
    explicit CGameNotifyHandler(CGameApp* pApp) : CCardNotifyHandler(pApp) {}
    ~CGameNotifyHandler() override = default;

    void OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength) override;
    void OnNotify211000(const TableClosedBody& body) override;
    void OnTableEndServerText(const TableEndServerText& body) override;
    void OnMatchResultBox(const MatchResultBoxText& body) override;
    void OnGameStartHook(std::span<const BYTE> data) override;

    virtual void OnGameStart(const TableStatusHeader& header);
    void OnGameResult(const GameResultBlock& result);
    void OnTableState(const VeskTableState& state);

private:
    void CloseTable();
    CGameTableView* GameView() const;
    CGameDataHolder* Holder() const;
};
