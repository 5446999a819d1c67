// A whole game of the stand-in server shown live on the game's table view at a player's pace, recorded by the
// view's forwarding and saved from the result box, then played back through the game's notification handler: the
// cards end where the live game left them, and a seek lands on the table the live game showed after as many
// records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CSlider.h"
#include "game/view/GameNotifyHandler.h"
#include "game/view/GameTableView.h"
#include "platform/base/CodePage.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"
#include "tests/replay/ReplayBench.h"
#include "tools/replay/BotGameReplay.h"

namespace {

constexpr DWORD GAME_START = 211040, GAME_RESULT = 211080, TABLE_STATE = 211160;
constexpr uint32_t PACE_MS = 700;

// Where every card lies and with whom, the faces the recording player saw: the table as cards, whichever sprite
// shows them. The other chairs' hands count by chair only: a replay shows their faces, the live table did not.
std::string Cards(CGameTableView* v)
{
    std::vector<std::string> cards;
    int nOther[4] = {};
    for (int i = 0; i < GAME_CARDS; ++i) {
        CCardSprite* p = v->Sprite(i);
        if (!p) return "no sprite";
        const bool bOtherHand = p->m_nState == SPRITE_STATE_HAND && p->m_nOwnerChair >= 0 && p->m_nOwnerChair < 4 &&
                                p->m_nOwnerChair != v->GetOwnChair();
        if (bOtherHand)
            ++nOther[p->m_nOwnerChair];
        else if (p->m_nCardId >= 0)
            // Cards of a value and rank tie in the own hand's sort in sprite order: a hand's places are its own.
            cards.push_back(std::to_string(p->m_nCardId) + ":" + std::to_string(p->m_nState) + "/" +
                            std::to_string(p->m_nOwnerChair) +
                            (p->m_nState == SPRITE_STATE_HAND ? std::string()
                                                              : "@" + std::to_string(static_cast<int>(p->GetX())) +
                                                                    "," + std::to_string(static_cast<int>(p->GetY()))));
    }
    std::sort(cards.begin(), cards.end());
    std::string out;
    for (const std::string& c : cards)
        out += c + " ";
    for (int c = 0; c < 4; ++c)
        out += "hand" + std::to_string(c) + "=" + std::to_string(nOther[c]) + " ";
    return out;
}

bool IsRecorded(DWORD id)
{
    return id == 229500 || id == 223100 || id == 221170 || id == GAME_RESULT || id == NTF_CARDS_PLAYED ||
           id == NTF_GAVE_UP || id == NTF_BOTTOM_SWAPPED || id == NTF_CARDS_PASSED;
}

// The view the program makes, in a recording room or in replay mode, with the game's handler as the application's.
struct GameScene {
    GameScene(bool bReplay, const std::string& strPlatform)
        : m_registered((SetReplayPanelFactory(replaybench::MakePanel), 0)),
          bench(
              1024, 768,
              [&](viewbench::TestApp& app) {
                  viewbench::SeatFour(app);
                  app.SetOwn(0, 1000);
                  app.pHandler = &handler;
                  CopyGbkField(app.Session().Data().cmd.szGameName, "Vesk");
                  if (bReplay)
                      app.SetReplayMode(TRUE);
                  else
                      app.bRecording = TRUE;
              },
              [] { return new CGameTableView(); })
    {
        setenv("VESK_PLATFORM_DIR", strPlatform.c_str(), 1);
    }
    ~GameScene() { SetReplayPanelFactory(nullptr); }
    CGameTableView* View() { return dynamic_cast<CGameTableView*>(bench.Table()); }
    CReplayPanel* Panel() { return dynamic_cast<CReplayPanel*>(bench.Table()->GetReplayPanel()); }
    // Until every held-back notification has been shown.
    void Settle()
    {
        for (int i = 0; i < 400 && View()->PendingNotifications() > 0; ++i)
            bench.Step(100);
        bench.Step(3000);
    }
    int m_registered;
    CGameNotifyHandler handler;
    viewbench::ViewBench bench;
};

// The live game, recorded and saved: the replay file, the table at its end and after some of its records.
struct LiveGame {
    std::string strFile, end;
    size_t nRecorded = 0;
    // The records counted from the game start, and the table the live game showed after them.
    std::map<size_t, std::string> at;
};

// The counts of records after which the live table is kept: a quarter, half and three quarters of the game.
std::vector<size_t> Marks(size_t nAll)
{
    return {nAll / 4, nAll / 2, nAll * 3 / 4};
}

void PlayLive(const std::string& strPlatform, LiveGame& out)
{
    std::string strError;
    const std::vector<RecordedNotification> game = RecordBotGame(23, 0, 0, strError);
    ASSERT_FALSE(game.empty()) << strError;
    GameScene live(false, strPlatform);
    ASSERT_NE(live.Panel(), nullptr);
    size_t nAll = 0;
    for (const RecordedNotification& m : game)
        if (m.dwId != TABLE_STATE) nAll += m.dwId == GAME_START || IsRecorded(m.dwId);
    const std::vector<size_t> marks = Marks(nAll);
    bool bStarted = false;
    // The notifications come at a player's pace, and the recorder's clock goes with the engine's.
    platform::SetTestClock(100000);
    for (const RecordedNotification& m : game) {
        // A client is never sent the table states the observer sees.
        if (m.dwId == TABLE_STATE) continue;
        platform::AdvanceTestClock(PACE_MS);
        live.bench.Step(PACE_MS);
        live.handler.OnNotify(m.dwId, m.body.data(), static_cast<DWORD>(m.body.size()));
        live.handler.AfterNotify(m.dwId, m.body.data(), static_cast<DWORD>(m.body.size()));
        if (m.dwId == GAME_START) bStarted = true;
        if (bStarted && (m.dwId == GAME_START || IsRecorded(m.dwId))) {
            ++out.nRecorded;
            if (std::find(marks.begin(), marks.end(), out.nRecorded) != marks.end()) {
                live.Settle();
                out.at[out.nRecorded] = Cards(live.View());
            }
        }
    }
    live.Settle();
    platform::ClearTestClock();
    out.end = Cards(live.View());
    ASSERT_TRUE(live.Panel()->IsRecording()) << "a normal room's recording waits for the player's save";
    // The result box's save button.
    live.View()->SaveReplayAndAnnounce();
    EXPECT_FALSE(live.Panel()->IsRecording());
    ASSERT_FALSE(live.bench.App().lines.empty());
    EXPECT_NE(live.bench.App().lines.back().find("游戏录像已保存到"), std::string::npos);
    for (const auto& e : std::filesystem::recursive_directory_iterator(strPlatform))
        if (e.path().extension() == ".zrrep") out.strFile = e.path().string();
}

// The faces of a chair's hand, sorted.
std::vector<int> HandOf(CGameTableView* v, int nChair)
{
    std::vector<int> hand;
    for (int i = 0; i < GAME_CARDS; ++i)
        if (const CCardSprite* p = v->Sprite(i); p && p->m_nState == SPRITE_STATE_HAND && p->m_nOwnerChair == nChair)
            hand.push_back(p->m_nCardId);
    std::sort(hand.begin(), hand.end());
    return hand;
}

// Loaded, the replay plays by itself once its deal is on the table, with every chair's hand shown as dealt, and it
// ends on the table the live game ended on.
TEST(ReplayGameTest, AGamePlayedBackShowsTheDealtHandsAndEndsOnTheTableTheLiveGameShowed)
{
    TempFolder platform;
    LiveGame g;
    PlayLive(platform.Path(), g);
    ASSERT_FALSE(g.strFile.empty());
    GameScene replay(true, platform.Path());
    CReplayPanel* p = replay.Panel();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->LoadFile(Utf8ToGbk(g.strFile).c_str()));
    EXPECT_EQ(p->GetImage().GetRecordCount(), g.nRecorded);
    const int32_t* pSnapshot = p->GetSnapshot();
    ASSERT_NE(pSnapshot, nullptr) << "the result's snapshot was written after the last record";
    EXPECT_FALSE(p->IsPlaying()) << "the flip and the deal come first";
    for (int i = 0; i < 100 && !p->IsPlaying(); ++i)
        replay.bench.Step(100);
    ASSERT_TRUE(p->IsPlaying()) << "the end of the deal starts the playback";
    EXPECT_FALSE(p->GetResetButton()->IsEnabled());
    EXPECT_FALSE(p->GetPrevButton()->IsEnabled());
    // Playback's first tick feeds a record at once, which may have taken a card from a hand already.
    for (int c = 0; c < 4; ++c) {
        std::vector<int> dealt;
        for (int i = 0; i < 54 && pSnapshot[54 * c + i] >= 0; ++i)
            dealt.push_back(pSnapshot[54 * c + i]);
        std::sort(dealt.begin(), dealt.end());
        ASSERT_FALSE(dealt.empty()) << "chair " << c;
        const std::vector<int> hand = HandOf(replay.View(), c);
        ASSERT_GE(hand.size() + 1, dealt.size()) << "chair " << c;
        EXPECT_TRUE(std::includes(dealt.begin(), dealt.end(), hand.begin(), hand.end()))
            << "chair " << c << ": every card shown, each one dealt to it";
    }
    for (int i = 0; i < 3000 && p->GetRecordIndex() < static_cast<int32_t>(g.nRecorded); ++i)
        replay.bench.Step(100);
    replay.Settle();
    EXPECT_EQ(Cards(replay.View()), g.end);
}

// A seek, a step back and a released progress bar land at once on the table the live game showed after as many
// records, from a table still busy with the flip, forward, backward, and from a playback under way; nothing moves
// after them.
TEST(ReplayGameTest, SeeksLandAtOnceOnTheTablesTheLiveGameShowed)
{
    TempFolder platform;
    LiveGame g;
    PlayLive(platform.Path(), g);
    ASSERT_FALSE(g.strFile.empty());
    ASSERT_EQ(g.at.size(), 3u);
    const size_t nQuarter = g.at.begin()->first, nHalf = std::next(g.at.begin())->first, nThree = g.at.rbegin()->first;
    GameScene replay(true, platform.Path());
    CReplayPanel* p = replay.Panel();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->LoadFile(Utf8ToGbk(g.strFile).c_str()));
    const CReplayImage& image = p->GetImage();
    // The progress bar's release at the time of a record feeds those before it.
    auto release = [&](size_t n) {
        ASSERT_GT(image.GetRecord(static_cast<uint32_t>(n)).nTime, image.GetRecord(static_cast<uint32_t>(n - 1)).nTime);
        const double d =
            static_cast<double>(image.GetRecord(static_cast<uint32_t>(n)).nTime) / image.GetLastRecordTime();
        const EventRecord r = MakeEventRecord(p->GetId(), LUMADEX_EVENT_SLIDER_RELEASE, ToEventParam(&d), 0);
        p->OnEvent(&r);
    };
    struct Seek {
        const char* what;
        std::function<void()> run;
        size_t nLands;
        std::string expected;
    };
    const Seek seeks[] = {
        {"forward while the flip runs", [&] { p->SeekTo(static_cast<int32_t>(nHalf)); }, nHalf, g.at[nHalf]},
        {"to the end", [&] { p->SeekTo(static_cast<int32_t>(g.nRecorded)); }, g.nRecorded, g.end},
        {"back", [&] { p->SeekTo(static_cast<int32_t>(nQuarter)); }, nQuarter, g.at[nQuarter]},
        {"the bar released ahead", [&] { release(nThree); }, nThree, g.at[nThree]},
        {"a step back",
         [&] {
             p->SeekTo(static_cast<int32_t>(nHalf + 1));
             p->PrevStep();
         },
         nHalf, g.at[nHalf]},
        {"the bar released behind while playing",
         [&] {
             if (!p->IsPlaying()) p->TogglePlay();
             replay.bench.Step(1500);
             release(nQuarter);
             if (p->IsPlaying()) p->TogglePlay();
         },
         nQuarter, g.at[nQuarter]},
    };
    for (const Seek& s : seeks) {
        s.run();
        EXPECT_EQ(p->GetRecordIndex(), static_cast<int32_t>(s.nLands)) << s.what;
        EXPECT_EQ(replay.View()->PendingNotifications(), 0u) << s.what;
        EXPECT_EQ(Cards(replay.View()), s.expected) << s.what;
        replay.bench.Step(3000);
        EXPECT_EQ(Cards(replay.View()), s.expected) << s.what << ", a while later";
    }
    // For a person to look at: the table half way, every hand shown.
    p->SeekTo(static_cast<int32_t>(nHalf));
    replay.bench.Step(100);
    GdiSurface screen;
    ASSERT_TRUE(replay.bench.Presented(&screen));
    EXPECT_TRUE(viewbench::SavePng(screen, std::string(VESK_ARTIFACT_DIR) + "/replay-seek.png"));
}

// A recording whose records came quicker than the table shows them (computer players that hardly think): played
// back, the bar and its clock keep to what the table shows, reaching the end as the result box comes, not a
// minute before it; and the bar stands clear of the cards, the boards and the result box.
TEST(ReplayGameTest, TheClockKeepsToTheTableAndTheBarHidesNothing)
{
    TempFolder platform;
    GameScene replay(true, platform.Path());
    CReplayPanel* p = replay.Panel();
    ASSERT_NE(p, nullptr);
    replay.bench.Table()->OnStartupComplete();
    ASSERT_TRUE(p->LoadFile((std::string(VESK_FIXTURES_DIR) + "/replay/bot-game-a-quick.zrrep").c_str()));
    CGameTableView* v = replay.View();
    CEngineObject* pBar = p->GetBoard();
    auto clear = [&](CEngineObject* q, const char* what) {
        if (!q || !q->IsVisible()) return;
        const bool bApart = q->GetRight() <= pBar->GetLeft() || pBar->GetRight() <= q->GetLeft() ||
                            q->GetBottom() <= pBar->GetTop() || pBar->GetBottom() <= q->GetTop();
        EXPECT_TRUE(bApart) << what << " under the replay bar";
    };
    uint32_t nBarEnd = 0, nResult = 0;
    for (int i = 0; i < 6000 && !nResult; ++i) {
        replay.bench.Step(50);
        if (!nBarEnd && p->GetProgressBar()->GetPosition() >= 0.999) nBarEnd = replay.bench.Now();
        if (v->GetResultBox() && v->GetResultBox()->IsVisible()) nResult = replay.bench.Now();
        if (i % 20 == 0 && !HasFailure()) {
            for (int s = 0; s < 4; ++s) clear(v->BoardAtSeat(s), "a player's board");
            for (int k = 0; k < GAME_CARDS; ++k)
                if (CCardSprite* c = v->Sprite(k); c && c->m_nState != SPRITE_STATE_DECK) clear(c, "a card");
        }
    }
    ASSERT_NE(nResult, 0u) << "the replay plays to the result";
    ASSERT_NE(nBarEnd, 0u);
    EXPECT_LE(nResult - nBarEnd, 2000u) << "the bar reached its end " << (nResult - nBarEnd) << " ms before the table";
    clear(v->GetResultBox(), "the result box");
}

} // namespace
