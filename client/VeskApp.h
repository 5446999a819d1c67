#pragma once
// This game's application: it embeds the server connection, the notification handler and the game-data holder,
// creates this game's frame window and scene root, and keeps the player's game settings.

#include "app/CardGameApp.h"
#include "app/GameSettings.h"
#include "engine/host/RectPanelObject.h"
#include "game/view/GameDataHolder.h"
#include "game/view/GameNotifyHandler.h"
#include "net/GameRequestSender.h"

constexpr int VESK_VERSION_MAJOR = 5;
constexpr int VESK_VERSION_MINOR = 0;
constexpr int REPLAY_GAME_ID = 30;
constexpr char VESK_TITLE[] = "攻守大战";
// The exit status of a start that named a file which is no replay.
constexpr int EXIT_NO_REPLAY = 2;

class CVeskApp : public CCardGameApp {
public:
    CVeskApp();
    ~CVeskApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    BOOL CreateMainWindow() override;
    CMainGameBase* CreateMainView() override;
    int GetChairCount() override { return 4; }
    CNotifyHandlerBase* GetNotifyHandler() override { return &m_notifyHandler; }
    CGameRequestSender* GetRequestSender() override { return &m_requestSender; }
    RoundHistoryRecord* GetRoundHistory() override { return &m_session.Data().roundHistory; }
    // The table state is this game's record: the platform tier sees its bytes alone.
    VeskTableState* GetTableState() { return m_dataHolder.GetTableState(); }
    BYTE* GetTableStateBytes(DWORD* pSize) override
    {
        *pSize = sizeof(VeskTableState);
        return reinterpret_cast<BYTE*>(GetTableState());
    }
    CGameDataHolder* GetGameDataHolder() override { return &m_dataHolder; }
    // The stored effects setting: 1 mutes the game's sounds.
    BOOL IsSoundMuted() override { return m_settings.nSoundEffect != 0; }
    virtual CRectPanelObject* GetMainTableView() { return GetTableView(); }
    BOOL IsRejectKanPaiAsk() override { return m_settings.nRejectKanPaiAsk; }
    int GetStateWord16() override { return m_dataHolder.GetStateWord16(); }
    int GetValue13() override { return m_dataHolder.GetValue13(); }
    int GetCardCount() override { return 54; }
    BOOL IsCardCounterEnabled() override { return m_session.IsCardCounterEnabled(); }
    virtual void ArrangeTableView() {}
    virtual BOOL IsRejectPassSound() { return m_settings.nRejectPassSound; }
    BOOL IsRejectStartSound() const { return m_settings.nRejectStartSound; }
    BOOL IsRejectDialect() const { return m_settings.nRejectDialect; }
    BOOL IsRoomFlag8() const { return m_session.IsRoomFlag8(); }

    void LoadGameSet();
    void SaveGameSet();
    GameSettings& GetGameSettings() { return m_settings; }
    GameSettings* GetGameSettingsRecord() override { return &m_settings; }

private:
    GameSettings m_settings;
    int m_nExitStatus = 0; // the program's exit status when not 0
    CGameRequestSender m_requestSender;
    CGameNotifyHandler m_notifyHandler;
    CGameDataHolder m_dataHolder;
};
