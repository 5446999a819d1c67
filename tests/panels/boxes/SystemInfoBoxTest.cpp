// The platform's boxes on the headless engine with the built packs: which record each way of answering delivers,
// that a box answers once and then goes, the countdown, the link on OK, and the request boxes' measures.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CRichEditBox.h"
#include "panels/boxes/CExitRequestBox.h"
#include "panels/boxes/CInputNoticeBox.h"
#include "panels/boxes/CLookOnRequestBox.h"
#include "panels/boxes/CSystemInfoBox.h"
#include "tests/support/BuiltAssets.h"
#include "tests/support/ScreenPpm.h"
#include "tests/support/WidgetBench.h"

namespace {

// Drives the boxes by clicks and by stepping the bench's clock, then reads which record codes
// reached the bench's log. The fixture loads the packs and installs a link recorder; Make fills a
// box and Place puts it on the scene, after which a test answers it or lets time run. The two
// codes differ, so the log tells a confirmation from a refusal. The input box test sends its
// records to a receiver of its own, because there the record carries text that must be freed.
constexpr uint32_t OK_CODE = 80000500;
constexpr uint32_t CANCEL_CODE = 80000501;

// The opener is installed as a plain function with no access to the fixture, so what it records
// goes into a list at file scope. That list outlives a test and is cleared in the fixture's
// constructor.
std::vector<std::pair<std::string, BOOL>> g_opened;
void RecordLink(const char* url, BOOL bSign) { g_opened.emplace_back(url, bSign); }

class SystemInfoBoxTest : public ::testing::Test {
protected:
    SystemInfoBoxTest() : b(800, 600)
    {
        builtassets::LoadBuiltPacks(&b.Resources());
        g_opened.clear();
        CSystemInfoBox::SetLinkOpener(RecordLink);
    }
    // The opener is set on the class, not on one box, so it would stay installed after the test if
    // it were not taken out here.
    ~SystemInfoBoxTest() override { CSystemInfoBox::SetLinkOpener(nullptr); }

    // Puts the box at (400, 300), the middle of the 800 x 600 bench; the face test relies on this
    // when it compares button positions with 400. The box comes back under its own type, so calls
    // can be chained on it.
    template <typename T> T* Place(T* box)
    {
        box->MoveTo(400, 300);
        box->SetDepth(90004.0);
        box->Show();
        box->Changed();
        b.Deliver();
        return box;
    }
    // In flags, 0x01 adds the cancel button and 0x04 makes a time-out cancel instead of confirm.
    // Without bWithEvents both records are passed as null. The records are locals that end with
    // this call, well before an answer, so their addresses must not be needed later.
    CSystemInfoBox* Make(uint32_t flags, int seconds, bool bWithEvents = true, const char* face = nullptr)
    {
        auto* box = b.Add<CSystemInfoBox>();
        const EventRecord ok = MakeEventRecord(b.LogId(), OK_CODE), cancel = MakeEventRecord(b.LogId(), CANCEL_CODE);
        box->Show("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", bWithEvents ? &ok : nullptr,
                  bWithEvents ? &cancel : nullptr, seconds, flags, face, nullptr, nullptr);
        return Place(box);
    }
    void ClickOn(CButtonObject* button) { b.Click(static_cast<int>(button->GetX()), static_cast<int>(button->GetY())); }
    // Takes an id, not a pointer, because the box may already be destroyed. The step comes first
    // to give the engine time to remove it.
    bool Gone(uint32_t id)
    {
        b.Step(100);
        return b.Root()->FindObjectById(id) == nullptr;
    }

    widgetbench::WidgetBench b;
};

TEST_F(SystemInfoBoxTest, EachWayOfAnsweringDeliversItsRecordOnceAndTheBoxGoes)
{
    enum Way { OkButton, CancelButton, CloseButton, TimeOut };
    struct Case {
        const char* name;
        uint32_t flags;
        int seconds;
        Way way;
        uint32_t expected;
    };
    const Case cases[] = {
        {"one button, OK", 0x00, 0, OkButton, OK_CODE},
        {"one button, close confirms", 0x00, 0, CloseButton, OK_CODE},
        {"two buttons, OK", 0x01, 0, OkButton, OK_CODE},
        {"two buttons, cancel", 0x01, 0, CancelButton, CANCEL_CODE},
        {"two buttons, close cancels", 0x01, 0, CloseButton, CANCEL_CODE},
        {"time-out confirms", 0x01, 2, TimeOut, OK_CODE},
        {"time-out cancels with 0x04", 0x05, 2, TimeOut, CANCEL_CODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the cases, so it is emptied for the exact comparison below.
        b.Log()->events.clear();
        CSystemInfoBox* box = Make(c.flags, c.seconds);
        // Read now, while the box is sure to exist; after the answer the pointer may dangle.
        const uint32_t id = box->GetId();
        EXPECT_EQ(box->GetCancelButton() != nullptr, (c.flags & 1) != 0);
        switch (c.way) {
        case OkButton: ClickOn(box->GetOkButton()); break;
        case CancelButton: ClickOn(box->GetCancelButton()); break;
        case CloseButton: ClickOn(box->GetCloseButton()); break;
        case TimeOut:
            // A box of n seconds answers on its (n + 1)-th tick.
            b.Step(2000 + 500);
            // With 2 seconds, ticks fall at 1, 2 and 3 seconds. At 2.5 the box must still be
            // silent; the next step reaches 3.5 and passes the third tick.
            EXPECT_TRUE(b.Log()->events.empty());
            b.Step(1000);
            break;
        }
        // Leaves time for a second answer: a late tick would add another code and break the
        // comparison with a single one.
        b.Step(3000);
        EXPECT_EQ(b.Log()->Codes(), (std::vector<uint32_t>{c.expected}));
        EXPECT_TRUE(Gone(id));
    }
}

// After 1.5 seconds a box of 1 second has had one tick and would answer on the next. OnOk gets in
// first, so the ticks and OnCancel after it must add nothing. Flag 0x04 makes a time-out send
// CANCEL_CODE, so a tick that still answered would show up as a different code. The box is used
// after OnOk, so its removal has to wait for the engine.
TEST_F(SystemInfoBoxTest, AClickAndTheLastTickInOneUpdateAnswerOnce)
{
    CSystemInfoBox* box = Make(0x05, 1);
    b.Step(1500);
    // The last tick and a click arrive together.
    box->OnOk();
    box->OnTick();
    box->OnTick();
    box->OnCancel();
    b.Step(3000);
    EXPECT_EQ(b.Log()->Codes(), (std::vector<uint32_t>{OK_CODE}));
}

// Zero seconds means no countdown, not an immediate time-out: ten seconds pass and the box is
// still unanswered.
TEST_F(SystemInfoBoxTest, WithoutSecondsNoLabelAndNoTick)
{
    CSystemInfoBox* box = Make(0x01, 0);
    EXPECT_EQ(box->GetCountdownLabel(), nullptr);
    b.Step(10000);
    EXPECT_TRUE(b.Log()->events.empty());
    EXPECT_FALSE(box->IsAnswered());
}

TEST_F(SystemInfoBoxTest, ANullRecordIsNotDeliveredButTheBoxCloses)
{
    CSystemInfoBox* box = Make(0x01, 0, false);
    const uint32_t id = box->GetId();
    ClickOn(box->GetOkButton());
    EXPECT_TRUE(b.Log()->events.empty());
    EXPECT_TRUE(Gone(id));
}

// The same link is set on two boxes. Cancelling the first must leave the list empty, so the single
// entry found later comes from the OK of the second.
TEST_F(SystemInfoBoxTest, TheLinkOpensOnOkOnlyWithItsSignFlag)
{
    CSystemInfoBox* box = Make(0x01, 0);
    box->SetLink("http://match.example/result?id=3", TRUE);
    ClickOn(box->GetCancelButton());
    EXPECT_TRUE(g_opened.empty());
    box = Make(0x01, 0);
    box->SetLink("http://match.example/result?id=3", TRUE);
    ClickOn(box->GetOkButton());
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].first, "http://match.example/result?id=3");
    EXPECT_TRUE(g_opened[0].second);
}

// The text Show draws stands where a fresh measure of it on the text canvas puts it, for texts shorter and longer
// than the box's lines, broken by hand with and without carriage returns, and empty; drawn again after the canvas's
// font changed, it is measured in that font.
TEST_F(SystemInfoBoxTest, TheTextStandsWhereAFreshMeasureOfItPutsIt)
{
    // Returns a copy, because the canvas is cleared and drawn again before the two pictures are
    // compared.
    const auto pixels = [](CCanvasObject* canvas) {
        const uint32_t* p = canvas->GetPixels();
        return std::vector<uint32_t>(p, p + static_cast<size_t>(canvas->GetSurfaceWidth()) *
                                                static_cast<size_t>(canvas->GetSurfaceHeight()));
    };
    // What the box drew, against the text measured and drawn on the same canvas again.
    const auto drawnAfresh = [&](CSystemInfoBox* box, const std::string& text) {
        CCanvasObject* canvas = box->GetTextCanvas();
        std::string shown = text;
        // Carriage returns are taken out before measuring, so lines break at the newline alone and
        // both kinds of line ending give the same picture.
        std::erase(shown, '\r');
        const int drawn = canvas->MeasureText(shown.c_str(), box->GetTextWidth());
        canvas->Clear();
        // Centres the text in height, but starts at the top when it is too tall. With a height of
        // 56, a text of 28 starts at 14; one of 84 would start at -14 and is held at 0.
        canvas->DrawText(0, std::max(0, (box->GetTextHeight() - drawn) / 2), shown.c_str());
        return pixels(canvas);
    };
    const char* const texts[] = {
        "",
        "短",
        "本局比赛结束",
        "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？",
        "第一行\n第二行\n第三行",
        "第一行\r\n第二行\r\n第三行\r\n第四行\r\n第五行\r\n第六行",
        "恭喜你在本次比赛中获得第一名，奖品将在比赛结束后发放到你的账户中，请注意查收。如有疑问请联系客服。谢谢参与！"
        "下次比赛再见。",
    };
    for (const char* text : texts) {
        auto* box = b.Add<CSystemInfoBox>();
        // The box is not placed on the scene, so the picture compared is the one Show itself drew.
        box->Show(text, nullptr, nullptr, 0, 0x01, nullptr, nullptr, nullptr);
        ASSERT_NE(box->GetTextCanvas(), nullptr) << text;
        ASSERT_NE(box->GetTextCanvas()->GetPixels(), nullptr) << text;
        const std::vector<uint32_t> shown = pixels(box->GetTextCanvas());
        EXPECT_TRUE(shown == drawnAfresh(box, text)) << text;
        // Another font on the same canvas: the drawing measures the text in it.
        box->GetTextCanvas()->SetFont(22, 700, "宋体");
        // The canvas still holds the text from drawnAfresh, so anything DrawText left of it would
        // make the next comparison fail.
        box->DrawText(box->GetTextCanvas(), text);
        const std::vector<uint32_t> bigger = pixels(box->GetTextCanvas());
        EXPECT_TRUE(bigger == drawnAfresh(box, text)) << text;
    }
}

TEST_F(SystemInfoBoxTest, TheFaceStandsLeftOfTheTextAndTheButtonsUnderIt)
{
    CSystemInfoBox* box = Make(0x35, 10, true, "kwf疑问");
    ASSERT_NE(box->GetFace(), nullptr);
    EXPECT_GT(box->GetFaceWidth(), 0);
    EXPECT_LT(box->GetFace()->GetRight(), box->GetTextCanvas()->GetLeft());
    EXPECT_GT(box->GetOkButton()->GetTop(), box->GetTextCanvas()->GetBottom());
    // The box is centred on x = 400, so OK stands in its left half and cancel in its right.
    EXPECT_LT(box->GetOkButton()->GetX(), 400);
    EXPECT_GT(box->GetCancelButton()->GetX(), 400);
    EXPECT_EQ(box->GetTextWidth(), 17 * 14);
    EXPECT_GE(box->GetTextHeight(), 4 * 14);
    EXPECT_TRUE(builtassets::DescribeMisses(b.Resources()).empty()) << builtassets::DescribeMisses(b.Resources());
    auto* exit = b.Add<CExitRequestBox>();
    const EventRecord ok = MakeEventRecord(b.LogId(), OK_CODE), cancel = MakeEventRecord(b.LogId(), CANCEL_CODE);
    exit->ShowRequest("小明", "家里有事，先走一步，请大家见谅。", "kwf打牌", &ok, &cancel, 30);
    // Place puts this box on the same spot as the first, so it is moved on, and Changed is called
    // again for the new position.
    Place(exit)->MoveTo(600, 480);
    exit->Changed();
    b.Step(300);
    GdiSurface screen;
    ASSERT_TRUE(b.Presented(&screen));
    // The box's ground is drawn where the text stands, not the empty view.
    EXPECT_NE(screen.GetPixel(400, static_cast<int>(box->GetTextCanvas()->GetY())), screen.GetPixel(5, 5));
    if (const char* shot = std::getenv("VESK_SCREENSHOT")) screenppm::Save(screen, 0, 0, 800, 600, shot);
}

// The one-letter name gives a width of 168, the twenty-digit name 210. Both boxes send to the same
// log, so the single code at the end also shows that the look-on box stayed silent.
TEST_F(SystemInfoBoxTest, RequestBoxesMeasureByTheNameAndRefuseWhenNobodyAnswers)
{
    auto* look = b.Add<CLookOnRequestBox>();
    const EventRecord ok = MakeEventRecord(b.LogId(), OK_CODE), cancel = MakeEventRecord(b.LogId(), CANCEL_CODE);
    look->ShowRequest("a", "kwf打牌", &ok, &cancel);
    EXPECT_EQ(look->GetTextWidth(), 12 * 14);
    EXPECT_EQ(look->GetTextHeight(), 2 * 14);
    EXPECT_EQ(look->GetCloseButton(), nullptr);

    auto* exit = b.Add<CExitRequestBox>();
    exit->ShowRequest("12345678901234567890", "家里有事", "kwf打牌", &ok, &cancel, 30);
    Place(exit);
    EXPECT_EQ(exit->GetTextWidth(), 15 * 14);
    // The time limit runs although no label shows it.
    EXPECT_EQ(exit->GetCountdownLabel(), nullptr);
    EXPECT_EQ(exit->GetText(), "<c=255>12345678901234567890<c=0> 请求退出!");
    // Thirty seconds and the thirty-first tick.
    b.Step(30500);
    EXPECT_TRUE(b.Log()->events.empty());
    b.Step(1000);
    EXPECT_EQ(b.Log()->Codes(), (std::vector<uint32_t>{CANCEL_CODE}));
}

} // namespace

namespace {

// Takes the typed text the input box hands over, and frees it.
class TextReceiver : public CPanelObject {
public:
    // The record carries a char array that belongs to whoever receives it, so the text is copied
    // into a string before the array is freed. A null pointer is noted as "(null)" to keep it
    // apart from an empty text, which the test expects from an untouched field.
    uint32_t OnEvent(const EventRecord* record) override
    {
        if (record->code == OK_CODE) {
            char* text = FromEventParam<char>(record->param1);
            texts.emplace_back(text ? text : "(null)");
            delete[] text;
        } else if (record->code == CANCEL_CODE) {
            texts.emplace_back("(cancel)");
        }
        return 0;
    }
    std::vector<std::string> texts;
};

TEST_F(SystemInfoBoxTest, TheInputBoxHandsOverACopyOfTheTypedText)
{
    auto* receiver = b.Add<TextReceiver>();
    const EventRecord ok = MakeEventRecord(receiver->GetId(), OK_CODE);
    const EventRecord cancel = MakeEventRecord(receiver->GetId(), CANCEL_CODE);
    auto* empty = b.Add<CInputNoticeBox>();
    empty->ShowInput("输入理由请求其他玩家同意。", &ok, &cancel, 3);
    empty->SetMaxLength(60);
    Place(empty);
    ASSERT_NE(empty->GetField(), nullptr);
    // Both boxes go to the same spot, so the first is answered before the second is placed over
    // it.
    ClickOn(empty->GetOkButton());
    auto* typed = b.Add<CInputNoticeBox>();
    typed->ShowInput("输入理由请求其他玩家同意。", &ok, &cancel, 3);
    typed->SetMaxLength(6);
    Place(typed);
    // Five characters of two bytes each make 10 bytes; the limit of 6 keeps the first three.
    typed->GetField()->AddText("家里有事了");
    ClickOn(typed->GetOkButton());
    b.Step(200);
    // Empty: a lone NUL; typed: cut at the field's 6 bytes.
    EXPECT_EQ(receiver->texts, (std::vector<std::string>{"", "家里有"}));
}

} // namespace
