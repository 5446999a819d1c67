#pragma once
// The table view on the headless bench with this program's replay panels, and replay files made for a test.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "replay/format/CReplayImage.h"
#include "replay/CReplayPanelA.h"
#include "replay/CReplayPanelB.h"
#include "tests/game/view/ViewBench.h"
#include "tests/support/TempFolder.h"

namespace replaybench {

inline CReplayPanelPort* MakePanel(BOOL bMatch)
{
    if (bMatch) return new CReplayPanelB(GetGameApp());
    return new CReplayPanelA(GetGameApp());
}

struct Rec {
    uint32_t nTime;
    uint32_t dwId;
    std::vector<uint8_t> body;
};

// A replay of the variant with four players and the records; the user and chair of the recording player given.
inline std::vector<uint8_t> MakeReplay(ReplayVariant v, const std::vector<Rec>& records, int nUser = 1002,
                                       int nChair = 2, int nMajor = 5,
                                       const std::function<void(std::vector<uint8_t>&)>& editTable = nullptr)
{
    CReplayImage image(v);
    const ReplayLayout& l = image.Layout();
    std::vector<uint8_t> header(l.nHeaderSize, 0);
    std::memcpy(header.data(), REPLAY_MAGIC, REPLAY_MAGIC_LENGTH);
    std::memcpy(header.data() + l.nNameOffset, "Vesk", 4);
    std::memcpy(header.data() + l.nVersionOffset, &nMajor, 4);
    std::memcpy(header.data() + l.nUserIdOffset, &nUser, 4);
    std::memcpy(header.data() + l.nChairOffset, &nChair, 4);
    if (v == ReplayVariant::A) {
        const int32_t nGameId = 31;
        std::memcpy(header.data() + offsetof(ReplayHeaderA, nGameId), &nGameId, 4);
    }
    image.BeginHeader(header.data());
    std::vector<uint8_t> table(l.nTableBlockSize, 0);
    const int32_t n = 4;
    std::memcpy(table.data() + l.nPlayerCountOffset, &n, 4);
    if (editTable) editTable(table);
    image.AppendBlock(table.data(), l.nTableBlockSize);
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> player(l.nPlayerBlockSize, 0);
        const int32_t nId = 1000 + i;
        std::memcpy(player.data(), &nId, 4);
        std::memcpy(player.data() + (v == ReplayVariant::A ? 28 : 20), "player", 6);
        image.AppendBlock(player.data(), l.nPlayerBlockSize);
    }
    for (const Rec& r : records)
        image.AppendRecord(r.nTime, r.dwId, r.body.data(), static_cast<uint32_t>(r.body.size()));
    return image.MakeFile(20261219, 120000);
}

// Records at the times, each with its index in its body.
inline std::vector<Rec> Timed(const std::vector<uint32_t>& times)
{
    std::vector<Rec> out;
    for (size_t i = 0; i < times.size(); ++i) {
        std::vector<uint8_t> body(4);
        const auto n = static_cast<uint32_t>(i);
        std::memcpy(body.data(), &n, 4);
        out.push_back({times[i], 229500, body});
    }
    return out;
}

// The view in replay mode (or recording, with bRecording) with its panel. Once the view stands, the platform folder
// (where replays are saved) is strPlatform, or a folder of the scene's own.
class ReplayScene {
public:
    explicit ReplayScene(bool bRecording = false, bool bMatch = false, const std::string& strPlatform = "",
                         int w = 1024, int h = 768)
        : m_registered((SetReplayPanelFactory(MakePanel), 0)),
          bench(w, h, [&](viewbench::TestApp& app) {
              viewbench::SeatFour(app);
              app.bMatch = bMatch;
              if (bRecording) app.bRecording = TRUE;
              else app.SetReplayMode(TRUE);
          })
    {
        setenv("VESK_PLATFORM_DIR", strPlatform.empty() ? folder.Path().c_str() : strPlatform.c_str(), 1);
    }
    ~ReplayScene() { SetReplayPanelFactory(nullptr); }
    CReplayPanel* Panel() { return dynamic_cast<CReplayPanel*>(bench.Table()->GetReplayPanel()); }
    CString Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder.File(name);
        WriteAllBytesPosix(path, bytes.data(), bytes.size());
        return CString(path.c_str());
    }
    // The indexes (the first body word) of the records fed so far.
    std::vector<uint32_t> Fed()
    {
        std::vector<uint32_t> out;
        for (const auto& n : bench.App().handler.notified) {
            uint32_t v = 0;
            if (n.second.size() >= 4) std::memcpy(&v, n.second.data(), 4);
            out.push_back(v);
        }
        return out;
    }
    size_t FedCount() { return bench.App().handler.notified.size(); }

    int m_registered;
    TempFolder folder;
    viewbench::ViewBench bench;
};

} // namespace replaybench
