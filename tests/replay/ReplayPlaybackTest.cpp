// Playback on the table: the records fed to the application's notification handler at their times (the live
// path), the longest wait, stepping and seeking, the buttons, and refused files.
#include <gtest/gtest.h>

#include <cstring>

#include "app/MainGameBase.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CSlider.h"
#include "platform/base/CodePage.h"
#include "tests/replay/ReplayBench.h"
#include "tests/support/WatchedFifo.h"

namespace {

using replaybench::MakeReplay;
using replaybench::ReplayScene;
using replaybench::Timed;

using Fed = std::vector<uint32_t>;

TEST(ReplayPlaybackTest, RecordsArriveAtTheirTimesWithLongPausesShortened)
{
    ReplayScene s;
    CReplayPanel* p = s.Panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetMaxGap(), 5000u);
    // Two at once, two at 100 ms, one whose time goes back, then 30 s of nothing.
    ASSERT_TRUE(
        p->LoadFile(s.Write("t.zrrep", MakeReplay(ReplayVariant::A, Timed({0, 0, 100, 100, 50, 30100, 30100})))));
    // The first record is fed at once.
    EXPECT_EQ(s.Fed(), (Fed{0}));
    p->TogglePlay();
    EXPECT_EQ(s.Fed(), (Fed{0, 1}));
    // The clock runs in object-module updates: a margin either side of each due time.
    s.bench.Step(70);
    EXPECT_EQ(s.FedCount(), 2u);
    s.bench.Step(60);
    EXPECT_EQ(s.Fed(), (Fed{0, 1, 2, 3, 4}));
    s.bench.Step(4900);
    EXPECT_EQ(s.FedCount(), 5u);
    s.bench.Step(200);
    EXPECT_EQ(s.Fed(), (Fed{0, 1, 2, 3, 4, 5, 6}));
    // The end leaves the stop image and the playing flag; nothing is scheduled; the next press stops.
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_EQ(p->GetPendingTick(), 0u);
    s.bench.Step(20000);
    EXPECT_EQ(s.FedCount(), 7u);
    p->TogglePlay();
    EXPECT_FALSE(p->IsPlaying());
}

TEST(ReplayPlaybackTest, WithoutTheViewTheLongestWaitIsTenSeconds)
{
    CReplayPanelA panel(nullptr);
    EXPECT_EQ(panel.GetMaxGap(), 10000u);
}

TEST(ReplayPlaybackTest, ManyRecordsOfOneMomentAreFedInOneTick)
{
    ReplayScene s;
    CReplayPanel* p = s.Panel();
    ASSERT_TRUE(
        p->LoadFile(s.Write("same.zrrep", MakeReplay(ReplayVariant::A, Timed(std::vector<uint32_t>(20000, 7))))));
    p->TogglePlay();
    EXPECT_EQ(s.FedCount(), 20000u);
    EXPECT_EQ(p->GetRecordIndex(), 20000);
}

TEST(ReplayPlaybackTest, StepsAndSeeksReplayFromTheFirstRecord)
{
    ReplayScene s;
    CReplayPanel* p = s.Panel();
    ASSERT_TRUE(p->LoadFile(s.Write("s.zrrep", MakeReplay(ReplayVariant::A, Timed({0, 1000, 2000, 3000, 4000})))));
    auto& notified = s.bench.App().handler.notified;
    struct Step {
        const char* name;
        std::function<void()> act;
        int32_t index; // the next record to feed afterwards
        Fed fedAfter;  // what was fed by the step
    };
    const Step steps[] = {
        {"next", [&] { p->OnNextStep(); }, 2, {1}},
        {"next", [&] { p->OnNextStep(); }, 3, {2}},
        {"previous replays from the start", [&] { p->OnPrevStep(); }, 2, {0, 1}},
        {"seek forward by time", [&] { p->SeekToTime(3500); }, 4, {2, 3}},
        {"seek back by time", [&] { p->SeekToTime(1500); }, 2, {0, 1}},
        {"seek to the end", [&] { p->SeekTo(99); }, 5, {2, 3, 4}},
        {"next at the end reads nothing", [&] { p->OnNextStep(); }, 5, {}},
        {"seek past the end by time", [&] { p->SeekToTime(99999); }, 5, {0, 1, 2, 3, 4}},
        {"reset feeds the first", [&] { p->Reset(); }, 1, {0}},
        {"previous at index 1 only rewinds", [&] { p->OnPrevStep(); }, 0, {}},
        {"previous at index 0 does nothing", [&] { p->OnPrevStep(); }, 0, {}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        const size_t nBefore = notified.size();
        st.act();
        EXPECT_EQ(p->GetRecordIndex(), st.index);
        const Fed all = s.Fed();
        EXPECT_EQ(Fed(all.begin() + static_cast<std::ptrdiff_t>(nBefore), all.end()), st.fedAfter);
    }
}

// Playback that runs through a seek goes on from where the seek left it, at the records' pace: a seek back does not
// pour out the records up to where playback had been.
TEST(ReplayPlaybackTest, PlaybackGoesOnAtItsPaceFromWhereASeekLeftIt)
{
    ReplayScene s;
    CReplayPanel* p = s.Panel();
    ASSERT_TRUE(p->LoadFile(
        s.Write("p.zrrep", MakeReplay(ReplayVariant::A, Timed({0, 1000, 2000, 3000, 4000, 5000, 6000, 7000})))));
    p->TogglePlay();
    s.bench.Step(5800);
    ASSERT_EQ(p->GetRecordIndex(), 6);
    p->SeekToTime(1500);
    ASSERT_EQ(p->GetRecordIndex(), 2);
    EXPECT_TRUE(p->IsPlaying());
    s.bench.Step(1100);
    EXPECT_EQ(p->GetRecordIndex(), 3) << "one record a second";
    s.bench.Step(1000);
    EXPECT_EQ(p->GetRecordIndex(), 4);
}

TEST(ReplayPlaybackTest, ReleasingTheBarSeeksToItsTime)
{
    ReplayScene s(false, true);
    CReplayPanel* p = s.Panel();
    ASSERT_TRUE(p->LoadFile(s.Write("b.zrrep", MakeReplay(ReplayVariant::B, Timed({0, 1000, 2000, 3000, 4000})))));
    const double dAt = 0.6;
    const EventRecord release = MakeEventRecord(p->GetId(), LUMADEX_EVENT_SLIDER_RELEASE, ToEventParam(&dAt));
    p->OnEvent(&release);
    EXPECT_EQ(p->GetRecordIndex(), 3) << "records before 2400 ms are fed";
    EXPECT_EQ(s.Fed().back(), 2u);
}

TEST(ReplayPlaybackTest, ButtonsFollowThePosition)
{
    ReplayScene s;
    CReplayPanel* p = s.Panel();
    auto enabled = [](CButtonObject* b) { return b && b->IsEnabled(); };
    // Empty: only the open button works.
    EXPECT_FALSE(enabled(p->GetPlayButton()));
    EXPECT_FALSE(enabled(p->GetResetButton()));
    EXPECT_FALSE(enabled(p->GetPrevButton()));
    EXPECT_FALSE(enabled(p->GetNextButton()));
    EXPECT_TRUE(enabled(p->GetOpenButton()));
    ASSERT_TRUE(p->LoadFile(s.Write("u.zrrep", MakeReplay(ReplayVariant::A, Timed({0, 10, 20, 30})))));
    EXPECT_TRUE(enabled(p->GetPlayButton()));
    // A click on the next button feeds one record.
    s.bench.Table()->OnStartupComplete();
    s.bench.Deliver();
    CButtonObject* next = p->GetNextButton();
    s.bench.Click(static_cast<int32_t>(next->GetX()), static_cast<int32_t>(next->GetY()));
    EXPECT_EQ(p->GetRecordIndex(), 2);
    EXPECT_TRUE(enabled(p->GetPrevButton()));
    EXPECT_TRUE(enabled(p->GetNextButton()));
    // The view locks the previous step while the deal is shown.
    p->SetPrevStepEnabled(FALSE);
    p->OnNextStep();
    EXPECT_FALSE(enabled(p->GetPrevButton()));
    p->SetPrevStepEnabled(TRUE);
    p->OnNextStep();
    EXPECT_TRUE(enabled(p->GetPrevButton()));
    EXPECT_FALSE(enabled(p->GetNextButton())) << "every record fed";
}

TEST(ReplayPlaybackTest, TheRecordingPlayerBecomesTheOwnAndTheSnapshotIsShown)
{
    ReplayScene s;
    CReplayPanel* p = s.Panel();
    std::vector<replaybench::Rec> recs = Timed({0, 5});
    ASSERT_TRUE(p->LoadFile(s.Write("o.zrrep", MakeReplay(ReplayVariant::A, recs, 1003, 3))));
    EXPECT_EQ(s.bench.App().GetUserId(), 1003);
    EXPECT_EQ(s.bench.App().GetChairNo(), 3);
    EXPECT_EQ(s.bench.App().GetGameId(), 31);
    EXPECT_EQ(p->GetSnapshot(), nullptr) << "a replay without a result has no snapshot";
    // The players of the file's blocks sit at the table.
    EXPECT_EQ(s.bench.App().GetSession().ChairSlot(1)->nUserId, 1001);
    EXPECT_STREQ(s.bench.App().GetSession().ChairSlot(1)->szName, "player");
}

TEST(ReplayPlaybackTest, RefusedFilesLeaveThePanelEmptyWithTheirBox)
{
    ReplayScene s;
    CReplayPanel* p = s.Panel();
    ASSERT_TRUE(p->LoadFile(s.Write("good.zrrep", MakeReplay(ReplayVariant::A, Timed({0, 5})))));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* box;
    };
    std::vector<uint8_t> cut = MakeReplay(ReplayVariant::A, Timed({0, 5}));
    cut.resize(cut.size() - 3);
    const Case cases[] = {
        {"the other variant", MakeReplay(ReplayVariant::B, Timed({0})), REPLAY_GAME_MISMATCH_TEXT},
        {"a cut body", cut, REPLAY_DAMAGED_TEXT},
        {"text", std::vector<uint8_t>(300, 'x'), REPLAY_DAMAGED_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.bench.Root()->boxes.clear();
        // Who started the program from a terminal reads there what the box says.
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(p->LoadFile(s.Write("bad.zrrep", c.bytes)));
        const std::string terminal = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(terminal.find("bad.zrrep: " + GbkToUtf8(c.box)), std::string::npos) << terminal;
        ASSERT_EQ(s.bench.Root()->boxes.size(), 1u);
        EXPECT_EQ(s.bench.Root()->boxes[0].text, c.box);
        EXPECT_EQ(s.bench.Root()->boxes[0].seconds, 10);
        // Its answer, or the end of its countdown, sends nothing: the client stays at the table.
        EXPECT_FALSE(s.bench.Root()->boxes[0].hasOk);
        EXPECT_FALSE(s.bench.Root()->boxes[0].hasCancel);
        EXPECT_TRUE(p->GetImage().IsEmpty());
        EXPECT_FALSE(p->GetPlayButton()->IsEnabled());
    }
    // A file that cannot be read changes nothing; the terminal says why.
    s.bench.Root()->boxes.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(p->LoadFile(s.folder.File("missing.zrrep").c_str()));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.zrrep: "), std::string::npos);
    EXPECT_TRUE(s.bench.Root()->boxes.empty());
    // An older version warns and plays.
    EXPECT_TRUE(p->LoadFile(s.Write("old.zrrep", MakeReplay(ReplayVariant::A, Timed({0}), 1002, 2, 4))));
    ASSERT_EQ(s.bench.Root()->boxes.size(), 1u);
    EXPECT_EQ(s.bench.Root()->boxes[0].text, "当前游戏版本:5,0，录像版本:4,0,可能出现无法预料的观看错误!");
    EXPECT_FALSE(s.bench.Root()->boxes[0].hasOk);
    EXPECT_FALSE(s.bench.Root()->boxes[0].hasCancel);
    EXPECT_TRUE(p->GetPlayButton()->IsEnabled());
    // A FIFO given as a replay is refused at once, and the panel opens the next file.
    WatchedFifo fifo(s.folder.File("pipe.zrrep"));
    ASSERT_TRUE(fifo.Made());
    EXPECT_FALSE(p->LoadFile(fifo.Path().c_str()));
    EXPECT_FALSE(fifo.WasOpened());
    EXPECT_TRUE(p->LoadFile(s.Write("again.zrrep", MakeReplay(ReplayVariant::A, Timed({0, 5})))));
}

// The boxes themselves, shown and left to run out: neither leaves the table nor closes the client, and the open
// button goes on working.
TEST(ReplayPlaybackTest, AReplayBoxRunsOutWithoutLeavingTheTable)
{
    ReplayScene s;
    CReplayPanel* p = s.Panel();
    s.bench.Root()->realBoxes = true;
    EXPECT_TRUE(p->LoadFile(s.Write("old.zrrep", MakeReplay(ReplayVariant::A, Timed({0}), 1002, 2, 4))));
    EXPECT_FALSE(p->LoadFile(s.Write("other.zrrep", MakeReplay(ReplayVariant::B, Timed({0})))));
    s.bench.Root()->events.clear();
    s.bench.Step(12000);
    for (const EventRecord& e : s.bench.Root()->events) {
        EXPECT_NE(e.code, EVT_ROOT_LEAVE);
        EXPECT_NE(e.code, EVT_ROOT_POST_CLOSE);
    }
    const EventRecord open = MakeEventRecord(p->GetId(), EVT_REPLAY_OPEN);
    p->OnEvent(&open);
    EXPECT_TRUE(p->LoadFile(s.Write("good.zrrep", MakeReplay(ReplayVariant::A, Timed({0, 5})))));
    EXPECT_TRUE(p->GetPlayButton()->IsEnabled());
}

// The open button plays what the desktop's chooser answers; without a chooser it says how to play a file.
ReplayChoice g_choice = ReplayChoice::None;
CString g_chosen;
ReplayChoice AnswerChoice(const CString&, CString& strPath)
{
    strPath = g_chosen;
    return g_choice;
}

TEST(ReplayPlaybackTest, TheOpenButtonPlaysTheChosenFileOrSaysHowToPlayOneWithoutAChooser)
{
    ReplayScene s;
    CReplayPanel* p = s.Panel();
    SetReplayFileChooser(AnswerChoice);
    g_chosen = s.Write("chosen.zrrep", MakeReplay(ReplayVariant::A, Timed({0, 5})));
    g_choice = ReplayChoice::None;
    p->OnOpenFile();
    EXPECT_TRUE(p->GetImage().IsEmpty()) << "cancelled";
    g_choice = ReplayChoice::Unavailable;
    p->OnOpenFile();
    EXPECT_TRUE(p->GetImage().IsEmpty());
    ASSERT_EQ(s.bench.App().lines.size(), 1u);
    EXPECT_EQ(s.bench.App().lines[0], REPLAY_NO_CHOOSER_TEXT);
    EXPECT_NE(s.bench.App().lines[0].find("scripts/play --replay"), std::string::npos);
    g_choice = ReplayChoice::Chosen;
    p->OnOpenFile();
    EXPECT_EQ(p->GetImage().GetRecordCount(), 2u);
    SetReplayFileChooser(nullptr);
}

// The tournament table block comes back into the tournament's start record: its long text is cut to the 64 bytes
// the record has for it, and the field after it stays.
TEST(ReplayPlaybackTest, ATournamentTableBlockComesBackIntoItsRecord)
{
    ReplayScene s(false, true);
    GameSessionData& data = s.bench.App().Session().Data();
    auto* pStart = reinterpret_cast<uint8_t*>(&data.matchStart);
    std::memset(pStart + 224, 0x5A, 20);
    const auto edit = [](std::vector<uint8_t>& t) {
        const int32_t nTable = 6, nWord = 77;
        std::memcpy(t.data() + 8, &nTable, 4);
        std::memcpy(t.data() + 40, &nWord, 4);
        std::memcpy(t.data() + 44, "定局淘汰", 8);
        std::memset(t.data() + 60, 'L', 150);
    };
    ASSERT_TRUE(s.Panel()->LoadFile(s.Write("m.zrrep", MakeReplay(ReplayVariant::B, Timed({0}), 1001, 1, 5, edit))));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pStart + 160)), std::string(63, 'L'));
    EXPECT_EQ(pStart[224], 0x5A);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pStart + 144)), "定局淘汰");
    EXPECT_EQ(data.matchStart.nTableNo, 6);
    EXPECT_EQ(s.bench.App().GetTableNo(), 6);
    // This header has no game id: its word at 16 is the version, which the session does not take for one.
    EXPECT_EQ(s.bench.App().GetGameId(), 0);
    int32_t nWord = 0;
    std::memcpy(&nWord, pStart + 140, 4);
    EXPECT_EQ(nWord, 77);
    // The players of the blocks sit at the table.
    EXPECT_EQ(data.nMatchPlayerCount, 4);
    EXPECT_STREQ(data.matchPlayers[2].szName, "player");
    EXPECT_EQ(s.bench.App().GetSession().ChairSlot(2)->nUserId, 1002);
}

} // namespace
