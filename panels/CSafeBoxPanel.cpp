/*
 * Builds the parts that the safe-box dialogs put together and turns typed text into amounts.
 * BuildFrame comes first, since the canvas and the close button take their places from the panel's
 * rectangle; MakeButtonRow in turn centres itself on the canvas that MakeCanvas stored in
 * m_pCanvas. Buttons and confirm boxes do no work themselves: each carries an event record
 * addressed to this panel's id, so the result arrives in the dialog's OnEvent.
 */
#include "panels/CSafeBoxPanel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "app/GameApp.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "panels/CEditBar.h"
#include "panels/PanelApp.h"

namespace {

constexpr COLORREF CLIENT_GROUND = 0xE6F4FA;
constexpr COLORREF CAPTION_COLOUR = 0x2E23;
constexpr uint32_t PIXEL_HIT = 4;

} // namespace

void CSafeBoxPanel::RefreshCaption()
{
    CCanvasObject* title = GetTitleCanvas();
    if (!title) return;
    title->Clear();
    title->SetFont(12, 400, "宋体");
    title->SetColor(0, 1.0);
    title->DrawText(5, 6, GetCaption());
    title->Changed();
}

void CSafeBoxPanel::Close()
{
    Hide();
    Changed();
}

void CSafeBoxPanel::ShowCentred()
{
    MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
    Show();
    Changed();
}

int CSafeBoxPanel::ReadAmount(const char* pszText)
{
    if (!pszText) return 0;
    errno = 0;
    char* pEnd = nullptr;
    const long long n = std::strtoll(pszText, &pEnd, 10);
    // Text after the number is ignored: "12abc" gives 12. "abc" moves pEnd nowhere and gives 0,
    // and 3000000000 fits a long long but is past INT_MAX, so it gives 0 too.
    if (pEnd == pszText || errno == ERANGE || n <= 0 || n > INT_MAX) return 0;
    return static_cast<int>(n);
}

int CSafeBoxPanel::ReadAmountOf(CEditBar* pBar)
{
    if (!pBar) return 0;
    // The bar hands over an array that the caller must free with delete[]; the smart pointer does
    // so on return.
    std::unique_ptr<char[]> text(pBar->GetText());
    return ReadAmount(text.get());
}

void CSafeBoxPanel::Confirm(const char* pszText, uint32_t okCode, int nStyle)
{
    CGameApp* pApp = m_app.App();
    if (!pApp) return;
    const EventRecord ok = MakeEventRecord(GetId(), okCode);
    // With okCode 0 no record is passed, so pressing OK sends nothing to this panel.
    pApp->ShowConfirmBox(pszText, okCode ? &ok : nullptr, nullptr, 10, nStyle, "kwf打牌");
}

void CSafeBoxPanel::BuildFrame(int nClientWidth, int nClientHeight, const char* pszCaption)
{
    ImageRefState frame;
    FindResource(&frame, "系统信息框模板", 0);
    CreateWithColor(&frame, CLIENT_GROUND, nClientWidth, nClientHeight);
    SetCaption(pszCaption);
}

CCanvasObject* CSafeBoxPanel::MakeCanvas(int nWidth, int nHeight, int nInsetX, int nInsetY)
{
    RECT rc{};
    GetClientRect(&rc);
    m_pCanvas = CreateCanvas(nWidth > 0 ? nWidth : 1, nHeight > 0 ? nHeight : 1, 0xFF00FF);
    if (!m_pCanvas) return nullptr;
    m_pCanvas->SetTopLayer();
    // MoveTo takes the centre, hence the half sizes: a canvas 230 wide with an inset of 15 is
    // centred 15 + 115 = 130 from the client's left edge.
    m_pCanvas->MoveTo(GetLeft() + rc.left + nInsetX + nWidth / 2.0, GetTop() + rc.top + nInsetY + nHeight / 2.0);
    SetClientCanvas(m_pCanvas);
    m_pCanvas->Show();
    return m_pCanvas;
}

void CSafeBoxPanel::TransferDialogLayout()
{
    RECT rc{};
    GetClientRect(&rc);
    MakeCanvas(rc.right - rc.left - 30, rc.bottom - rc.top - 30, 15, 15);
}

RECT CSafeBoxPanel::CanvasRect()
{
    RECT rc{};
    if (!m_pCanvas) return rc;
    rc.left = static_cast<LONG>(m_pCanvas->GetLeft());
    rc.top = static_cast<LONG>(m_pCanvas->GetTop());
    rc.right = static_cast<LONG>(m_pCanvas->GetRight());
    rc.bottom = static_cast<LONG>(m_pCanvas->GetBottom());
    return rc;
}

CButtonObject* CSafeBoxPanel::MakeButton(const char* pszImage, const char* pszCaption, uint32_t nCode, double x,
                                         double y)
{
    auto* button = new CButtonObject();
    // A button that could not be added has no owner yet, so it is deleted here and the caller gets
    // null.
    if (!AddObject(button)) {
        delete button;
        return nullptr;
    }
    ImageRefState state;
    FindResource(&state, pszImage, 0);
    const EventRecord click = MakeEventRecord(GetId(), nCode);
    button->Create(&state, &click, 0, PIXEL_HIT);
    button->SetString(BUTTON_SOUND_ENTER, "SndTouchButton");
    button->SetString(BUTTON_SOUND_PRESS, "SndHitButton");
    button->SetDepth(GetDepth() + 0.02);
    button->SetTopLayer();
    if (pszCaption) button->SetCaption(pszCaption, CAPTION_COLOUR, 12);
    button->MoveTo(x, y);
    AddChild(button, LINK_BODY);
    if (IsVisible()) button->Show();
    button->Changed();
    return button;
}

void CSafeBoxPanel::MakeButtonRow(double y, uint32_t nOk, uint32_t nCancel)
{
    ImageRefState s;
    FindResource(&s, "系统通知框_按钮", 0);
    const RECT k = CanvasRect();
    const double mid = k.left + (k.right - k.left) / 2.0;
    // The two buttons stand 24 apart around the canvas's middle. With a picture 60 wide their
    // centres lie at mid - 42 and mid + 42.
    m_pOkButton = MakeButton("系统通知框_按钮", "确定", nOk, mid - 12 - s.width / 2.0, y);
    MakeButton("系统通知框_按钮", "取消", nCancel, mid + 12 + s.width / 2.0, y);
    MakeCloseButton(nCancel);
}

void CSafeBoxPanel::MakeCloseButton(uint32_t nCancel)
{
    ImageRefState c;
    FindResource(&c, "系统信息框_关闭", 0);
    MakeButton("系统信息框_关闭", nullptr, nCancel, GetRight() - 7 - c.width / 2.0, GetTop() + 1 + c.height / 2.0);
}
