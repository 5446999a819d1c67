#include "panels/PanelApp.h"

#include <cstddef>
#include <cstring>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "app/NotifyHandlerBase.h"
#include "app/services/PlayerRecord.h"
#include "engine/host/ServiceObject.h"
#include "game/rules/RoundHistoryRecord.h"
#include "game/rules/VeskTableState.h"
#include "net/RequestSenderBase.h"
#include "panels/WebWhitelist.h"
#include "platform/mfc/Afx.h"
#include "platform/window/Clipboard.h"

namespace {

constexpr COLORREF HAIL_TARGET_COLOUR = 255;

} // namespace

CGameApp* GetPanelApp() { return GetGameApp(); }

CRequestSenderBase* GetPanelSender()
{
    CGameApp* pApp = GetPanelApp();
    return pApp ? pApp->GetRequestSender() : nullptr;
}

int32_t GetPanelSetting(CServiceObject* pObject, uint32_t nId, int32_t nFallback)
{
    const int32_t n = pObject ? pObject->GetInt(nId) : -1;
    return n < 0 ? nFallback : n;
}

int GetPanelChairCount()
{
    CGameApp* pApp = GetPanelApp();
    return pApp ? pApp->GetChairCount() : 4;
}

void ShowPlayerDetails(int nUserId)
{
    CGameApp* pApp = GetPanelApp();
    CMainGameBase* pRoot = pApp ? pApp->GetRootObject() : nullptr;
    if (pRoot && nUserId != 0) pRoot->ShowUserInfo(nUserId, TRUE);
}

void ShowHailLocally(CServiceObject* pFrom, const HailBody& hail)
{
    CGameApp* pApp = GetPanelApp();
    if (!pApp) return;
    if (CNotifyHandlerBase* pHandler = pApp->GetNotifyHandler()) {
        pHandler->OnHailPlayer(hail);
        return;
    }
    const int nCaller = hail.id.nUserId;
    const int nTarget = hail.nTargetUserId;
    CString strLine;
    strLine.Format(" %s呼叫 <c=%d>%s\n", pApp->GetSession().GetUserName(nCaller).GetString(), HAIL_TARGET_COLOUR,
                   pApp->GetSession().GetUserName(nTarget).GetString());
    pApp->AddSystemText(strLine);
    if (nTarget == pApp->GetUserId() && pFrom) pFrom->PlaySound("SndAhoo", 1, nullptr);
}

CString GetAvatarImageName(int nAvatarId, int nSizeClass)
{
    CGameApp* pApp = GetPanelApp();
    if (CMainGameBase* pRoot = pApp ? pApp->GetRootObject() : nullptr)
        return pRoot->GetAvatarImageName(nAvatarId, nSizeClass);
    CString strName;
    strName.Format("Character%dType%d", nAvatarId, nSizeClass);
    return strName;
}

RoundHistoryRecord* GetPanelRoundHistory()
{
    CGameApp* pApp = GetPanelApp();
    if (!pApp) return nullptr;
    RoundHistoryRecord* p = pApp->GetRoundHistory();
    return p ? p : &pApp->GetSession().Data().roundHistory;
}

void ResetPanelRoundHistory()
{
    if (CGameApp* pApp = GetPanelApp()) {
        pApp->ResetRoundHistory();
        return;
    }
    if (RoundHistoryRecord* p = GetPanelRoundHistory()) {
        p->nRoundCount = 0;
        std::memset(p->nHistory, 0, sizeof(p->nHistory));
        std::memset(p->nTotals, 0, sizeof(p->nTotals));
    }
}

int GetHeldBaseSilver()
{
    CGameApp* pApp = GetPanelApp();
    DWORD nSize = 0;
    const BYTE* pState = pApp ? pApp->GetTableStateBytes(&nSize) : nullptr;
    constexpr size_t kOffset = offsetof(VeskTableState, header) + offsetof(TableStatusHeader, nBaseSilver);
    int32_t nBase = 0;
    if (pState && nSize >= kOffset + sizeof(nBase)) std::memcpy(&nBase, pState + kOffset, sizeof(nBase));
    return nBase;
}

namespace {

// The player's sign is a credential of the hall: it goes only to the platform's own pages, and never in
// stand-alone play.
bool MaySign(BOOL bAllowed)
{
    CGameApp* pApp = GetPanelApp();
    return pApp && !pApp->IsStandalone() && bAllowed;
}

} // namespace

void OpenPlatformPage(const char* pszUrl)
{
    if (pszUrl) OpenJudgedPage(pszUrl, webwhitelist::IsPlatformAddress(pszUrl) ? TRUE : FALSE);
}

void OpenJudgedPage(const char* pszUrl, BOOL bAllowed)
{
    CGameApp* pApp = GetPanelApp();
    if (!pApp || !pszUrl) return;
    pApp->OpenWebPage(pszUrl, MaySign(bAllowed) ? TRUE : FALSE);
}

CString SignJudgedAddress(const char* pszUrl, BOOL bAllowed)
{
    CGameApp* pApp = GetPanelApp();
    if (!pszUrl) return CString();
    if (!MaySign(bAllowed)) return CString(pszUrl);
    return pApp->BuildSignedUrl(pszUrl, TRUE);
}

BOOL CopyNameToClipboard(const char* pszName)
{
    if (!pszName) return FALSE;
    CGameApp* pApp = GetPanelApp();
    HWND hMain = (pApp && pApp->m_pMainWnd) ? pApp->m_pMainWnd->m_hWnd : nullptr;
    if (!OpenClipboard(hMain)) return FALSE;
    EmptyClipboard();
    const size_t n = std::strlen(pszName);
    HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1);
    if (hBlock) {
        if (void* p = GlobalLock(hBlock)) {
            std::memcpy(p, pszName, n);
            GlobalUnlock(hBlock);
            SetClipboardData(CF_TEXT, hBlock);
        }
    }
    CloseClipboard();
    return TRUE;
}
