// The system area as a player sees it, from the built packs and the real fonts: the advert page on its tab, the
// player list with players and lookers, a chat with notices, colours, faces and a link, and the input bar.
// Painted headless; with VESK_SCREENSHOT naming a file, the view is written there as a binary PPM.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/widgets/CScrollBar.h"
#include "panels/CAdvertBar.h"
#include "panels/CChatBoxBar.h"
#include "panels/CChatBoxCtrl.h"
#include "panels/CInputBar.h"
#include "tests/panels/PanelFixture.h"
#include "tests/panels/WebServerFixture.h"
#include "tests/support/WidgetDemoScene.h"

namespace {

using panelfixture::ChatBody;

TEST(SystemAreaLookTest, TheWholeAreaLooksLikeTheGames)
{
    panelfixture::PanelScene s(640, 720);
    s.bench.Root()->FillBackground(0x1E5A2E);
    s.app.Seat(0, 1001, "我自己");
    s.app.Seat(1, 2002, "牌桌老张", 1);
    s.app.Seat(2, 3003, "小李飞刀");
    s.app.Look(0, 4004, "快乐王五", 0);
    CSubSystem* area = s.Build(300);
    webfixture::WebServer server;
    if (server.Start()) {
        server.Page("ad.html", "<html><body style=\"background:#fff4d8;margin:6px\">"
                               "<div style=\"background:#c0392b;color:#ffffff;padding:4px;font-weight:bold\">"
                               "Vesk Cup</div><p>Join the weekend tournament!</p>"
                               "<p><a href=\"x.html\">Sign up</a> | <a href=\"y.html\">Rules</a></p></body></html>");
        CAdvertBar* advert = area->GetAdvertBar();
        advert->GetWebControl().SetFilterEnabled(FALSE);
        advert->NavigateTo(server.Url("/ad.html").c_str());
        advert->ShowAdvert();
        for (int i = 0; i < 100 && advert->GetWebControl().IsLoading(); ++i) {
            s.bench.Step(30);
            Sleep(10);
        }
    }
    area->ShowWelcome();
    const std::vector<BYTE> a = ChatBody(2002, "大家好，今天手气怎么样#微笑");
    const std::vector<BYTE> b = ChatBody(3003, "<url=http://evil.example>这把稳了");
    s.Send(EVT_SUBSYS_OTHER_CHAT, ToEventParam(a.data()));
    s.Send(EVT_SUBSYS_OTHER_CHAT, ToEventParam(b.data()));
    s.app.GetRootObject();
    area->GetChatBar()->AddSystemText(" <z=zr系统通知><c=255> 本周活动详情请看 <url_text=http://game.example/event,活动页面>\r\n");
    area->GetChatBar()->AddSystemText(" <c=2906200>快乐王五进入旁观 \r\n");
    area->GetInputBar()->SetInputText("再来一局！");
    s.bench.Root()->RedrawAll();
    s.bench.Step(200);
    EXPECT_EQ(builtassets::DescribeMisses(s.bench.Resources()), "");
    GdiSurface screen;
    ASSERT_TRUE(s.bench.Presented(&screen));
    RECT rc;
    area->GetRect(&rc);
    int drawn = 0;
    for (int y = rc.top; y < rc.bottom; y += 3)
        for (int x = rc.left; x < rc.right; x += 3) drawn += !widgetdemo::SameColour(screen.GetPixel(x, y), 0x2E5A1E);
    EXPECT_GT(drawn, (rc.right - rc.left) * (rc.bottom - rc.top) / 9 * 9 / 10) << "the area is not covered";
    if (const char* shot = std::getenv("VESK_SCREENSHOT"))
        widgetdemo::SaveScreenPpm(screen, 0, 0, s.bench.Width(), s.bench.Height(), shot);
}

} // namespace

namespace {

// A chat that outgrows its box shows its scroll bar at the bar's own width, along the chat's right edge only.
TEST(SystemAreaLookTest, TheChatsScrollBarAppearsAtItsOwnWidth)
{
    panelfixture::PanelScene s(640, 720);
    s.bench.Root()->FillBackground(0x1E5A2E);
    s.app.Seat(0, 1001, "我自己");
    CSubSystem* area = s.Build(300);
    area->ShowWelcome();
    for (int i = 0; i < 60; ++i) area->GetChatBar()->AddSystemText(" <c=2906200>电脑2-2 已经开始\r\n");
    s.bench.Root()->RedrawAll();
    s.bench.Step(400);
    CChatBoxCtrl* chat = area->GetChatBar()->GetCtrl();
    ASSERT_NE(chat, nullptr);
    CScrollBar* bar = chat->GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_LE(bar->GetWidth(), 24.0);
    RECT rc;
    area->GetRect(&rc);
    EXPECT_GE(bar->GetLeft(), rc.right - 40.0);
    GdiSurface screen;
    ASSERT_TRUE(s.bench.Presented(&screen));
    if (const char* shot = std::getenv("VESK_SCREENSHOT"))
        widgetdemo::SaveScreenPpm(screen, 0, 0, s.bench.Width(), s.bench.Height(), shot);
}

} // namespace
