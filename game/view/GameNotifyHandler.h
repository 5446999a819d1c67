#pragma once
// This game's tier of the notification handler, the application's one handler: the game's start, result and table
// state go to the game-data holder and the table view; the card laid, the turn state and the four play
// notifications take the view's checked, queued path; a closed table also closes the view's table. Everything else
// goes down to the card tier. UI thread, under the scene lock.

#include "game/view/CardNotifyHandler.h"

class CGameNotifyHandler : public CCardNotifyHandler {
public:
    ~CGameNotifyHandler() override = default;

    void OnNotify(DWORD dwId, const BYTE* pBody, DWORD nLength) override;
    void OnNotify211000(const BYTE* pBody) override;
    void OnTableEndServerText(const BYTE* pBody) override;
    void OnMatchResultBox(const BYTE* pBody) override;
    void OnGameStartHook(const BYTE* pBody, DWORD nLength) override { OnGameStart(pBody, nLength); }

    virtual void OnGameStart(const BYTE* pBody, DWORD nLength);
    void OnGameResult(const BYTE* pBody, DWORD nLength);
    void OnTableState(const BYTE* pBody, DWORD nLength);

private:
    static void CloseTable();
};
