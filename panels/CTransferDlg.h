#pragma once
// What the deposit and take dialogs of the safe box share: the game's name, the amount box with its drop list of
// recent amounts, and the history of those amounts in the program's ini file. The safe box owns both.

#include <string>

#include "panels/CSafeBoxPanel.h"
#include "panels/TransferHistory.h"

class CComboBar;

constexpr uint32_t EVT_TRANSFER_DONE_ACK = 80000006;

class CTransferDlg : public CSafeBoxPanel {
public:
    explicit CTransferDlg(CPanelApp app) : CSafeBoxPanel(app) {}
    ~CTransferDlg() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Create(const char* pszGameName);
    virtual void DrawTexts() = 0;
    virtual void CreateInputs();
    virtual void CreateButtons();
    virtual void OnOK() = 0;

    void SetGameName(const char* pszGameName);
    void FocusInput();
    void LoadLastAmount();
    void SaveLastAmount();
    void FillAmountList();

    int GetAmount() const { return m_nAmount; }
    CComboBar* GetAmountBox() const { return m_pAmountBox; }
    const TransferHistory& GetHistory() const { return m_history; }

protected:
    // The names and codes of each dialog.
    virtual const char* ObjectName() const = 0;
    virtual const char* CaptionText() const = 0;
    virtual const char* HistoryKey() const = 0;
    virtual uint32_t OkCode() const = 0;
    virtual uint32_t CancelCode() const = 0;
    // The amount box's centre in canvas pixels.
    virtual void AmountBoxCentre(int w, int h, int* x, int* y) const = 0;
    // A text in the dialog's normal font (宋体 12, black), or the game's name in its bold one.
    void DrawNormal(int x, int y, const char* pszText);
    void DrawGameName(int x, int y);
    void DrawRule();
    // Closes the safe box when the success box is answered.
    void CloseSafeBox();
    void SendToSafeBox(uint32_t nCode);

    int m_nAmount = 0;
    std::string m_strGameName;
    CComboBar* m_pAmountBox = nullptr;
    TransferHistory m_history;
};
