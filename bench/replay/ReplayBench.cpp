// A replay of 10,000 records (card-game data, turns and cards to the table, with their real sizes) opened by the
// panel and played to its end through a notification handler that only counts, beside the floor of the same
// work: reading the file and inflating its body, nothing else. The ratio of the two is the panel's own cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "app/GameApp.h"
#include "app/NotifyHandlerBase.h"
#include "engine/core/EngineFiles.h"
#include "net/protocol/MessageIds.h"
#include "replay/CReplayPanelA.h"

namespace {

constexpr uint32_t RECORDS = 10000;

class CountingHandler : public CNotifyHandlerBase {
public:
    void OnNotify(DWORD, const BYTE* pBody, DWORD nLength) override
    {
        nCount++;
        nBytes += nLength ? pBody[nLength - 1] : 0;
    }
    uint64_t nCount = 0;
    uint64_t nBytes = 0;
};

class BenchApp : public CGameApp {
public:
    BenchApp() : CGameApp("Vesk", 0, 5, 0) {}
    int GetChairCount() override { return 4; }
    CNotifyHandlerBase* GetNotifyHandler() override { return &handler; }
    CountingHandler handler;
};

BenchApp g_app;

// Public seeking for the bench; the panel is not on a scene, so nothing is drawn.
class BenchPanel : public CReplayPanelA {
public:
    BenchPanel() : CReplayPanelA(&g_app) {}
    using CReplayPanel::Load;
};

const std::string& ReplayFile()
{
    static std::string path;
    if (!path.empty()) return path;
    CReplayImage image(ReplayVariant::A);
    std::vector<uint8_t> header(108, 0);
    std::memcpy(header.data(), "ZrRep\0Vesk", 10);
    header[20] = 5;
    image.BeginHeader(header.data());
    std::vector<uint8_t> table(216, 0);
    table[8] = 4;
    image.AppendBlock(table.data(), 216);
    const std::vector<uint8_t> player(192, 0);
    for (int i = 0; i < 4; ++i)
        image.AppendBlock(player.data(), 192);
    const uint32_t ids[3] = {NTF_CARD_GAME_DATA, NTF_TURN_STATE, NTF_CARD_TO_TABLE}, sizes[3] = {52, 472, 464};
    std::vector<uint8_t> body(472);
    for (uint32_t i = 0; i < RECORDS; ++i) {
        for (size_t k = 0; k < body.size(); ++k)
            body[k] = static_cast<uint8_t>((i * 7 + k * 13) & 0x3F);
        image.AppendRecord(i * 250, ids[i % 3], body.data(), sizes[i % 3]);
    }
    const std::vector<uint8_t> file = image.MakeFile(20261219, 120000);
    path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vesk-bench-10000.zrrep";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    return path;
}

void BM_OpenAndSeekToEnd(benchmark::State& state)
{
    const std::string& path = ReplayFile();
    for (auto _ : state) {
        BenchPanel panel;
        uint32_t nSize = 0;
        uint8_t* pData = ReadWholeFile(path.c_str(), &nSize, REPLAY_MAX_FILE_BYTES);
        const BOOL bLoaded = panel.Load(pData, nSize);
        delete[] pData;
        if (!bLoaded) state.SkipWithError("the replay did not load");
        panel.SeekTo(static_cast<int32_t>(RECORDS));
        benchmark::DoNotOptimize(g_app.handler.nBytes);
    }
    state.counters["records"] = RECORDS;
}
BENCHMARK(BM_OpenAndSeekToEnd)->Unit(benchmark::kMillisecond);

void BM_ReadAndInflateOnly(benchmark::State& state)
{
    const std::string& path = ReplayFile();
    for (auto _ : state) {
        uint32_t nSize = 0;
        uint8_t* pData = ReadWholeFile(path.c_str(), &nSize, REPLAY_MAX_FILE_BYTES);
        uint32_t nBody;
        std::memcpy(&nBody, pData + 64, 4);
        std::vector<uint8_t> body(nBody);
        uLongf nOut = nBody;
        uncompress(body.data(), &nOut, pData + 108, nSize - 108);
        delete[] pData;
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_ReadAndInflateOnly)->Unit(benchmark::kMillisecond);

} // namespace
