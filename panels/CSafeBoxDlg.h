#pragma once
// The safe box ("SafeBoxDlg", "保险箱"): the silver stored on the server, the advert picture that opens the pay
// page through the hall, and the buttons that open the take and deposit dialogs, which it owns.

#include "panels/CSafeBoxPanel.h"

class CCanvasObject;
class CButtonObject;
class CSaveDepositDlg;
class CTakeDepositDlg;

constexpr uint32_t EVT_SAFEBOX_OPEN_TAKE = 80000002;
constexpr uint32_t EVT_SAFEBOX_OPEN_SAVE = 80000003;
constexpr uint32_t EVT_SAFEBOX_CLOSE = 80000004;
constexpr uint32_t EVT_SAFEBOX_REFRESH = 80000005;

class CSafeBoxDlg : public CSafeBoxPanel {
public:
    explicit CSafeBoxDlg(CPanelApp app) : CSafeBoxPanel(app) {}
    ~CSafeBoxDlg() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Create(int nStored);
    virtual void Layout();
    virtual void DrawTexts();
    virtual void CreateButtons();
    virtual void OpenSaveDialog();
    virtual void OpenTakeDialog();

    void SetStoredSilver(int nStored);
    int GetStoredSilver() const { return m_nStored; }
    void SetClientSizeHint(int nWidth, int nHeight);
    // Reads the box again; a changed amount is drawn anew.
    void Refresh();
    void RecentreChildren();

    CSaveDepositDlg* GetSaveDialog() const { return m_pSave; }
    CTakeDepositDlg* GetTakeDialog() const { return m_pTake; }
    CButtonObject* GetTakeButton() const { return m_pTakeButton; }
    CButtonObject* GetSaveButton() const { return m_pSaveButton; }
    int GetRedrawCount() const { return m_nRedraws; }

private:
    int m_nStored = 0;
    int m_nClientWidth = 366;
    int m_nClientHeight = 235;
    CSaveDepositDlg* m_pSave = nullptr;
    CTakeDepositDlg* m_pTake = nullptr;
    CCanvasObject* m_pAdvert = nullptr;
    CCanvasObject* m_pExplanation = nullptr;
    CButtonObject* m_pTakeButton = nullptr;
    CButtonObject* m_pSaveButton = nullptr;
    int m_nRedraws = 0;
};
