#pragma once
// The platform tier of the table view "MainGame", shared by every card game of the platform: the replay panel the
// view owns, the idle kick (a timed notice that asks a seated player who does not start to leave), and the fallback
// of the view's event handling. It declares the table-layout hooks that the tiers above fill in. UI thread.
//
// The slots below are the ones the tiers above override; the game tier's names for two of them are RestoreTable
// (AddRoundHeader) and, for the idle-kick time, "reload the idle-kick seconds".

#include <cstdint>

#include "app/TableViewPort.h"
#include "engine/host/RectPanelObject.h"
#include "net/protocol/PlatformRecords.h"
#include "platform/base/CString.h"

class CEventQueueObject;
class CGameApp;
class CMainGameBase;
class CReplayPanelPort;

constexpr uint32_t EVT_VIEW_TEXT_NOTICE = 80000063;
constexpr uint32_t EVT_VIEW_IDLE_KICK = 80000095;
constexpr uint32_t REPLAY_PANEL_MAX_GAP_MS = 5000;
constexpr double REPLAY_PANEL_DEPTH = 10000.0;
constexpr int IDLE_KICK_BOX_SECONDS = 10;
constexpr int IDLE_KICK_BOX_STYLE = 48;
// The text of a text notification starts here in its body.

// The scene root holds the view through the application's interface to it.
class CGameViewBase : public CRectPanelObject, public CTableViewPort {
public:
    // The program hands the view its application when it makes it; a view made without one (the tests' benches)
    // takes the process's.
    explicit CGameViewBase(CGameApp* pApp) : m_pApp(pApp) {}
    CGameViewBase();
    // The replay panel belongs to the object module once it is added as a child.
    ~CGameViewBase() override = default;

    void OnCreate() override;
    // 80000063 (param1 the text notification's record) and 80000095; every event is handled.
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void ArrangeTable() {}
    // Makes the replay panel when the application records or plays a replay; once.
    virtual void CreateReplayRecorder();
    virtual void RelayoutTable() {}
    void ResetCardsAndBoards() override {}
    virtual void AddRoundHeader() {}
    // From the game block of the enter-room reply, in rooms with room option bits 0x40 and 0x80.
    void LoadIdleKickSeconds() override;
    virtual void StartIdleKickTimer();
    void StopIdleKickTimer() override;
    virtual void SendPlatformRequest201302();
    // The body of a text notification whose text is not empty; nothing here.
    virtual void OnTextNotice(const TextEventBody& /*body*/) {}

    // The application's interface: the view's engine object, and the table rebuilt from the table state.
    CRectPanelObject* GetViewObject() override { return this; }
    void RestoreTable() override { AddRoundHeader(); }

    CReplayPanelPort* GetReplayPanel() const { return m_pReplayPanel; }
    uint64_t GetIdleKickEvent() const { return m_idleKickEvent; }
    int32_t GetIdleKickSeconds() const { return m_idleKickSeconds; }
    // The view's rectangle in scene pixels: its own once the scene root set it, else the window's.
    RECT GetTableRect();

protected:
    CGameApp* const m_pApp;
    CReplayPanelPort* m_pReplayPanel = nullptr;
    uint64_t m_idleKickEvent = 0;
    int32_t m_idleKickSeconds = -1;
};

// The rectangle of the view "MainGame" as seen from any object of its scene; the window's without one.
RECT FindTableRect(CServiceObject* pFrom);
// The scene root, through the view's application (null outside a client); null before the main window exists.
CMainGameBase* GetMainGameObject(CGameApp* pApp);
// The scene root's event queue; null while the scene root has none.
CEventQueueObject* GetMainGameEventQueue(CGameApp* pApp);
// The engine image of a player's avatar by size class (1: 32 x 32, 2: 48 x 48, 3: the 135 x 270 figure), loaded by
// the scene root on first use; empty without a scene root or an avatar file.
constexpr int AVATAR_TYPE_SMALL = 1;
constexpr int AVATAR_TYPE_FIGURE = 3;
CString GetAvatarImagePath(CGameApp* pApp, int nAvatarId, int nType);
// The Chinese numeral text of 0 to 20; "N" for any other number.
CString NumberToChinese(int n);
