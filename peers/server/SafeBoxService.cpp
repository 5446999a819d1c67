/*
 * Answers the four safe box requests: open shows the stored silver, query draws a challenge code,
 * save moves silver from the game into the box and take moves it back. A transfer passes checks on
 * its body and seat, then the room's rules, then a store move inside the table's
 * ChangeSilverBetweenGames, and last the table is told. For an account with a password hash a take
 * needs a query first, since JudgeKeyResult uses up the code that OnQuery left in m_challenges.
 * m_lock guards m_challenges and m_taken and is not held across a store call.
 */
#include "peers/server/SafeBoxService.h"

#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <ctime>

#include "platform/base/Time.h"

namespace {

constexpr int32_t CODE_RANGE = 100000000; // eight digits
// Eight nines. Added to the largest code, 99999999, it gives 199999998, which still fits an
// int32_t result.
constexpr int64_t PASSWORD_MAX = 99999999;

ServerReply Reply(DWORD dwCode, std::vector<BYTE> body = {})
{
    ServerReply reply;
    reply.dwResultCode = dwCode;
    reply.body = std::move(body);
    return reply;
}

// Copies the record's memory as it lies, so T must be a plain record without pointers, laid out as
// the receiver expects it.
template <class T> std::vector<BYTE> Bytes(const T& record)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(p, p + sizeof record);
}

// The body is sixteen bytes whatever is passed. Refusals use it to send the limit that was hit.
std::vector<BYTE> Words(int32_t a, int32_t b = 0)
{
    int32_t w[4] = {a, b, 0, 0};
    return std::vector<BYTE>(reinterpret_cast<BYTE*>(w), reinterpret_cast<BYTE*>(w) + sizeof w);
}

// Only a body of exactly the record's size is copied; on false, out is unchanged.
template <class T> bool ReadBody(const ServerRequest& request, T& out)
{
    if (request.body.size() != sizeof(T)) return false;
    std::memcpy(&out, request.body.data(), sizeof(T));
    return true;
}

// Whole days since 1970 in UTC, so the daily count starts anew at midnight UTC, not local time.
int64_t Today() { return static_cast<int64_t>(std::time(nullptr)) / 86400; }

} // namespace

// Both arguments are kept as references and must outlive the service.
SafeBoxService::SafeBoxService(GameServer& server, const RoomConfig& rooms) : m_server(server), m_rooms(rooms) {}

void SafeBoxService::Install()
{
    m_server.SetHandler(REQ_SAFEBOX_OPEN, [this](RequestContext& c) { return OnOpen(c); });
    m_server.SetHandler(REQ_SAFEBOX_QUERY, [this](RequestContext& c) { return OnQuery(c); });
    m_server.SetHandler(REQ_SAFEBOX_SAVE, [this](RequestContext& c) { return OnSave(c); });
    m_server.SetHandler(REQ_SAFEBOX_TAKE, [this](RequestContext& c) { return OnTake(c); });
}

bool SafeBoxService::IsValidPassword(const std::string& strPassword)
{
    // Without leading zeros text and number match one to one. "0123" would become 123, and
    // JudgeKeyResult could only rebuild "123" from it.
    if (strPassword.empty() || strPassword.size() > 8 || strPassword[0] == '0') return false;
    for (char ch : strPassword)
        if (ch < '0' || ch > '9') return false;
    return true;
}

bool SafeBoxService::GetIssuedCode(int32_t nUserId, int32_t* pCode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_challenges.find(nUserId);
    // An entry outlives its code, as it also holds the failures and the lock, so bIssued decides
    // and not the entry's presence.
    if (it == m_challenges.end() || !it->second.bIssued) return false;
    *pCode = it->second.nCode;
    return true;
}

ServerReply SafeBoxService::OnOpen(RequestContext& c)
{
    SafeBoxOpenBody body{};
    if (!ReadBody(c.request, body)) return Reply(RC_INVALID_PARAM);
    if (body.nUserId != c.session.nUserId) return Reply(RC_NO_PERMISSION);
    PlayerAccount account;
    if (!m_server.GetStore().Find(c.session.nUserId, account)) return Reply(RC_OBJECT_NOT_FOUND);
    SafeBoxOpenReply reply{};
    reply.nStored = account.nSafeBoxSilver;
    return Reply(RC_SUCCESS, Bytes(reply));
}

ServerReply SafeBoxService::OnQuery(RequestContext& c)
{
    SafeBoxOpenBody body{};
    if (!ReadBody(c.request, body)) return Reply(RC_INVALID_PARAM);
    if (body.nUserId != c.session.nUserId) return Reply(RC_NO_PERMISSION);
    PlayerAccount account;
    if (!m_server.GetStore().Find(c.session.nUserId, account)) return Reply(RC_OBJECT_NOT_FOUND);
    // Without a password there is nothing to challenge; OnTake skips JudgeKeyResult for such an
    // account.
    if (account.safeBoxHash.empty()) return Reply(RC_NO_KEY_CHALLENGE);
    uint32_t nRandom = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&nRandom), sizeof nRandom) != 1) return Reply(RC_REQUEST_FAILED);
    SafeBoxQueryReply reply{};
    // The remainder runs from 0 to 99999999: the largest draw, 4294967295, gives 94967295.
    reply.nCode = static_cast<int32_t>(nRandom % CODE_RANGE);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A new code replaces an unanswered one, but the failures and the lock time stay, so
        // asking again does not reset them.
        Challenge& ch = m_challenges[c.session.nUserId];
        ch.bIssued = true;
        ch.nCode = reply.nCode;
    }
    return Reply(RC_SUCCESS, Bytes(reply));
}

DWORD SafeBoxService::CheckTransferBody(const RequestContext& c, SafeBoxTransferBody& body, bool bSaving)
{
    if (!ReadBody(c.request, body) || body.nSaving != (bSaving ? 1 : 0)) return RC_INVALID_PARAM;
    const GameSession& s = c.session;
    // An onlooker or a session without a table is refused here, so OnSave and OnTake may use
    // c.pTable without testing it.
    if (body.nUserId != s.nUserId || body.nRoomId != s.nRoomId || body.nTableNo != s.nTableNo ||
        body.nChair != s.nChair || s.bLookOn || !c.pTable)
        return RC_NO_PERMISSION;
    return RC_SUCCESS;
}

bool SafeBoxService::IsLocked(int32_t nUserId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // find makes no entry for a user who has none. JudgeKeyResult tests the lock again, as the
    // state may change between the two calls.
    auto it = m_challenges.find(nUserId);
    return it != m_challenges.end() && it->second.ullLockedUntil > GetTickCount64();
}

// Two locked steps surround an unlocked password check: the first uses up the code, the second
// counts the outcome. With code 12345678 and password 4321 the right result is 12349999.
DWORD SafeBoxService::JudgeKeyResult(int32_t nUserId, int32_t nResult, const SafeBoxRules& rules)
{
    int32_t nCode = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Challenge& ch = m_challenges[nUserId];
        if (ch.ullLockedUntil > GetTickCount64()) return RC_KEY_RESULT_LOCKED;
        // A code answers one take: right or wrong, the next take asks for a new one.
        const bool bIssued = ch.bIssued;
        ch.bIssued = false;
        nCode = ch.nCode;
        // Zero fails the test for nResult > 0 below, so a take without an issued code counts as a
        // wrong answer.
        if (!bIssued) nResult = 0;
    }
    // Widened first, because a large negative result minus the code would overflow 32 bits.
    const int64_t nPassword = static_cast<int64_t>(nResult) - nCode;
    const bool bRight = nResult > 0 && nPassword > 0 && nPassword <= PASSWORD_MAX &&
                        m_server.GetStore().CheckSafeBoxPassword(nUserId, std::to_string(nPassword));
    std::lock_guard<std::mutex> guard(m_lock);
    Challenge& ch = m_challenges[nUserId];
    if (bRight) {
        ch.nFailures = 0;
        return RC_SUCCESS;
    }
    // With nKeyFailures at 3, two wrong results return RC_INVALID_PARAM and the third sets the
    // lock. The count then restarts, so three tries are open again once the lock has run out.
    if (++ch.nFailures < rules.nKeyFailures) return RC_INVALID_PARAM;
    ch.nFailures = 0;
    ch.ullLockedUntil = GetTickCount64() + static_cast<ULONGLONG>(rules.nKeyLockSeconds) * 1000;
    return RC_KEY_RESULT_LOCKED;
}

// Called after the move has succeeded. nAmount is positive both ways; nKind tells a take (1) from
// a save (2).
void SafeBoxService::TellTable(RequestContext& c, int nKind, int32_t nAmount, const PlayerAccount& after)
{
    ChairScoreBody body{};
    body.nUserId = after.nUserId;
    body.nChair = c.session.nChair;
    body.nKind = nKind;
    body.nAmount = nAmount;
    body.nSilver = after.nSilver;
    c.pTable->Relay(NTF_PLATFORM_211600, &body, sizeof body);
}

ServerReply SafeBoxService::OnSave(RequestContext& c)
{
    SafeBoxTransferBody body{};
    if (const DWORD dwCode = CheckTransferBody(c, body, true); dwCode != RC_SUCCESS) return Reply(dwCode);
    const RoomDefinition* pRoom = m_rooms.FindRoom(c.session.nRoomId);
    if (!pRoom || !pRoom->IsSilverRoom() || !pRoom->safeBox.nAllowed) return Reply(RC_SILVER_NOT_ALLOWED);
    // A negative save would be a take that passes no challenge.
    if (body.nAmount <= 0) return Reply(RC_REQUEST_FAILED);
    const SafeBoxRules& rules = pRoom->safeBox;
    const int32_t nAmount = body.nAmount;
    const ULONGLONG ullMinutes = (GetTickCount64() - c.session.ullOpened) / 60000;
    std::vector<BYTE> words;
    PlayerAccount after;
    // The inner callback judges the account the store hands it and returns 0 to allow the move or
    // a refusal code, leaving the limit in words for the reply.
    const DWORD dwCode = c.pTable->ChangeSilverBetweenGames(c.session.nUserId, [&](int) -> DWORD {
        const uint32_t dwAnswer = m_server.GetStore().MoveSafeBoxSilver(
            c.session.nUserId, nAmount,
            [&](const PlayerAccount& a) -> uint32_t {
                if (a.nSilver < nAmount) return RC_NOT_ENOUGH_SILVER;
                if (a.nGames < rules.nGiftRounds) {
                    words = Words(rules.nGiftRounds);
                    return RC_GIFT_MIN_ROUNDS;
                }
                if (ullMinutes < static_cast<ULONGLONG>(rules.nGiftMinutes)) {
                    words = Words(rules.nGiftMinutes);
                    return RC_GIFT_MIN_MINUTES;
                }
                // With nGiftKeep at 1000, a player holding 1500 may save 500; 501 would leave 999
                // and is refused with the words 1500 and 1000. Zero turns the rule off.
                if (rules.nGiftKeep > 0 && a.nSilver - nAmount < rules.nGiftKeep) {
                    words = Words(a.nSilver, rules.nGiftKeep);
                    return RC_GIFT_MAX_TRANSFER;
                }
                if (a.nSilver - nAmount < pRoom->settings.nMinSilver) {
                    words = Words(pRoom->settings.nMinSilver);
                    return RC_BELOW_ROOM_MIN_SILVER;
                }
                return 0;
            },
            &after);
        return dwAnswer == 0 ? RC_SUCCESS : dwAnswer == 1 ? RC_REQUEST_FAILED : dwAnswer;
    });
    if (dwCode != RC_SUCCESS) return Reply(dwCode, words);
    TellTable(c, 2, nAmount, after);
    return Reply(RC_SUCCESS);
}

ServerReply SafeBoxService::OnTake(RequestContext& c)
{
    SafeBoxTransferBody body{};
    if (const DWORD dwCode = CheckTransferBody(c, body, false); dwCode != RC_SUCCESS) return Reply(dwCode);
    const RoomDefinition* pRoom = m_rooms.FindRoom(c.session.nRoomId);
    if (!pRoom || !pRoom->IsSilverRoom() || !pRoom->safeBox.nAllowed) return Reply(RC_SILVER_NOT_ALLOWED);
    if (body.nAmount <= 0) return Reply(RC_REQUEST_FAILED);
    if (IsLocked(c.session.nUserId)) return Reply(RC_KEY_RESULT_LOCKED);
    // Asked before the challenge is judged, so a take refused here costs neither the code nor a
    // failure.
    if (c.pTable->IsPlaying()) return Reply(RC_TRANSFER_WHILE_PLAYING);
    const SafeBoxRules& rules = pRoom->safeBox;
    PlayerAccount account;
    if (!m_server.GetStore().Find(c.session.nUserId, account)) return Reply(RC_OBJECT_NOT_FOUND);
    if (!account.safeBoxHash.empty())
        if (const DWORD dwCode = JudgeKeyResult(c.session.nUserId, body.nKeyResult, rules); dwCode != RC_SUCCESS)
            return Reply(dwCode);

    const int32_t nAmount = body.nAmount;
    // The day is fixed once, so a failed take is given back to the entry it was counted in, even
    // across midnight.
    const std::pair<int32_t, int64_t> day{c.session.nUserId, Today()};
    std::vector<BYTE> words;
    PlayerAccount after;
    const DWORD dwCode = c.pTable->ChangeSilverBetweenGames(c.session.nUserId, [&](int) -> DWORD {
        // The take is counted against the day before its commit and given back when it fails: the lock is not
        // held while the commit waits, as the transport's thread takes it for a challenge.
        int64_t nTaken;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // The total before this take; the limit test below adds the amount itself.
            nTaken = m_taken[day];
            m_taken[day] = nTaken + nAmount;
        }
        const uint32_t dwAnswer = m_server.GetStore().MoveSafeBoxSilver(
            c.session.nUserId, -nAmount,
            [&](const PlayerAccount& a) -> uint32_t {
                if (a.nSafeBoxSilver < nAmount) return RC_NOT_ENOUGH_SILVER;
                if (pRoom->nMaxSilver > 0 && static_cast<int64_t>(a.nSilver) + nAmount > pRoom->nMaxSilver) {
                    words = Words(pRoom->nMaxSilver);
                    return RC_ABOVE_ROOM_MAX_SILVER;
                }
                // With nDailyTake at 1000 and 800 taken, 200 passes and 201 is refused with the
                // words 800 and 1000. Zero means no limit.
                if (rules.nDailyTake > 0 && nTaken + nAmount > rules.nDailyTake) {
                    words = Words(static_cast<int32_t>(std::min<int64_t>(nTaken, INT32_MAX)), rules.nDailyTake);
                    return RC_DAILY_TRANSFER_LIMIT;
                }
                return 0;
            },
            &after);
        if (dwAnswer != 0) {
            std::lock_guard<std::mutex> guard(m_lock);
            // Subtracting, rather than writing nTaken back, keeps whatever else was counted
            // meanwhile.
            m_taken[day] -= nAmount;
        }
        // 0 is success and 1 becomes RC_REQUEST_FAILED; other values, such as the callback's
        // refusals, pass through.
        return dwAnswer == 0 ? RC_SUCCESS : dwAnswer == 1 ? RC_REQUEST_FAILED : dwAnswer;
    });
    if (dwCode != RC_SUCCESS) return Reply(dwCode, words);
    TellTable(c, 1, nAmount, after);
    return Reply(RC_SUCCESS);
}
