#pragma once
// CStatic: a static control ("Static" class). Its text is painted by the program's text painter, if one is set
// (platform::SetStaticTextPainter), after the parent chose colours through WM_CTLCOLORSTATIC.

#include "platform/mfc/MfcWnd.h"

constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;

class CStatic : public CWnd {
public:
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF)
    {
        return CreateEx(0, "Static", lpszText, dwStyle | WS_CHILD, rect, pParentWnd, nID);
    }
};
