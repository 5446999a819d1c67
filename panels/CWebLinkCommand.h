#pragma once
// One platform link a web view caught before navigating: "zrvold:" reopens the page in the same view, "zrvnew:"
// opens it in the user's browser, both under the http scheme and signed on line (only for the platform's own
// hosts). The view posts the command to itself and carries it out later, on the UI thread.

#include "panels/PanelApp.h"
#include "platform/base/CString.h"

class CFixHtmlView;

class CWebLinkCommand {
public:
    // The application opens and signs the addresses; the owner reopens the old links.
    CWebLinkCommand(CFixHtmlView* pOwner, LPCSTR pszAddress, CPanelApp app);
    virtual ~CWebLinkCommand() = default;

    // The address begins so, without regard to case.
    virtual BOOL IsOldLink();
    virtual BOOL IsNewLink();
    virtual BOOL IsBlank();
    virtual BOOL IsHttp();
    virtual BOOL IsAppLink();
    // An old or new link goes to the owner as a posted command (which then belongs to it): 1; else 0.
    virtual BOOL TryHandle();
    virtual BOOL Execute();
    // "http" and the address from its first ':'.
    virtual CString ToHttp();
    static CString AppendQuery(LPCSTR pszAddress, LPCSTR pszQuery);

    const CString& GetAddress() const { return m_strAddress; }
    CFixHtmlView* GetOwner() const { return m_pOwner; }

private:
    BOOL StartsWith(const char* pszPrefix);

    CString m_strAddress;
    CFixHtmlView* m_pOwner;
    CPanelApp m_app;
};
