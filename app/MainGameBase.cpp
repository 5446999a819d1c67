#include "app/MainGameBase.h"

#include "app/GameApp.h"
#include "engine/paint/CCanvasObject.h"
#include "platform/mfc/Afx.h"

void CMainGameBase::OnCreate()
{
    SetName("GameFrame");
    LoadResourcePack("skins\\frame.kwr");
    LoadResourcePack("skins\\common.kwr");
}

void CMainGameBase::OnViewResized()
{
    FillBackground(TABLE_FELT_COLOR);
    DrawTitle();
    RedrawAll();
}

void CMainGameBase::SetTitle(LPCSTR pszTitle)
{
    m_strTitle = pszTitle ? pszTitle : "";
    DrawTitle();
}

void CMainGameBase::DrawTitle()
{
    const int w = GetViewWidth();
    if (w <= 0) return;
    if (!m_pTitle) {
        m_pTitle = CreateCanvas(w, TITLE_STRIP_HEIGHT, TITLE_STRIP_COLOR);
        if (!m_pTitle) return;
        m_pTitle->SetDepth(100100.0);
    } else if (m_pTitle->GetSurfaceWidth() != w) {
        m_pTitle->ResizeSurface(w, TITLE_STRIP_HEIGHT);
    }
    m_pTitle->SetBackColor(TITLE_STRIP_COLOR);
    m_pTitle->Clear();
    m_pTitle->SetFont(12, 400, "宋体");
    m_pTitle->SetColor(0xFFFFFF, 1.0);
    m_pTitle->DrawText(10, (TITLE_STRIP_HEIGHT + 1) / 2 - 7, m_strTitle);
    m_pTitle->MoveTo(w / 2.0, TITLE_STRIP_HEIGHT / 2.0);
    m_pTitle->Show();
    m_pTitle->Changed();
}

void CMainGameBase::OnStartupComplete()
{
    if (auto* pApp = dynamic_cast<CGameApp*>(AfxGetApp())) pApp->EnterRoom();
}

void CMainGameBase::OnLookerJoined(const PlayerRecord& /*record*/) {}
void CMainGameBase::DrawPlayerDetail(const PlayerRecord& /*record*/) {}
BOOL CMainGameBase::IsPlayerDetailShown(int /*nUserId*/) { return FALSE; }
void CMainGameBase::PlaceUserDetail(int /*nUserId*/, int /*x*/, int /*y*/) {}
void CMainGameBase::ShowQuitBoard() {}
void CMainGameBase::ShowForceExitBox() {}

void CMainGameBase::ShowConfirmBox(LPCSTR /*pszText*/, const EventRecord* /*pOk*/, const EventRecord* /*pCancel*/,
                                   int /*nSeconds*/, int /*nStyle*/, LPCSTR /*pszFace*/)
{
}

void CMainGameBase::ShowMessageBox(LPCSTR /*pszText*/, int /*nSeconds*/, int /*nStyle*/, LPCSTR /*pszFace*/) {}

int CMainGameBase::GetDefaultWindowWidth()
{
    RECT rc{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rc, 0);
    return rc.right - rc.left < 1280 ? 800 : 1050;
}
