#pragma once
// What the application's tiers call of the system area under the table (in panels/) beyond the engine's events:
// the area itself and its child "AdvertBar". The area derives from its engine panel and from this interface; the
// scene root holds it through this interface, so that the application never sees the panels' classes. The
// splitter between the view and the area has its own interface (app/SplitterPort.h). UI thread.

#include "platform/base/Types.h"

class CRectPanelObject;

class CSystemAreaPort {
public:
    virtual ~CSystemAreaPort() = default;

    // The area's engine object ("SubSystem"): its events, its rectangle, its start-up hook.
    virtual CRectPanelObject* GetAreaObject() = 0;
    // Finds the child "MatchListBar" and refreshes it.
    virtual void RefreshMatchList() = 0;

    // The child "AdvertBar": 1 when its web window is visible and not suppressed; 0 without the bar.
    virtual BOOL IsAdvertWebShown() = 0;
    virtual void HideAdvertWeb() = 0;
    virtual void ShowAdvertWeb() = 0;
    // Loads the advert once the hall's start-up data has arrived.
    virtual void LoadAdvert() = 0;
    // Clicks the first element of the embedded page whose inner text equals the text; nothing without a page.
    virtual void ClickAdvertPageElement(LPCSTR pszText) = 0;
};
