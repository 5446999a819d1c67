/*
 * Takes a page from address to pixels: Navigate asks the navigation check, StartLoad drops what is
 * under way and fetches, CollectFetches hands each finished job to the page, sheet or picture
 * handler, and BuildDocument parses, lays out and draws. Style sheets asked for during parsing are
 * fetched, and the page is parsed again from its kept text once the last one is in. A picture that
 * arrives later needs only a new layout. Pictures are registered with the engine through the
 * window, so they must be freed while it still exists. Pointer positions come in window pixels and
 * are moved by the scroll offset before the document sees them.
 */
#include "panels/CFixHtmlView.h"

#include <algorithm>
#include <cstring>

#include "engine/core/NameKey.h"
#include "engine/host/ServiceObject.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/HoverCursor.h"
#include "panels/CHtmlViewWindow.h"
#include "panels/CWebLinkCommand.h"
#include "panels/WebWhitelist.h"
#include "platform/base/CodePage.h"

namespace {

// Changes ASCII letters only, whatever the locale. Bytes inside multi-byte text may be hit too, so
// the result is for matching, not for showing.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The page's bytes as UTF-8: GBK by its header or its meta tag, UTF-8 otherwise.
std::string PageToUtf8(const std::vector<BYTE>& body, const std::string& strContentType)
{
    const std::string text(reinterpret_cast<const char*>(body.data()), body.size());
    // The header goes in front of the page's text, so its charset is met first; only the first
    // 2048 bytes of the page are searched.
    std::string probe = Lower(strContentType) + " " + Lower(text.substr(0, 2048));
    size_t at = probe.find("charset=");
    bool gbk = false;
    while (at != std::string::npos) {
        // Eight characters hold a name such as gb2312 with both its quotes; quotes and blanks in
        // front of it are skipped.
        const std::string name = probe.substr(at + 8, 8);
        const size_t skip = name.find_first_not_of("\"' ");
        const std::string value = skip == std::string::npos ? std::string() : name.substr(skip);
        if (value.rfind("gb", 0) == 0) gbk = true;
        // The first gb or utf name decides, so a utf-8 header wins over a gb2312 meta tag. A name
        // of neither kind passes the search on to the next charset.
        if (value.rfind("utf", 0) == 0 || gbk) break;
        at = probe.find("charset=", at + 8);
    }
    return gbk ? GbkToUtf8(text) : text;
}

// The engine image format of fetched picture bytes, by their first bytes; null for what it cannot show.
const char* PictureExtension(const std::vector<BYTE>& b)
{
    if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return ".png";
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ".jpg";
    if (b.size() >= 6 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8') return ".gif";
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return ".bmp";
    return nullptr;
}

// Quotes are left as they are, so the result fits element text but not attribute values.
std::string HtmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

} // namespace

CFixHtmlView::CFixHtmlView() : m_painter(this)
{
    m_context.load_master_stylesheet(CHtmlPainter::MasterStyleSheet());
}

CFixHtmlView::~CFixHtmlView()
{
    // The document goes while the painter it calls is still alive, and the pictures go before the
    // window they are unloaded through.
    m_loader.CancelAll();
    m_pDocument.reset();
    FreePictures();
    DestroyWindow();
}

BOOL CFixHtmlView::CreateWindowIn(CServiceObject* pParent, int x, int y, int w, int h)
{
    // With a window already made the call reports success and leaves that window where it is,
    // whatever parent is passed.
    if (!pParent || m_pWindow) return m_pWindow ? TRUE : FALSE;
    auto* window = new CHtmlViewWindow(this);
    // Until AddObject succeeds the window belongs to this function and is deleted here; after that
    // it is taken out through the parent.
    if (!pParent->AddObject(window)) {
        window->ForgetView();
        delete window;
        return FALSE;
    }
    if (!window->Create(w, h)) {
        window->ForgetView();
        pParent->RemoveObject(window, TRUE);
        return FALSE;
    }
    window->SetName("AdvertBar");
    window->SetDepth(pParent->GetDepth() + 0.5);
    // Set before MoveWindow, which does nothing without a window.
    m_pWindow = window;
    MoveWindow(x, y, w, h);
    return TRUE;
}

void CFixHtmlView::DestroyWindow()
{
    if (!m_pWindow) return;
    CHtmlViewWindow* window = m_pWindow;
    // Cleared before the teardown, so that a call coming back into the view meets the state of a
    // view with no window.
    m_pWindow = nullptr;
    window->StopPolling();
    window->ForgetView();
    window->RemoveObject(window, TRUE);
}

void CFixHtmlView::MoveWindow(int x, int y, int w, int h)
{
    if (!m_pWindow) return;
    m_pWindow->MoveWindow(x, y, w, h);
    // Only a new width calls for a new layout; a new height is met by drawing again.
    if (m_pDocument && w != m_nRenderedWidth) Render();
    Draw();
}

void CFixHtmlView::ShowWindow(BOOL bShow)
{
    if (!m_pWindow) return;
    if (bShow)
        m_pWindow->Show();
    else
        m_pWindow->Hide();
    m_pWindow->Changed();
}

BOOL CFixHtmlView::IsWindowVisible()
{
    return m_pWindow && m_pWindow->IsVisible() ? TRUE : FALSE;
}

void CFixHtmlView::UpdateWindow()
{
    Draw();
}

void CFixHtmlView::GetClientSize(int* pWidth, int* pHeight)
{
    CCanvasObject* canvas = m_pWindow ? m_pWindow->GetCanvas() : nullptr;
    *pWidth = canvas ? canvas->GetSurfaceWidth() : 0;
    *pHeight = canvas ? canvas->GetSurfaceHeight() : 0;
}

void CFixHtmlView::Navigate(LPCSTR pszUrl, DWORD dwFlags, LPCSTR pszTarget, LPCSTR pszHeaders, const void* pPost,
                            DWORD)
{
    if (!pszUrl || !*pszUrl) return;
    BOOL bCancel = FALSE;
    OnBeforeNavigate2(pszUrl, dwFlags, pszTarget, pPost, pszHeaders, &bCancel);
    if (bCancel) return;
    // Counted per navigation: redirects go straight to StartLoad, so the count carries on along
    // their chain.
    m_nRedirects = 0;
    StartLoad(pszUrl);
}

void CFixHtmlView::OnBeforeNavigate2(LPCSTR pszUrl, DWORD, LPCSTR, const void*, LPCSTR, BOOL* pbCancel)
{
    // Writes the flag only to refuse, so the caller must hand it in as FALSE.
    if (m_bFilter && !IsUrlAllowed(pszUrl)) *pbCancel = TRUE;
}

int CFixHtmlView::LoadWhitelist(std::vector<std::string>& list)
{
    BYTE key[WHITELIST_KEY_BYTES];
    list.clear();
    // With no key the list stays empty, and an address that needs an entry is then refused.
    if (webwhitelist::LoadKey(key)) list = webwhitelist::LoadFile(m_strWhitelistFile.c_str(), key);
    return static_cast<int>(list.size());
}

BOOL CFixHtmlView::IsUrlAllowed(LPCSTR pszUrl)
{
    if (!pszUrl) return FALSE;
    std::vector<std::string> list;
    // "javascript:" needs no list; everything else does.
    if (webwhitelist::IsAllowed(pszUrl, list)) return TRUE;
    LoadWhitelist(list);
    return webwhitelist::IsAllowed(pszUrl, list) ? TRUE : FALSE;
}

void CFixHtmlView::OnNavigateError(LPCSTR, LPCSTR, DWORD, BOOL* pbCancel)
{
    *pbCancel = FALSE;
}

void CFixHtmlView::OnWebLink(CWebLinkCommand* pCommand)
{
    delete pCommand;
}

void CFixHtmlView::PostWebLink(CWebLinkCommand* pCommand)
{
    if (!pCommand) return;
    m_links.emplace_back(pCommand);
    if (m_pWindow) m_pWindow->PostWebLink();
}

void CFixHtmlView::DeliverWebLinks()
{
    while (!m_links.empty()) {
        // The command leaves the queue before it is carried out, so a handler may post another,
        // which this same loop then delivers. Ownership passes to OnWebLink, which must delete it.
        CWebLinkCommand* command = m_links.front().release();
        m_links.pop_front();
        OnWebLink(command);
    }
}

uint32_t CFixHtmlView::Fetch(const std::string& strUrl, uint32_t nTag, size_t nMaxBytes)
{
    m_fetchLog.push_back(strUrl);
    const uint32_t job = m_loader.Fetch(strUrl, nTag, nMaxBytes);
    if (m_pWindow) m_pWindow->StartPolling();
    return job;
}

void CFixHtmlView::StartLoad(const std::string& strUrl)
{
    // Sheets and pictures still coming for the old page are dropped with it. The sheet count must
    // go back to zero too, as nothing would count it down any more. The old page stays on show
    // until the new one arrives.
    m_loader.CancelAll();
    m_nSheetsPending = 0;
    m_strPending = strUrl;
    m_nPendingJob = Fetch(strUrl, TAG_PAGE, HTMLVIEW_PAGE_BYTES);
}

void CFixHtmlView::Refresh2(int)
{
    // A page still being fetched is preferred to the one on show.
    const std::string url = !m_strPending.empty() ? m_strPending : m_strLocation;
    if (url.empty()) return;
    // RequestImage passes over addresses it already knows, so without this the old pictures would
    // be kept.
    FreePictures();
    m_sheets.clear();
    m_nRedirects = 0;
    StartLoad(url);
}

bool CFixHtmlView::CollectFetches()
{
    for (WebFetchResult& result : m_loader.TakeResults()) {
        // The job number tells the page wanted now from one asked for earlier, whose result
        // matches no branch and is dropped.
        if (result.nTag == TAG_PAGE && result.nJob == m_nPendingJob)
            OnPageFetched(result);
        else if (result.nTag == TAG_IMAGE)
            OnImageFetched(result);
        else if (result.nTag == TAG_SHEET)
            OnSheetFetched(result);
    }
    // Asked after the handlers have run, so that fetches they started count as work left.
    return m_loader.IsBusy();
}

void CFixHtmlView::OnPageFetched(WebFetchResult& result)
{
    // Copied and cleared first, because a redirect sets the pending address again through
    // StartLoad.
    const std::string url = m_strPending;
    m_strPending.clear();
    m_nPendingJob = 0;
    if (result.bOk && result.dwStatus >= 300 && result.dwStatus < 400 && !result.strLocation.empty()) {
        // A redirect is a navigation of its own: its target is judged like any other.
        if (++m_nRedirects > HTMLVIEW_MAX_REDIRECTS) {
            ShowErrorPage(url, result.dwStatus);
            return;
        }
        // The target may be relative, and it is so to the address that sent the redirect. If the
        // check cancels, the page on show simply stays.
        const std::string target = m_painter.Resolve(result.strLocation.c_str(), url.c_str());
        BOOL bCancel = FALSE;
        OnBeforeNavigate2(target.c_str(), 0, nullptr, nullptr, nullptr, &bCancel);
        if (!bCancel) StartLoad(target);
        return;
    }
    if (!result.bOk || result.dwStatus >= 400) {
        BOOL bCancel = FALSE;
        // Status 0 stands for a fetch that got no usable answer; the error page then leaves out
        // its HTTP line.
        OnNavigateError(url.c_str(), "", result.bOk ? result.dwStatus : 0, &bCancel);
        if (!bCancel) ShowErrorPage(url, result.bOk ? result.dwStatus : 0);
        return;
    }
    ShowPage(PageToUtf8(result.body, result.strContentType), url);
}

void CFixHtmlView::ShowPage(const std::string& strUtf8, const std::string& strUrl)
{
    // A page whose tables nest past the bound would keep the layout busy for minutes or more: it is not shown.
    if (!CHtmlPainter::TablesNestWithin(strUtf8, CHtmlPainter::MAX_TABLE_NESTING)) {
        // This comes back into ShowPage, but the error page has no tables and its address is
        // escaped, so it passes the bound.
        ShowErrorPage(strUrl, 0);
        return;
    }
    // Must come before BuildDocument, whose parsing fills both maps again for the new page.
    FreePictures();
    m_sheets.clear();
    m_strPageUtf8 = strUtf8;
    CHtmlPainter::CloseOpenStyleComments(m_strPageUtf8);
    m_strPageUrl = strUrl;
    m_strLocation = strUrl;
    m_nScrollY = 0;
    BuildDocument();
    // Parsing has counted the sheets it needs by now. If there are any, OnSheetFetched reports
    // completion after the second parse instead.
    if (m_nSheetsPending == 0) OnDocumentComplete(strUrl.c_str());
}

void CFixHtmlView::ShowErrorPage(const std::string& strUrl, DWORD dwStatus)
{
    std::string page = "<html><body style=\"background:#f4f4f4;margin:12px\">"
                       "<p style=\"font-size:14px;font-weight:bold;color:#404040\">" +
                       GbkToUtf8("该页无法显示") + "</p><p style=\"color:#808080\">" + HtmlEscape(strUrl) + "</p>";
    if (dwStatus) page += "<p style=\"color:#808080\">HTTP " + std::to_string(dwStatus) + "</p>";
    page += "</body></html>";
    ShowPage(page, strUrl);
}

void CFixHtmlView::BuildDocument()
{
    // Set anew for each parse, since sheets are resolved while the document is being made and a
    // base element may have changed it.
    m_painter.SetBaseUrl(m_strPageUrl);
    m_pDocument = litehtml::document::createFromString(m_strPageUtf8.c_str(), &m_painter, &m_context);
    Render();
    Draw();
}

const std::string* CFixHtmlView::FindStyleSheet(const std::string& strUrl)
{
    auto it = m_sheets.find(strUrl);
    // A sheet still on its way is found here as well, as an empty text.
    if (it != m_sheets.end()) return &it->second;
    // Asked for while the page is read: fetched now, and the page read again once every sheet is in.
    if (m_sheets.size() < HTMLVIEW_MAX_IMAGES && (!m_bFilter || IsUrlAllowed(strUrl.c_str()))) {
        m_sheets[strUrl] = std::string();
        ++m_nSheetsPending;
        Fetch(strUrl, TAG_SHEET, HTMLVIEW_SHEET_BYTES);
    } else {
        // A refused sheet gets an empty entry too, so the second parse finds it and does not ask
        // again. It is not counted as pending, since no result will come.
        m_sheets[strUrl] = std::string();
    }
    return nullptr;
}

void CFixHtmlView::OnSheetFetched(WebFetchResult& result)
{
    if (m_nSheetsPending <= 0) return;
    // A failed sheet keeps its empty text but is still counted down below, so it cannot hold the
    // page back.
    if (result.bOk && result.dwStatus < 300)
        m_sheets[result.strUrl].assign(result.body.begin(), result.body.end());
    if (--m_nSheetsPending == 0) {
        BuildDocument();
        OnDocumentComplete(m_strPageUrl.c_str());
    }
}

void CFixHtmlView::RequestImage(const std::string& strUrl)
{
    if (strUrl.empty() || m_pictures.count(strUrl) || m_pictures.size() >= HTMLVIEW_MAX_IMAGES) return;
    // Entered before the filter is asked, so a refused or failed picture is not requested again at
    // the next parse. It still takes one of the 64 places.
    m_pictures[strUrl] = Picture{};
    if (m_bFilter && !IsUrlAllowed(strUrl.c_str())) return;
    Fetch(strUrl, TAG_IMAGE, HTMLVIEW_IMAGE_BYTES);
}

const ImageRefState* CFixHtmlView::FindImage(const std::string& strUrl)
{
    auto it = m_pictures.find(strUrl);
    return (it != m_pictures.end() && it->second.bReady) ? &it->second.state : nullptr;
}

void CFixHtmlView::OnImageFetched(WebFetchResult& result)
{
    auto it = m_pictures.find(result.strUrl);
    if (it == m_pictures.end() || !result.bOk || result.dwStatus >= 300 || !m_pWindow) return;
    const char* extension = PictureExtension(result.body);
    ResourceModule* resources = m_pWindow->GetResourceModule();
    if (!extension || !resources || result.body.size() > UINT32_MAX) return;
    // The number runs on for the view's life, so a name is not used twice within it. The buffer is
    // added as webpicture1.png, say, but looked up and unloaded as webpicture1.
    const std::string name = "webpicture" + std::to_string(m_nNextPicture++);
    uint8_t* block = AllocResourceData(static_cast<uint32_t>(result.body.size()));
    if (!block) return;
    std::memcpy(block, result.body.data(), result.body.size());
    resources->AddBuffer(nullptr, (name + extension).c_str(), block, static_cast<uint32_t>(result.body.size()));
    Picture& picture = it->second;
    picture.strName = name;
    m_pWindow->FindResource(&picture.state, name.c_str(), 0);
    picture.bReady = picture.state.record != nullptr;
    // Until now the picture measured 0 x 0 in the layout, so drawing alone would not make room for
    // it.
    if (picture.bReady && m_pDocument) {
        Render();
        Draw();
    }
}

void CFixHtmlView::FreePictures()
{
    // An entry without a name never reached the engine and has nothing to unload.
    for (auto& entry : m_pictures)
        if (!entry.second.strName.empty() && m_pWindow) m_pWindow->UnloadImage(entry.second.strName.c_str(), TRUE);
    m_pictures.clear();
}

void CFixHtmlView::Render()
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (!m_pDocument || w <= 0) return;
    m_pDocument->render(w);
    m_nRenderedWidth = w;
    // The new layout may be shorter than the old one and leave the scroll position past its end.
    ClampScroll();
}

void CFixHtmlView::ClampScroll()
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    // A document 1000 high in a window of 300 scrolls from 0 to 700; one that fits stays at 0.
    const int most = std::max(0, GetDocumentHeight() - h);
    m_nScrollY = std::clamp(m_nScrollY, 0, most);
}

void CFixHtmlView::Draw()
{
    CCanvasObject* canvas = m_pWindow ? m_pWindow->GetCanvas() : nullptr;
    if (!canvas) return;
    canvas->SetBackColor(0xffffff);
    canvas->Clear();
    if (m_pDocument) {
        const litehtml::position clip(0, 0, canvas->GetSurfaceWidth(), canvas->GetSurfaceHeight());
        // The canvas travels as litehtml's drawing handle and is turned back by the painter. The
        // page is moved up by the scroll offset while the clip stays in canvas pixels.
        m_pDocument->draw(reinterpret_cast<litehtml::uint_ptr>(canvas), 0, -m_nScrollY, &clip);
    }
    canvas->Changed();
}

void CFixHtmlView::ScrollBy(int dy)
{
    const int before = m_nScrollY;
    m_nScrollY += dy;
    ClampScroll();
    if (m_nScrollY != before) Draw();
}

void CFixHtmlView::OnPointerMove(int x, int y)
{
    if (!m_pDocument) return;
    litehtml::position::vector boxes;
    // The first pair is in document pixels, the second in window pixels: y 10 with a scroll of 200
    // is 210 in the document. The boxes are not used, as Draw paints the whole canvas.
    if (m_pDocument->on_mouse_over(x, y + m_nScrollY, x, y, boxes)) Draw();
}

void CFixHtmlView::OnLeftDown(int x, int y)
{
    if (!m_pDocument) return;
    litehtml::position::vector boxes;
    if (m_pDocument->on_lbutton_down(x, y + m_nScrollY, x, y, boxes)) Draw();
}

void CFixHtmlView::OnLeftUp(int x, int y)
{
    if (!m_pDocument) return;
    litehtml::position::vector boxes;
    // A click on a link comes back from inside this call through OnAnchorClick. Navigate then only
    // starts a fetch, so the document is not replaced while it is still at work.
    if (m_pDocument->on_lbutton_up(x, y + m_nScrollY, x, y, boxes)) Draw();
}

void CFixHtmlView::OnPointerLeave()
{
    // Done before the document is tested, so the hand is taken back even when there is no page.
    SetPointer(false);
    if (!m_pDocument) return;
    litehtml::position::vector boxes;
    if (m_pDocument->on_mouse_leave(boxes)) Draw();
}

void CFixHtmlView::OnAnchorClick(const std::string& strUrl)
{
    Navigate(strUrl.c_str());
}

void CFixHtmlView::SetPointer(bool bHand)
{
    // Repeated requests for the same shape stop here. Without a window the flag stays as it was.
    if (bHand == m_bHand || !m_pWindow) return;
    m_bHand = bHand;
    if (bHand)
        HoverCursor::ShowHand(m_pWindow);
    else
        HoverCursor::Restore(m_pWindow);
}
