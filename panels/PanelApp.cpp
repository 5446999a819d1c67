/*
 * Forwards what the panels ask of the application through one pointer that may be null. Each
 * method tests it first and answers with a neutral value without it: null, 0, an empty string, 4
 * chairs or no action. Web addresses take one of two routes, opening or signing, and both ask
 * MaySign whether the player's sign may go along. The object keeps no state but the pointer, so
 * copies are interchangeable.
 */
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

CRequestSenderBase* CPanelApp::GetSender() const
{
    return m_pApp ? m_pApp->GetRequestSender() : nullptr;
}

int32_t GetPanelSetting(CServiceObject* pObject, uint32_t nId, int32_t nFallback)
{
    // A missing object and a negative setting both count as not set; a stored 0 is a real value
    // and is returned, not replaced by the fallback.
    const int32_t n = pObject ? pObject->GetInt(nId) : -1;
    return n < 0 ? nFallback : n;
}

int CPanelApp::GetChairCount() const
{
    return m_pApp ? m_pApp->GetChairCount() : 4;
}

void CPanelApp::ShowPlayerDetails(int nUserId) const
{
    CMainGameBase* pRoot = m_pApp ? m_pApp->GetRootObject() : nullptr;
    if (pRoot && nUserId != 0) pRoot->ShowUserInfo(nUserId, TRUE);
}

void CPanelApp::ShowHailLocally(CServiceObject* pFrom, const HailBody& hail) const
{
    if (!m_pApp) return;
    if (CNotifyHandlerBase* pHandler = m_pApp->GetNotifyHandler()) {
        pHandler->OnHailPlayer(hail);
        // The handler takes over the whole hail. Going on would add the chat line and the sound
        // here as well.
        return;
    }
    const int nCaller = hail.id.nUserId;
    const int nTarget = hail.nTargetUserId;
    CString strLine;
    strLine.Format(" %s呼叫 <c=%d>%s\n", m_pApp->GetSession().GetUserName(nCaller).GetString(), HAIL_TARGET_COLOUR,
                   m_pApp->GetSession().GetUserName(nTarget).GetString());
    m_pApp->AddSystemText(strLine);
    // The sound is for the player being called; the other clients get the text line only.
    if (nTarget == m_pApp->GetUserId() && pFrom) pFrom->PlaySound("SndAhoo", 1, nullptr);
}

CString CPanelApp::GetAvatarImageName(int nAvatarId, int nSizeClass) const
{
    if (CMainGameBase* pRoot = m_pApp ? m_pApp->GetRootObject() : nullptr)
        return pRoot->GetAvatarImageName(nAvatarId, nSizeClass);
    CString strName;
    strName.Format("Character%dType%d", nAvatarId, nSizeClass);
    return strName;
}

RoundHistoryRecord* CPanelApp::GetRoundHistory() const
{
    if (!m_pApp) return nullptr;
    RoundHistoryRecord* p = m_pApp->GetRoundHistory();
    // The session's own record stands in when the application names none, so the result is null
    // only without an application.
    return p ? p : &m_pApp->GetSession().Data().roundHistory;
}

void CPanelApp::ResetRoundHistory() const
{
    if (m_pApp) m_pApp->ResetRoundHistory();
}

int CPanelApp::GetHeldBaseSilver() const
{
    DWORD nSize = 0;
    const BYTE* pState = m_pApp ? m_pApp->GetTableStateBytes(&nSize) : nullptr;
    // The state is held as raw bytes, so the field is found by adding its offset in the header to
    // the header's offset in the table state.
    constexpr size_t kOffset = offsetof(VeskTableState, header) + offsetof(TableStatusHeader, nBaseSilver);
    int32_t nBase = 0;
    // A state too short to hold the whole field leaves 0. The copy avoids reading an int through a
    // byte pointer that may not be aligned.
    if (pState && nSize >= kOffset + sizeof(nBase)) std::memcpy(&nBase, pState + kOffset, sizeof(nBase));
    return nBase;
}

bool CPanelApp::MaySign(BOOL bAllowed) const
{
    // True implies m_pApp is not null; SignJudgedAddress relies on this when it calls the
    // application without a test of its own.
    return m_pApp && !m_pApp->IsStandalone() && bAllowed;
}

void CPanelApp::StatusText(const char* pszText, BOOL bShow) const
{
    if (m_pApp) PostStatusText(pszText, bShow);
}

void CPanelApp::OpenPlatformPage(const char* pszUrl) const
{
    // The judgement decides about the sign only: an address off the list is still passed on to be
    // opened, unsigned.
    if (pszUrl) OpenJudgedPage(pszUrl, webwhitelist::IsPlatformAddress(pszUrl) ? TRUE : FALSE);
}

void CPanelApp::OpenJudgedPage(const char* pszUrl, BOOL bAllowed) const
{
    if (!m_pApp || !pszUrl) return;
    m_pApp->OpenWebPage(pszUrl, MaySign(bAllowed) ? TRUE : FALSE);
}

CString CPanelApp::SignJudgedAddress(const char* pszUrl, BOOL bAllowed) const
{
    if (!pszUrl) return CString();
    if (!MaySign(bAllowed)) return CString(pszUrl);
    return m_pApp->BuildSignedUrl(pszUrl, TRUE);
}

BOOL CPanelApp::CopyNameToClipboard(const char* pszName) const
{
    if (!pszName) return FALSE;
    HWND hMain = (m_pApp && m_pApp->m_pMainWnd) ? m_pApp->m_pMainWnd->m_hWnd : nullptr;
    if (!OpenClipboard(hMain)) return FALSE;
    EmptyClipboard();
    const size_t n = std::strlen(pszName);
    // One byte more than the name, zeroed, gives CF_TEXT its closing NUL. The clipboard takes
    // movable memory only.
    HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1);
    if (hBlock) {
        if (void* p = GlobalLock(hBlock)) {
            std::memcpy(p, pszName, n);
            GlobalUnlock(hBlock);
            // The block must be unlocked before this call. Once set it belongs to the system, so
            // it is not freed here.
            SetClipboardData(CF_TEXT, hBlock);
        }
    }
    CloseClipboard();
    return TRUE;
}
