// The deal of a game as a table runs it: settings read, shuffle, flip, 32 cards dealt and the hands kept; and the
// per-receiver snapshots a server sends after the deal.

#include "game/rules/VeskTable.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Settings come from a file that is not there, so every read falls back to its default as on a bare server.
std::unique_ptr<CVeskTable> MakeTable(int nRound)
{
    auto pTable = std::make_unique<CVeskTable>();
    pTable->SetServerIniPath("/nonexistent/VeskSvr.ini");
    pTable->GetRandom().Seed(20261218);
    pTable->SetRoundCount(nRound);
    return pTable;
}

void BM_DealFirstGame(benchmark::State& state)
{
    auto pTable = MakeTable(1);
    for (auto _ : state) {
        pTable->ResetState(FALSE);
        pTable->StartGame();
        benchmark::DoNotOptimize(pTable->GetDealHands());
    }
}
BENCHMARK(BM_DealFirstGame);

void BM_DealLaterGame(benchmark::State& state)
{
    auto pTable = MakeTable(2);
    for (auto _ : state) {
        pTable->ResetState(FALSE);
        pTable->StartGame();
        benchmark::DoNotOptimize(pTable->GetDealHands());
    }
}
BENCHMARK(BM_DealLaterGame);

void BM_SnapshotsForFourChairs(benchmark::State& state)
{
    auto pTable = MakeTable(1);
    pTable->StartGame();
    auto pSnapshot = std::make_unique<VeskTableState>();
    for (auto _ : state) {
        for (int nChair = 0; nChair < VESK_CHAIRS; nChair++)
            benchmark::DoNotOptimize(pTable->BuildSeatSnapshot(pSnapshot.get(), sizeof *pSnapshot, nChair, FALSE));
    }
}
BENCHMARK(BM_SnapshotsForFourChairs);

} // namespace
