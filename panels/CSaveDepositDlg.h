#pragma once
// The deposit ("SaveDepositDlg", "存入保险箱"): an amount of the game's silver into the safe box, after the
// player confirms it.

#include "panels/CTransferDlg.h"

constexpr uint32_t EVT_SAVE_OK = 80000007;
constexpr uint32_t EVT_SAVE_CANCEL = 80000008;
constexpr uint32_t EVT_SAVE_CONFIRMED = 80000009;

class CSaveDepositDlg : public CTransferDlg {
public:
    explicit CSaveDepositDlg(CPanelApp app) : CTransferDlg(app) {}
    ~CSaveDepositDlg() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    void DrawTexts() override;
    void OnOK() override;
    virtual void DoDeposit();

protected:
    const char* ObjectName() const override { return "SaveDepositDlg"; }
    const char* CaptionText() const override { return "存入保险箱"; }
    const char* HistoryKey() const override { return "Save"; }
    uint32_t OkCode() const override { return EVT_SAVE_OK; }
    uint32_t CancelCode() const override { return EVT_SAVE_CANCEL; }
    void AmountBoxCentre(int w, int h, int* x, int* y) const override;
};
