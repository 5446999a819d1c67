// The whole local game as scripts/play runs it, with four people: four vesk-hall processes, each starting its own
// client, at table 1 of one vesk-server (the first hall starts it; the others name its port). Each client has a
// screen of its own: the driven one the test script's X server, the others private Xvfb servers. Three clients play
// on auto-play; the fourth is played by clicks sent through its X server on its own cards and buttons, and hands
// each game's rest to auto-play with a click once it has made its moves. Two whole games are played to their result
// boxes; a chat line typed into one client shows in the others' chat boxes; a looker joins during the first game and
// sees the table; the server's database holds both games' settlement; and when the halls close, every client and the
// server end cleanly. Screenshots and logs stay in play-output/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/client/TablePixels.h"
#include "tests/support/XScreen.h"
#include "tests/support/KeyFileText.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const BYTE PACKET_KEY[16] = {0x3d, 0x81, 0x5a, 0x07, 0xe2, 0x6c, 0x19, 0xb4, 0x90, 0x2f, 0xc8, 0x45, 0x7e, 0x13, 0xa6, 0x5b};
const BYTE HALL_KEY[16] = {0x64, 0x0b, 0xd7, 0x38, 0x9a, 0xe1, 0x22, 0x5f, 0xc3, 0x76, 0x0d, 0xb8, 0x41, 0xfa, 0x93, 0x2c};
// The private screens: the client's least size, so that four of them cost the machine little.
constexpr int SCREEN_W = 1024;
constexpr int SCREEN_H = 768;

std::string OutputFolder()
{
    static const std::string folder = [] {
        std::error_code ec;
        // Only this run's pictures and logs: a picture of an earlier failure would mislead.
        fs::remove_all(VESK_ARTIFACT_DIR, ec);
        fs::create_directories(VESK_ARTIFACT_DIR, ec);
        return std::string(VESK_ARTIFACT_DIR);
    }();
    return folder;
}

// The test's own timeline, on standard error and in play-output/timeline.log: where the minutes go.
void Note(const std::string& strWhat)
{
    static const auto start = std::chrono::steady_clock::now();
    static FILE* file = std::fopen((OutputFolder() + "/timeline.log").c_str(), "wb");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[64];
    std::snprintf(line, sizeof line, "[%7.1f s] ", s);
    std::fprintf(stderr, "%s%s\n", line, strWhat.c_str());
    if (file) {
        std::fprintf(file, "%s%s\n", line, strWhat.c_str());
        std::fflush(file);
    }
}

bool WaitUntil(const std::function<bool()>& done, int nMs, int nStepMs = 200)
{
    for (int waited = 0;; waited += nStepMs) {
        if (done()) return true;
        if (waited >= nMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs));
    }
}

// A program folder for one client: every entry of the built one linked, its settings file copied (the hall and the
// client write into it, and the daily log lands there).
bool LinkProgramFolder(const std::string& strFolder)
{
    std::error_code ec;
    fs::create_directories(strFolder, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(VESK_CLIENT_PROGRAM).parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("Game", 0) == 0 && e.path().extension() == ".log") continue;
        const fs::path target = fs::path(strFolder) / name;
        if (name == "Vesk.ini")
            fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing, ec);
        else
            fs::create_symlink(e.path(), target, ec);
        if (ec) return false;
    }
    return !ec;
}

// Puts the lines at the head of the settings file's [GAMESET] section (the built file sets none of their keys).
bool AddGameSettings(const std::string& strIni, const std::vector<std::string>& lines)
{
    std::string text;
    if (FILE* f = std::fopen(strIni.c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    std::string added;
    for (const std::string& line : lines)
        added += line + "\n";
    const size_t at = text.find("[GAMESET]");
    if (at == std::string::npos)
        text = "[GAMESET]\n" + added + text;
    else
        text.insert(text.find('\n', at) == std::string::npos ? text.size() : text.find('\n', at) + 1, added);
    FILE* f = std::fopen(strIni.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// One seat's stand-in hall: a process with folders of its own, its output read on a thread.
class HallProcess {
public:
    HallProcess(std::string strName, const std::string& strRoot) : m_strName(std::move(strName))
    {
        m_strFolder = strRoot + "/" + m_strName;
        for (const char* sub : {"", "/platform", "/system", "/data", "/ipc"}) {
            fs::create_directories(m_strFolder + sub);
            // The window endpoints' folder must be closed to others.
            chmod((m_strFolder + sub).c_str(), 0700);
        }
    }
    ~HallProcess()
    {
        if (m_pid > 0 && !m_bEnded) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable()) m_reader.join();
    }

    bool Start(const std::vector<std::string>& extraArgs, const std::string& strDisplay, const std::string& strKeys,
               const std::string& strLsan)
    {
        if (!LinkProgramFolder(m_strFolder + "/program")) return false;
        if (!m_gameSet.empty() && !AddGameSettings(m_strFolder + "/program/Vesk.ini", m_gameSet)) return false;
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            const size_t eq = kv.find('=');
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        env.erase("VESK_DISPLAY");
        env["DISPLAY"] = strDisplay;
        env["SDL_VIDEODRIVER"] = "x11";
        env["VESK_PROGRAM_DIR"] = m_strFolder + "/program";
        env["VESK_PLATFORM_DIR"] = m_strFolder + "/platform";
        env["VESK_SYSTEM_DIR"] = m_strFolder + "/system";
        env["VESK_IPC_DIR"] = m_strFolder + "/ipc";
        env["XDG_DATA_HOME"] = m_strFolder + "/data";
        env["VESK_REGISTRY_FILE"] = m_strFolder + "/registry.dat";
        env["LSAN_OPTIONS"] = "suppressions=" + strLsan + ":print_suppressions=0";
        std::vector<std::string> envText;
        for (const auto& [k, v] : env)
            envText.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (std::string& s : envText)
            envp.push_back(s.data());
        envp.push_back(nullptr);

        std::vector<std::string> args = {VESK_HALL_PROGRAM, "--client", m_strFolder + "/program/vesk", "--key-file",
                                         strKeys};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        const std::string strErr = OutputFolder() + "/" + m_strName + "-stderr.log";
        const int err = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The hall closes (and takes its client and server with it) when the test ends in any way.
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], 1);
            if (err >= 0) dup2(err, 2);
            execve(VESK_HALL_PROGRAM, argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        if (err >= 0) close(err);
        if (m_pid < 0) {
            close(out[0]);
            m_pid = 0;
            return false;
        }
        m_reader = std::thread([this, fd = out[0]] {
            char buffer[512];
            ssize_t n = 0;
            while ((n = read(fd, buffer, sizeof buffer)) > 0) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_strOutput.append(buffer, static_cast<size_t>(n));
            }
            close(fd);
        });
        return true;
    }
    // Lines for the [GAMESET] section of the client's settings file, as a player would set them.
    void SetGameSettings(std::vector<std::string> lines) { m_gameSet = std::move(lines); }
    std::string Output() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_strOutput;
    }
    // The number after the marker on the hall's output ("server on 127.0.0.1:", "client "), or 0.
    int NumberAfter(const std::string& strMarker) const
    {
        const std::string text = Output();
        const size_t at = text.find(strMarker);
        return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + strMarker.size());
    }
    int ServerPort() const { return NumberAfter("server on 127.0.0.1:"); }
    pid_t ClientPid() const { return static_cast<pid_t>(NumberAfter("client ")); }
    bool Running()
    {
        if (m_pid <= 0 || m_bEnded) return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_bEnded = true;
            m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return true;
    }
    // SIGTERM closes the hall; its exit status says whether its client and server ended cleanly.
    int Close(int nTimeoutMs)
    {
        if (Running()) kill(m_pid, SIGTERM);
        if (!WaitUntil([this] { return !Running(); }, nTimeoutMs, 50)) return -1;
        return m_nStatus;
    }
    const std::string& Name() const { return m_strName; }
    const std::string& Folder() const { return m_strFolder; }
    std::string DailyLog() const
    {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(m_strFolder + "/program", ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("Game", 0) != 0 || e.path().extension() != ".log") continue;
            FILE* f = std::fopen(e.path().c_str(), "rb");
            if (!f) return "";
            std::string text;
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
            return text;
        }
        return "";
    }

private:
    std::string m_strName;
    std::string m_strFolder;
    std::vector<std::string> m_gameSet;
    pid_t m_pid = 0;
    bool m_bEnded = false;
    int m_nStatus = -1;
    mutable std::mutex m_lock;
    std::string m_strOutput;
    std::thread m_reader;
};

// The rows of the server's database the test reads, opened read-only beside the running server.
struct Settlement {
    std::string strGameId;
    int nUsers = 0;      // distinct people of the four seats
    long long nSum = 0;  // silver changes and fees together
    int nWinners = 0;    // places 1
};

std::vector<Settlement> ReadSettlements(const std::string& strDb)
{
    std::vector<Settlement> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(strDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_busy_timeout(db, 2000);
    const char* sql = "SELECT g.game_id, COUNT(DISTINCT p.user_id), SUM(p.silver_change + p.fee),"
                      " SUM(p.place = 1) FROM games g JOIN game_players p ON p.game_id = g.game_id"
                      " WHERE g.table_no = 1 AND p.user_id BETWEEN 1001 AND 1004 GROUP BY g.game_id"
                      " ORDER BY g.ended_at";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            Settlement s;
            s.strGameId = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            s.nUsers = sqlite3_column_int(st, 1);
            s.nSum = sqlite3_column_int64(st, 2);
            s.nWinners = sqlite3_column_int(st, 3);
            out.push_back(s);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("VESK_TEST_DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X server named in VESK_TEST_DISPLAY";
        ASSERT_TRUE(m_folder.Write("keys.ini", KeyFileText(PACKET_KEY, HALL_KEY)));
        // What the system's font library keeps for the life of a process is not the client's leak.
        ASSERT_TRUE(m_folder.Write("lsan.supp", "leak:libfontconfig.so\n"));
        // Table 1's turns are shorter than a room's usual ones, still well above what the driven client needs: a
        // turn that runs out costs the game less.
        ASSERT_TRUE(m_folder.Write("VeskSvr.ini", "[throwwait]\n1=15\n[flingwait]\n1=10\n[collectwait]\n1=8\n"));
        m_screens.push_back(XScreen::Existing(display));
        for (int i = 0; i < 4; ++i) {
            std::string why;
            auto screen = XScreen::StartPrivate(SCREEN_W, SCREEN_H, why);
            ASSERT_TRUE(screen) << why;
            m_screens.push_back(std::move(screen));
        }
    }
    void TearDown() override
    {
        for (auto& hall : m_halls)
            hall->Close(10000);
        for (auto& hall : m_halls) {
            const std::string log = hall->DailyLog();
            if (FILE* f = std::fopen((OutputFolder() + "/" + hall->Name() + "-daily.log").c_str(), "wb")) {
                std::fwrite(log.data(), 1, log.size(), f);
                std::fclose(f);
            }
            if (FILE* f = std::fopen((OutputFolder() + "/" + hall->Name() + "-stdout.log").c_str(), "wb")) {
                const std::string out = hall->Output();
                std::fwrite(out.data(), 1, out.size(), f);
                std::fclose(f);
            }
        }
    }

    HallProcess& StartHall(const std::string& strName, const XScreen& screen, const std::vector<std::string>& args,
                           std::vector<std::string> gameSettings = {})
    {
        m_halls.push_back(std::make_unique<HallProcess>(strName, m_folder.Path()));
        HallProcess& hall = *m_halls.back();
        hall.SetGameSettings(std::move(gameSettings));
        EXPECT_TRUE(hall.Start(args, screen.Name(), m_folder.File("keys.ini"), m_folder.File("lsan.supp")))
            << strName;
        return hall;
    }
    ScreenShot Shot(size_t nScreen)
    {
        ScreenShot shot;
        EXPECT_TRUE(m_screens[nScreen]->Capture(&shot));
        return shot;
    }
    void Keep(size_t nScreen, const std::string& strName)
    {
        const ScreenShot shot = Shot(nScreen);
        EXPECT_TRUE(SavePng(shot, OutputFolder() + "/" + strName + ".png")) << strName;
    }
    // Waits for what the test expects to see; on time-out it notes what it waited for and keeps a picture of
    // every screen (play-output/failed-<what>-<client>.png), so that a failure shows where each client stood.
    bool Await(const std::string& strWhat, const std::function<bool()>& done, int nMs, int nStepMs = 500)
    {
        if (WaitUntil(done, nMs, nStepMs)) return true;
        Note("timed out after " + std::to_string(nMs / 1000) + " s: " + strWhat);
        std::string slug;
        for (char c : strWhat)
            slug += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        for (size_t i = 0; i < m_screens.size(); ++i) {
            ScreenShot shot;
            if (m_screens[i]->Capture(&shot)) SavePng(shot, OutputFolder() + "/failed-" + slug + "-" + SCREEN_NAMES[i] + ".png");
        }
        return false;
    }
    // A hall that ended on its own: its client (or the server) is gone. Empty while every hall runs.
    std::string EndedHalls()
    {
        std::string ended;
        for (auto& hall : m_halls)
            if (!hall->Running()) ended += hall->Name() + "'s hall ended: " + hall->Output() + "\n";
        return ended;
    }

    static constexpr const char* SCREEN_NAMES[5] = {"driven", "auto1", "auto2", "auto3", "looker"};

    TempFolder m_folder;
    std::vector<std::unique_ptr<XScreen>> m_screens; // 0: the driven client's; 1 to 3: the others; 4: the looker's
    std::vector<std::unique_ptr<HallProcess>> m_halls;
};

TEST_F(PlayTest, FourPeoplePlayTwoGamesChatAndAreWatchedAndEverythingEndsWithTheHalls)
{
    Note("start");
    const std::string strDb = m_folder.File("players.db");
    const std::vector<std::string> names(SCREEN_NAMES, SCREEN_NAMES + 4);
    HallProcess& first = StartHall(names[0], *m_screens[0],
                                   {"--server", VESK_SERVER_PROGRAM, "--db", strDb, "--bots", "0",
                                    "--server-ini", m_folder.File("VeskSvr.ini"), "--user", "1001", "--chair", "0",
                                    "--name", "Driver"},
                                   {});
    ASSERT_TRUE(WaitUntil([&] { return first.ServerPort() > 0 || !first.Running(); }, 30000))
        << "the first hall did not say where its server listens";
    const int nPort = first.ServerPort();
    ASSERT_GT(nPort, 0) << first.Output();
    for (int i = 1; i < 4; ++i)
        StartHall(names[i], *m_screens[i],
                  {"--port", std::to_string(nPort), "--user", std::to_string(1001 + i), "--chair", std::to_string(i),
                   "--name", "Auto" + std::to_string(i)},
                  {});

    // Every client shows its frame: the felt in the middle and the system area on the right.
    for (size_t i = 0; i < 4; ++i)
        ASSERT_TRUE(Await(names[i] + " shows its frame", [&] { return tablepixels::ShowsFrame(Shot(i)); }, 90000))
            << names[i] << " shows no table within 90 s; " << EndedHalls();
    Note("every client shows its frame");

    // A chat line typed into the driven client reaches the others' chat boxes.
    std::vector<ScreenShot> before;
    for (size_t i = 1; i < 4; ++i)
        before.push_back(Shot(i));
    const ScreenShot drivenScreen = Shot(0);
    const ScreenPoint input = tablepixels::ChatInput(drivenScreen.width, drivenScreen.height);
    ASSERT_TRUE(m_screens[0]->Click(input.x, input.y));
    ASSERT_TRUE(m_screens[0]->Type("hello table"));
    ASSERT_TRUE(m_screens[0]->PressKey("Return"));
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(Await(names[i] + " shows the chat line",
                          [&] { return tablepixels::ChatBoxChanged(before[i - 1], Shot(i)); }, 20000))
            << "the chat line typed into the driven client is not in " << names[i] << "'s chat box within 20 s";
    Keep(1, "chat-line");
    Note("chat seen");

    // Everyone presses start; three clients go on auto-play once the game is on.
    const tablepixels::TableEyes eyes;
    ASSERT_TRUE(eyes.Loaded()) << "not in the built packs: " << eyes.Missing();
    auto pressStart = [&](int nGame) {
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(Await(names[i] + " starts game " + std::to_string(nGame),
                              [&] { return eyes.PressStart(*m_screens[i]); }, 30000))
                << names[i] << " shows neither the start button nor the result box's within 30 s (game " << nGame
                << "); " << EndedHalls();
    };
    // A game's start ends auto-play: the three turn it on again in every game.
    auto autoPlayOn = [&](int nGame) {
        for (size_t i = 1; i < 4; ++i)
            ASSERT_TRUE(eyes.TurnAutoPlayOn(*m_screens[i]))
                << names[i] << " does not show the button that ends auto-play after its auto-play button was pressed"
                << " (game " << nGame << "); " << EndedHalls();
        Note("auto-play on in game " + std::to_string(nGame));
    };
    pressStart(1);
    ASSERT_NO_FATAL_FAILURE(autoPlayOn(1));

    // The driven client plays with clicks until the game's settlement is in the database (its first moves of each
    // game; then auto-play, by a click on its button); a looker joins during the first game. A game has a time limit well above what it takes; a hall that ends stops the wait at once.
    constexpr int GAME_LIMIT_MS = 600000;
    bool bLookerStarted = false, bLookerSaw = false;
    tablepixels::Player driver(*m_screens[0], eyes);
    driver.SetLog([](const std::string& s) { Note("driven: " + s); });
    std::string strEnded;
    // Once the driven player has played its part of a game by clicks, it hands the rest to auto-play with a click
    // on that button, as a player may: the games then last as long as auto-play takes, not as long as the test's
    // few tries per turn make them.
    constexpr int CLICKED_ACTIONS_PER_GAME = 15;
    auto playGame = [&](int nGame) {
        const int nFirstAction = driver.Actions();
        bool bHandedOver = false;
        return Await(
            "game " + std::to_string(nGame) + " settled",
            [&] {
                if (!bLookerStarted && driver.Actions() >= 3) {
                    Keep(0, "driven-game-in-progress");
                    StartHall("looker", *m_screens[4],
                              {"--port", std::to_string(nPort), "--user", "1005", "--chair", "1", "--look-on",
                               "--name", "Looker"});
                    bLookerStarted = true;
                }
                // The looker sees the game as it stands: the felt, the boards and the cards in play.
                if (bLookerStarted && !bLookerSaw) {
                    const ScreenShot looker = Shot(4);
                    if (tablepixels::ShowsFrame(looker) && tablepixels::ShowsCards(looker) &&
                        !eyes.ShowsResultBox(looker)) {
                        EXPECT_TRUE(SavePng(looker, OutputFolder() + "/looker-sees-the-table.png"));
                        bLookerSaw = true;
                    }
                }
                if (!bHandedOver && driver.Actions() - nFirstAction >= CLICKED_ACTIONS_PER_GAME) {
                    bHandedOver = eyes.TurnAutoPlayOn(*m_screens[0]);
                    Note(bHandedOver ? "driven: auto-play on for the rest of the game" : "driven: no auto-play button");
                }
                if (bHandedOver) return !(strEnded = EndedHalls()).empty() ||
                                        static_cast<int>(ReadSettlements(strDb).size()) >= nGame;
                const int nBefore = driver.Actions();
                const auto stepStart = std::chrono::steady_clock::now();
                driver.Step();
                const double dStep =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count();
                if (driver.Actions() != nBefore)
                    Note("driven: " + driver.LastAction() + " (" + std::to_string(static_cast<int>(dStep * 1000)) +
                         " ms)");
                strEnded = EndedHalls();
                return !strEnded.empty() || static_cast<int>(ReadSettlements(strDb).size()) >= nGame;
            },
            GAME_LIMIT_MS, 300) && strEnded.empty();
    };
    ASSERT_TRUE(playGame(1)) << "the first game was not settled within " << GAME_LIMIT_MS / 60000 << " min; "
                             << strEnded << "the driven client did: " << driver.Trace();
    ASSERT_TRUE(bLookerStarted) << "the driven client acted fewer than three times in the first game";
    Note("first game settled; the driven client acted " + std::to_string(driver.Actions()) + " times");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Await(names[i] + " shows the first result", [&] { return eyes.ShowsResultBox(Shot(i)); }, 30000))
            << names[i] << " shows no result box within 30 s of the first game's settlement";
    Keep(0, "driven-first-result");
    Keep(4, "looker-first-result");

    pressStart(2);
    ASSERT_NO_FATAL_FAILURE(autoPlayOn(2));
    ASSERT_TRUE(playGame(2)) << "the second game was not settled within " << GAME_LIMIT_MS / 60000 << " min; "
                             << strEnded << "the driven client did: " << driver.Trace();
    Note("second game settled; the driven client acted " + std::to_string(driver.Actions()) + " times");
    EXPECT_GT(driver.CardClicks(), 0) << "the driven client never picked one of its own cards with a click";
    EXPECT_TRUE(bLookerSaw) << "the looker never saw the cards in play";
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Await(names[i] + " shows the second result", [&] { return eyes.ShowsResultBox(Shot(i)); }, 30000))
            << names[i] << " shows no result box within 30 s of the second game's settlement";
    for (size_t i = 0; i < 4; ++i)
        Keep(i, names[i] + "-end");
    Keep(4, "looker-end");

    // Both games' settlement: the four people, one winner at least, silver that sums to zero with the fees.
    const std::vector<Settlement> games = ReadSettlements(strDb);
    ASSERT_GE(games.size(), 2u);
    for (const Settlement& g : games) {
        EXPECT_EQ(g.nUsers, 4) << g.strGameId;
        EXPECT_GE(g.nWinners, 1) << g.strGameId;
        EXPECT_EQ(g.nSum, 0) << g.strGameId;
    }

    // The halls close, the looker's and the others' first, the server's last: each says its client (and server)
    // ended by itself with status 0, and no client is left.
    std::vector<pid_t> clients;
    for (auto& hall : m_halls)
        clients.push_back(hall->ClientPid());
    for (size_t i = m_halls.size(); i-- > 0;)
        EXPECT_EQ(m_halls[i]->Close(15000), 0) << m_halls[i]->Name() << "'s hall: " << m_halls[i]->Output();
    for (size_t i = 0; i < clients.size(); ++i) {
        EXPECT_GT(clients[i], 0) << m_halls[i]->Name() << "'s hall never named its client";
        EXPECT_NE(kill(clients[i], 0), 0) << m_halls[i]->Name() << "'s client " << clients[i] << " is still there";
    }
    Note("halls closed");
}

} // namespace
