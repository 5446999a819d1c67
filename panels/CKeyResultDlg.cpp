#include "panels/CKeyResultDlg.h"

#include <cstdio>

#include "app/GameApp.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CRichTextBox.h"
#include "panels/CEditBar.h"
#include "panels/CTakeDepositDlg.h"
#include "panels/PanelApp.h"
#include "panels/PanelEvents.h"

namespace {

constexpr COLORREF RULE_COLOUR = 0x64A08C;
constexpr uint32_t HELP_FLAGS = 0x40F;

ImageRefState Image(CServiceObject* from, const char* name)
{
    ImageRefState state;
    from->FindResource(&state, name, 0);
    return state;
}

} // namespace

std::string CKeyResultDlg::CodeText(int nCode)
{
    char szCode[16];
    std::snprintf(szCode, sizeof szCode, "%08d", nCode < 0 ? 0 : nCode % 100000000);
    const std::string s = szCode;
    return s.substr(0, 4) + "+" + s.substr(4);
}

void CKeyResultDlg::Create(int nCode)
{
    SetName("KeyResultDlg");
    m_nCode = nCode;
    BuildFrame(300, 220, "保护密码计算结果");
    Layout();
    DrawTexts();
    CreateInputs();
    CreateButtons();
}

void CKeyResultDlg::Layout()
{
    RECT rc{};
    GetClientRect(&rc);
    MakeCanvas(rc.right - rc.left - 40, rc.bottom - rc.top - 20, 20, 10);
}

void CKeyResultDlg::DrawTexts()
{
    if (!m_pCanvas) return;
    const ImageRefState k = Image(this, "保险箱钥匙");
    const int w = m_pCanvas->GetSurfaceWidth();
    m_pCanvas->Clear();
    if (k.record) m_pCanvas->DrawImage(&k, 0, 0, k.width, k.height, 0.0, 1.0);
    if (!m_pExplanation) {
        m_pExplanation = CreateCanvas(w - k.width - 10, 30, 0xFF00FF);
        if (m_pExplanation) {
            m_pExplanation->SetFont(12, 400, "宋体");
            m_pExplanation->SetColor(0, 1.0);
            m_pExplanation->SetSpacing(0, 4);
            m_pExplanation->DrawTextLines("根据您的保护密码和系统提供的随机密码来得到计算结果。", 0);
            m_pExplanation->SetTopLayer();
            m_pExplanation->SetDepth(m_pCanvas->GetDepth() + 0.01);
            m_pExplanation->MoveTo(m_pCanvas->GetX() + k.width / 2.0 + 5, m_pCanvas->GetTop() + 20);
            AddChild(m_pExplanation, LINK_BODY);
            if (IsVisible()) m_pExplanation->Show();
        }
    }
    const int y1 = k.height + 20;
    m_pCanvas->SetFont(12, 400, "宋体");
    m_pCanvas->SetColor(0, 1.0);
    m_pCanvas->SetSpacing(0, 4);
    m_pCanvas->DrawText(4, y1, "随机密码");
    const int y2 = y1 + 10;
    m_pCanvas->SetFont(25, 1600, "宋体");
    m_pCanvas->SetSpacing(1, 4);
    char szCode[16];
    std::snprintf(szCode, sizeof szCode, "%08d", m_nCode < 0 ? 0 : m_nCode % 100000000);
    for (int i = 0; i < 8; ++i) {
        const char digit[2] = {szCode[i], '\0'};
        if (i == 4) m_pCanvas->DrawText(138, y2, "+");
        m_pCanvas->DrawText(i < 4 ? 80 + 14 * i : 98 + 14 * i, y2, digit);
    }
    const int y3 = y2 + 68;
    m_pCanvas->SetFont(12, 400, "宋体");
    m_pCanvas->SetSpacing(0, 4);
    m_pCanvas->DrawText(100, y3, "计算结果");
    m_pCanvas->SetColor(RULE_COLOUR, 1.0);
    m_pCanvas->DrawLine(0, y3 + 28, w, y3 + 28);
    m_pCanvas->Changed();
}

void CKeyResultDlg::CreateInputs()
{
    if (!m_pCanvas) return;
    const double cx = m_pCanvas->GetX(), cy = m_pCanvas->GetY();
    m_pHelpBox = new CRichTextBox();
    if (AddObject(m_pHelpBox)) {
        m_pHelpBox->Create(180, 30, HELP_FLAGS, 0x200);
        m_pHelpBox->SetBackColor(0xFF00FF);
        m_pHelpBox->SetMaxFontSize(30);
        m_pHelpBox->SetFontSize(12);
        m_pHelpBox->SetTextColor(0);
        m_pHelpBox->SetDepth(GetDepth() + 0.02);
        m_pHelpBox->SetTopLayer();
        m_pHelpBox->MoveTo(cx - 36, cy + 12);
        CGameApp* pApp = m_app.App();
        const CString host = pApp ? pApp->GetSession().GetWebHost1() : CString();
        CString markup;
        markup.Format("<url_text=http://%s/security/calculate.html,如何得到保护密码的计算结果><c=255>\r\n",
                      host.GetString());
        m_pHelpBox->AddText(markup);
        AddChild(m_pHelpBox, LINK_BODY);
        m_pHelpBox->Show();
    } else {
        delete m_pHelpBox;
        m_pHelpBox = nullptr;
    }
    m_pResultBox = new CEditBar();
    if (!AddObject(m_pResultBox)) {
        delete m_pResultBox;
        m_pResultBox = nullptr;
        return;
    }
    const double helpBottom = m_pHelpBox ? m_pHelpBox->GetBottom() : cy + 27;
    m_pResultBox->SetDepth(GetDepth() + 0.02);
    m_pResultBox->SetTopLayer();
    m_pResultBox->MoveTo(m_pCanvas->GetRight() - 45 - 10, helpBottom + 9);
    m_pResultBox->SetMaxLength(11);
    m_pResultBox->SetWidth(90);
    AddChild(m_pResultBox, LINK_BODY);
    m_pResultBox->Show();
}

void CKeyResultDlg::CreateButtons()
{
    const ImageRefState s = Image(this, "系统通知框_按钮");
    if (!m_pCanvas) return;
    const double y = m_pCanvas->GetBottom() - s.height / 2.0 - 5;
    m_pOkButton = MakeButton("系统通知框_按钮", "确定", EVT_KEY_OK, m_pCanvas->GetLeft() + 70, y);
    MakeButton("系统通知框_按钮", "取消", EVT_KEY_CANCEL, m_pCanvas->GetRight() - 70, y);
    MakeCloseButton(EVT_KEY_CANCEL);
}

void CKeyResultDlg::ClearInput()
{
    if (m_pResultBox) m_pResultBox->Clear();
}

void CKeyResultDlg::OnOK()
{
    m_nResult = ReadAmountOf(m_pResultBox);
    if (m_nResult <= 0) {
        Confirm("保护密码计算结果错误。");
        return;
    }
    const char* pszOwner = m_nOwnerKind == 0 ? "TakeDepositDlg" : "InputBar";
    const uint32_t nCode = m_nOwnerKind == 0 ? EVT_KEY_RESULT : EVT_INPUTBAR_KEY_RESULT;
    if (CEngineObject* owner = FindObjectByName(pszOwner)) {
        const EventRecord r = MakeEventRecord(0, nCode);
        owner->OnEvent(&r);
    }
    Close();
}

uint32_t CKeyResultDlg::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_KEY_OK) OnOK();
    if (record && record->code == EVT_KEY_CANCEL) Close();
    return CSafeBoxPanel::OnEvent(record);
}
