// The replay panel as a player sees it on the table: the board with its five buttons, the progress bar part way
// and the time text, and a hover label. Painted headless from the built packs; the picture is written to the build
// tree for a person to look at.
#include <gtest/gtest.h>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CSlider.h"
#include "tests/replay/ReplayBench.h"

namespace {

TEST(ReplayPanelLookTest, TheBarOnTheTableLooksFinished)
{
    replaybench::ReplayScene s(false, false, "", 900, 640);
    CReplayPanel* p = s.Panel();
    ASSERT_NE(p, nullptr);
    s.bench.Table()->OnStartupComplete();
    ASSERT_TRUE(p->LoadFile((std::string(VESK_FIXTURES_DIR) + "/replay/bot-game-a.zrrep").c_str()));
    p->SeekTo(static_cast<int32_t>(p->GetImage().GetRecordCount() / 2));
    p->RefreshTimeLabel();
    const EventRecord hover = MakeEventRecord(p->GetId(), EVT_REPLAY_LABEL_SHOW, p->GetNextButton()->GetId());
    p->OnEvent(&hover);
    s.bench.Step(200);
    EXPECT_EQ(builtassets::DescribeMisses(s.bench.Resources()), "");
    GdiSurface screen;
    ASSERT_TRUE(s.bench.Presented(&screen));
    EXPECT_TRUE(viewbench::SavePng(screen, std::string(VESK_ARTIFACT_DIR) + "/replay-panel.png"));
    // The panel stands at the table's top left under the info box, clear of the middle of the table where the
    // cards and the result box are; its buttons in one row left to right inside the board.
    CCanvasObject* board = p->GetBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_NEAR(board->GetLeft(), 10, 1);
    EXPECT_NEAR(board->GetTop(), 10 + 92 + 8, 1);
    double x = board->GetLeft();
    for (CButtonObject* b : {p->GetPlayButton(), p->GetResetButton(), p->GetPrevButton(), p->GetNextButton()}) {
        ASSERT_NE(b, nullptr);
        EXPECT_GT(b->GetLeft(), x);
        EXPECT_NEAR(b->GetY(), board->GetY(), 1);
        x = b->GetRight();
    }
    EXPECT_GT(p->GetProgressBar()->GetLeft(), x);
    EXPECT_LT(p->GetProgressBar()->GetRight(), p->GetOpenButton()->GetLeft());
    EXPECT_LT(p->GetOpenButton()->GetRight(), board->GetRight());
    EXPECT_NEAR(p->GetProgressBar()->GetPosition(), 0.5, 0.15);
    // The time text: white pixels under the bar's right end.
    int nWhite = 0;
    const int y0 = static_cast<int>(p->GetProgressBar()->GetBottom());
    for (int y = y0; y < y0 + 12; ++y)
        for (int xx = static_cast<int>(p->GetProgressBar()->GetRight()) - 60;
             xx < static_cast<int>(p->GetProgressBar()->GetRight()); ++xx)
        {
            const uint32_t c = screen.GetPixel(xx, y);
            nWhite += (c & 0xFF) > 0x90 && ((c >> 8) & 0xFF) > 0x90 && ((c >> 16) & 0xFF) > 0x90;
        }
    EXPECT_GT(nWhite, 10);
    ASSERT_NE(p->GetHoverLabel(), nullptr);
    EXPECT_TRUE(p->GetHoverLabel()->IsVisible());
}

} // namespace
