#pragma once
// The wait popup of the communication thread: a small system-modal window with a status text and the busy
// indicator, painted on that thread's own loop, so it keeps moving while the UI thread is blocked in a request.
// It is also where the hall sends its answers to sign requests.

#include "net/ColorBarIndicator.h"
#include "platform/base/CString.h"
#include "platform/mfc/MfcDialog.h"

class CNetApp;

constexpr UINT IDD_COMM_WAIT = 142;
constexpr UINT IDC_COMM_WAIT_BAR = 1008;
constexpr UINT IDC_COMM_WAIT_TEXT = 1009;
constexpr UINT UM_COMM_DLG_SKIN = 0x85B4;
constexpr UINT_PTR COMM_WAIT_AUTO_HIDE_TIMER = 100;
constexpr UINT COMM_WAIT_BAR_PERIOD_MS = 200;
constexpr COLORREF WAIT_BAR_FG_DEFAULT = 0x1A462E;
constexpr COLORREF WAIT_BAR_BG_DEFAULT = 0x429473;

class CCommWaitDlg : public CDialog {
public:
    explicit CCommWaitDlg(CNetApp* pApp = nullptr);
    ~CCommWaitDlg() override;

    // Registers the popup's template (once per process).
    static void RegisterTemplate();

    // Shows the text; seconds other than 0 hide the popup again after that long (a new text restarts the count).
    void ShowText(LPCSTR pszText, UINT nSeconds);
    void HideText();

    CColorBarIndicator& GetIndicator() { return m_indicator; }
    BOOL HasBackground() const { return m_hBackground != nullptr; }
    UINT_PTR GetAutoHideTimer() const { return m_nAutoHideTimer; }

    BOOL OnInitDialog() override;
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(HDC hDC) override;
    void OnPaint() override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    HBRUSH OnCtlColor(HDC hDC, CWnd* pWnd, UINT nCtlColor) override;
    void OnDestroy() override;
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) override;

private:
    void LoadLook();
    void PaintBackground(HDC hdc);

    UINT_PTR m_nAutoHideTimer = 0;
    HBITMAP m_hBackground = nullptr;
    CColorBarIndicator m_indicator;
    CString m_strSkinIniPath;
    CNetApp* m_pApp;
};
