#pragma once
// The advert bar's web view: it catches the platform's "zrvold:" and "zrvnew:" links before they navigate (they
// skip the whitelist), never cancels a failed page, and clicks the links of the page by their text.

#include "panels/CHtmlCtrl.h"
#include "panels/PanelApp.h"

class CAdvertHtmlCtrl : public CHtmlCtrl {
public:
    explicit CAdvertHtmlCtrl(CPanelApp app) : m_app(app) {}
    ~CAdvertHtmlCtrl() override = default;

    void OnBeforeNavigate2(LPCSTR pszUrl, DWORD dwFlags, LPCSTR pszTarget, const void* pPost, LPCSTR pszHeaders,
                           BOOL* pbCancel) override;
    void OnNavigateError(LPCSTR pszUrl, LPCSTR pszFrame, DWORD dwStatus, BOOL* pbCancel) override;
    void OnWebLink(CWebLinkCommand* pCommand) override;
    // Follows every link of the page whose text is the text (GBK); nothing without a page.
    virtual void ClickLinksByText(LPCSTR pszText);

protected:
    CPanelApp m_app;
};
