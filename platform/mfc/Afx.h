#pragma once
// The global MFC calls: the application, the thread's main window, class registration and message boxes.

#include "platform/mfc/MfcFrameWnd.h"
#include "platform/mfc/MfcWinApp.h"
#include "platform/mfc/MfcWnd.h"

CWinApp* AfxGetApp();
// The calling thread's main window (the application's on a thread without one); null when there is none.
CWnd* AfxGetMainWnd();
// Registers (once) a class with AfxWndProc and answers its name.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                           HICON hIcon = nullptr);
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
inline BOOL AfxEnableControlContainer() { return TRUE; }

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
