// Inline and link objects on their own: their plain texts, body sizes, a button's frames through the pointer,
// its posted open request, the drawn cursor, animations that loop, and links without a hover picture.

#include <gtest/gtest.h>

#include "engine/scene/PictureObject.h"
#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CLinkObject.h"
#include "tests/support/RecordingPanel.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

class InlineObjectTest : public ::testing::Test {
protected:
    InlineObjectTest()
    {
        b.AddSolid("wide", 100, 20, {0x204080});
        b.AddSolid("btn3", 24, 16, {0x101010, 0x202020, 0x303030});
        testimages::RegisterImageFrames(&b.Resources(), "anim", 8, 8, 3, std::vector<uint32_t>(8 * 8 * 3, 0xFF00FF00u),
                                        0, 0, {100, 100, 100});
    }
    CInlineObject* Button(const char* url = "http://a.cn/")
    {
        auto* button = b.Add<CInlineObject>();
        button->CreateButton("btn3", b.LogId(), 0, 0);
        button->SetUrl(url);
        button->MoveTo(100, 100);
        button->Show();
        button->Changed();
        return button;
    }
    WidgetBench b{320, 240};
};

TEST_F(InlineObjectTest, PlainTextsAndSizes)
{
    auto* bare = b.Add<CInlineObject>();
    EXPECT_EQ(bare->GetPlainText(), "[未知物体]");
    EXPECT_EQ(bare->GetBodyId(), bare->GetId()); // no body yet: itself

    auto* picture = b.Add<CInlineObject>();
    picture->CreateInlinePicture(b.Image("wide"), 0, 40);
    EXPECT_EQ(picture->GetPixelWidth(), 100);
    EXPECT_EQ(picture->GetPixelHeight(), 40);
    EXPECT_EQ(picture->GetPlainText(), "[图片]");
    EXPECT_NE(picture->GetBodyId(), picture->GetId());

    auto* animation = b.Add<CInlineObject>();
    animation->CreateAnimation("anim", 0, 0);
    EXPECT_EQ(animation->GetPlainText(), "[动画]");
    EXPECT_EQ(animation->GetPicture()->GetFrame(), 0u);
    b.Step(350);
    const uint32_t later = animation->GetPicture()->GetFrame();
    b.Step(100);
    EXPECT_NE(animation->GetPicture()->GetFrame(), later); // it keeps going round
    EXPECT_EQ(Button()->GetPlainText(), "[按钮]");
}

TEST_F(InlineObjectTest, AButtonShowsItsFramesAndPostsItsAddressToItsBox)
{
    CInlineObject* button = Button();
    CPictureObject* body = button->GetPicture();
    EXPECT_EQ(body->GetFrame(), INLINE_FRAME_NORMAL);
    b.MouseMove(100, 100);
    EXPECT_EQ(body->GetFrame(), INLINE_FRAME_HOVER);
    EXPECT_EQ(b.Desktop().m_hCursor, enginebench::ScriptedDesktop::HAND);
    b.LeftDown(100, 100);
    EXPECT_EQ(body->GetFrame(), INLINE_FRAME_PRESSED);
    b.Input().OnLButtonUp(100, 100, 0);
    b.Step(10); // the click reaches the button ...
    EXPECT_EQ(body->GetFrame(), INLINE_FRAME_HOVER);
    EXPECT_EQ(b.Log()->Count(RICHTEXT_ID_OPEN_URL), 0);
    b.Deliver(); // ... and its request the box at the next update
    const widgetbench::SentEvent* open = b.Log()->Last(RICHTEXT_ID_OPEN_URL);
    ASSERT_NE(open, nullptr);
    EXPECT_STREQ(FromEventParam<const char>(open->record.param1), "http://a.cn/");
    EXPECT_EQ(open->record.param2, button->GetId());
    b.MouseMove(10, 10);
    EXPECT_EQ(body->GetFrame(), INLINE_FRAME_NORMAL);
    EXPECT_EQ(b.Desktop().m_hCursor, enginebench::ScriptedDesktop::ARROW);
    // Inactive is frame 3, which wraps to 0 on a three-frame image; activated again, frame 1.
    button->SetActive(FALSE);
    EXPECT_EQ(body->GetFrame(), 0u);
    EXPECT_FALSE(button->IsInputEnabled());
    button->SetActive(TRUE);
    EXPECT_EQ(body->GetFrame(), INLINE_FRAME_HOVER);
    EXPECT_TRUE(button->IsInputEnabled());
}

TEST_F(InlineObjectTest, ADrawnCursorIsToldInsteadOfTheSystemCursor)
{
    auto* cursor = b.Add<enginebench::RecordingPanel>();
    cursor->SetName("object_cursor");
    Button();
    b.MouseMove(100, 100);
    EXPECT_EQ(cursor->Count(LUMADEX_EVENT_CURSOR_HAND), 1);
    EXPECT_EQ(b.Desktop().m_nSetCursorCalls, 0);
    b.MouseMove(10, 10);
    EXPECT_EQ(cursor->Count(LUMADEX_EVENT_CURSOR_NORMAL), 1);
}

TEST_F(InlineObjectTest, ALinkWithoutAHoverPictureDoesNothingOnHover)
{
    auto* link = b.Add<CLinkObject>();
    link->Create("http://a.cn/", "", b.LogId());
    EXPECT_EQ(link->GetHoverPicture(), nullptr);
    link->OnEnter(0, 0);
    link->OnLeave(0, 0);
    auto* empty = b.Add<CLinkObject>();
    empty->Create("", "wide", b.LogId());
    EXPECT_NE(empty->GetHoverPicture(), nullptr);
    EXPECT_FALSE(empty->GetHoverPicture()->IsVisible());
    empty->OnClick(0, 0); // an empty address: nothing to open
    link->OnClick(0, 0);
    b.Deliver();
    EXPECT_EQ(b.Log()->Count(RICHTEXT_ID_OPEN_URL), 1);
    // A link whose box is not there shows no hover picture.
    empty->OnEnter(0, 0);
    EXPECT_FALSE(empty->GetHoverPicture()->IsVisible());
}

} // namespace
