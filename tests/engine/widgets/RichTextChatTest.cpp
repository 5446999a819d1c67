// A chat box as the game shows it, from the built packs and the real fonts: system notices with their seal,
// coloured player names, faces, a link, a round result, a scroll bar, and the input line below with its hint.
// Painted headless; with VESK_SCREENSHOT naming a file, the view is written there as a binary PPM.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/widgets/CScrollBar.h"
#include "tests/engine/widgets/RichTextFixture.h"
#include "tests/support/BuiltAssets.h"
#include "tests/support/WidgetDemoScene.h"

namespace {

constexpr int WIDTH = 420;
constexpr int HEIGHT = 300;

class RichTextChatTest : public ::testing::Test {
protected:
    RichTextChatTest() { b.Core().SetInt(LUMADEX_SETTING_FONT_HEIGHT, 12); }
    widgetbench::WidgetBench b{WIDTH, HEIGHT};
};

TEST_F(RichTextChatTest, AChatBoxLooksLikeTheGamesChat)
{
    ASSERT_GT(builtassets::LoadBuiltPacks(&b.Resources()), 0);
    b.Root()->FillBackground(0x3C5A2A);
    auto* chat = b.Add<CRichTextBox>();
    chat->Create(400, 236, RICHTEXT_SCROLLBARS | RICHTEXT_FOLLOW | RICHTEXT_SELECTION | RICHTEXT_LINKS, 0);
    chat->SetBackColor(0xE8F2F6);
    chat->MoveTo(WIDTH / 2, 10 + 118);
    chat->SetTextAreaSize(392, 230); // a little inside the background
    chat->Show();
    const char* lines[] = {
        " <z=zr系统通知><c=255> 欢迎来到四人攻防牌局，祝您游戏愉快！\r\n",
        "<c=8421504>[20:01]<> <c=13395456>牌桌老张<>：大家好，今天手气怎么样<m=kwf微笑>\r\n",
        "<c=8421504>[20:01]<> <c=32768>小李飞刀<>：<e=b>这把稳了<> <m=kwf得意>\r\n",
        "<size=12>【第3局】基础分：<c=255>100<>分，庄家：<c=13395456>牌桌老张<>\r\n",
        "<c=8421504>[20:02]<> <c=1671372>快乐王五<>：谁跟我<e=u>一起<>守住这一轮？<m=kwf大笑>\r\n",
        " <z=zr系统通知><c=255> 本周活动详情请看 <url_text=http://game.example/event,活动页面>\r\n",
        "<c=8421504>[20:03]<> <c=13395456>牌桌老张<>：Trump is hearts, attack with the pair! <m=kwf惊讶>\r\n",
        "<c=8421504>[20:03]<> <c=32768>小李飞刀<>：好的<e=i>收到<>，我来帮忙。\r\n",
        " <z=zr系统通知><c=255> 牌桌老张 赢得本局，获得 <c=32768><e=b>+120<><c=255> 银子\r\n",
        "<c=8421504>[20:04]<> <c=1671372>快乐王五<>：再来一局！<m=kwf生气><m=kwf害羞>\r\n",
    };
    for (int round = 0; round < 3; ++round)
        for (const char* line : lines)
            chat->AddText(line);
    auto* input = b.Add<CRichEditBox>();
    input->Create(400, 22, RICHTEXT_SINGLE_LINE | RICHEDIT_HISTORY);
    input->SetFontSize(14);
    input->SetBackColor(0xFFFFFF);
    input->MoveTo(WIDTH / 2, 10 + 236 + 8 + 11);
    input->Show();
    input->ShowHint("在这里输入聊天内容，按回车发送", 0x909090);
    b.Root()->RedrawAll();
    b.Step(200);
    EXPECT_EQ(builtassets::DescribeMisses(b.Resources()), "");
    ASSERT_NE(chat->GetVScrollBar(), nullptr);
    EXPECT_TRUE(chat->GetVScrollBar()->IsVisible());
    EXPECT_EQ(chat->GetScrollY(), chat->GetContentTop() + chat->GetContentHeight() - chat->GetTextAreaHeight());

    GdiSurface screen;
    ASSERT_TRUE(b.Presented(&screen));
    // Ink of the text on the box's background, and the background itself.
    int ink = 0;
    for (int y = 20; y < 240; ++y)
        for (int x = 20; x < 380; ++x)
            ink += !widgetdemo::SameColour(screen.GetPixel(x, y), 0xF6F2E8);
    EXPECT_GT(ink, 2000);
    EXPECT_TRUE(widgetdemo::SameColour(screen.GetPixel(12, 12), 0xF6F2E8)) << std::hex << screen.GetPixel(12, 12);
    if (const char* shot = std::getenv("VESK_SCREENSHOT")) widgetdemo::SaveScreenPpm(screen, 0, 0, WIDTH, HEIGHT, shot);
}

} // namespace
