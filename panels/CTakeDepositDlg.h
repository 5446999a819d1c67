#pragma once
// The take ("TakeDepositDlg", "划拨到游戏"): an amount from the safe box into this game, behind the
// protection-password challenge when the server asks for one.

#include "panels/CTransferDlg.h"

constexpr uint32_t EVT_TAKE_OK = 80000010;
constexpr uint32_t EVT_TAKE_CANCEL = 80000011;
constexpr uint32_t EVT_KEY_RESULT = 80000012;

class CTakeDepositDlg : public CTransferDlg {
public:
    explicit CTakeDepositDlg(CPanelApp app) : CTransferDlg(app) {}
    ~CTakeDepositDlg() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    void DrawTexts() override;
    void OnOK() override;
    // The take; bChallenged: the challenge of this take was answered, and its result goes with it.
    virtual void DoTake(BOOL bChallenged);

protected:
    const char* ObjectName() const override { return "TakeDepositDlg"; }
    const char* CaptionText() const override { return "划拨到游戏"; }
    const char* HistoryKey() const override { return "Take"; }
    uint32_t OkCode() const override { return EVT_TAKE_OK; }
    uint32_t CancelCode() const override { return EVT_TAKE_CANCEL; }
    void AmountBoxCentre(int w, int h, int* x, int* y) const override;
};
