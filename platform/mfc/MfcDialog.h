#pragma once
// CDialog: a window made from a dialog template registered under its resource id, modeless (Create) or modal
// (DoModal). Template coordinates are dialog units of the template's font.

#include "platform/mfc/MfcWnd.h"

#include <string>
#include <vector>

constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CENTER = 0x0800;


struct DialogItem {
    std::string strClass; // "Static" and registered classes
    std::string strText;
    UINT nId = 0;
    DWORD dwStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct DialogTemplate {
    DWORD dwStyle = WS_POPUP;
    DWORD dwExStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    std::string strFace; // GBK
    int nPointSize = 9;
    std::string strCaption;
    std::vector<DialogItem> items;
};

namespace platform {
// The program's dialog resources.
void RegisterDialogTemplate(UINT nIDTemplate, const DialogTemplate& tmpl);
bool FindDialogTemplate(UINT nIDTemplate, DialogTemplate* pOut);
} // namespace platform

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Modeless.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    void MapDialogRect(LPRECT lpRect) const;

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;
    bool m_bModal = false;
    bool m_bEnded = false;
    int m_nModalResult = -1;
    int m_nBaseUnitX = 6;
    int m_nBaseUnitY = 12;
};

// A dialog bar docked in a frame. Nothing here reads one, so it holds no window: creating it always succeeds.
class CDialogBar : public CWnd {
public:
    BOOL Create(CWnd* /*pParentWnd*/, UINT /*nIDTemplate*/, UINT /*nStyle*/, UINT /*nID*/) { return TRUE; }
};
