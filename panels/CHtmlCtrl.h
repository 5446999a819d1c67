#pragma once
// A web view that lives as a child of another object and is held by value by its owner, who destroys it: its
// window is made under the owner and goes with the view.

#include "panels/CFixHtmlView.h"

class CHtmlCtrl : public CFixHtmlView {
public:
    CHtmlCtrl() = default;
    ~CHtmlCtrl() override = default;

    // The window under the owner, at (x, y) with size w x h, hidden until shown.
    BOOL Create(CServiceObject* pOwner, int x, int y, int w, int h);
};
