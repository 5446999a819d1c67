/*
 * Offers each link to a CWebLinkCommand before normal navigation, runs the commands handed back
 * through OnWebLink, and follows page links by their text.
 */
#include "panels/CAdvertHtmlCtrl.h"

#include <memory>

#include "panels/CWebLinkCommand.h"
#include "platform/base/CodePage.h"

void CAdvertHtmlCtrl::OnBeforeNavigate2(LPCSTR pszUrl, DWORD dwFlags, LPCSTR pszTarget, const void* pPost,
                                        LPCSTR pszHeaders, BOOL* pbCancel)
{
    auto command = std::make_unique<CWebLinkCommand>(this, pszUrl, m_app);
    if (command->TryHandle()) {
        // Handled, the command must outlive this call: OnWebLink runs and deletes it.
        command.release();
        *pbCancel = TRUE;
        return;
    }
    command.reset();
    CHtmlCtrl::OnBeforeNavigate2(pszUrl, dwFlags, pszTarget, pPost, pszHeaders, pbCancel);
}

void CAdvertHtmlCtrl::OnNavigateError(LPCSTR, LPCSTR, DWORD, BOOL* pbCancel)
{
    *pbCancel = FALSE;
}

void CAdvertHtmlCtrl::OnWebLink(CWebLinkCommand* pCommand)
{
    if (!pCommand) return;
    pCommand->Execute();
    delete pCommand;
}

void CAdvertHtmlCtrl::ClickLinksByText(LPCSTR pszText)
{
    litehtml::document::ptr document = GetDocument();
    if (!document || !pszText || !document->root()) return;
    const std::string wanted = pszText;
    for (const litehtml::element::ptr& element : document->root()->select_all("a")) {
        // Anchors without an href are not followed. The page's text is UTF-8 and the wanted text
        // GBK, so it is converted before the comparison.
        if (!element || !element->get_attr("href")) continue;
        litehtml::tstring text;
        element->get_text(text);
        if (Utf8ToGbk(text) == wanted) element->on_click();
    }
}
