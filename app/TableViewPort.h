#pragma once
// What the application's tiers call of the table view beyond the engine's events: the view (in game/view) derives
// from its engine panel and from this interface, and the scene root holds it through this interface, so that the
// application never sees the view's classes. UI thread.

class CRectPanelObject;

class CTableViewPort {
public:
    virtual ~CTableViewPort() = default;

    // The view's engine object ("MainGame"): its events, its rectangle, its start-up hook.
    virtual CRectPanelObject* GetViewObject() = 0;
    // Reloads the idle-kick seconds from the room record.
    virtual void LoadIdleKickSeconds() = 0;
    // Removes the idle-kick timed event when one runs; nothing otherwise.
    virtual void StopIdleKickTimer() = 0;
    // The cards and the player boards back to their state between games.
    virtual void ResetCardsAndBoards() = 0;
    // The table rebuilt from the held table-state record.
    virtual void RestoreTable() = 0;
};
