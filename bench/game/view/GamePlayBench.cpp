// The game's table view on the headless engine over the built packs: the UI thread's CPU through one whole game
// against the stand-in server with the own chair on auto-play, at the real pace of the clock (per game and as a
// share of a core); the time to compose one frame while the deal's cards fly; the resets between two games; and the
// UI thread's CPU while a table shows a running game and nothing moves but the turn clock.

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <memory>

#include "engine/widgets/CButtonObject.h"
#include "tests/game/view/GameFeed.h"

using namespace viewbench;

namespace {

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double WallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SeatAll(TestApp& app)
{
    for (int c = 0; c < 4; ++c)
        app.Seat(c, 1000 + c, c == 1 ? "牌桌新秀" : "电脑", c + 1);
}

// The engine stepped by the real time that passed, as the host's frame timer does, about 60 times a second.
struct RealPace {
    explicit RealPace(ViewBench& b) : bench(b), last(WallSeconds()) {}
    void Frame()
    {
        const double now = WallSeconds();
        bench.Step(static_cast<int64_t>((now - last) * 1000.0));
        last = now;
    }
    ViewBench& bench;
    double last;
};

void BM_WholeAutoPlayedGame(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<ViewBench> b(gamefeed::MakeBench(1, 5150));
        CGameTableView* v = gamefeed::ViewOf(*b);
        gamefeed::GameTable t(*b);
        std::string why;
        if (!t.Start(&why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        b->Send(EVT_VIEW_ENTERED_210200);
        t.PumpUntil([&] { return v->BoardAtSeat(3)->GetChair() >= 0; });
        v->ToggleAutoPlay();
        b->Send(EVT_VIEW_START);
        RealPace pace(*b);
        const double cpu0 = ThreadCpuSeconds(), wall0 = WallSeconds();
        const bool bDone = t.PumpUntil(
            [&] {
                pace.Frame();
                return v->GetResultBox() && v->GetResultBox()->IsVisible();
            },
            600000, 0);
        const double cpu = ThreadCpuSeconds() - cpu0, wall = WallSeconds() - wall0;
        if (!bDone) {
            state.SkipWithError("the game did not end");
            return;
        }
        state.counters["cpu_s_per_game"] = cpu;
        state.counters["game_s"] = wall;
        state.counters["core_share_pct"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(BM_WholeAutoPlayedGame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

class GameBench : public ViewBench {
public:
    GameBench()
        : ViewBench(1024, 768, [](TestApp& app) {
              SeatAll(app);
              app.SetOwn(1, 1001);
          }, [] { return new CGameTableView(); })
    {
    }
};

void BM_DealFrameOfTheGameView(benchmark::State& state)
{
    GameBench b;
    CGameNotifyHandler handler;
    CGameTableView* view = gamefeed::ViewOf(b);
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TableStatusHeader h = gamefeed::StartHeader();
        b.App().SetPlaying();
        handler.OnNotify(NTF_GAME_START, reinterpret_cast<const BYTE*>(&h), sizeof(h));
        for (int i = 0; i < 1000 && !view->IsDealing(); ++i) b.Step(30);
        state.ResumeTiming();
        while (view->IsDealing()) {
            b.Step(30);
            ++frames;
        }
        state.PauseTiming();
        b.Step(4000);
        state.ResumeTiming();
    }
    // Frames per deal; the time of one frame is the deal's time over these.
    state.counters["frames_per_deal"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DealFrameOfTheGameView)->Iterations(5)->Unit(benchmark::kMillisecond);

// The table's resets between two games, after-game and table: the deck stacked twice, as it lies the second time.
void BM_ResetBetweenGames(benchmark::State& state)
{
    GameBench b;
    CGameTableView* view = gamefeed::ViewOf(b);
    b.Step(500);
    for (auto _ : state) {
        view->ResetAfterGameEnd();
        view->ResetTable();
    }
}
BENCHMARK(BM_ResetBetweenGames)->Unit(benchmark::kMicrosecond);

void BM_IdleTable(benchmark::State& state)
{
    GameBench b;
    CGameNotifyHandler handler;
    b.App().SetPlaying();
    // A running game restored for the player, with a long turn of another chair: only the clock moves.
    VeskTableState s{};
    ResetTableState(&s);
    s.header.nRoundCount = 2;
    s.header.nCurrentChair = 2;
    s.header.nStatus = 0x101;
    s.header.nWaitSeconds = 3600;
    s.header.nFlippedCard = 20;
    s.header.nFlippedPos = 53;
    for (int k = 0; k < TABLE_CARD_COUNT; ++k) {
        CardRecord& r = s.body.cards[k];
        r.nCard = k < 8 ? k : -1;
        r.nStatus = k < 32 ? CARD_IN_HAND : CARD_IN_DECK;
        r.nOwner = k < 32 ? (k < 8 ? 1 : k / 8) : -1;
        if (k >= 8 && k < 16) r.nOwner = 0;
    }
    std::fill(std::begin(s.body.nTableCards), std::end(s.body.nTableCards), -1);
    std::fill(&s.body.nPlayedCards[0][0], &s.body.nPlayedCards[0][0] + 4 * TABLE_CARD_COUNT, -1);
    s.body.nFlippedCard = 20;
    s.body.nFlippedPos = 53;
    handler.OnNotify(NTF_TABLE_STATE, reinterpret_cast<const BYTE*>(&s), sizeof(s));
    b.Step(2000);
    for (auto _ : state) {
        RealPace pace(b);
        const double cpu0 = ThreadCpuSeconds(), wall0 = WallSeconds();
        while (WallSeconds() - wall0 < 5.0) {
            pace.Frame();
            Sleep(16);
        }
        const double cpu = ThreadCpuSeconds() - cpu0, wall = WallSeconds() - wall0;
        state.counters["core_share_pct"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(BM_IdleTable)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
