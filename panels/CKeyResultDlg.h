#pragma once
// The protection-password challenge ("KeyResultDlg", "保护密码计算结果"): the server's random code in two groups
// of four digits, a link to the help page on working out the result, and the box where the player types it. OK
// hands the result to whoever asked (the take dialog or the input bar); the password itself never reaches the
// client.

#include <string>

#include "panels/CSafeBoxPanel.h"

class CEditBar;
class CRichTextBox;

constexpr uint32_t EVT_KEY_OK = 80000013;
constexpr uint32_t EVT_KEY_CANCEL = 80000014;

class CKeyResultDlg : public CSafeBoxPanel {
public:
    explicit CKeyResultDlg(CPanelApp app) : CSafeBoxPanel(app) {}
    ~CKeyResultDlg() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Create(int nCode);
    virtual void Layout();
    virtual void DrawTexts();
    virtual void CreateInputs();
    virtual void CreateButtons();
    virtual void ClearInput();
    virtual void OnOK();

    void SetCode(int nCode) { m_nCode = nCode; }
    void SetOwnerKind(int nKind) { m_nOwnerKind = nKind; }
    int GetResult() const { return m_nResult; }
    void ForgetResult() { m_nResult = 0; }
    int GetCode() const { return m_nCode; }
    CEditBar* GetResultBox() const { return m_pResultBox; }
    CRichTextBox* GetHelpBox() const { return m_pHelpBox; }

    // The code as the dialog shows it: eight digits, a plus sign after the fourth.
    static std::string CodeText(int nCode);

private:
    int m_nOwnerKind = 0;
    int m_nResult = 0;
    int m_nCode = 0;
    CEditBar* m_pResultBox = nullptr;
    CRichTextBox* m_pHelpBox = nullptr;
    CCanvasObject* m_pExplanation = nullptr;
};
