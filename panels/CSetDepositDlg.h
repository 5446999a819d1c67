#pragma once
// The presets of the quick-set silver ("SetDepositDlg", "快速设银"): six amounts in edit bars, written to the
// player's own file on OK. The input bar owns it and reads the presets back from the file when it needs them.

#include "panels/CSafeBoxPanel.h"

class CEditBar;

constexpr uint32_t EVT_SET_DEPOSIT_OK = 80000015;
constexpr uint32_t EVT_SET_DEPOSIT_CANCEL = 80000016;
constexpr int QUICK_AMOUNTS = 6;

class CSetDepositDlg : public CSafeBoxPanel {
public:
    explicit CSetDepositDlg(CPanelApp app) : CSafeBoxPanel(app) {}
    ~CSetDepositDlg() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Create();
    virtual void DrawTexts();
    virtual void CreateInputs();
    virtual void CreateButtons();
    virtual void SaveAmounts();

    void ShowAmounts(const int* pAmounts);
    const int* GetAmounts() const { return m_amounts; }
    CEditBar* GetEditBar(int i) const { return i >= 0 && i < QUICK_AMOUNTS ? m_pEdits[i] : nullptr; }

    // The presets as the player's file holds them: the defaults when "Fix5" is empty.
    static void LoadAmounts(const char* pszUserFile, int* pAmounts);

private:
    int m_amounts[QUICK_AMOUNTS] = {};
    CEditBar* m_pEdits[QUICK_AMOUNTS] = {};
};
