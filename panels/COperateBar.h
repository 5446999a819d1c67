#pragma once
// The system area's optional top bar ("OpereateBar"). The client never makes it, so its height counts as 0; it
// stays for a system area that would.

#include "engine/host/PanelObject.h"

class CButtonObject;

class COperateBar : public CPanelObject {
public:
    COperateBar() = default;
    ~COperateBar() override = default;

    void OnCreate() override;
    // Spreads the three buttons over the width; nothing without them.
    virtual void Layout();

private:
    CButtonObject* m_pButtons[3] = {};
};
