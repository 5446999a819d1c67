// The recorder: a whole game of the stand-in server recorded through the view's forwarding as it arrives, saved
// with the saved line in the chat, then played back through the notification handler to the same end, and every
// step and seek landing on the state the live game had after the same records. Also the names of saved files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/view/GameTableView.h"
#include "platform/base/CodePage.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"
#include "replay/ReplayPath.h"
#include "tests/replay/ReplayBench.h"
#include "tools/replay/BotGameReplay.h"

namespace {

using replaybench::ReplayScene;
using Notified = std::vector<std::pair<DWORD, std::vector<BYTE>>>;

constexpr DWORD GAME_START = 211040, GAME_RESULT = 211080;

bool IsKept(DWORD id)
{
    return id == 229500 || id == 223100 || id == 221170 || id == GAME_RESULT;
}

// What replaying from the first record rebuilds: the notifications since the last game start.
Notified SinceStart(const Notified& all)
{
    size_t n = all.size();
    while (n > 0 && all[n - 1].first != GAME_START)
        --n;
    return n == 0 ? Notified() : Notified(all.begin() + static_cast<std::ptrdiff_t>(n - 1), all.end());
}

TEST(ReplayRecorderTest, AWholeGamePlaysBackAsItWasLiveAndEveryStepLandsWhereTheLiveGameWas)
{
    std::string strError;
    const std::vector<RecordedNotification> game = RecordBotGame(11, 0, 0, strError);
    ASSERT_FALSE(game.empty()) << strError;

    // Live: each notification reaches the handler, then the view offers it to the recorder, at its time.
    Notified live;
    CString strPath;
    std::vector<std::string> lines;
    TempFolder platform;
    {
        ReplayScene s(true, false, platform.Path());
        CopyGbkField(s.bench.App().Session().Data().cmd.szGameName, "Vesk牌局");
        ASSERT_NE(s.Panel(), nullptr);
        EXPECT_FALSE(s.Panel()->IsVisible()) << "a recording panel is not shown";
        platform::SetTestClock(50000);
        uint32_t nNow = 0;
        bool bStarted = false;
        for (const RecordedNotification& m : game) {
            platform::AdvanceTestClock(m.nTime - nNow);
            nNow = m.nTime;
            s.bench.App().GetNotifyHandler()->OnNotify(m.dwId, m.body.data(), static_cast<DWORD>(m.body.size()));
            s.bench.Table()->RecordNotification(m.dwId, m.body.data(), static_cast<DWORD>(m.body.size()));
            if (m.dwId == GAME_START) bStarted = true;
            if (bStarted && (m.dwId == GAME_START || IsKept(m.dwId))) live.emplace_back(m.dwId, m.body);
        }
        platform::ClearTestClock();
        EXPECT_FALSE(s.Panel()->IsRecording()) << "the result closed the recording";
        lines = s.bench.App().lines;
    }
    ASSERT_GT(live.size(), 20u);
    EXPECT_EQ(live.back().first, GAME_RESULT);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    const std::string head = " <z=zr系统通知><c=255> 游戏录像已保存到<url_text=";
    ASSERT_EQ(line.rfind(head, 0), 0u) << line;
    const std::string folder = line.substr(head.size(), line.find(',', head.size()) - head.size());
    EXPECT_NE(folder.find("replays\\1000\\Vesk牌局"), std::string::npos) << folder;

    // The file: the folder of the saved line, the game name and the local time in its name.
    std::vector<std::string> names;
    {
        std::string posix;
        ASSERT_TRUE(MapPath(folder, posix));
        for (const auto& e : std::filesystem::directory_iterator(posix))
            names.push_back(e.path().string());
    }
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find(GbkToUtf8("Vesk牌局_")), std::string::npos);
    strPath = Utf8ToGbk(names[0]).c_str();

    // Played back: the same notifications in the same order, to the same end.
    ReplayScene s(false, false, platform.Path());
    CReplayPanel* p = s.Panel();
    ASSERT_TRUE(p->LoadFile(strPath));
    EXPECT_TRUE(p->IsVisible());
    EXPECT_EQ(p->GetImage().GetRecordCount(), live.size());
    EXPECT_EQ(p->GetImage().GetRecord(0).dwId, GAME_START);
    p->TogglePlay();
    for (int i = 0; i < 2000 && p->GetRecordIndex() < static_cast<int32_t>(live.size()); ++i)
        s.bench.Step(500);
    const Notified& played = s.bench.App().handler.notified;
    EXPECT_EQ(played, live);
    // Steps and seeks: after each, the records replayed since the start are the live game's first ones.
    struct Move {
        const char* name;
        std::function<void()> act;
    };
    const int32_t n = static_cast<int32_t>(live.size());
    const Move moves[] = {
        {"seek to the middle", [&] { p->SeekTo(n / 2); }},
        {"previous", [&] { p->OnPrevStep(); }},
        {"next", [&] { p->OnNextStep(); }},
        {"seek to a time", [&] { p->SeekToTime(p->GetImage().GetLastRecordTime() / 3); }},
        {"reset", [&] { p->Reset(); }},
        {"seek to the end", [&] { p->SeekTo(n); }},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        m.act();
        const int32_t k = p->GetRecordIndex();
        ASSERT_GT(k, 0);
        EXPECT_EQ(SinceStart(s.bench.App().handler.notified), Notified(live.begin(), live.begin() + k));
    }
}

TEST(ReplayRecorderTest, ResultsOutsideARecordingAndNewStartsDropTheOldOne)
{
    ReplayScene s(true);
    CCardTableView* v = s.bench.Table();
    CReplayPanel* p = s.Panel();
    const std::vector<BYTE> body(2300, 0);
    // A result with nothing open is ignored.
    v->RecordNotification(GAME_RESULT, body.data(), 2300);
    EXPECT_TRUE(s.bench.App().lines.empty());
    v->RecordNotification(GAME_START, body.data(), 40);
    v->RecordNotification(229500, body.data(), 30);
    v->RecordNotification(211999, body.data(), 8);
    // A second start discards the first recording.
    v->RecordNotification(GAME_START, body.data(), 44);
    v->RecordNotification(221170, body.data(), 12);
    ASSERT_TRUE(p->IsRecording());
    ASSERT_EQ(p->GetImage().GetRecordCount(), 2u);
    EXPECT_EQ(p->GetImage().GetRecord(0).nLength, 44u);
    EXPECT_EQ(p->GetImage().GetRecord(1).dwId, 221170u);
}

TEST(ReplayRecorderTest, SavedNamesStayInTheirFolderAndNeverReplaceAnother)
{
    struct Case {
        const char* text;
        const char* safe;
    };
    const Case cases[] = {
        {"Vesk", "Vesk"},
        {"..\\..\\etc", "_.._etc"},
        {"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {" .周末杯. ", "周末杯"},
        {"..", "_"},
        {"", "_"},
        {"\x01tab\t", "_tab_"},
        // A double-byte character whose trail byte is a backslash stays whole.
        {"\x95\x5c"
         "x",
         "\x95\x5c"
         "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafePathComponent(c.text), c.safe) << c.text;
    TempFolder folder;
    const std::string base = folder.Path() + "/";
    EXPECT_EQ(UnusedReplayPath(base, "g"), base + "g.zrrep");
    std::FILE* f = std::fopen((base + "g.zrrep").c_str(), "w");
    std::fclose(f);
    EXPECT_EQ(UnusedReplayPath(base, "g"), base + "g_2.zrrep");
}

} // namespace

namespace {

// A recording that cannot be written is not announced as saved.
TEST(ReplayRecorderTest, AReplayThatCannotBeWrittenIsNotAnnouncedAsSaved)
{
    TempFolder platform;
    ReplayScene s(true, false, platform.Path());
    CCardTableView* v = s.bench.Table();
    // The replays folder cannot be made: a file stands where it would be.
    {
        std::FILE* f = std::fopen((platform.Path() + "/replays").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    const std::vector<BYTE> body(2300, 0);
    v->RecordNotification(GAME_START, body.data(), 40);
    v->RecordNotification(GAME_RESULT, body.data(), 2300);
    ASSERT_EQ(s.bench.App().lines.size(), 1u);
    EXPECT_EQ(s.bench.App().lines[0].find("游戏录像已保存到"), std::string::npos) << s.bench.App().lines[0];
    EXPECT_NE(s.bench.App().lines[0].find("游戏录像保存失败"), std::string::npos);
}

} // namespace

namespace {

// A tournament game's recording keeps this game's plays beside what every card game keeps, from the match start to
// the result, which saves it.
TEST(ReplayRecorderTest, ATournamentRecordingKeepsTheGamesPlays)
{
    TempFolder platform;
    SetReplayPanelFactory(replaybench::MakePanel);
    {
        viewbench::ViewBench bench(
            1024, 768,
            [](viewbench::TestApp& app) {
                viewbench::SeatFour(app);
                app.bMatch = TRUE;
                app.bRecording = TRUE;
            },
            [] { return new CGameTableView(); });
        setenv("VESK_PLATFORM_DIR", platform.Path().c_str(), 1);
        CCardTableView* v = bench.Table();
        auto* p = dynamic_cast<CReplayPanel*>(v->GetReplayPanel());
        ASSERT_NE(p, nullptr);
        const std::vector<BYTE> body(2300, 0);
        const DWORD before[] = {NTF_CARD_TO_TABLE, GAME_START};
        // Nothing is kept before the match starts.
        for (DWORD id : before)
            v->RecordNotification(id, body.data(), 40);
        EXPECT_FALSE(p->IsRecording());
        v->RecordNotification(211150, body.data(), 244);
        ASSERT_TRUE(p->IsRecording());
        const DWORD sent[] = {GAME_START,         211160,           229500,      NTF_CARD_TO_TABLE,
                              NTF_TURN_STATE,     NTF_CARDS_PLAYED, NTF_GAVE_UP, 211999,
                              NTF_BOTTOM_SWAPPED, NTF_CARDS_PASSED, 223200};
        for (DWORD id : sent)
            v->RecordNotification(id, body.data(), 40);
        const std::vector<DWORD> kept = {GAME_START,      211160,           229500,      NTF_CARD_TO_TABLE,
                                         NTF_TURN_STATE,  NTF_CARDS_PLAYED, NTF_GAVE_UP, NTF_BOTTOM_SWAPPED,
                                         NTF_CARDS_PASSED};
        std::vector<DWORD> recorded;
        for (uint32_t i = 0; i < p->GetImage().GetRecordCount(); ++i)
            recorded.push_back(p->GetImage().GetRecord(i).dwId);
        EXPECT_EQ(recorded, kept);
        v->RecordNotification(GAME_RESULT, body.data(), 2300);
        EXPECT_FALSE(p->IsRecording()) << "the result saves a tournament recording";
        // After the result, plays are no longer kept.
        v->RecordNotification(NTF_CARDS_PLAYED, body.data(), 40);
        EXPECT_FALSE(p->IsRecording());
    }
    SetReplayPanelFactory(nullptr);
    size_t nFiles = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(platform.Path()))
        nFiles += e.path().extension() == ".zrrep";
    EXPECT_EQ(nFiles, 1u);
}

} // namespace
