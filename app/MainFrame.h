#pragma once
// This game's frame window: the platform's frame with a dialog bar.

#include "app/GameFrameWnd.h"
#include "platform/mfc/MfcDialog.h"

constexpr UINT IDD_TOP_BAR = 141;
constexpr UINT TOP_BAR_STYLE = 0x2830;

class CMainFrame : public CGameFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CDialogBar* GetDialogBar() override { return &m_wndDialogBar; }
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;

private:
    CDialogBar m_wndDialogBar;
};
