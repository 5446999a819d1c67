#pragma once
// A web view inside the engine's scene: pages and their pictures and style sheets fetched over HTTP on a worker
// thread, laid out and drawn by litehtml on the canvas of its window, links followed on a click. With the filter on
// every address it goes to (pages, redirects, pictures, style sheets) must pass the whitelist. Scripts are never
// run; a page that needs them shows what its markup holds. UI thread.

#include <litehtml.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "panels/CHtmlPainter.h"
#include "panels/CWebPageLoader.h"
#include "platform/base/CString.h"

class CHtmlViewWindow;
class CServiceObject;
class CWebLinkCommand;

constexpr int HTMLVIEW_WHEEL_STEP = 40;
constexpr size_t HTMLVIEW_PAGE_BYTES = 2 * 1024 * 1024;
constexpr size_t HTMLVIEW_IMAGE_BYTES = 4 * 1024 * 1024;
constexpr size_t HTMLVIEW_SHEET_BYTES = 512 * 1024;
constexpr size_t HTMLVIEW_MAX_IMAGES = 64;
constexpr int HTMLVIEW_MAX_REDIRECTS = 5;

class CFixHtmlView : public CHtmlPainterHost {
public:
    CFixHtmlView();
    virtual ~CFixHtmlView();
    CFixHtmlView(const CFixHtmlView&) = delete;
    CFixHtmlView& operator=(const CFixHtmlView&) = delete;

    // Asks OnBeforeNavigate2 first; the page is fetched unless it cancels. Pages are fetched with GET: the post
    // data of a caller is not sent (no caller has any).
    void Navigate(LPCSTR pszUrl, DWORD dwFlags = 0, LPCSTR pszTarget = nullptr, LPCSTR pszHeaders = nullptr,
                  const void* pPost = nullptr, DWORD nPostLength = 0);
    void SetFilterEnabled(BOOL bOn) { m_bFilter = bOn; }
    void SetWhitelistFile(LPCSTR pszPath) { m_strWhitelistFile = pszPath ? pszPath : ""; }
    // Fetches the shown page again (level 3: everything, pictures too).
    void Refresh2(int nLevel);

    virtual void OnBeforeNavigate2(LPCSTR pszUrl, DWORD dwFlags, LPCSTR pszTarget, const void* pPost,
                                   LPCSTR pszHeaders, BOOL* pbCancel);
    virtual BOOL IsUrlAllowed(LPCSTR pszUrl);
    // The whitelist file read afresh into the list; the number of entries.
    virtual int LoadWhitelist(std::vector<std::string>& list);
    // A page that could not be fetched or answered an error status; cancel 0 shows the view's error page.
    virtual void OnNavigateError(LPCSTR pszUrl, LPCSTR pszFrame, DWORD dwStatus, BOOL* pbCancel);
    virtual void OnDocumentComplete(LPCSTR /*pszUrl*/) {}
    // A command posted by a link: carried out and deleted by the class that takes it; this one only deletes it.
    virtual void OnWebLink(CWebLinkCommand* pCommand);

    // The window (null before the window exists and after it went).
    CHtmlViewWindow* GetWindow() const { return m_pWindow; }
    // Makes the window under the parent (its events, its depth); FALSE when the scene refused it.
    BOOL CreateWindowIn(CServiceObject* pParent, int x, int y, int w, int h);
    void DestroyWindow();
    void MoveWindow(int x, int y, int w, int h);
    void ShowWindow(BOOL bShow);
    BOOL IsWindowVisible();
    // Lays the page out again and draws it now.
    void UpdateWindow();

    // What the window hands over (window-local pixels).
    void OnPointerMove(int x, int y);
    void OnLeftDown(int x, int y);
    void OnLeftUp(int x, int y);
    void OnPointerLeave();
    void ScrollBy(int dy);
    // Takes the finished fetches; false when nothing is left to wait for.
    bool CollectFetches();
    void DeliverWebLinks();
    void ForgetWindow() { m_pWindow = nullptr; }
    // The command goes on the view's queue (the view owns it from now on) and is delivered at the next update.
    void PostWebLink(CWebLinkCommand* pCommand);

    // The document, for the link clicks of a derived view; null before a page is shown.
    litehtml::document::ptr GetDocument() const { return m_pDocument; }
    const std::string& GetLocationUrl() const { return m_strLocation; }
    const std::string& GetPendingUrl() const { return m_strPending; }
    bool IsLoading() const { return !m_strPending.empty() || m_nSheetsPending > 0; }
    int GetScrollY() const { return m_nScrollY; }
    int GetDocumentHeight() const { return m_pDocument ? m_pDocument->height() : 0; }
    size_t GetQueuedLinks() const { return m_links.size(); }
    CWebPageLoader& GetLoader() { return m_loader; }
    // Addresses the view fetched, in order (pages, pictures and sheets).
    const std::vector<std::string>& GetFetchLog() const { return m_fetchLog; }
    const std::string& GetCaption() const { return m_painter.GetCaption(); }

    // CHtmlPainterHost
    void RequestImage(const std::string& strUrl) override;
    const ImageRefState* FindImage(const std::string& strUrl) override;
    void OnAnchorClick(const std::string& strUrl) override;
    void SetPointer(bool bHand) override;
    void GetClientSize(int* pWidth, int* pHeight) override;
    const std::string* FindStyleSheet(const std::string& strUrl) override;

protected:
    // Fetches the address as the view's next page (after the navigation check).
    void StartLoad(const std::string& strUrl);
    void ShowErrorPage(const std::string& strUrl, DWORD dwStatus);
    void ShowPage(const std::string& strUtf8, const std::string& strUrl);

private:
    enum : uint32_t { TAG_PAGE = 1, TAG_IMAGE = 2, TAG_SHEET = 3 };
    struct Picture {
        bool bReady = false;
        std::string strName; // the engine image's name
        ImageRefState state{};
    };
    void OnPageFetched(WebFetchResult& result);
    void OnImageFetched(WebFetchResult& result);
    void OnSheetFetched(WebFetchResult& result);
    void BuildDocument();
    void Render();
    void Draw();
    void FreePictures();
    uint32_t Fetch(const std::string& strUrl, uint32_t nTag, size_t nMaxBytes);
    void ClampScroll();

    CWebPageLoader m_loader;
    CHtmlPainter m_painter;
    litehtml::context m_context;
    litehtml::document::ptr m_pDocument;
    CHtmlViewWindow* m_pWindow = nullptr;
    BOOL m_bFilter = FALSE;
    std::string m_strWhitelistFile;
    std::string m_strLocation; // the page shown
    std::string m_strPending;  // the page being fetched
    uint32_t m_nPendingJob = 0;
    int m_nRedirects = 0;
    std::string m_strPageUtf8; // the fetched page, kept while its sheets come
    std::string m_strPageUrl;
    int m_nSheetsPending = 0;
    std::map<std::string, std::string> m_sheets;
    std::map<std::string, Picture> m_pictures;
    uint32_t m_nNextPicture = 1;
    std::deque<std::unique_ptr<CWebLinkCommand>> m_links;
    std::vector<std::string> m_fetchLog;
    int m_nScrollY = 0;
    int m_nRenderedWidth = 0;
    bool m_bHand = false;
};
