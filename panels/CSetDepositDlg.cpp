/*
 * Edits six preset amounts and keeps them in the player's profile file under "FIXDEPOSIT", as keys
 * "Fix0" to "Fix5". Create draws the texts before it makes the edit bars, because DrawTexts clears
 * the canvas on which CreateInputs writes the row numbers. ShowAmounts fills the bars, and
 * SaveAmounts reads them back, writes the file and closes the panel; LoadAmounts is static and
 * needs no dialog.
 */
#include "panels/CSetDepositDlg.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "engine/paint/CCanvasObject.h"
#include "panels/CEditBar.h"
#include "panels/PanelApp.h"
#include "platform/base/Profile.h"

namespace {

const int DEFAULT_AMOUNTS[QUICK_AMOUNTS] = {100, 200, 500, 1000, 10000, 30000};
constexpr COLORREF RULE_COLOUR = 0x64A08C;

std::string UserFile(CGameApp* pApp)
{
    return pApp ? std::string(pApp->GetUserDataPath().GetString()) : std::string();
}

} // namespace

void CSetDepositDlg::LoadAmounts(const char* pszUserFile, int* pAmounts)
{
    char szText[32] = {};
    for (int i = 0; i < QUICK_AMOUNTS; ++i) {
        char szKey[8];
        std::snprintf(szKey, sizeof szKey, "Fix%d", i);
        std::memset(szText, 0, sizeof szText);
        GetPrivateProfileString("FIXDEPOSIT", szKey, "", szText, sizeof szText, pszUserFile);
        // A number of more than 32 bits reads as 0, not as what plain conversion would wrap it to.
        char* pEnd = nullptr;
        const long long n = std::strtoll(szText, &pEnd, 10);
        pAmounts[i] = n >= INT32_MIN && n <= INT32_MAX ? static_cast<int>(n) : 0;
    }
    // After the loop szText still holds the text of the last key, "Fix5". If that is empty all six
    // amounts are replaced, even when "Fix0" held 300.
    if (szText[0] == '\0')
        for (int i = 0; i < QUICK_AMOUNTS; ++i)
            pAmounts[i] = DEFAULT_AMOUNTS[i];
}

void CSetDepositDlg::Create()
{
    SetName("SetDepositDlg");
    BuildFrame(260, 270, "快速设银");
    TransferDialogLayout();
    DrawTexts();
    CreateInputs();
    CreateButtons();
}

void CSetDepositDlg::DrawTexts()
{
    if (!m_pCanvas) return;
    m_pCanvas->Clear();
    m_pCanvas->SetFont(12, 400, "宋体");
    m_pCanvas->SetColor(0, 1.0);
    m_pCanvas->SetSpacing(0, 4);
    m_pCanvas->DrawText(0, 0, "你可以直接把游戏当前银子设置为下面六个设定值中的一个。");
    const int w = m_pCanvas->GetSurfaceWidth(), h = m_pCanvas->GetSurfaceHeight();
    m_pCanvas->SetColor(RULE_COLOUR, 1.0);
    // On a surface 240 high the rule lies at 240 * 5 / 6 + 5 = 205, below the last row at 165.
    m_pCanvas->DrawLine(0, h * 5 / 6 + 5, w, h * 5 / 6 + 5);
    m_pCanvas->Changed();
}

void CSetDepositDlg::CreateInputs()
{
    if (!m_pCanvas) return;
    const RECT k = CanvasRect();
    m_pCanvas->SetColor(0, 1.0);
    for (int i = 0; i < QUICK_AMOUNTS; ++i) {
        const int y = 40 + 25 * i;
        char szIndex[8];
        std::snprintf(szIndex, sizeof szIndex, "%d.", i + 1);
        m_pCanvas->DrawText(40, y, szIndex);
        m_pCanvas->DrawText(165, y, "两");
        auto* bar = new CEditBar();
        // A bar that cannot be added leaves its slot null, and the loops that fill and save the
        // bars skip it.
        if (!AddObject(bar)) {
            delete bar;
            continue;
        }
        bar->SetDepth(GetDepth() + 0.02);
        bar->SetTopLayer();
        // MoveTo takes the centre, so the bar is set 7 below the top of the row's text: the first
        // row's text starts at 40 and its bar is centred at 47.
        bar->MoveTo(k.left + 110, k.top + y + 7);
        bar->SetMaxLength(8);
        bar->SetWidth(90);
        AddChild(bar, LINK_BODY);
        bar->Show();
        m_pEdits[i] = bar;
    }
    m_pCanvas->Changed();
}

void CSetDepositDlg::CreateButtons()
{
    RECT rc{};
    GetClientRect(&rc);
    MakeButtonRow(GetTop() + rc.top + (rc.bottom - rc.top) * 9 / 10 + 2, EVT_SET_DEPOSIT_OK, EVT_SET_DEPOSIT_CANCEL);
}

void CSetDepositDlg::ShowAmounts(const int* pAmounts)
{
    for (int i = 0; i < QUICK_AMOUNTS; ++i) {
        m_amounts[i] = pAmounts[i];
        if (!m_pEdits[i]) continue;
        m_pEdits[i]->Clear();
        m_pEdits[i]->SetText(std::to_string(pAmounts[i]).c_str());
    }
}

void CSetDepositDlg::SaveAmounts()
{
    const std::string file = UserFile(m_app.App());
    for (int i = 0; i < QUICK_AMOUNTS; ++i) {
        if (!m_pEdits[i]) continue;
        std::unique_ptr<char[]> text(m_pEdits[i]->GetText());
        // Empty or unusable text becomes 0 and is written as "0". That is not an empty value, so
        // LoadAmounts later returns the zero and does not fall back to the defaults.
        const int v = ReadAmount(text.get());
        m_amounts[i] = v;
        char szKey[8];
        std::snprintf(szKey, sizeof szKey, "Fix%d", i);
        // Without an application there is no file; the amounts then live only in m_amounts.
        if (!file.empty())
            WritePrivateProfileString("FIXDEPOSIT", szKey, std::to_string(v).c_str(), file.c_str());
    }
    Close();
}

uint32_t CSetDepositDlg::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_SET_DEPOSIT_OK) SaveAmounts();
    if (record && record->code == EVT_SET_DEPOSIT_CANCEL) Close();
    return CSafeBoxPanel::OnEvent(record);
}
