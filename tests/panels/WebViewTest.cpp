// The web view against a loopback web server: a page with text, a picture and links drawn onto the canvas, the
// platform's link commands ("zrvold:" signed and followed here, "zrvnew:" handed to the browser), hosts off the
// whitelist never fetched, and a server that never answers holding up nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "panels/CAdvertHtmlCtrl.h"
#include "panels/CHtmlPainter.h"
#include "panels/CHtmlViewWindow.h"
#include "panels/WebWhitelist.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "tests/panels/PanelFixture.h"
#include "tests/panels/WebServerFixture.h"

namespace {

const BYTE KEY[16] = {0x3a, 0x11, 0x52, 0x90, 0x0c, 0x7d, 0xe4, 0x21, 0x68, 0xb9, 0x05, 0xfa, 0x43, 0x2e, 0xd1, 0x76};

std::string Utf8(const char8_t* s)
{
    return reinterpret_cast<const char*>(s);
}

std::mutex g_openedLock;
std::vector<std::string> g_opened;

bool RecordOpened(const std::string& url)
{
    std::lock_guard<std::mutex> guard(g_openedLock);
    g_opened.push_back(url);
    return true;
}

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start()) << "python3 http.server did not start";
        server.Page("index.html",
                    Utf8(u8"<html><head><title>广告</title><link rel=\"stylesheet\" href=\"look.css\"></head>"
                         u8"<body><div class=\"band\">&nbsp;</div><p>欢迎光临 Vesk</p><img src=\"blue.png\">"
                         u8"<p><a href=\"zrvold://") +
                        server.Host() + Utf8(u8"/second.html?from=ad\">旧链接</a> <a href=\"zrvnew://") + server.Host() +
                        Utf8(u8"/shop.html\">新窗口</a> <a href=\"http://127.0.0.2:") +
                        std::to_string(server.port) +
                        Utf8(u8"/x.html\">外站</a> <a href=\"second.html\">刷新排名</a></p></body></html>"));
        server.Page("look.css", ".band { background: #ff0000; height: 20px; width: 60px; }");
        server.Page("second.html", Utf8(u8"<html><head><title>第二页</title></head><body>二</body></html>"));
        // The whitelist names the page server only.
        const std::string keys = GetPlatformFolderPosix() + "VeskKeys.ini";
        std::FILE* f = std::fopen(keys.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[Keys]\nAdvertDomainKey=3a1152900c7de42168b905fa432ed176\n", f);
        std::fclose(f);
        std::string windows;
        ASSERT_TRUE(ToWindowsPath(server.folder.File("domain.dat"), windows));
        whitelist = windows;
        ASSERT_TRUE(webwhitelist::WriteFile(whitelist.c_str(), KEY, {server.Host(), "127.0.0.1:" + std::to_string(server.stallPort)}));
        ctrl = std::make_unique<CAdvertHtmlCtrl>(&s.app);
        ASSERT_TRUE(ctrl->Create(s.bench.Root(), 10, 10, 400, 300));
        ctrl->SetFilterEnabled(TRUE);
        ctrl->SetWhitelistFile(whitelist.c_str());
        ctrl->ShowWindow(TRUE);
        platform::SetWebAddressOpener(RecordOpened);
    }
    void TearDown() override
    {
        ctrl.reset();
        platform::SetWebAddressOpener(nullptr);
        std::lock_guard<std::mutex> guard(g_openedLock);
        g_opened.clear();
    }
    // Runs the engine until the view is done (or about five seconds).
    bool Settle()
    {
        for (int i = 0; i < 250; ++i) {
            s.bench.Step(30);
            if (!ctrl->IsLoading() && !ctrl->GetLoader().IsBusy()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int CountPixels(COLORREF colour, int tolerance = 40)
    {
        CCanvasObject* canvas = ctrl->GetWindow()->GetCanvas();
        int n = 0;
        for (int y = 0; y < canvas->GetSurfaceHeight(); ++y)
            for (int x = 0; x < canvas->GetSurfaceWidth(); ++x) {
                const COLORREF c = canvas->GetPixel(x, y);
                int d = 0;
                for (int shift : {0, 8, 16})
                    d += std::abs(static_cast<int>((c >> shift) & 0xff) - static_cast<int>((colour >> shift) & 0xff));
                n += d <= tolerance ? 1 : 0;
            }
        return n;
    }

    webfixture::WebServer server;
    panelfixture::PanelScene s;
    std::string whitelist;
    std::unique_ptr<CAdvertHtmlCtrl> ctrl;
};

TEST_F(WebViewTest, APageIsFetchedLaidOutAndDrawnWithItsPictureAndStyle)
{
    ctrl->Navigate(server.Url("/index.html").c_str());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ctrl->GetLocationUrl(), server.Url("/index.html"));
    EXPECT_EQ(ctrl->GetCaption(), Utf8(u8"广告"));
    EXPECT_GE(CountPixels(0x0000ff), 20 * 60 - 60) << "the style sheet's red band";
    EXPECT_GE(CountPixels(0xff0000), 24 * 24 - 24) << "the picture";
    EXPECT_GT(CountPixels(0x000000, 200), 50) << "the text";
    EXPECT_NE(server.Requests().find("/blue.png"), std::string::npos);
    EXPECT_NE(server.Requests().find("/look.css"), std::string::npos);
}

TEST_F(WebViewTest, LinkCommandsAreSignedFollowedOrHandedToTheBrowser)
{
    ctrl->Navigate(server.Url("/index.html").c_str());
    ASSERT_TRUE(Settle());
    // zrvold: cancelled, then reopened here under http, signed (the host is on the list).
    ctrl->ClickLinksByText("旧链接");
    EXPECT_EQ(ctrl->GetQueuedLinks(), 1u);
    s.bench.Deliver();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ctrl->GetLocationUrl(), server.Url("/second.html?from=ad&uid=1001&sign="));
    EXPECT_EQ(ctrl->GetCaption(), Utf8(u8"第二页"));
    // zrvnew: the browser gets it, signed; the view stays where it is.
    ctrl->Navigate(server.Url("/index.html").c_str());
    ASSERT_TRUE(Settle());
    ctrl->ClickLinksByText("新窗口");
    s.bench.Deliver();
    bool opened = false;
    for (int i = 0; i < 300 && !opened; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard<std::mutex> guard(g_openedLock);
        opened = !g_opened.empty();
    }
    ASSERT_TRUE(opened);
    {
        std::lock_guard<std::mutex> guard(g_openedLock);
        EXPECT_EQ(g_opened.front(), server.Url("/shop.html?uid=1001&sign="));
    }
    EXPECT_EQ(ctrl->GetLocationUrl(), server.Url("/index.html"));
    // A link whose text no anchor has does nothing; an ordinary link is followed.
    ctrl->ClickLinksByText("没有这个");
    EXPECT_FALSE(ctrl->IsLoading());
    ctrl->ClickLinksByText("刷新排名");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ctrl->GetLocationUrl(), server.Url("/second.html"));
}

TEST_F(WebViewTest, HostsOffTheListAreNeverFetched)
{
    ctrl->Navigate(server.Url("/index.html").c_str());
    ASSERT_TRUE(Settle());
    const size_t fetched = ctrl->GetFetchLog().size();
    ctrl->ClickLinksByText("外站");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ctrl->GetFetchLog().size(), fetched);
    EXPECT_EQ(ctrl->GetLocationUrl(), server.Url("/index.html"));
    // A redirect to a host off the list is not followed either.
    ctrl->Navigate(server.Url("/moved").c_str());
    ASSERT_TRUE(Settle());
    for (const std::string& url : ctrl->GetFetchLog()) EXPECT_EQ(url.find("127.0.0.2"), std::string::npos) << url;
    // Nor a page given directly, nor a secure address (the list judges http only).
    ctrl->Navigate("http://127.0.0.2:9/direct.html");
    ctrl->Navigate(("https://" + server.Host() + "/index.html").c_str());
    EXPECT_FALSE(ctrl->IsLoading());
    // Without the key nothing is allowed.
    std::remove((GetPlatformFolderPosix() + "VeskKeys.ini").c_str());
    ctrl->Navigate(server.Url("/second.html").c_str());
    EXPECT_FALSE(ctrl->IsLoading());
}

TEST_F(WebViewTest, AServerThatNeverAnswersHoldsUpNothing)
{
    const std::string stall = "http://127.0.0.1:" + std::to_string(server.stallPort) + "/never.html";
    const auto start = std::chrono::steady_clock::now();
    ctrl->Navigate(stall.c_str());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 500);
    EXPECT_TRUE(ctrl->IsLoading());
    // The engine goes on: a timed event of the scene fires while the page is out.
    const EventRecord tick = MakeEventRecord(s.bench.LogId(), 80000099);
    s.bench.Root()->Delay(100, &tick);
    for (int i = 0; i < 20; ++i) s.bench.Step(20);
    EXPECT_EQ(s.bench.Log()->Count(80000099), 1);
    EXPECT_TRUE(ctrl->IsLoading());
    // Another page replaces the waiting one, and the view goes without waiting for the silent server.
    ctrl->Navigate(server.Url("/second.html").c_str());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ctrl->GetCaption(), Utf8(u8"第二页"));
    ctrl->Navigate(stall.c_str());
    const auto before = std::chrono::steady_clock::now();
    ctrl.reset();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count(),
              3000);
}

// A page whose tables nest past the bound would keep the layout busy for good: the view shows its error page in its
// place, and a page as deep as the bound is shown.
TEST_F(WebViewTest, APageWhoseTablesNestTooDeepIsNotLaidOut)
{
    const auto page = [](const char* title, int depth) {
        std::string text = Utf8(u8"<html><head><title>") + Utf8(reinterpret_cast<const char8_t*>(title)) +
                           "</title></head><body>";
        for (int i = 0; i < depth; ++i) text += "<table><tr><td>1";
        return text + "</body></html>";
    };
    server.Page("deep.html", page(reinterpret_cast<const char*>(u8"深"), 40));
    server.Page("bound.html", page(reinterpret_cast<const char*>(u8"浅"), CHtmlPainter::MAX_TABLE_NESTING));
    ctrl->Navigate(server.Url("/deep.html").c_str());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ctrl->GetLocationUrl(), server.Url("/deep.html"));
    EXPECT_EQ(ctrl->GetCaption(), "") << "the error page has no title";
    EXPECT_GT(CountPixels(0x000000, 200), 50) << "the error page's text";
    ctrl->Navigate(server.Url("/bound.html").c_str());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ctrl->GetCaption(), Utf8(u8"浅"));
}

} // namespace
