#pragma once
// The stand-in game hall: it prepares the platform's folders and files, owns a window that the client talks to,
// starts the stand-in server and the client with its '|' command line, sends the start-up data once the client's
// frame has told its handle, answers sign requests, and records every report, text message and notice the client
// sends. Tests drive it in-process; the vesk-hall program runs it for a person. Its window lives on a thread of its
// own, so that a test's thread or the client's can block in a send to it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/services/HallLinkRecords.h"
#include "net/HallIpcCipher.h"
#include "peers/server/RoomConfig.h"
#include "platform/base/Types.h"
#include "platform/window/Message.h"

enum class HallScenario {
    Normal,     // start-up data with the player's own record, then the hall waits for the client to end
    WrongChair, // start-up data whose own record names another chair: the client must close
    HallExit,   // the hall ends a few seconds after the start-up data: the client must follow within a second
    Tournament, // a tournament room, with a local HTTP server for the notice download
};

enum class SignAnswer {
    OnTime,
    Late,      // after the client's wait is over
    Never,
    WrongUser, // the answer names another user
    WrongToken,
};

struct HallOptions {
    std::string strClientProgram; // POSIX path; empty: the caller starts the client itself
    std::string strServerProgram; // POSIX path; empty: a server already runs at nServerPort
    std::string strKeyFile;       // POSIX path of the key file ([Keys] PacketCipherKey, HallIpcKey, AdvertDomainKey)
    std::vector<std::string> serverArgs; // more arguments for the server program (--db, --bots...)
    USHORT nServerListenPort = 0;        // the port the started server listens on; 0: one it picks
    HallScenario eScenario = HallScenario::Normal;
    USHORT nServerPort = 0;
    int nGameId = 30;
    int nRoomId = 1; // the stand-in server's first room
    int nUserId = 1001;
    int nTableNo = 1;
    int nChairNo = 0;
    BOOL bLookOn = FALSE;
    std::string strPlayerName = "本地牌友"; // GBK
    std::string strGameName = "攻守大战"; // GBK
    DWORD dwRoomTypeFlags = 0x10;
    // 0x1000: players who enter or leave are taken in during a game too; a looker who joins a running game
    // learns who sits where only from the server's entered notices, which come after its login reply.
    // 0x40: the client logs in with its own player record, so the server knows the hall's name for it.
    // 0x1000000: silver moves between the game and the safe box (the input bar's 划银 button), in a silver room
    // whose safe box the server's rooms file allows (SafeBox, 1 by default); elsewhere the hall leaves it out.
    DWORD dwRoomOptions = 0x1001040;
    DWORD dwRoomOptions2 = 0x40000; // 0x40000: the card counter (the table's 记牌器 button)
    int nNoticePeriodSeconds = 5; // tournament
    // The rooms the server it starts plays (--rooms); the tournament's fee in the start-up data comes from the
    // room of nRoomId there. Empty in a tournament: the hall writes a tournament room of its own.
    std::string strRoomsFile;
    BOOL bAutoStartup = TRUE;     // send the start-up data when the frame tells its handle
    DWORD dwHallExitDelayMs = 3000;
    SignAnswer eSignAnswer = SignAnswer::OnTime;
    std::string strSignText = "0123456789abcdef";
    DWORD dwLateSignDelayMs = 7000;
};

// What the client sent the hall.
struct HallEvent {
    enum Kind { WindowReady, MatchWindowReady, Forward, ShowUser, SignRequest, StateReport, TextMessage, Other };
    Kind eKind = Other;
    UINT uMsg = 0;
    DWORD dwWParam = 0;
    DWORD dwLParam = 0;
    DWORD dwData = 0;
    HallStateReport report{};
    HallTextMessage text{};
    std::vector<BYTE> payload; // as received
};

class StandInHall {
public:
    StandInHall();
    ~StandInHall();
    StandInHall(const StandInHall&) = delete;
    StandInHall& operator=(const StandInHall&) = delete;

    // Prepares the folders, opens the window, starts the server and the client as the options say.
    BOOL Start(const HallOptions& options, std::string& strError);
    // Starts the client after a Start without one (a benchmark times the client's start apart from the hall's).
    BOOL LaunchClient(const std::string& strProgram, std::string& strError);
    // Closes the window (the client's hall watch then ends it) and stops the server.
    void Stop();
    // After Stop: how the client and the server did not end cleanly (each "...; "), or empty.
    const std::string& GetUncleanEnd() const { return m_strUncleanEnd; }
    // Ends the hall's window only, as a hall that exits does.
    void CloseWindow();

    HWND GetWindow() const { return m_hWnd; }
    USHORT GetServerPort() const { return m_nServerPort; }
    // The hall's web host: the notice file and the advert pages.
    USHORT GetWebPort() const;
    DWORD GetClientProcessId() const { return m_dwClientPid; }
    // Waits for the client process; FALSE on time-out. *pdwExitCode receives its exit code.
    BOOL WaitForClientExit(DWORD dwTimeoutMs, DWORD* pdwExitCode = nullptr);
    BOOL IsClientRunning() const;
    // The command line the hall gives the client (GBK).
    std::string BuildCommandLine() const;
    HWND GetClientFrame() const;

    std::vector<HallEvent> GetEvents() const;
    // Waits until an event satisfies pred; FALSE on time-out.
    BOOL WaitForEvent(const std::function<bool(const HallEvent&)>& pred, DWORD dwTimeoutMs) const;
    size_t GetNoticeRequestCount() const;

    // Sends the kind to the window, enciphered with the hall key (or the given key), from the hall's thread.
    BOOL SendToClient(HWND hTarget, DWORD dwKind, const void* pPlain, DWORD nLength, DWORD dwTimeoutMs = 10000,
                      const BYTE* pOtherKey = nullptr);
    // Sends bytes as they are (no cipher): for payloads cut short or not whole blocks.
    BOOL SendRawToClient(HWND hTarget, DWORD dwKind, const void* pBytes, DWORD nLength, DWORD dwTimeoutMs = 10000);
    void SetSignAnswer(SignAnswer eAnswer) { m_eSignAnswer = eAnswer; }

    // The start-up data of the options (normal or tournament form).
    std::vector<BYTE> BuildStartupData() const;
    static PlayerRecord MakePlayer(int nUserId, int nChairNo, int nTableNo, BOOL bLookOn, const char* pszName);
    // With the room's name-list flag the data ends with the level names ("a|b|..."; empty: four of the hall's own).
    static std::vector<BYTE> BuildNormalStartup(const RoomRecord& room, int nTableNo,
                                                const std::vector<PlayerRecord>& players,
                                                const std::vector<PlayerRecord>& lookers,
                                                const std::string& strLevelNames = std::string());
    // The server's level names, by level from 0, as its rooms file (or its defaults) has them, joined by bars: the
    // client names a player's level by its number from this list.
    std::string ReadLevelNames() const;
    // The tournament's record carries its name, the link of its award pages and the sign-up fee in silver.
    struct MatchInfo {
        std::string strName; // GBK
        std::string strLink;
        int32_t nFee = 0;
    };
    static std::vector<BYTE> BuildMatchStartup(const RoomRecord& room, int nNoticePeriod, int nTableNo,
                                               const PlayerRecord& self, const MatchInfo& match);
    // The tournament of the room the options name, as the rooms file says.
    MatchInfo ReadMatchInfo() const;
    RoomRecord MakeRoom() const;
    // The server's rooms file of the options, or the server's defaults without one (or when it cannot be read).
    RoomConfig ReadRooms() const;

    // The window procedure's work, on the hall's thread.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The hall key without a key file, for a hall that is not started (its handler alone, under test).
    BOOL UseHallKey(const BYTE* pKey16) { return m_cipher.SetKey(pKey16); }
    // Forgets the events recorded.
    void ClearEvents();

private:
    struct Impl;

    BOOL PrepareFolders(std::string& strError);
    BOOL WriteTournamentRooms(std::string& strError);
    void WriteAdvertWhitelist();
    BOOL StartServer(std::string& strError);
    BOOL StartClient(std::string& strError);
    void ThreadMain();
    // Runs fn on the hall's thread, from its loop.
    void Post(std::function<void()> fn);
    void Record(HallEvent event);
    void AnswerSign(DWORD dwDialog, DWORD dwToken);
    BOOL SendSealed(HWND hTarget, DWORD dwKind, const void* pBytes, DWORD nLength, DWORD dwTimeoutMs);

    HallOptions m_options;
    std::unique_ptr<Impl> m_pImpl;
    HWND m_hWnd = nullptr;
    DWORD m_dwThreadId = 0;
    USHORT m_nServerPort = 0;
    DWORD m_dwClientPid = 0;
    HANDLE m_hClient = nullptr;
    HANDLE m_hThread = nullptr;
    CHallIpcCipher m_cipher;
    SignAnswer m_eSignAnswer = SignAnswer::OnTime;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::vector<HallEvent> m_events;
    HWND m_hClientFrame = nullptr;
    std::string m_strUncleanEnd;
};
