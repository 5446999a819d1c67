/*
 * Sorts a caught address by its scheme and carries out the two platform kinds in two stages.
 * TryHandle posts an old or new link to the owning view; Execute later rewrites it to http, asks
 * the view whether the host is allowed, and either opens it through the application or navigates
 * the view.
 */
#include "panels/CWebLinkCommand.h"

#include <strings.h>

#include "app/GameApp.h"
#include "panels/CFixHtmlView.h"
#include "panels/PanelApp.h"

CWebLinkCommand::CWebLinkCommand(CFixHtmlView* pOwner, LPCSTR pszAddress, CPanelApp app)
    : m_strAddress(pszAddress ? pszAddress : ""), m_pOwner(pOwner), m_app(app)
{
}

BOOL CWebLinkCommand::StartsWith(const char* pszPrefix)
{
    return strncasecmp(m_strAddress.GetString(), pszPrefix, std::strlen(pszPrefix)) == 0 ? TRUE : FALSE;
}

BOOL CWebLinkCommand::IsOldLink()
{
    return StartsWith("zrvold:");
}

BOOL CWebLinkCommand::IsNewLink()
{
    return StartsWith("zrvnew:");
}

BOOL CWebLinkCommand::IsAppLink()
{
    return StartsWith("zrvapp:");
}

BOOL CWebLinkCommand::IsHttp()
{
    return StartsWith("http:");
}

BOOL CWebLinkCommand::IsBlank()
{
    return strcasecmp(m_strAddress.GetString(), "about:blank") == 0 ? TRUE : FALSE;
}

BOOL CWebLinkCommand::TryHandle()
{
    // On FALSE nothing has been posted, and the command stays with the caller.
    if (!m_pOwner || (!IsOldLink() && !IsNewLink())) return FALSE;
    m_pOwner->PostWebLink(this);
    return TRUE;
}

CString CWebLinkCommand::ToHttp()
{
    const int colon = m_strAddress.Find(':');
    if (colon < 0) return m_strAddress;
    return CString("http") + m_strAddress.Mid(colon);
}

CString CWebLinkCommand::AppendQuery(LPCSTR pszAddress, LPCSTR pszQuery)
{
    CString strAddress = pszAddress ? pszAddress : "";
    if (!pszQuery || !*pszQuery) return strAddress;
    strAddress += strAddress.Find('?') >= 0 ? "&" : "?";
    strAddress += pszQuery;
    return strAddress;
}

BOOL CWebLinkCommand::Execute()
{
    // The host is judged on the http form, the same address that is then opened.
    const CString strHttp = ToHttp();
    // Signed only for a host the view's own list allows.
    const BOOL bAllowed = m_pOwner ? m_pOwner->IsUrlAllowed(strHttp) : FALSE;
    if (IsNewLink()) {
        m_app.OpenJudgedPage(strHttp, bAllowed);
    } else if (IsOldLink() && m_pOwner) {
        m_pOwner->Navigate(m_app.SignJudgedAddress(strHttp, bAllowed));
    }
    return TRUE;
}
