/*
 * Makes a view's window as CreateWindowIn does, then hides it.
 */
#include "panels/CHtmlCtrl.h"

#include "panels/CHtmlViewWindow.h"

BOOL CHtmlCtrl::Create(CServiceObject* pOwner, int x, int y, int w, int h)
{
    if (!CreateWindowIn(pOwner, x, y, w, h)) return FALSE;
    ShowWindow(FALSE);
    return TRUE;
}
