#pragma once
// What the five safe-box dialogs share: the framed panel from the info-box template with its caption, the client
// canvas, the standard button row and the close button, centring in the game window, the amounts read from what
// the player typed, and the confirm boxes and status texts around every request. Each dialog is made once by its
// owner and then only hidden and shown again. UI thread.

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/widgets/CDialogPanel.h"
#include "panels/PanelApp.h"

class CButtonObject;
class CCanvasObject;
class CEditBar;

// Notices and the deposit's confirmation (two buttons; the countdown's end cancels).
constexpr int SAFEBOX_BOX_NOTICE = 0x30;
constexpr int SAFEBOX_BOX_CONFIRM = 0x35;

class CSafeBoxPanel : public CDialogPanel {
public:
    explicit CSafeBoxPanel(CPanelApp app) : m_app(app) {}
    ~CSafeBoxPanel() override = default;

    void RefreshCaption() override;

    // Hides the panel.
    virtual void Close();
    // In the middle of the game window, shown.
    void ShowCentred();

    // A positive amount the player typed: the number the text begins with; 0 for none, for zero, for a negative
    // one, or for one past 32 bits (which plain conversion would wrap).
    static int ReadAmount(const char* pszText);
    // The text of the box or field, freed.
    static int ReadAmountOf(CEditBar* pBar);

    // A notice (or, with two buttons, a question) in the scene root's box; the OK record goes to this panel.
    void Confirm(const char* pszText, uint32_t okCode = 0, int nStyle = SAFEBOX_BOX_NOTICE);

    // The row's "确定", once made.
    CButtonObject* GetOkButton() const { return m_pOkButton; }

protected:
    // The frame of the template with a client area of that size and the caption.
    void BuildFrame(int nClientWidth, int nClientHeight, const char* pszCaption);
    // The client canvas, its top-left corner that far inside the client rectangle.
    CCanvasObject* MakeCanvas(int nWidth, int nHeight, int nInsetX, int nInsetY);
    // The canvas of the deposit, take and presets dialogs: 15 inside the client area all round.
    void TransferDialogLayout();
    // A button of the image centred at (x, y), captioned unless null, that sends the code to this panel.
    CButtonObject* MakeButton(const char* pszImage, const char* pszCaption, uint32_t nCode, double x, double y);
    // "确定" and "取消" on the row whose centre lies at y, and the close button, which cancels.
    void MakeButtonRow(double y, uint32_t nOk, uint32_t nCancel);
    void MakeCloseButton(uint32_t nCancel);
    // The client canvas's rectangle in scene pixels.
    RECT CanvasRect();

    CCanvasObject* m_pCanvas = nullptr;
    CButtonObject* m_pOkButton = nullptr;
    CPanelApp m_app;
};
