/*
 * Hooks a daily prize draw onto a running game server through two request handlers, a wrapper
 * around the login handler and a watcher on outgoing notifications. A game result seen by the
 * watcher adds to the player's count for the day, a draw spends that count, and SendState shows
 * the client where it stands. Counts and prizes live in m_store rather than in memory here, so
 * handlers read them again each time. m_drawLock is taken outside the store's own lock and covers
 * a draw from its check to its announcement. The installed callbacks keep this object's pointer,
 * so it must outlive the server's use of them.
 */
#include "peers/server/LotteryService.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "net/protocol/CardRecords.h"
#include "net/protocol/LotteryRecords.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "net/protocol/PlayRecords.h"
#include "peers/server/GameServer.h"

namespace {

// Weights of the prize codes 0 to 19 (nothing is the most likely by far).
const int PRIZE_WEIGHTS[] = {40, 3, 1, 4, 4, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 12, 12, 2};

ServerReply Reply(DWORD dwCode, std::vector<BYTE> body = {})
{
    ServerReply r;
    r.dwResultCode = dwCode;
    r.body = std::move(body);
    return r;
}

std::string LocalTime(const char* pszFormat)
{
    // localtime_r fills the caller's own tm, so request threads can format times at once. The two
    // formats used here give 10 and 11 characters, well within the buffer.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char sz[32];
    std::strftime(sz, sizeof(sz), pszFormat, &tm);
    return sz;
}

void CopyField(char* pField, size_t nSize, const std::string& s)
{
    // The text stops before a double-byte character that would not fit beside the NUL.
    size_t n = 0;
    // With a field of 8 bytes, 7 are usable: after six single-byte characters a double-byte one
    // would need 8, so the copy stops at 6 and no half character is sent.
    while (n < s.size()) {
        const size_t nChar = static_cast<unsigned char>(s[n]) >= 0x81 ? 2 : 1;
        if (n + nChar > nSize - 1) break;
        n += nChar;
    }
    std::memcpy(pField, s.data(), n);
    pField[n] = '\0';
}

// The latest winners into a record's 150 slots; answers how many.
uint32_t FillWinners(LotteryStore& store, LotteryWinnerRecord* pRecords)
{
    // The query's limit keeps the result within the record's slots, so the loop needs no bound of
    // its own. Slots past the returned count keep what the caller put there, which is zeros in
    // both callers.
    const std::vector<LotteryWin> wins = store.LoadWinners(LOTTERY_MAX_WINNERS);
    for (size_t i = 0; i < wins.size(); ++i) {
        CopyField(pRecords[i].szName, sizeof(pRecords[i].szName), wins[i].strName);
        CopyField(pRecords[i].szWhen, sizeof(pRecords[i].szWhen), wins[i].strWhen);
        pRecords[i].dwPrize = wins[i].dwPrize;
    }
    return static_cast<uint32_t>(wins.size());
}

} // namespace

// The text is the key of the day's row in the store. A new date finds no row and so starts with no
// games and no draws, without any reset step.
std::string LotteryService::Today() const { return m_options.today ? m_options.today() : LocalTime("%Y-%m-%d"); }

std::string LotteryService::Now() const { return m_options.now ? m_options.now() : LocalTime("%m-%d %H:%M"); }

bool LotteryService::Install(GameServer& server, const LotteryOptions& options, std::string& strError)
{
    // The options come first because Open and the seeding read them. If the store cannot be
    // opened, the server is left without any of the lottery's handlers.
    m_options = options;
    if (!m_store.Open(options.strDatabasePath, strError)) return false;
    m_random.seed(options.bSeeded ? options.nSeed : std::random_device{}());
    m_pServer = &server;

    server.SetHandler(LOTTERY_DRAW, [this](RequestContext& c) {
        const GameSession& s = c.session;
        if (!s.bLoggedIn) return Reply(RC_OBJECT_NOT_FOUND);
        if (c.request.body.size() != sizeof(LotteryDrawBody)) return Reply(RC_INVALID_PARAM);
        LotteryDrawBody ask;
        std::memcpy(&ask, c.request.body.data(), sizeof(ask));
        // The wire fields are unsigned and the session's are signed, so a session without a table
        // (-1) matches 0xFFFFFFFF here. Such a request passes this test and is refused by the null
        // table below.
        if (static_cast<int32_t>(ask.dwUserId) != s.nUserId || static_cast<int32_t>(ask.dwRoomId) != s.nRoomId ||
            static_cast<int32_t>(ask.dwTableNo) != s.nTableNo || static_cast<int32_t>(ask.dwChair) != s.nChair)
            return Reply(RC_NO_PERMISSION);
        if (!m_options.bOpen || s.bLookOn || !c.pTable) return Reply(RC_REQUEST_FAILED);

        // Held from reading the day to saving the draw, so two requests cannot both spend the same
        // games. It also guards m_random, which DrawPrize advances.
        std::lock_guard<std::mutex> guard(m_drawLock);
        // Read once, so a draw that runs across midnight is checked, saved and reported under one
        // day.
        const std::string strDay = Today();
        LotteryDay day = m_store.LoadDay(s.nUserId, strDay);
        if (day.nGames < m_options.nGamesPerDraw || day.nDraws >= m_options.nDrawsPerDay)
            return Reply(RC_REQUEST_FAILED);
        PlayerAccount account;
        m_pServer->GetStore().Find(s.nUserId, account);
        LotteryWin win{account.strName, Now(), DrawPrize()};
        // Saved before anything is sent: when the save fails, no table hears of a prize that was
        // not kept.
        if (!m_store.SaveDraw(s.nUserId, strDay, win)) return Reply(RC_REQUEST_FAILED);
        // Read again because the save changed it: with 3 games and 0 draws before, it now holds 0
        // games and 1 draw, and 2 - 1 = 1 draw is left.
        day = m_store.LoadDay(s.nUserId, strDay);

        auto pResult = std::make_unique<LotteryDrawBody>();
        LotteryDrawBody& r = *pResult;
        std::memset(&r, 0, sizeof(r));
        r.dwUserId = static_cast<uint32_t>(s.nUserId);
        r.dwRoomId = static_cast<uint32_t>(s.nRoomId);
        r.dwTableNo = static_cast<uint32_t>(s.nTableNo);
        r.dwChair = static_cast<uint32_t>(s.nChair);
        r.dwWinnerCount = FillWinners(m_store, r.winners);
        r.dwGamesShown = static_cast<uint32_t>(day.nGames);
        r.dwGamesCounted = static_cast<uint32_t>(day.nGames);
        r.dwDrawsLeft = static_cast<uint32_t>(std::max(0, m_options.nDrawsPerDay - day.nDraws));
        r.dwPrize = win.dwPrize;
        // The result goes out through the table, so the reply to the request carries just a code.
        c.pTable->Relay(LOTTERY_DRAW, &r, sizeof(r));
        return Reply(RC_SUCCESS);
    });

    server.SetHandler(REQ_LOTTERY_PHONE, [this](RequestContext& c) {
        const GameSession& s = c.session;
        if (!s.bLoggedIn) return Reply(RC_OBJECT_NOT_FOUND);
        if (c.request.body.size() != sizeof(PhoneNumberBody)) return Reply(RC_INVALID_PARAM);
        PhoneNumberBody ask;
        std::memcpy(&ask, c.request.body.data(), sizeof(ask));
        if (static_cast<int32_t>(ask.dwUserId) != s.nUserId || static_cast<int32_t>(ask.dwRoomId) != s.nRoomId ||
            static_cast<int32_t>(ask.dwTableNo) != s.nTableNo || static_cast<int32_t>(ask.dwChair) != s.nChair)
            return Reply(RC_NO_PERMISSION);
        char szNumber[sizeof(ask.szNumber)];
        std::memcpy(szNumber, ask.szNumber, sizeof(szNumber));
        // The terminator is tested first, so IsElevenDigits gets text that ends inside the array.
        if (szNumber[PHONE_NUMBER_DIGITS] != '\0' || !IsElevenDigits(szNumber)) return Reply(RC_INVALID_PARAM);
        // Only a phone-credit prize without a number yet takes one; the number is never logged.
        return Reply(m_store.ClaimPhoneCredit(s.nUserId, szNumber) ? RC_SUCCESS : RC_REQUEST_FAILED);
    });

    // A player who entered a table sees the lottery at once.
    GameServer::Handler login = server.GetHandler(REQ_LOGIN_GAME);
    // Wraps whatever login handler is registered at this moment; one set later would replace the
    // wrapper and drop the lottery state on entry.
    if (login)
        server.SetHandler(REQ_LOGIN_GAME, [this, login](RequestContext& c) {
            ServerReply reply = login(c);
            GameSession s;
            const bool bEntered = reply.dwResultCode == RPL_LOGIN_210200 || reply.dwResultCode == RPL_LOGIN_210210 ||
                                  reply.dwResultCode == RPL_LOGIN_210220;
            // c.session was copied before the login ran, so the session is looked up afresh to see
            // the user it now belongs to. It may also be gone by now if the connection closed.
            if (bEntered && m_pServer->FindSession(c.session.dwConnectionId, s) && s.bLoggedIn)
                SendState(s.dwConnectionId, s.nUserId);
            return reply;
        });
    // Every game a seated player finished counts.
    server.AddOutputWatcher([this](DWORD dwConnection, DWORD dwMessageId, const std::vector<BYTE>&) {
        // This test also ends the loop that SendState below could start, as its own notification
        // has another id.
        if (dwMessageId != NTF_GAME_RESULT) return;
        GameSession s;
        if (!m_pServer->FindSession(dwConnection, s) || !s.bLoggedIn || s.bLookOn) return;
        m_store.AddGame(s.nUserId, Today());
        SendState(dwConnection, s.nUserId);
    });
    return true;
}

void LotteryService::AddGame(int32_t nUserId) { m_store.AddGame(nUserId, Today()); }

uint32_t LotteryService::DrawPrize()
{
    // A fixed prize leaves the generator untouched. Otherwise a code's chance is its weight over
    // the total of 97, so code 0 comes up in 40 of 97 draws, about 41%.
    if (m_options.nFixedPrize >= 0) return static_cast<uint32_t>(m_options.nFixedPrize);
    std::discrete_distribution<int> pick(std::begin(PRIZE_WEIGHTS), std::end(PRIZE_WEIGHTS));
    return static_cast<uint32_t>(pick(m_random));
}

void LotteryService::SendState(DWORD dwConnectionId, int32_t nUserId)
{
    auto pState = std::make_unique<LotteryStateRecord>();
    LotteryStateRecord& r = *pState;
    // While the lottery is closed the record goes out as these zeros, with no winners and no draws
    // left.
    std::memset(&r, 0, sizeof(r));
    r.dwOpen = m_options.bOpen ? 1 : 0;
    if (m_options.bOpen) {
        const std::string strDay = Today();
        const LotteryDay day = m_store.LoadDay(nUserId, strDay);
        r.dwWinnerCount = FillWinners(m_store, r.winners);
        r.dwDoubleScore = m_store.HasPrizeOn(nUserId, strDay, PRIZE_DOUBLE_SCORE) ? 1 : 0;
        r.dwLossReduction = m_store.HasPrizeOn(nUserId, strDay, PRIZE_NO_DEDUCTION) ? 1 : 0;
        r.dwGamesShown = static_cast<uint32_t>(day.nGames);
        r.dwGamesCounted = static_cast<uint32_t>(day.nGames);
        // A stored day may hold more draws than the present limit. With 3 drawn and a limit of 2,
        // the unclamped -1 would reach the client as 4294967295.
        r.dwDrawsLeft = static_cast<uint32_t>(std::max(0, m_options.nDrawsPerDay - day.nDraws));
    }
    m_pServer->Notify(dwConnectionId, NTF_LOTTERY_STATE, &r, sizeof(r));
}
