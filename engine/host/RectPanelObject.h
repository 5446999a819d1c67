#pragma once
// A service object with a rectangle of its own and the hooks through which the host window reaches the scene
// root: the view was resized, the application's start-up data has arrived, a copy-data message came in.
// Scene roots, table views and the system area derive from it.

#include "engine/host/ServiceObject.h"
#include "platform/window/Message.h"

class CRectPanelObject : public CServiceObject {
public:
    CRectPanelObject() = default;
    ~CRectPanelObject() override = default;

    // After the host window's client size changed, and after SetRect.
    virtual void OnViewResized() {}
    virtual void OnStartupComplete() {}
    // Before the host window's default processing of WM_COPYDATA; the data lives only during the call.
    virtual void OnCopyData(COPYDATASTRUCT* /*data*/) {}
    virtual void SetRect(const RECT* rect);
    virtual RECT* GetRect(RECT* out);

protected:
    RECT m_rect{0, 0, 0, 0};
};
